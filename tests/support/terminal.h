// A program on a pseudo-terminal of its own (POSIX): keys typed into it and
// the bytes it shows, as a user at a terminal types and sees them.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

class CTerminalProgram {
public:
    // Starts argv[0] with the arguments argv on a new pseudo-terminal;
    // prepare runs in the new process before the program (its environment).
    CTerminalProgram(const std::vector<std::string>& argv, const std::function<void()>& prepare);
    ~CTerminalProgram(); // a program that has not ended is killed
    CTerminalProgram(const CTerminalProgram&) = delete;
    CTerminalProgram& operator=(const CTerminalProgram&) = delete;

    // Types keys once the program reads keys one by one, or after nWaitMs:
    // before that the terminal's line mode has them (Ctrl-D would be its end
    // of line, a carriage return a line feed).
    void Type(const std::string& keys, int nWaitMs);
    // Reads until screen(Bytes()) shows text after what was found before;
    // false when nothing more comes within nTimeoutMs or the program ended.
    bool WaitFor(const std::string& text, int nTimeoutMs,
                 const std::function<std::string(const std::string&)>& screen);
    // The wait status (waitpid); -1 when it did not end within nTimeoutMs.
    // What it shows meanwhile is read on, so it never waits for the reader.
    int Wait(int nTimeoutMs);
    void Signal(int signal);
    // Every byte it has shown.
    const std::string& Bytes() const { return m_strBytes; }

private:
    bool ReadSome(int nTimeoutMs);

    pid_t m_pid = -1;
    int m_nMaster = -1;
    bool m_bWaited = false;
    std::string m_strBytes;
    std::size_t m_nSeen = 0;
};
