#include "cli/console_win32.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>

namespace {

HANDLE HandleOf(int fd)
{
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

// Set by the handler: a manual-reset event that ends every wait for input.
HANDLE s_hStop = nullptr;
std::atomic<int>* s_pnStop = nullptr;
std::atomic<void (*)(unsigned long, bool)> s_onEvent{nullptr};

void Stop(DWORD event)
{
    s_pnStop->store(static_cast<int>(event) + 1, std::memory_order_relaxed);
    SetEvent(s_hStop);
    if (auto onEvent = s_onEvent.load()) onEvent(event, true); // wakes a console read
}

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        if (auto onEvent = s_onEvent.load()) {
            onEvent(event, false);
            return TRUE;
        }
        Stop(event);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // Windows ends the process as soon as this returns: wait for the
        // main thread to save and end it.
        Stop(event);
        Sleep(INFINITE);
        return TRUE;
    default: return FALSE;
    }
}

// A pipe (or any input that may wait) is read on a thread of its own into a
// buffer of its own, so that a console event can end the wait while the
// read goes on: the thread never writes where the caller reads.
class CInputThread {
public:
    explicit CInputThread(HANDLE hInput) : m_hInput(hInput)
    {
        m_hRequest = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        m_hDone = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (m_hRequest != nullptr && m_hDone != nullptr)
            m_hThread = CreateThread(nullptr, 64 * 1024, &CInputThread::Run, this, 0, nullptr);
    }
    bool IsRunning() const { return m_hThread != nullptr; }

    long Read(char* buffer, std::size_t size)
    {
        if (!m_bPending) {
            m_nWanted = static_cast<DWORD>(std::min(size, sizeof m_buffer));
            m_bPending = true;
            SetEvent(m_hRequest);
        }
        HANDLE waits[2] = {m_hDone, s_hStop};
        DWORD woken = WaitForMultipleObjects(s_hStop != nullptr ? 2 : 1, waits, FALSE, INFINITE);
        if (woken != WAIT_OBJECT_0) {
            errno = EINTR; // the read goes on, and nobody takes its bytes
            return -1;
        }
        m_bPending = false;
        if (m_bRead) {
            std::memcpy(buffer, m_buffer, m_nGot);
            return static_cast<long>(m_nGot);
        }
        if (m_nError == ERROR_BROKEN_PIPE || m_nError == ERROR_HANDLE_EOF) return 0;
        errno = EIO;
        return -1;
    }

private:
    static DWORD WINAPI Run(void* self)
    {
        auto* reader = static_cast<CInputThread*>(self);
        for (;;) {
            WaitForSingleObject(reader->m_hRequest, INFINITE);
            DWORD got = 0;
            reader->m_bRead =
                ReadFile(reader->m_hInput, reader->m_buffer, reader->m_nWanted, &got, nullptr) != 0;
            reader->m_nError = reader->m_bRead ? 0 : GetLastError();
            reader->m_nGot = got;
            SetEvent(reader->m_hDone);
        }
    }

    HANDLE m_hInput;
    HANDLE m_hRequest = nullptr, m_hDone = nullptr, m_hThread = nullptr;
    bool m_bPending = false;
    // Written by the thread between the request and the done event.
    DWORD m_nWanted = 0, m_nGot = 0, m_nError = 0;
    bool m_bRead = false;
    char m_buffer[1 << 16];
};

// Bytes of a character cut at the end of a write, per standard stream.
std::string s_pendingBytes[3];

// How many bytes at the end of text begin a UTF-8 character that is not
// complete there.
std::size_t CutCharacterLength(std::string_view text)
{
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        auto byte = static_cast<unsigned char>(text[text.size() - back]);
        if ((byte & 0xC0) == 0x80) continue; // a continuation byte
        std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back && byte < 0xF8 ? back : 0;
    }
    return 0;
}

} // namespace

