// Lines typed at a terminal, with libedit's line editing and history.
//
// Ctrl-C discards the line being typed, as in a shell.  It reaches the
// program as SIGINT, which may come at any moment, also just before libedit
// starts to wait for a key; so the keys are read here (libedit's getc
// function), waiting on the terminal and on a pipe that the signal handler
// writes to: the wait always ends, and the line with it.
#pragma once

#include <atomic>
#include <string>

class CTerminalReader {
public:
    // Takes SIGINT over for as long as it lives.  Reading ends when *pnStop
    // becomes non-zero: the handler that sets it calls WakeFromSignal.
    explicit CTerminalReader(const std::atomic<int>* pnStop);
    ~CTerminalReader();
    CTerminalReader(const CTerminalReader&) = delete;
    CTerminalReader& operator=(const CTerminalReader&) = delete;

    enum class Result {
        Line,        // line holds the line typed (added to the history)
        Interrupted, // Ctrl-C: the line was discarded
        Ended,       // Ctrl-D on an empty line, the end of the input, or another signal
    };
    Result Next(const char* pszPrompt, std::string& line);

    // Ends the wait for a key; safe in a signal handler, and harmless when
    // no reader lives.
    static void WakeFromSignal();
};
