#include "platform/atomicfile.h"
#include "platform/errtext.h"
#include "platform/resload.h"
#include "res/resource.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view TEMP_INFIX = ".tmp-";
constexpr std::size_t TEMP_RANDOM_LENGTH = 6;
constexpr int LOCK_WAIT_STEPS = 1000; // of 10 ms each

HiveFaultHook s_faultHook = nullptr;

// True (with errno set) when the fault hook fails this step.
bool Injected(HiveStep step)
{
    int error = s_faultHook != nullptr ? s_faultHook(step) : 0;
    if (error != 0) errno = error;
    return error != 0;
}

// Runs a system call unless the fault hook fails it; the result of the call,
// or -1 with errno set.
template <class F> auto Sys(HiveStep step, F call) -> decltype(call())
{
    if (Injected(step)) return -1;
    return call();
}

// The message of an errno in the resource language, whatever the locale.
std::string ErrorText(int error)
{
    return ErrnoText(error, strerrordesc_np(error));
}

class CFd {
public:
    explicit CFd(int fd = -1) : m_fd(fd) {}
    // Files whose data matters are closed by WriteSyncClose, which checks the
    // result; what is closed here is read-only, a lock or a folder.
    ~CFd() { Reset(-1); }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int Get() const { return m_fd; }
    int Release() { return std::exchange(m_fd, -1); }
    void Reset(int fd)
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

std::string UtcStamp()
{
    std::time_t now = std::time(nullptr);
    struct tm utc {};
    if (::gmtime_r(&now, &utc) == nullptr) return "0";
    char buffer[96]; // room for any int the fields could hold
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02dT%02d%02d%02dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return buffer;
}

// Reads the whole file name in the folder dirFd; its permission bits go to
// *pMode when given.
ReadResult ReadAt(int dirFd, const std::string& name, std::string& bytes, std::string& strReason,
                  mode_t* pMode = nullptr)
{
    bytes.clear();
    CFd fd(Sys(HiveStep::Read, [&] {
        return ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }));
    if (fd.Get() < 0) {
        if (errno == ENOENT) return ReadResult::Missing;
        strReason = ErrorText(errno);
        return ReadResult::Failed;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        strReason = ErrorText(errno);
        return ReadResult::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        strReason = LoadString(IDS_FILE_NOT_REGULAR);
        return ReadResult::Failed;
    }
    if (pMode != nullptr) *pMode = st.st_mode & 07777;
    if (static_cast<unsigned long long>(st.st_size) > HiveFileLimit()) {
        strReason = FormatText(LoadString(IDS_FILE_TOO_LARGE), {HiveFileLimitText()});
        return ReadResult::Failed;
    }
    bytes.reserve(static_cast<std::size_t>(st.st_size)); // read into place, not grown
    char buffer[65536];
    for (;;) {
        ssize_t n = Sys(HiveStep::Read, [&] { return ::read(fd.Get(), buffer, sizeof buffer); });
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            strReason = ErrorText(errno);
            return ReadResult::Failed;
        }
        if (n == 0) return ReadResult::Whole;
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > HiveFileLimit()) {
            strReason = FormatText(LoadString(IDS_FILE_TOO_LARGE), {HiveFileLimitText()});
            return ReadResult::Failed;
        }
    }
}

// Writes all of text to fd, syncs and closes it; false with errno set.
bool WriteSyncClose(CFd& fd, std::string_view text, HiveStep writeStep)
{
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = Sys(writeStep,
                        [&] { return ::write(fd.Get(), text.data() + done, text.size() - done); });
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (Sys(HiveStep::Sync, [&] { return ::fsync(fd.Get()); }) != 0) return false;
    // After close the fd is gone whatever the result, so it is not retried;
    // an injected failure still closes it.
    int result = ::close(fd.Release());
    if (Injected(HiveStep::Close)) result = -1;
    return result == 0;
}

