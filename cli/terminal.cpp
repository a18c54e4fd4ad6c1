#include "cli/terminal.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <editline/readline.h>

namespace {

// Set by the handler and read on the main thread; the pipe wakes the wait
// for a key.
volatile std::sig_atomic_t s_bInterrupted = 0;
volatile std::sig_atomic_t s_bResized = 0;
int s_wake[2] = {-1, -1};
volatile std::sig_atomic_t s_nWakeWrite = -1; // s_wake[1], as a handler may read it
const std::atomic<int>* s_pnStop = nullptr;
struct sigaction s_previousAction {
}, s_previousResize{};

extern "C" void OnInterrupt(int)
{
    s_bInterrupted = 1;
    CTerminalReader::WakeFromSignal();
}

extern "C" void OnResize(int)
{
    s_bResized = 1;
    CTerminalReader::WakeFromSignal();
}

void DrainWakePipe()
{
    char bytes[64];
    while (::read(s_wake[0], bytes, sizeof bytes) > 0) {
    }
}

// libedit's getc function: the next character typed, decoded in the
// locale's multibyte encoding as libedit itself does; -1 (the end of the
// line's input) after Ctrl-C, when stopped, at the end of the input and on
// an error.
extern "C" int ReadKey(FILE* in)
{
    std::mbstate_t state{};
    int fd = fileno(in);
    for (;;) {
        if (s_bResized) { // the terminal's new width, for the line being edited
            s_bResized = 0;
            DrainWakePipe(); // the flags below tell whether another signal woke it too
            rl_resize_terminal();
        }
        if (s_bInterrupted || *s_pnStop != 0) return -1;
        pollfd fds[2] = {{fd, POLLIN, 0}, {s_wake[0], POLLIN, 0}};
        int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready > 0 && fds[1].revents != 0 && s_bResized) continue;
        if (ready < 0 || fds[1].revents != 0) return -1;
        char byte = 0;
        ssize_t got = ::read(fd, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got != 1) return -1;
        wchar_t wc = 0;
        std::size_t used = std::mbrtowc(&wc, &byte, 1, &state);
        if (used == static_cast<std::size_t>(-2)) continue; // more bytes of the character
        if (used == static_cast<std::size_t>(-1)) return static_cast<unsigned char>(byte);
        return static_cast<int>(wc);
    }
}

} // namespace

void CTerminalReader::WakeFromSignal()
{
    int saved = errno;
    char byte = 0;
    if (s_nWakeWrite >= 0) {
        [[maybe_unused]] ssize_t written = ::write(s_nWakeWrite, &byte, 1); // non-blocking: never waits
    }
    errno = saved;
}

CTerminalReader::CTerminalReader(const std::atomic<int>* pnStop)
{
    s_pnStop = pnStop;
    if (::pipe2(s_wake, O_CLOEXEC | O_NONBLOCK) != 0) s_wake[0] = s_wake[1] = -1;
    s_nWakeWrite = s_wake[1];
    // Before libedit starts (using_history starts it): it takes the getc
    // function once.
    if (s_wake[0] >= 0) rl_getc_function = ReadKey;
    // libedit's own handlers are left out: each passes the signal on to the
    // whole process group (kill(0, ...)), so that a signal sent to the
    // calculator alone would also end the shell script that runs it, or the
    // other programs of its pipeline.  Its signals are handled here: SIGINT
    // and those that end the run wake the wait for a key, and libedit puts
    // the terminal back as that ends the line; SIGWINCH makes it take the
    // new width.
    rl_catch_signals = 0;
    rl_catch_sigwinch = 0;
    using_history();
    // The wait for a key ends (no SA_RESTART), and the handler wakes it.
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, &s_previousAction);
    action.sa_handler = OnResize;
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, &s_previousResize);
}

CTerminalReader::~CTerminalReader()
{
    sigaction(SIGINT, &s_previousAction, nullptr);
    sigaction(SIGWINCH, &s_previousResize, nullptr);
    s_nWakeWrite = -1;
    for (int& fd : s_wake) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

CTerminalReader::Result CTerminalReader::Next(const char* pszPrompt, std::string& line)
{
    DrainWakePipe();
    s_bInterrupted = 0;
    char* typed = readline(pszPrompt);
    if (s_bInterrupted) {
        std::free(typed);
        return Result::Interrupted;
    }
    if (typed == nullptr) return Result::Ended;
    line = typed;
    std::free(typed);
    if (!line.empty()) add_history(line.c_str());
    return Result::Line;
}
