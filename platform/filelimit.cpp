// The largest file the file layer reads whole and a flush writes
// (HiveFileLimit in platform/atomicfile.h), one for every system.
#include <cstddef>
#include <string>

#include "platform/atomicfile.h"

namespace {

constexpr std::size_t FILE_LIMIT_MAX = std::size_t{1} << 30;
std::size_t s_nHiveFileLimit = FILE_LIMIT_MAX;

} // namespace

std::size_t HiveFileLimit()
{
    return s_nHiveFileLimit;
}

void SetHiveFileLimitForTest(std::size_t nBytes)
{
    s_nHiveFileLimit = nBytes == 0 ? FILE_LIMIT_MAX : nBytes;
}

std::string HiveFileLimitText()
{
    const std::size_t n = s_nHiveFileLimit;
    if (n % (std::size_t{1} << 30) == 0) return std::to_string(n >> 30) + " GiB";
    if (n % (std::size_t{1} << 20) == 0) return std::to_string(n >> 20) + " MiB";
    if (n % (std::size_t{1} << 10) == 0) return std::to_string(n >> 10) + " KiB";
    return std::to_string(n) + " bytes";
}