// Whether a file cannot be made or written in a folder because of the
// folder's permissions or a read-only file system.
bool IsReadOnlyError(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

// Takes an exclusive lock on the lock file, waiting while another process
// holds it; the fd holds the lock until it is closed.  In a folder that
// cannot be written (bReadOnly set), an existing lock file is locked as it
// is, and without one the caller goes on with no lock: it may read the file
// and find that nothing needs writing, but it cannot write.
bool LockAt(int dirFd, const std::string& lockName, const std::string& lockPath, CFd& lock,
            bool& bReadOnly, std::string& strReason)
{
    bReadOnly = false;
    CFd fd(Sys(HiveStep::Lock, [&] {
        return ::openat(dirFd, lockName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    }));
    if (fd.Get() < 0 && IsReadOnlyError(errno)) {
        strReason = FormatText(LoadString(IDS_FILE_CANNOT_LOCK), {lockPath, ErrorText(errno)});
        bReadOnly = true;
        fd.Reset(::openat(dirFd, lockName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.Get() < 0) return false;
    } else if (fd.Get() < 0) {
        strReason = FormatText(LoadString(IDS_FILE_CANNOT_LOCK), {lockPath, ErrorText(errno)});
        return false;
    }
    for (int step = 0;; ++step) {
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) break;
        if (errno == EINTR) continue;
        bReadOnly = false;
        if (errno != EWOULDBLOCK) {
            strReason = FormatText(LoadString(IDS_FILE_CANNOT_LOCK), {lockPath, ErrorText(errno)});
            return false;
        }
        if (step == LOCK_WAIT_STEPS) {
            strReason = FormatText(LoadString(IDS_FILE_STAYS_LOCKED), {lockPath});
            return false;
        }
        struct timespec pause = {0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    lock.Reset(fd.Release());
    return true;
}

std::string RandomSuffix()
{
    static constexpr char ALPHABET[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[TEMP_RANDOM_LENGTH] = {};
    ssize_t nRead = ::getrandom(bytes, sizeof bytes, 0);
    if (nRead != static_cast<ssize_t>(sizeof bytes)) {
        if (nRead >= 0) errno = EIO; // a short read sets no errno of its own
        return {};
    }
    std::string suffix;
    for (unsigned char b : bytes)
        suffix += ALPHABET[b % (sizeof ALPHABET - 1)];
    return suffix;
}

// Creates a new file "<name>.tmp-XXXXXX" (mode 0600, O_EXCL, a random name)
// in the folder dirFd, the name that Load clears after a crash; false with
// errno set when it cannot.  The open is the fault hook's step.
bool CreateTemporary(int dirFd, const std::string& name, HiveStep step, CFd& fd,
                     std::string& tempName)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string suffix = RandomSuffix();
        if (suffix.empty()) return false;
        tempName = name + std::string(TEMP_INFIX) + suffix;
        fd.Reset(Sys(step, [&] {
            return ::openat(dirFd, tempName.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        }));
        if (fd.Get() >= 0) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

// Renames from to to in the folder dirFd unless to exists (EEXIST then).  A
// file system without RENAME_NOREPLACE gets a look for to first instead,
// which no other flush can race, since the caller holds the lock.
int RenameNoReplace(int dirFd, const std::string& from, const std::string& to)
{
    return Sys(HiveStep::Backup, [&] {
        int result = ::renameat2(dirFd, from.c_str(), dirFd, to.c_str(), RENAME_NOREPLACE);
        if (result == 0 || (errno != EINVAL && errno != ENOSYS)) return result;
        struct stat st {};
        if (::fstatat(dirFd, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            errno = EEXIST;
            return -1;
        }
        if (errno != ENOENT) return -1;
        return ::renameat(dirFd, from.c_str(), dirFd, to.c_str());
    });
}

// Keeps bytes, the damaged file, as "<name>.bad-<UTC time>" beside it (with
// "-2", "-3", ... when that name is taken), synced before the file is
// replaced.  The copy is written as a temporary file and renamed, so that no
// half copy ever has the copy's name; a copy that fails is removed.
bool KeepDamagedCopyAt(int dirFd, const std::string& folder, const std::string& name,
                       std::string_view bytes, std::string& strReason)
{
    std::string base = name + ".bad-" + UtcStamp();
    std::string copyName = base;
    std::string tempName;
    CFd copy;
    bool bTemp = CreateTemporary(dirFd, name, HiveStep::Backup, copy, tempName);
    bool bCopied = bTemp && WriteSyncClose(copy, bytes, HiveStep::Backup);
    int error = errno;
    if (bCopied) {
        for (int n = 2;; ++n) {
            if (RenameNoReplace(dirFd, tempName, copyName) == 0) {
                bTemp = false;
                break;
            }
            error = errno;
            if (error != EEXIST || n == 100) {
                bCopied = false;
                break;
            }
            copyName = base + "-" + std::to_string(n);
        }
    }
    if (bCopied && Sys(HiveStep::Backup, [&] { return ::fsync(dirFd); }) != 0) {
        error = errno;
        bCopied = false;
        ::unlinkat(dirFd, copyName.c_str(), 0);
    }
    if (bTemp) ::unlinkat(dirFd, tempName.c_str(), 0);
    if (bCopied) return true;
    strReason = FormatText(LoadString(IDS_FILE_CANNOT_KEEP_COPY),
                           {JoinPath(folder, copyName), ErrorText(error)});
    return false;
}

// The target of the symbolic link at path; false with errno set.
bool ReadLink(const std::string& path, std::string& target)
{
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0) return false;
        if (static_cast<std::size_t>(n) < buffer.size()) {
            target.assign(buffer.data(), static_cast<std::size_t>(n));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Whether this process may follow a link owned by nLinkOwner that lies in
// the folder whose status is folder.  In a folder that everyone may write and
// whose sticky bit is set (/tmp), another user can put a link where the user
// expects a file of their own, to a file of the user's or to a place of the
// other's choosing: such a link is followed only when it belongs to the
// user or to the folder's owner.  This is the kernel's rule for opening a
// path (fs.protected_symlinks); the links are followed here, by reading
// them, where the kernel would not apply it.
bool MayFollowLink(const struct stat& folder, uid_t nLinkOwner)
{
    bool bShared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !bShared || nLinkOwner == ::geteuid() || nLinkOwner == folder.st_uid;
}

std::string RefusedLinkText(const std::string& link, const std::string& folder)
{
    return FormatText(LoadString(IDS_FILE_FOREIGN_LINK), {link, folder});
}

// The path of folder without symbolic links, as realpath makes it, but
// following a link only where MayFollowLink allows it.  0, or the errno of
// the failure (ENOENT, ENOTDIR, ELOOP, EACCES, ...); EPERM, with the reason
// in strRefused, for a link that is not followed.
int RealFolder(const std::string& folder, std::string& real, std::string& strRefused)
{
    constexpr int MAX_LINKS = 40; // the kernel's limit for one path
    std::string resolved;         // a path without links; empty for the root
    if (folder.empty() || folder[0] != '/') {
        char* cwd = ::getcwd(nullptr, 0); // a path without links
        if (cwd == nullptr) return errno;
        resolved = cwd;
        std::free(cwd);
        if (resolved == "/") resolved.clear();
    }
    std::vector<std::string> pending; // the names still to walk, the next last
    auto push = [&pending](std::string_view path) {
        std::vector<std::string> names;
        for (std::size_t at = 0; at <= path.size();) {
            std::size_t end = std::min(path.find('/', at), path.size());
            if (end > at) names.emplace_back(path.substr(at, end - at));
            at = end + 1;
        }
        pending.insert(pending.end(), names.rbegin(), names.rend());
    };
    push(folder);
    for (int nLinks = 0; !pending.empty();) {
        std::string name = std::move(pending.back());
        pending.pop_back();
        if (name == ".") continue;
        if (name == "..") {
            resolved.resize(std::min(resolved.rfind('/'), resolved.size()));
            continue;
        }
        std::string next = resolved + "/" + name;
        struct stat st {};
        if (::lstat(next.c_str(), &st) != 0) return errno;
        if (S_ISLNK(st.st_mode)) {
            if (++nLinks > MAX_LINKS) return ELOOP;
            std::string parent = resolved.empty() ? "/" : resolved;
            struct stat parentSt {};
            if (::stat(parent.c_str(), &parentSt) != 0) return errno;
            if (!MayFollowLink(parentSt, st.st_uid)) {
                strRefused = RefusedLinkText(next, parent);
                return EPERM;
            }
            std::string target;
            if (!ReadLink(next, target)) return errno;
            if (!target.empty() && target[0] == '/') resolved.clear();
            push(target);
            continue;
        }
        if (!S_ISDIR(st.st_mode)) return ENOTDIR;
        resolved = std::move(next);
    }
    real = resolved.empty() ? "/" : resolved;
    return 0;
}

// For a folder that cannot be found: true, with the reason in strReason, when
// a folder of its path is a symbolic link to nothing.
bool FindDanglingLink(const std::string& folder, std::string& strReason)
{
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = folder.find('/', pos + 1);
        std::string prefix = folder.substr(0, pos);
        struct stat st {};
        if (prefix.empty() || ::lstat(prefix.c_str(), &st) != 0) return false;
        std::string target;
        if (S_ISLNK(st.st_mode) && ::stat(prefix.c_str(), &st) != 0 && errno == ENOENT &&
            ReadLink(prefix, target)) {
            strReason = FormatText(LoadString(IDS_FILE_DANGLING_LINK), {prefix, target});
            return true;
        }
    }
    return false;
}

} // namespace

HiveFaultHook SetHiveFaultHook(HiveFaultHook hook)
{
    return std::exchange(s_faultHook, hook);
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

void SplitPath(const std::string& path, std::string& folder, std::string& name)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder = ".";
        name = path;
    } else {
        folder = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

bool CreateFolders(const std::string& folder, std::string& strReason)
{
    if (Injected(HiveStep::CreateFolder)) {
        strReason =
            FormatText(LoadString(IDS_FILE_CANNOT_CREATE_FOLDER), {folder, ErrorText(errno)});
        return false;
    }
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = folder.find('/', pos + 1);
        std::string prefix = folder.substr(0, pos);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            strReason =
                FormatText(LoadString(IDS_FILE_CANNOT_CREATE_FOLDER), {prefix, ErrorText(errno)});
            return false;
        }
    }
    return true;
}

Located LocateFile(const std::string& folder, const std::string& name, std::string& realFolder,
                   std::string& realName, std::string& strReason)
{
    constexpr int MAX_LINKS = 40; // the kernel's limit for one path
    std::string dir = folder;
    std::string link, target; // the last link of the file followed
    realName = name;
    for (int nLinks = 0;; ++nLinks) {
        std::string refused;
        if (int error = RealFolder(dir, realFolder, refused); error != 0) {
            if (error == EPERM && !refused.empty()) {
                strReason = refused;
                return Located::Failed;
            }
            if (error == ENOENT && FindDanglingLink(dir, strReason)) return Located::Failed;
            if (error == ENOENT && link.empty()) return Located::NoFolder;
            if (error == ENOENT) {
                strReason = FormatText(LoadString(IDS_FILE_LINK_NO_FOLDER), {link, target, dir});
            } else if (error == ELOOP) {
                strReason = FormatText(LoadString(IDS_FILE_FOLDER_LINK_LOOP), {dir});
            } else {
                strReason = ErrorText(error);
                return Located::Error;
            }
            return Located::Failed;
        }
        std::string path = JoinPath(realFolder, realName);
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT) return Located::Found; // made by the first flush
            strReason = ErrorText(errno);
            return Located::Error;
        }
        if (!S_ISLNK(st.st_mode)) return Located::Found;
        if (nLinks == MAX_LINKS) {
            strReason = LoadString(IDS_FILE_LINK_LOOP);
            return Located::NotAFile;
        }
        struct stat folderSt {};
        if (::stat(realFolder.c_str(), &folderSt) != 0) {
            strReason = ErrorText(errno);
            return Located::Error;
        }
        if (!MayFollowLink(folderSt, st.st_uid)) {
            strReason = RefusedLinkText(path, realFolder);
            return Located::Failed;
        }
        link = path;
        if (!ReadLink(link, target)) {
            strReason = ErrorText(errno);
            return Located::Error;
        }
        if (target.empty() || target.back() == '/') {
            strReason = FormatText(LoadString(IDS_FILE_LINK_TO_FOLDER_NAMED), {target});
            return Located::NotAFile;
        }
        SplitPath(target[0] == '/' ? target : JoinPath(realFolder, target), dir, realName);
    }
}

struct CFileFolder::CHandles {
    std::string folder;
    CFd dir;
    CFd lock; // closed before the folder
};

CFileFolder::CFileFolder() : m_handles(std::make_unique<CHandles>()) {}

CFileFolder::~CFileFolder() = default;

bool CFileFolder::OpenForFlush(const std::string& folder, std::string& strReason)
{
    m_handles->folder = folder;
    CFd& dir = m_handles->dir;
    dir.Reset(Sys(HiveStep::OpenFolder, [&] {
        return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }));
    struct stat st {};
    if (dir.Get() < 0 || ::fstat(dir.Get(), &st) != 0) {
        strReason = FormatText(LoadString(IDS_FILE_CANNOT_OPEN_FOLDER), {folder, ErrorText(errno)});
        return false;
    }
    if (st.st_uid != ::geteuid() && st.st_uid != 0) {
        strReason = FormatText(LoadString(IDS_FILE_FOLDER_OF_OTHER), {folder});
        return false;
    }
    return true;
}

bool CFileFolder::OpenForRead(const std::string& folder, bool& bMissing, std::string& strReason)
{
    m_handles->folder = folder;
    CFd& dir = m_handles->dir;
    dir.Reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    bMissing = dir.Get() < 0 && errno == ENOENT;
    if (dir.Get() < 0 && !bMissing) strReason = ErrorText(errno);
    return dir.Get() >= 0;
}

ReadResult CFileFolder::Read(const std::string& name, std::string& bytes, std::string& strReason,
                             unsigned* pnMode) const
{
    mode_t nMode = pnMode != nullptr ? static_cast<mode_t>(*pnMode) : 0;
    ReadResult result =
        ReadAt(m_handles->dir.Get(), name, bytes, strReason, pnMode != nullptr ? &nMode : nullptr);
    if (pnMode != nullptr) *pnMode = static_cast<unsigned>(nMode);
    return result;
}

bool CFileFolder::Lock(const std::string& name, bool& bReadOnly, std::string& strReason)
{
    return LockAt(m_handles->dir.Get(), name + ".lock", JoinPath(m_handles->folder, name) + ".lock",
                  m_handles->lock, bReadOnly, strReason);
}

void CFileFolder::RemoveStaleTemporaries(const std::string& name)
{
    int dir = m_handles->dir.Get();
    // Temporaries of a flush that was killed; one that another process is
    // writing right now is safe, since that process holds the lock.
    std::vector<std::string> stale;
    std::string prefix = name + std::string(TEMP_INFIX);
    int listingFd = ::dup(dir);
    DIR* listing = listingFd >= 0 ? ::fdopendir(listingFd) : nullptr;
    if (listing == nullptr && listingFd >= 0) ::close(listingFd);
    if (listing != nullptr) {
        while (const dirent* entry = ::readdir(listing)) {
            std::string_view entryName = entry->d_name;
            if (entryName.starts_with(prefix) &&
                entryName.size() == prefix.size() + TEMP_RANDOM_LENGTH)
                stale.emplace_back(entryName);
        }
        ::closedir(listing);
    }
    if (!stale.empty()) {
        CFd lock(::openat(dir, (name + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                          0600));
        if (lock.Get() >= 0 && ::flock(lock.Get(), LOCK_EX | LOCK_NB) == 0)
            for (const std::string& staleName : stale)
                ::unlinkat(dir, staleName.c_str(), 0);
    }
}

bool CFileFolder::KeepDamagedCopy(const std::string& name, std::string_view bytes,
                                  std::string& strReason)
{
    return KeepDamagedCopyAt(m_handles->dir.Get(), m_handles->folder, name, bytes, strReason);
}

bool CFileFolder::Replace(const std::string& name, std::string_view text, unsigned nMode,
                          const std::string& shownPath, std::string& strReason)
{
    int dir = m_handles->dir.Get();
    std::string tempName;
    CFd temp;
    if (!CreateTemporary(dir, name, HiveStep::CreateTemp, temp, tempName)) {
        strReason = FormatText(LoadString(IDS_FILE_CANNOT_CREATE_TEMP),
                               {m_handles->folder, ErrorText(errno)});
        return false;
    }
    // Made 0600; the file it replaces keeps its permissions (a hive shared
    // through a group, one made read-only for others).
    if (nMode != 0600 && ::fchmod(temp.Get(), static_cast<mode_t>(nMode)) != 0) {
        int modeError = errno;
        temp.Reset(-1);
        ::unlinkat(dir, tempName.c_str(), 0);
        strReason = FormatText(LoadString(IDS_FILE_CANNOT_CHMOD_TEMP),
                               {m_handles->folder, ErrorText(modeError)});
        return false;
    }
    if (!WriteSyncClose(temp, text, HiveStep::Write)) {
        int writeError = errno;
        ::unlinkat(dir, tempName.c_str(), 0);
        strReason = FormatText(LoadString(IDS_FILE_CANNOT_WRITE_TEMP),
                               {m_handles->folder, ErrorText(writeError)});
        return false;
    }
    if (Sys(HiveStep::Rename,
            [&] { return ::renameat(dir, tempName.c_str(), dir, name.c_str()); }) != 0) {
        int renameError = errno;
        ::unlinkat(dir, tempName.c_str(), 0);
        strReason =
            FormatText(LoadString(IDS_FILE_CANNOT_REPLACE), {shownPath, ErrorText(renameError)});
        return false;
    }
    return true;
}

bool CFileFolder::Sync(std::string& strReason)
{
    if (Sys(HiveStep::SyncFolder, [&] { return ::fsync(m_handles->dir.Get()); }) == 0) return true;
    strReason = ErrorText(errno);
    return false;
}
