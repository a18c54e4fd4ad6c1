/*
 * Writes results and messages through stdio, or straight to a Windows console. WriteOutput and
 * FlushOutput clear errno, do their work and pass the outcome to Check. Check keeps the first
 * failure in s_nOutputError and from then on reports false, even for a write that succeeds.
 */
#include "cli/output.h"

#include <cerrno>

#ifdef _WIN32
#include <cstdio>

#include "cli/console_win32.h"
#endif

namespace {

int s_nOutputError = 0;

bool Check(std::FILE* out, bool bWritten)
{
    if (s_nOutputError != 0) return false;
    if (bWritten && std::ferror(out) == 0) return true;
#ifdef _WIN32
    errno = WriteErrorNumber(errno);
#endif
    // EIO stands in when errno stayed 0, since a stored 0 would mean that nothing failed.
    s_nOutputError = errno != 0 ? errno : EIO;
    return false;
}

} // namespace

bool WriteOutput(std::FILE* out, std::string_view text)
{
#ifdef _WIN32
    // A console takes Unicode text; the bytes go to files and pipes.
    if (int fd = _fileno(out); IsConsole(fd)) {
        errno = 0;
        return Check(out, std::fflush(out) == 0 && WriteConsoleUtf8(fd, text));
    }
#endif
    errno = 0;
    return Check(out, std::fwrite(text.data(), 1, text.size(), out) == text.size());
}

bool FlushOutput(std::FILE* out)
{
    errno = 0;
    return Check(out, std::fflush(out) == 0);
}

int GetOutputError() { return s_nOutputError; }

void WriteMessage(std::string_view text)
{
#ifdef _WIN32
    if (IsConsole(_fileno(stderr))) {
        WriteConsoleUtf8(_fileno(stderr), text);
        return;
    }
#endif
    std::fwrite(text.data(), 1, text.size(), stderr);
}
