// Ends the Windows session for one window as Windows does: WM_QUERYENDSESSION,
// then WM_ENDSESSION, then the process is ended at once, with no time for
// anything it would do after answering.  Run under Wine in the window's prefix:
//   gui_endsession CAPTION
// Exits 0 when the window was found and its process ended.
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: gui_endsession CAPTION\n");
        return 2;
    }
    HWND window = ::FindWindowW(nullptr, argv[1]);
    if (window == nullptr) {
        std::fprintf(stderr, "gui_endsession: no window \"%ls\"\n", argv[1]);
        return 1;
    }
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    if (process == nullptr) {
        std::fprintf(stderr, "gui_endsession: cannot open process %lu\n", pid);
        return 1;
    }
    DWORD_PTR answer = 0;
    ::SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 20000,
                          &answer);
    ::SendMessageTimeoutW(window, WM_ENDSESSION, answer != 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 20000,
                          nullptr);
    ::TerminateProcess(process, 0);
    ::WaitForSingleObject(process, 20000);
    ::CloseHandle(process);
    std::printf("answered %s\n", answer != 0 ? "yes" : "no");
    return 0;
}