bool IsConsole(int fd)
{
    static int s_known[3] = {-1, -1, -1}; // the standard streams do not change
    if (fd >= 0 && fd < 3 && s_known[fd] >= 0) return s_known[fd] != 0;
    DWORD mode = 0;
    bool bConsole = GetConsoleMode(HandleOf(fd), &mode) != 0;
    if (fd >= 0 && fd < 3) s_known[fd] = bConsole ? 1 : 0;
    return bConsole;
}

void UseBinaryStandardStreams()
{
    for (int fd : {0, 1, 2})
        ::_setmode(fd, _O_BINARY);
}

// The C library's own split of the command line, in UTF-16: the same
// arguments as its argv, which main gets in the ANSI code page.
extern "C" int __wgetmainargs(int* pnCount, wchar_t*** pppArgs, wchar_t*** pppEnvironment,
                              int nExpandWildcards, int* pnStartInfo);

std::vector<std::string> GetUtf8Arguments()
{
    std::vector<std::string> arguments;
    int count = 0, startInfo = 0;
    wchar_t** wide = nullptr;
    wchar_t** environment = nullptr;
    if (__wgetmainargs(&count, &wide, &environment, 0, &startInfo) != 0 || wide == nullptr)
        return arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(Utf8FromWide(wide[i]));
    return arguments;
}

std::wstring WideFromUtf8(std::string_view text)
{
    std::wstring wide;
    if (text.empty() || text.size() > INT_MAX) return wide;
    int size = static_cast<int>(text.size());
    int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    wide.resize(static_cast<std::size_t>(length));
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string Utf8FromWide(std::wstring_view text)
{
    std::string utf8;
    if (text.empty() || text.size() > INT_MAX / 3) return utf8;
    int size = static_cast<int>(text.size());
    int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    utf8.resize(static_cast<std::size_t>(length));
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

bool WriteConsoleUtf8(int fd, std::string_view text)
{
    std::string joined;
    if (fd >= 0 && fd < 3 && !s_pendingBytes[fd].empty()) {
        joined = s_pendingBytes[fd];
        joined.append(text);
        text = joined;
        s_pendingBytes[fd].clear();
    }
    std::size_t cut = CutCharacterLength(text);
    if (cut > 0 && fd >= 0 && fd < 3) {
        s_pendingBytes[fd].assign(text.substr(text.size() - cut));
        text.remove_suffix(cut);
    }
    std::wstring wide = WideFromUtf8(text);
    HANDLE hConsole = HandleOf(fd);
    // In pieces: older consoles refuse a single write of more than 64 KB.
    constexpr std::size_t PIECE = 8192;
    for (std::size_t at = 0; at < wide.size();) {
        std::size_t length = std::min(PIECE, wide.size() - at);
        if (length == PIECE && IS_HIGH_SURROGATE(wide[at + length - 1])) --length;
        DWORD written = 0;
        if (!WriteConsoleW(hConsole, wide.data() + at, static_cast<DWORD>(length), &written,
                           nullptr) ||
            written == 0)
            return false;
        at += written;
    }
    return true;
}

int WriteErrorNumber(int nErrno)
{
    DWORD error = GetLastError();
    if (nErrno == EINVAL && (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE)) return EPIPE;
    return nErrno;
}

void CatchConsoleEvents(std::atomic<int>* pnStop)
{
    s_pnStop = pnStop;
    s_hStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void TakeConsoleInterrupts(void (*onInterrupt)(unsigned long event, bool bEndsRun))
{
    s_onEvent.store(onInterrupt);
}

long ReadInputUntilStopped(int fd, char* buffer, std::size_t size)
{
    if (s_pnStop != nullptr && *s_pnStop != 0) {
        errno = EINTR;
        return -1;
    }
    HANDLE hInput = HandleOf(fd);
    if (GetFileType(hInput) != FILE_TYPE_DISK) {
        static CInputThread s_thread(hInput); // standard input only, for the whole run
        if (s_thread.IsRunning()) return s_thread.Read(buffer, size);
    }
    return ::_read(fd, buffer, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}

void EndAfterConsoleEvent()
{
    std::fflush(nullptr);
    ExitProcess(STATUS_CONTROL_C_EXIT);
}
