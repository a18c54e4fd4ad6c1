#include "platform/errtext.h"

#include <cerrno>
#include <iterator>

#include "platform/resload.h"
#include "res/resource.h"

namespace {

struct ErrnoEntry {
    int nErrno;
    unsigned nID;
};

// ORDER ERRNO: the ids run from IDS_ERRNO_FIRST in this order.
constexpr ErrnoEntry s_errnos[] = {
    {EPERM, IDS_ERRNO_FIRST + 0},      {ENOENT, IDS_ERRNO_FIRST + 1},
    {EIO, IDS_ERRNO_FIRST + 2},        {ENOMEM, IDS_ERRNO_FIRST + 3},
    {EACCES, IDS_ERRNO_FIRST + 4},     {EBUSY, IDS_ERRNO_FIRST + 5},
    {EEXIST, IDS_ERRNO_FIRST + 6},     {EXDEV, IDS_ERRNO_FIRST + 7},
    {ENOTDIR, IDS_ERRNO_FIRST + 8},    {EISDIR, IDS_ERRNO_FIRST + 9},
    {EINVAL, IDS_ERRNO_FIRST + 10},    {EMFILE, IDS_ERRNO_FIRST + 11},
    {EFBIG, IDS_ERRNO_FIRST + 12},     {ENOSPC, IDS_ERRNO_FIRST + 13},
    {EROFS, IDS_ERRNO_FIRST + 14},     {ENAMETOOLONG, IDS_ERRNO_FIRST + 15},
    {ENOTEMPTY, IDS_ERRNO_FIRST + 16}, {ELOOP, IDS_ERRNO_FIRST + 17},
    {EINTR, IDS_ERRNO_FIRST + 18},     {EAGAIN, IDS_ERRNO_FIRST + 19},
    {EDEADLK, IDS_ERRNO_FIRST + 20},
#ifdef EDQUOT
    {EDQUOT, IDS_ERRNO_FIRST + 21},
#endif
};
static_assert(std::size(s_errnos) <= IDS_ERRNO_LAST - IDS_ERRNO_FIRST + 1,
              "every errno of the table has a string");

} // namespace

std::string ErrnoText(int error, const char* englishText)
{
    for (const ErrnoEntry& entry : s_errnos)
        if (entry.nErrno == error) return LoadString(entry.nID);
    std::string number = std::to_string(error);
    if (englishText == nullptr) return FormatText(LoadString(IDS_ERROR_NUMBER), {number});
    return FormatText(LoadString(IDS_ERROR_NUMBER_TEXT), {number, englishText});
}
