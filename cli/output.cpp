#include "cli/output.h"

#include <cerrno>

namespace {

int s_nOutputError = 0;

bool Check(std::FILE* out, bool bWritten)
{
    if (s_nOutputError != 0) return false;
    if (bWritten && std::ferror(out) == 0) return true;
    s_nOutputError = errno != 0 ? errno : EIO;
    return false;
}

} // namespace

bool WriteOutput(std::FILE* out, std::string_view text)
{
    errno = 0;
    return Check(out, std::fwrite(text.data(), 1, text.size(), out) == text.size());
}

bool FlushOutput(std::FILE* out)
{
    errno = 0;
    return Check(out, std::fflush(out) == 0);
}

int GetOutputError() { return s_nOutputError; }
