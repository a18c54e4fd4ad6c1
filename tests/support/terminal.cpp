/*
 * Forks a child onto a pseudo-terminal and talks to it through the master descriptor: input is
 * written there and output gathers in m_strBytes. ReadSome does the reading for both WaitFor and
 * Wait, so output drained while waiting for the exit can still be searched. m_bWaited records that
 * the child has been reaped, and then the destructor neither kills it nor waits again.
 */
#include "support/terminal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

CTerminalProgram::CTerminalProgram(const std::vector<std::string>& argv,
                                   const std::function<void()>& prepare)
{
    std::vector<std::string> words = argv;
    std::vector<char*> pointers;
    for (std::string& word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    m_pid = ::forkpty(&m_nMaster, nullptr, nullptr, nullptr);
    if (m_pid == 0) {
        if (prepare) prepare();
        ::execv(pointers[0], pointers.data());
        ::_exit(127);
    }
}

CTerminalProgram::~CTerminalProgram()
{
    if (m_pid > 0 && !m_bWaited) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_nMaster >= 0) ::close(m_nMaster);
}

void CTerminalProgram::Type(const std::string& keys, int nWaitMs)
{
    for (int waited = 0; waited < nWaitMs; waited += 10) {
        termios modes{};
        if (::tcgetattr(m_nMaster, &modes) == 0 && (modes.c_lflag & ICANON) == 0) break;
        // poll ignores a negative descriptor, so this is a 10 ms sleep.
        pollfd none{-1, 0, 0};
        ::poll(&none, 0, 10);
    }
    ASSERT_EQ(::write(m_nMaster, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

bool CTerminalProgram::ReadSome(int nTimeoutMs)
{
    pollfd ready{m_nMaster, POLLIN, 0};
    if (::poll(&ready, 1, nTimeoutMs) != 1) return false;
    char bytes[256];
    ssize_t got = ::read(m_nMaster, bytes, sizeof bytes);
    if (got <= 0) return false; // the program has ended
    m_strBytes.append(bytes, static_cast<std::size_t>(got));
    return true;
}

bool CTerminalProgram::WaitFor(const std::string& text, int nTimeoutMs,
                               const std::function<std::string(const std::string&)>& screen)
{
    for (;;) {
        std::string shown = screen ? screen(m_strBytes) : m_strBytes;
        std::size_t at = shown.find(text, m_nSeen);
        if (at != std::string::npos) {
            // The offset counts in the text screen returns, not in the raw bytes, so successive
            // calls need the same screen function.
            m_nSeen = at + text.size();
            return true;
        }
        if (!ReadSome(nTimeoutMs)) return false;
    }
}

int CTerminalProgram::Wait(int nTimeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    do {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_bWaited = true;
            return status;
        }
        // Once the terminal is closed ReadSome fails at once; the sleep keeps this loop from
        // spinning until waitpid sees the exit.
        if (!ReadSome(10)) {
            pollfd none{-1, 0, 0};
            ::poll(&none, 0, 10);
        }
    } while (std::chrono::steady_clock::now() < deadline);
    return -1;
}

void CTerminalProgram::Signal(int signal)
{
    ::kill(m_pid, signal);
}
