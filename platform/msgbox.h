// The message layer: every message box and beep of the engine and the store
// goes through here, so that each front end decides how a message reaches the
// user (a real box, a line on stderr) and tests can record and answer them.
#pragma once

#include <string>

// Box types and answers, with the values of the Windows message box.  A
// Windows file that includes <windows.h> first gets Windows' own (the same
// values).
#ifndef MB_OK
constexpr unsigned MB_OK = 0x00000000;
constexpr unsigned MB_OKCANCEL = 0x00000001;
constexpr unsigned MB_RETRYCANCEL = 0x00000005;
constexpr unsigned MB_TYPEMASK = 0x0000000F;
constexpr unsigned MB_ICONEXCLAMATION = 0x00000030;
constexpr unsigned MB_ICONINFORMATION = 0x00000040;
constexpr unsigned MB_ICONMASK = 0x000000F0;
#endif
#ifndef IDOK
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDRETRY = 4;
#endif

struct CMessage {
    unsigned nID = 0;      // string resource id; 0 for a text given directly
    std::string strText;   // the text shown (already loaded for a string message)
    std::string strCaption;
    unsigned nType = MB_OK; // buttons and icon
    // What the message is about, for a front end that names it beside the
    // text (the terminal calculator): the variable whose expression was
    // being analysed or recomputed.  Empty when none; a box shows the text.
    std::string strSubject;
};

// While a subject scope lives, the messages shown are about the subject that
// describe(context) names; the name is made only when a message is shown.
// Scopes nest: the innermost one names the subject.
class CMessageSubjectScope {
public:
    using Describe = std::string (*)(const void* context);
    CMessageSubjectScope(Describe describe, const void* context);
    ~CMessageSubjectScope();
    CMessageSubjectScope(const CMessageSubjectScope&) = delete;
    CMessageSubjectScope& operator=(const CMessageSubjectScope&) = delete;

private:
    Describe m_previousDescribe;
    const void* m_pPreviousContext;
};

class CMessageLayer {
public:
    virtual ~CMessageLayer() = default;
    // Shows one modal message; returns the button chosen (IDOK, IDCANCEL).
    virtual int Show(const CMessage& message) = 0;
    virtual void Beep(unsigned nType) = 0;
};

// Shows nothing and answers OK: for programs that run unattended.
class CSilentMessageLayer final : public CMessageLayer {
public:
    int Show(const CMessage&) override { return IDOK; }
    void Beep(unsigned) override {}
};

// Installs the layer that shows messages from now on and returns the one it
// replaces; null restores the default, which writes each message to stderr
// and answers OK.
CMessageLayer* SetMessageLayer(CMessageLayer* layer);

// Holds back every message shown while it lives (the silent layer in
// place of the one in force, which it puts back).
class CQuietScope {
public:
    CQuietScope() : m_pPrevious(SetMessageLayer(&m_silent)) {}
    ~CQuietScope() { SetMessageLayer(m_pPrevious); }
    CQuietScope(const CQuietScope&) = delete;
    CQuietScope& operator=(const CQuietScope&) = delete;

private:
    CSilentMessageLayer m_silent;
    CMessageLayer* m_pPrevious;
};

// A string-table message in the application's message box: caption the
// application title, and the warning icon added to an OK or OK-and-Cancel box
// that asks for no icon.
int AfxMessageBox(unsigned nIDPrompt, unsigned nType = MB_OK);

// A message box with a given text and the application title as caption.
int MessageBoxText(const std::string& text, unsigned nType);

// The beep of the message layer.  A Windows file that includes <windows.h>
// (winuser.h) first calls Windows' own MessageBeep instead, which takes the
// same types; such a file must not include <windows.h> after this header.
#if !defined(_WIN32) || !defined(_WINUSER_)
void MessageBeep(unsigned nType);
#endif
