#include "cli/linereader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "cli/output.h"
#ifdef _WIN32
#include "cli/console_win32.h"
#endif

bool CLineReader::Fill()
{
    if (m_bEnded) return false;
    if (m_nBegin > 0) { // keep the partial line at the front
        std::memmove(m_buffer.data(), m_buffer.data() + m_nBegin, m_nEnd - m_nBegin);
        m_nEnd -= m_nBegin;
        m_nBegin = 0;
    }
    if (m_nEnd == m_buffer.size()) m_buffer.resize(m_buffer.size() * 2); // a long line
    if (!FlushOutput()) {
        m_bEnded = true;
        m_bOutputFailed = true;
        return false;
    }
    for (;;) {
        if (*m_pnStop != 0) return false;
#ifdef _WIN32
        ssize_t got =
            ReadInputUntilStopped(m_fd, m_buffer.data() + m_nEnd, m_buffer.size() - m_nEnd);
#else
        ssize_t got = ::read(m_fd, m_buffer.data() + m_nEnd, m_buffer.size() - m_nEnd);
#endif
        if (got > 0) {
            m_nEnd += static_cast<std::size_t>(got);
            return true;
        }
        if (got < 0 && errno == EINTR) continue;
        m_bEnded = true;
        m_bAtEnd = got == 0;
        return false;
    }
}

bool CLineReader::Next(std::string_view& line)
{
    std::size_t scanned = m_nBegin;
    for (;;) {
        if (*m_pnStop != 0) return false;
        const char* start = m_buffer.data() + m_nBegin;
        const void* newline = std::memchr(m_buffer.data() + scanned, '\n', m_nEnd - scanned);
        if (newline != nullptr) {
            auto length = static_cast<std::size_t>(static_cast<const char*>(newline) - start);
            line = std::string_view(start, length);
            m_nBegin += length + 1;
            return true;
        }
        scanned = m_nEnd - m_nBegin; // offset of the unscanned part after Fill moves the line
        if (!Fill()) {
            if (m_nEnd == m_nBegin) return false;
            line = std::string_view(m_buffer.data() + m_nBegin, m_nEnd - m_nBegin);
            m_nBegin = m_nEnd;
            if (!m_bAtEnd && !m_bOutputFailed) m_bDropped = true;
            // A last line that the end of the input made whole is not run
            // either once stopped, as no further line is.
            return m_bAtEnd && *m_pnStop == 0;
        }
        scanned += m_nBegin;
    }
}
