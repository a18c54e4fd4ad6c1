/*
 * Sends message boxes and beeps to one replaceable layer, held in a pointer that is never null
 * because a null request falls back to the stderr layer. Both box functions pass through
 * ShowMessage, which adds the caption and the subject set by the innermost live scope.
 */
#include "platform/msgbox.h"

#include <cstdio>

#include "platform/resload.h"
#include "res/resource.h"

namespace {

class CStderrLayer final : public CMessageLayer {
public:
    int Show(const CMessage& message) override
    {
        std::fprintf(stderr, "%s: %s\n", message.strCaption.c_str(), message.strText.c_str());
        return IDOK;
    }
    void Beep(unsigned) override {}
};

CStderrLayer s_stderrLayer;
CMessageLayer* s_layer = &s_stderrLayer;
CMessageSubjectScope::Describe s_describeSubject = nullptr;
const void* s_pSubjectContext = nullptr;

int ShowMessage(unsigned nID, std::string text, unsigned nType)
{
    CMessage message;
    message.nID = nID;
    message.strText = std::move(text);
    message.strCaption = LoadString(AFX_IDS_APP_TITLE);
    message.nType = nType;
    // Runs before the box appears, so the context must stay alive as long as its scope.
    if (s_describeSubject != nullptr) message.strSubject = s_describeSubject(s_pSubjectContext);
    return s_layer->Show(message);
}

} // namespace

CMessageSubjectScope::CMessageSubjectScope(Describe describe, const void* context)
    : m_previousDescribe(s_describeSubject), m_pPreviousContext(s_pSubjectContext)
{
    s_describeSubject = describe;
    s_pSubjectContext = context;
}

CMessageSubjectScope::~CMessageSubjectScope()
{
    s_describeSubject = m_previousDescribe;
    s_pSubjectContext = m_pPreviousContext;
}

CMessageLayer* SetMessageLayer(CMessageLayer* layer)
{
    // The default layer is reported as null, so handing the result back to this function restores
    // the former state.
    CMessageLayer* previous = s_layer == &s_stderrLayer ? nullptr : s_layer;
    s_layer = layer != nullptr ? layer : &s_stderrLayer;
    return previous;
}

int AfxMessageBox(unsigned nIDPrompt, unsigned nType)
{
    unsigned buttons = nType & MB_TYPEMASK;
    // Only the two listed button sets without an icon change: type 0x01 becomes 0x31, while 0x41
    // keeps its own icon.
    if ((nType & MB_ICONMASK) == 0 && (buttons == MB_OK || buttons == MB_OKCANCEL))
        nType |= MB_ICONEXCLAMATION;
    return ShowMessage(nIDPrompt, LoadString(nIDPrompt), nType);
}

int MessageBoxText(const std::string& text, unsigned nType) { return ShowMessage(0, text, nType); }

void MessageBeep(unsigned nType) { s_layer->Beep(nType); }
