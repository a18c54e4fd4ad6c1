// Reads standard input line by line in large blocks.  Before it waits for
// more input it flushes stdout, so a program that talks to the calculator
// over pipes gets each answer before it sends the next line, while a file
// is still read and answered in large blocks.  Once stdout cannot be written
// (cli/output.h), the input ends there.
#pragma once

#include <atomic>
#include <cstddef>
#include <string_view>
#include <vector>

class CLineReader {
public:
    // Reading stops early when *pnStop becomes non-zero (a signal handler
    // sets it).
    CLineReader(int fd, const std::atomic<int>* pnStop) : m_fd(fd), m_pnStop(pnStop) {}

    // The next line without its "\n"; false at the end of the input, on a read
    // error, on a write error of stdout or when stopped.  A line is a line
    // once its "\n" has come, or the end of the input after it: a last line
    // without "\n" is returned at the end of the input, but dropped when
    // the reading stops for any other reason (a signal, an error), since
    // the rest of it may still have been on its way.  The view stays valid
    // until the next call.
    bool Next(std::string_view& line);
    // Whether such an unfinished line was dropped by a signal or a read
    // error (once stdout cannot be written, the run ends there and the
    // line is dropped without a word: the write error is what is reported).
    bool DroppedUnfinishedLine() const { return m_bDropped; }

private:
    bool Fill(); // false when no more bytes can be had

    int m_fd;
    const std::atomic<int>* m_pnStop;
    std::vector<char> m_buffer = std::vector<char>(1 << 16);
    std::size_t m_nBegin = 0, m_nEnd = 0;
    bool m_bEnded = false;        // no more bytes will be read
    bool m_bAtEnd = false;        // ... because the input ended
    bool m_bOutputFailed = false; // ... because stdout cannot be written
    bool m_bDropped = false;
};
