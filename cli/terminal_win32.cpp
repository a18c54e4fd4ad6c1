// Lines typed at a Windows console.  The console edits the line itself
// (arrows, its own history on F7 and the up arrow) and hands it over at
// Enter; it is read as UTF-16 and passed on in UTF-8.  Ctrl+Z at the start of
// a line, then Enter, is the end of the input, as in other console programs.
// Ctrl+C and Ctrl+Break discard the line being typed: their handler ends the
// read with an Enter key written into the console's input, whatever is on
// the line.  A console may end the read on Ctrl+C by itself (Windows' does,
// Wine's does not); the Enter left over then is dropped with the rest of the
// console's input before the next prompt.  Every other console event ends
// the read the same way, and the run with it.
#include "cli/terminal.h"

#include <windows.h>

#include <string>

#include "cli/console_win32.h"
#include "cli/output.h"

namespace {

HANDLE s_hInput = nullptr;       // the console's input while a reader lives
HANDLE s_hInterrupted = nullptr; // set on Ctrl+C and Ctrl+Break
std::atomic<bool> s_bInterrupted{false};
const std::atomic<int>* s_pnStop = nullptr;

void PressEnter()
{
    if (s_hInput == nullptr) return;
    INPUT_RECORD keys[2] = {};
    for (INPUT_RECORD& key : keys) {
        key.EventType = KEY_EVENT;
        key.Event.KeyEvent.wRepeatCount = 1;
        key.Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
        key.Event.KeyEvent.uChar.UnicodeChar = L'\r';
    }
    keys[0].Event.KeyEvent.bKeyDown = TRUE;
    DWORD written = 0;
    WriteConsoleInputW(s_hInput, keys, 2, &written);
}

// The flag first, so that the read the Enter ends is known as interrupted;
// the event after the Enter, so that the reader can drop a leftover one.
void OnConsoleEvent(unsigned long /*event*/, bool bEndsRun)
{
    if (!bEndsRun) s_bInterrupted = true;
    PressEnter();
    if (!bEndsRun) SetEvent(s_hInterrupted);
}

// After an interruption: once the handler has written its Enter, the
// console's pending input goes, that Enter with it if the console had
// ended the read by itself.
CTerminalReader::Result Interrupted()
{
    WaitForSingleObject(s_hInterrupted, 500);
    FlushConsoleInputBuffer(s_hInput);
    return CTerminalReader::Result::Interrupted;
}

} // namespace

void CTerminalReader::WakeFromSignal()
{
    PressEnter();
}

CTerminalReader::CTerminalReader(const std::atomic<int>* pnStop)
{
    s_pnStop = pnStop;
    s_hInput = GetStdHandle(STD_INPUT_HANDLE);
    s_hInterrupted = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    TakeConsoleInterrupts(OnConsoleEvent);
}

CTerminalReader::~CTerminalReader()
{
    TakeConsoleInterrupts(nullptr);
    s_hInput = nullptr;
    if (s_hInterrupted != nullptr) CloseHandle(s_hInterrupted);
    s_hInterrupted = nullptr;
}

CTerminalReader::Result CTerminalReader::Next(const char* pszPrompt, std::string& line)
{
    s_bInterrupted = false;
    ResetEvent(s_hInterrupted);
    WriteOutput(stdout, pszPrompt);
    FlushOutput();
    std::wstring typed;
    for (;;) {
        wchar_t chunk[4096];
        DWORD got = 0;
        BOOL bRead = ReadConsoleW(s_hInput, chunk, sizeof chunk / sizeof chunk[0], &got, nullptr);
        if (*s_pnStop != 0) return Result::Ended;
        if (s_bInterrupted) return Interrupted();
        if (!bRead || got == 0) {
            // A console that ends the read on Ctrl+C ends it with nothing,
            // and the event may still be on its way (the handler runs on a
            // thread of its own).
            if (WaitForSingleObject(s_hInterrupted, 500) == WAIT_OBJECT_0 && *s_pnStop == 0)
                return Interrupted();
            return Result::Ended;
        }
        typed.append(chunk, got);
        if (typed.back() == L'\n') break; // a long line comes in several reads
    }
    typed.pop_back();
    if (!typed.empty() && typed.back() == L'\r') typed.pop_back();
    if (!typed.empty() && typed.front() == L'\x1a') return Result::Ended; // Ctrl+Z
    line = Utf8FromWide(typed);
    return Result::Line;
}
