#include "platform/hivefile.h"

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
#include <functional>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "platform/msgbox.h"
#include "platform/resload.h"
#include "platform/utf.h"
#include "res/resource.h"

namespace {

constexpr std::size_t COMPACTION_MIN = 4096; // writes kept before CompactWrites is considered
constexpr std::string_view TEMP_INFIX = ".tmp-";
constexpr std::size_t TEMP_RANDOM_LENGTH = 6;
constexpr off_t MAX_FILE_SIZE = 64L * 1024 * 1024; // far beyond any profile; refuses runaway files
constexpr int LOCK_WAIT_STEPS = 1000;              // of 10 ms each
constexpr unsigned DAMAGE_LINES_SHOWN = 3;
const std::vector<CRegistryValue> NO_VALUES;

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

// The message of an errno, in English whatever the locale.
std::string ErrorText(int error)
{
    const char* text = strerrordesc_np(error);
    if (text != nullptr) return text;
    return "error " + std::to_string(error);
}

// Replaces %1, %2, ... in pattern by the arguments, in one pass, so that an
// argument holding "%2" stays as it is.
std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> args)
{
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        auto index = static_cast<std::size_t>(next - '1');
        if (pattern[i] == '%' && next >= '1' && next <= '9' && index < args.size()) {
            out += *(args.begin() + index);
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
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

std::string JoinPath(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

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

enum class ReadResult { Missing, Whole, Failed };

// Reads the whole file name in the folder dirFd; its permission bits go to
// *pMode when given.
ReadResult ReadAt(int dirFd, const std::string& name, std::string& bytes, std::string& error,
                  mode_t* pMode = nullptr)
{
    bytes.clear();
    CFd fd(Sys(HiveStep::Read, [&] {
        return ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }));
    if (fd.Get() < 0) {
        if (errno == ENOENT) return ReadResult::Missing;
        error = ErrorText(errno);
        return ReadResult::Failed;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        error = ErrorText(errno);
        return ReadResult::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "it is not a regular file";
        return ReadResult::Failed;
    }
    if (pMode != nullptr) *pMode = st.st_mode & 07777;
    if (st.st_size > MAX_FILE_SIZE) {
        error = "it is larger than 64 MiB";
        return ReadResult::Failed;
    }
    bytes.reserve(static_cast<std::size_t>(st.st_size)); // read into place, not grown
    char buffer[65536];
    for (;;) {
        ssize_t n = Sys(HiveStep::Read, [&] { return ::read(fd.Get(), buffer, sizeof buffer); });
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = ErrorText(errno);
            return ReadResult::Failed;
        }
        if (n == 0) return ReadResult::Whole;
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > static_cast<std::size_t>(MAX_FILE_SIZE)) {
            error = "it is larger than 64 MiB";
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

// Creates the folder and its missing parents with mode 0700.
bool CreateFolders(const std::string& folder, std::string& detail)
{
    if (Injected(HiveStep::CreateFolder)) {
        detail = "cannot create the folder " + folder + ": " + ErrorText(errno);
        return false;
    }
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = folder.find('/', pos + 1);
        std::string prefix = folder.substr(0, pos);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            detail = "cannot create the folder " + prefix + ": " + ErrorText(errno);
            return false;
        }
    }
    return true;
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
bool Lock(int dirFd, const std::string& lockName, const std::string& lockPath, CFd& lock,
          bool& bReadOnly, std::string& detail)
{
    bReadOnly = false;
    CFd fd(Sys(HiveStep::Lock, [&] {
        return ::openat(dirFd, lockName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    }));
    if (fd.Get() < 0 && IsReadOnlyError(errno)) {
        detail = "cannot lock " + lockPath + ": " + ErrorText(errno);
        bReadOnly = true;
        fd.Reset(::openat(dirFd, lockName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.Get() < 0) return false;
    } else if (fd.Get() < 0) {
        detail = "cannot lock " + lockPath + ": " + ErrorText(errno);
        return false;
    }
    for (int step = 0;; ++step) {
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) break;
        if (errno == EINTR) continue;
        bReadOnly = false;
        if (errno != EWOULDBLOCK) {
            detail = "cannot lock " + lockPath + ": " + ErrorText(errno);
            return false;
        }
        if (step == LOCK_WAIT_STEPS) {
            detail = lockPath + " stays locked by another process";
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
bool KeepDamagedCopy(int dirFd, const std::string& folder, const std::string& name,
                     std::string_view bytes, std::string& detail)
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
    detail = "cannot keep a copy of the damaged file as " + JoinPath(folder, copyName) + ": " +
             ErrorText(error);
    return false;
}

// The folder of path and the name in it (folder "." for a bare name).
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

// For a folder that cannot be found: true, with the reason in detail, when
// a folder of its path is a symbolic link to nothing.
bool FindDanglingLink(const std::string& folder, std::string& detail)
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
            detail = prefix + " is a symbolic link to " + target + ", which does not exist";
            return true;
        }
    }
    return false;
}

enum class Located { Found, NoFolder, Failed, NotAFile, Error };

// Where the file name in folder really lies: every symbolic link on the way
// is followed, those of the folder's path and those of the file itself (a
// link relative to the folder it is in), as opening the path would.  realName
// in realFolder, a folder path without links, is the file or, when it does
// not exist, where it is created (the target of a link to nothing, as a
// shell's redirection would make it).  NoFolder when the folder of the path
// is missing.  The reason goes to detail for the rest: Failed when the
// folder cannot be reached (a loop, a link to nothing on its path, a link to
// a file whose folder is missing), NotAFile when the file's own links loop or
// end in a folder, and Error, with just the error's text, when a folder or a
// link cannot be read.
Located LocateFile(const std::string& folder, const std::string& name, std::string& realFolder,
                   std::string& realName, std::string& detail)
{
    constexpr int MAX_LINKS = 40; // the kernel's limit for one path
    std::string dir = folder;
    std::string link, target; // the last link of the file followed
    realName = name;
    for (int nLinks = 0;; ++nLinks) {
        char* real = ::realpath(dir.c_str(), nullptr);
        if (real == nullptr) {
            int error = errno;
            if (error == ENOENT && FindDanglingLink(dir, detail)) return Located::Failed;
            if (error == ENOENT && link.empty()) return Located::NoFolder;
            if (error == ENOENT) {
                detail = link + " is a symbolic link to " + target + ", whose folder " + dir +
                         " does not exist";
            } else if (error == ELOOP) {
                detail = "the folder " + dir + " is a loop of symbolic links";
            } else {
                detail = ErrorText(error);
                return Located::Error;
            }
            return Located::Failed;
        }
        realFolder = real;
        std::free(real);
        std::string path = JoinPath(realFolder, realName);
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT) return Located::Found; // made by the first flush
            detail = ErrorText(errno);
            return Located::Error;
        }
        if (!S_ISLNK(st.st_mode)) return Located::Found;
        if (nLinks == MAX_LINKS) {
            detail = "it is a loop of symbolic links";
            return Located::NotAFile;
        }
        link = path;
        if (!ReadLink(link, target)) {
            detail = ErrorText(errno);
            return Located::Error;
        }
        if (target.empty() || target.back() == '/') {
            detail = "it is a symbolic link to the folder " + target;
            return Located::NotAFile;
        }
        SplitPath(target[0] == '/' ? target : JoinPath(realFolder, target), dir, realName);
    }
}

std::size_t CountValues(const CRegistryHive& hive)
{
    std::size_t count = 0;
    std::vector<const CRegistryKey*> pending;
    for (const auto& root : hive.GetRoots())
        pending.push_back(root.get());
    while (!pending.empty()) {
        const CRegistryKey* key = pending.back();
        pending.pop_back();
        count += key->GetValues().size();
        for (const auto& child : key->GetSubKeys())
            pending.push_back(child.get());
    }
    return count;
}

std::string DescribeErrors(const std::vector<CHiveError>& errors)
{
    std::string text;
    for (std::size_t i = 0; i < errors.size() && i < DAMAGE_LINES_SHOWN; ++i) {
        if (i > 0) text += "; ";
        text += "line " + std::to_string(errors[i].nLine) + ": " + errors[i].strReason;
    }
    if (errors.size() > DAMAGE_LINES_SHOWN) text += "; …";
    return text;
}

} // namespace

HiveFaultHook SetHiveFaultHook(HiveFaultHook hook)
{
    return std::exchange(s_faultHook, hook);
}

std::string DefaultHivePath()
{
    std::string base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else if (home != nullptr && home[0] == '/') {
        base = home;
        while (!base.empty() && base.back() == '/')
            base.pop_back();
        base += "/.config";
    } else {
        return {};
    }
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return JoinPath(base, "marlu32/registry.reg");
}

CFileProfileBackend::CFileProfileBackend(std::string strPath) : m_strPath(std::move(strPath))
{
    SplitPath(m_strPath, m_strFolder, m_strName);
}

void CFileProfileBackend::ReportDamage(const std::string& strReason)
{
    if (m_bDamageReported) return;
    m_bDamageReported = true;
    MessageBoxText(FormatText(LoadString(IDS_PROFILE_DAMAGED), {m_strPath, strReason}),
                   MB_OK | MB_ICONEXCLAMATION);
}

void CFileProfileBackend::Load()
{
    CRegistryHive previous; // what the writes not flushed yet point into
    if (!m_written.writes.empty()) previous = std::move(m_hive);
    m_hive = CRegistryHive();
    m_base = Base::Unknown;
    m_strBaseText.clear();
    std::string bytes;
    FileRead read = ReadForLoad(bytes);
    std::vector<CHiveError> errors;
    if (read == FileRead::Whole) errors = m_hive.ParseText(bytes);
    m_written = ReplayWrites(m_written, previous, m_hive); // a second Load keeps them
    if (!errors.empty()) {
        ReportDamage(DescribeErrors(errors));
    } else if (read == FileRead::Whole) {
        m_base = Base::Text;
        m_strBaseText = std::move(bytes);
    } else if (read == FileRead::Missing) {
        m_base = Base::Missing;
    }
    // A merged key holds what was read; one written since the last flush gets
    // this process's changes merged in, as its flush would write them.
    for (CMergedKey& merged : m_merged) {
        merged.source = CMergedKey::Source::Hive;
        merged.fileValues = std::vector<CRegistryValue>();
        if (!merged.bWritten) continue;
        const CRegistryKey* key = m_hive.FindKey(merged.strPath);
        merged.fileValues = key != nullptr ? key->GetValues() : NO_VALUES;
        merged.source = CMergedKey::Source::Kept;
        SetKeyValues(m_hive, merged.strPath, merged.hook->Merge(merged.fileValues));
    }
}

CFileProfileBackend::FileRead CFileProfileBackend::ReadForLoad(std::string& bytes)
{
    if (m_strName.empty()) return FileRead::Failed;
    auto unreadable = [this](const std::string& reason) {
        m_bDamageReported = true;
        MessageBoxText(FormatText(LoadString(IDS_PROFILE_UNREADABLE), {m_strPath, reason}),
                       MB_OK | MB_ICONEXCLAMATION);
        return FileRead::Failed;
    };
    std::string folder, name, detail;
    switch (LocateFile(m_strFolder, m_strName, folder, name, detail)) {
    case Located::NoFolder: return FileRead::Missing;
    case Located::Failed:
    case Located::NotAFile:
    case Located::Error: return unreadable(detail);
    case Located::Found: break;
    }
    CFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.Get() < 0) {
        if (errno == ENOENT) return FileRead::Missing;
        return unreadable(ErrorText(errno));
    }

    // Temporaries of a flush that was killed; one that another process is
    // writing right now is safe, since that process holds the lock.
    std::vector<std::string> stale;
    std::string prefix = name + std::string(TEMP_INFIX);
    int listingFd = ::dup(dir.Get());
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
        CFd lock(::openat(dir.Get(), (name + ".lock").c_str(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (lock.Get() >= 0 && ::flock(lock.Get(), LOCK_EX | LOCK_NB) == 0)
            for (const std::string& staleName : stale)
                ::unlinkat(dir.Get(), staleName.c_str(), 0);
    }

    std::string error;
    switch (ReadAt(dir.Get(), name, bytes, error)) {
    case ReadResult::Missing: return FileRead::Missing;
    case ReadResult::Failed: return unreadable(error);
    case ReadResult::Whole: break;
    }
    return FileRead::Whole;
}

bool CFileProfileBackend::ReadValue(const std::string& strKey, const std::string& strName,
                                    unsigned& nType, std::vector<unsigned char>& data) const
{
    return ReadHiveValue(m_hive, strKey, strName, nType, data);
}

std::vector<std::string> CFileProfileBackend::GetValueNames(const std::string& strKey) const
{
    return m_hive.GetValueNames(FullKeyPath(strKey));
}

std::size_t CFileProfileBackend::GetValueCount(const std::string& strKey) const
{
    return m_hive.GetValueCount(FullKeyPath(strKey));
}

void CFileProfileBackend::ReserveValues(const std::string& strKey, std::size_t nValues)
{
    m_hive.ReserveValues(FullKeyPath(strKey), nValues);
}

void CFileProfileBackend::KeepFileValues(CMergedKey& merged, const CRegistryKey* held)
{
    if (merged.source != CMergedKey::Source::Hive) return;
    // The first change since the key was as the file holds it.
    merged.source = CMergedKey::Source::Unknown;
    if (m_base != Base::Unknown) {
        merged.fileValues = held != nullptr ? held->GetValues() : NO_VALUES;
        merged.source = CMergedKey::Source::Kept;
    }
}

bool CFileProfileBackend::WriteValues(const std::string& strKey, std::vector<CRegistryValue> values)
{
    const std::string& path = FullKeyPath(strKey);
    CMergedKey* merged = MergedKeyFor(path);
    if (merged == nullptr) return CProfileBackend::WriteValues(strKey, std::move(values));
    if (values.empty()) return true;
    merged->bWritten = true;
    // Before the first value that changes the key: the key as it is then,
    // which is its values before this write.
    struct CChange {
        CFileProfileBackend* pBackend;
        CMergedKey* pMerged;
        const std::string* pPath;
    } change{this, merged, &path};
    auto beforeChange = [](void* context) {
        auto* c = static_cast<CChange*>(context);
        c->pBackend->KeepFileValues(*c->pMerged, c->pBackend->m_hive.FindKey(*c->pPath));
    };
    return m_hive.SetValues(path, std::move(values), beforeChange, &change) == 0;
}

bool CFileProfileBackend::WriteValue(const std::string& strKey, const std::string& strName,
                                     unsigned nType, std::vector<unsigned char> data)
{
    const std::string& path = FullKeyPath(strKey);
    CMergedKey* merged = MergedKeyFor(path);
    if (merged != nullptr) {
        const CRegistryKey* held = m_hive.FindKey(path);
        const CRegistryValue* old = held != nullptr ? held->FindValue(strName) : nullptr;
        // A write that changes nothing leaves the key as the file holds it
        // (a save of variables that stayed the same).
        merged->bWritten = true;
        if (old != nullptr && old->nType == nType && old->data == data) return true;
        KeepFileValues(*merged, held);
    }
    if (merged == nullptr && !m_bValuesChanged) {
        const CRegistryValue* old = m_hive.FindValue(path, strName);
        m_bValuesChanged = old == nullptr || old->nType != nType || old->data != data;
    }
    std::size_t position = 0;
    CRegistryKey* key = m_hive.SetValue(path, strName, nType, std::move(data), position);
    if (key == nullptr) return false;
    if (merged != nullptr) return true;
    CWriteLog& log = m_written;
    if (log.paths.empty() || log.paths.back() != path) log.paths.push_back(path);
    if (key->GetValues()[position].strName != strName)
        log.renamed.emplace_back(log.writes.size(), strName);
    log.writes.push_back({log.paths.size() - 1, position});
    if (log.writes.size() >= m_nNextCompaction) {
        // Each value written is in m_hive, so writes beyond twice its values
        // are mostly of values written before, and half or more can go.
        if (log.writes.size() > 2 * CountValues(m_hive)) CompactWrites();
        m_nNextCompaction = 2 * log.writes.size() + COMPACTION_MIN;
    }
    return true;
}

CFileProfileBackend::CWriteLog CFileProfileBackend::ReplayWrites(const CWriteLog& log,
                                                                 const CRegistryHive& source,
                                                                 CRegistryHive& target,
                                                                 bool* pbChanged)
{
    CWriteLog landed;
    landed.paths = log.paths;
    landed.writes.reserve(log.writes.size());
    auto renamed = log.renamed.begin();
    for (std::size_t i = 0; i < log.writes.size(); ++i) {
        const CWriteLog::CWrite& write = log.writes[i];
        const std::string& path = log.paths[write.nPath];
        const CRegistryValue* value = nullptr;
        if (const CRegistryKey* key = source.FindKey(path);
            key != nullptr && write.nPosition < key->GetValues().size())
            value = &key->GetValues()[write.nPosition];
        std::string_view name = value != nullptr ? std::string_view(value->strName) : "";
        if (renamed != log.renamed.end() && renamed->first == i) name = (renamed++)->second;
        // Nothing deletes from the hive in memory, and the path passed the
        // hive's checks when it was written, so neither test fails.
        CRegistryKey* key = value != nullptr ? target.CreateKey(path) : nullptr;
        if (key == nullptr) continue;
        if (pbChanged != nullptr && !*pbChanged) {
            const CRegistryValue* old = key->FindValue(name);
            *pbChanged = old == nullptr || old->nType != value->nType || old->data != value->data;
        }
        std::size_t position = key->SetValue(name, value->nType, value->data);
        if (key->GetValues()[position].strName != name)
            landed.renamed.emplace_back(landed.writes.size(), std::string(name));
        landed.writes.push_back({write.nPath, position});
    }
    return landed;
}

void CFileProfileBackend::CompactWrites()
{
    // The writes of each value together, the first one first.
    struct CPlace {
        const CRegistryKey* pKey;
        std::size_t nPosition;
        std::size_t nWrite;
    };
    std::vector<CPlace> places;
    places.reserve(m_written.writes.size());
    for (std::size_t i = 0; i < m_written.writes.size(); ++i) {
        const CWriteLog::CWrite& write = m_written.writes[i];
        places.push_back({m_hive.FindKey(m_written.paths[write.nPath]), write.nPosition, i});
    }
    std::sort(places.begin(), places.end(), [](const CPlace& a, const CPlace& b) {
        if (a.pKey != b.pKey) return std::less<const CRegistryKey*>()(a.pKey, b.pKey);
        return a.nPosition != b.nPosition ? a.nPosition < b.nPosition : a.nWrite < b.nWrite;
    });
    std::vector<bool> bKept(m_written.writes.size(), false);
    for (std::size_t i = 0; i < places.size(); ++i)
        if (i == 0 || places[i].pKey != places[i - 1].pKey ||
            places[i].nPosition != places[i - 1].nPosition)
            bKept[places[i].nWrite] = true;

    KeepWrites(bKept);
}

void CFileProfileBackend::KeepWrites(const std::vector<bool>& bKept)
{
    CWriteLog kept;
    std::vector<std::size_t> newPath(m_written.paths.size(), m_written.paths.size());
    auto renamed = m_written.renamed.begin();
    for (std::size_t i = 0; i < m_written.writes.size(); ++i) {
        bool bRenamed = renamed != m_written.renamed.end() && renamed->first == i;
        if (!bKept[i]) {
            if (bRenamed) ++renamed;
            continue;
        }
        CWriteLog::CWrite write = m_written.writes[i];
        if (newPath[write.nPath] == m_written.paths.size()) {
            newPath[write.nPath] = kept.paths.size();
            kept.paths.push_back(m_written.paths[write.nPath]);
        }
        if (bRenamed) kept.renamed.emplace_back(kept.writes.size(), (renamed++)->second);
        kept.writes.push_back({newPath[write.nPath], write.nPosition});
    }
    m_written = std::move(kept);
}

bool CFileProfileBackend::DropWritesTo(std::string_view folded)
{
    std::vector<bool> bPathDropped(m_written.paths.size());
    for (std::size_t i = 0; i < m_written.paths.size(); ++i)
        bPathDropped[i] = FoldsTo(m_written.paths[i], folded);
    std::vector<bool> bKept(m_written.writes.size());
    bool bDropped = false;
    for (std::size_t i = 0; i < m_written.writes.size(); ++i) {
        bKept[i] = !bPathDropped[m_written.writes[i].nPath];
        bDropped |= !bKept[i];
    }
    if (bDropped) KeepWrites(bKept);
    return bDropped;
}

const CFileProfileBackend::CMergedKey*
CFileProfileBackend::MergedKeyFor(std::string_view path) const
{
    for (const CMergedKey& merged : m_merged)
        if (path == merged.strPath || FoldsTo(path, merged.strFolded)) return &merged;
    return nullptr;
}

CFileProfileBackend::CMergedKey* CFileProfileBackend::MergedKeyFor(std::string_view path)
{
    return const_cast<CMergedKey*>(std::as_const(*this).MergedKeyFor(path));
}

bool CFileProfileBackend::SetMergeHook(const std::string& strKey,
                                       std::shared_ptr<CProfileMergeHook> hook)
{
    const std::string& path = FullKeyPath(strKey);
    CMergedKey* merged = MergedKeyFor(path);
    if (hook == nullptr) {
        if (merged == nullptr) return true;
        if (merged->bWritten) {
            // Every value of the key, as a write to go on top of the file.
            if (const CRegistryKey* key = m_hive.FindKey(merged->strPath)) {
                m_written.paths.push_back(merged->strPath);
                for (std::size_t i = 0; i < key->GetValues().size(); ++i)
                    m_written.writes.push_back({m_written.paths.size() - 1, i});
            }
        }
        m_merged.erase(m_merged.begin() + (merged - m_merged.data()));
        return true;
    }
    if (merged != nullptr) {
        merged->hook = std::move(hook);
        return true;
    }
    CMergedKey added;
    added.strPath = path;
    added.strFolded = FoldName(path);
    added.hook = std::move(hook);
    // Writes to the key so far are the hook's to merge now; what the file
    // holds of the key is no longer in m_hive.
    if (DropWritesTo(added.strFolded)) {
        added.bWritten = true;
        added.source = CMergedKey::Source::Unknown;
    }
    m_merged.push_back(std::move(added));
    return true;
}

std::shared_ptr<CProfileMergeHook>
CFileProfileBackend::GetMergeHook(const std::string& strKey) const
{
    const CMergedKey* merged = MergedKeyFor(FullKeyPath(strKey));
    return merged != nullptr ? merged->hook : nullptr;
}

bool CFileProfileBackend::MergeKeys(CRegistryHive& result, bool bUnchanged)
{
    bool bChanged = false;
    for (CMergedKey& merged : m_merged) {
        if (!merged.bWritten) continue;
        const CRegistryKey* key = result.FindKey(merged.strPath);
        const std::vector<CRegistryValue>* fileValues =
            key != nullptr ? &key->GetValues() : &NO_VALUES;
        // result read from the file holds the file's values: the replayed
        // writes are never a merged key's.  m_hive holds them only while the
        // key was not changed since it was as the file holds it.
        if (bUnchanged && merged.source == CMergedKey::Source::Unknown) {
            CRegistryHive file;
            if (m_base == Base::Text) file.ParseText(m_strBaseText);
            const CRegistryKey* held = file.FindKey(merged.strPath);
            merged.fileValues = held != nullptr ? held->GetValues() : NO_VALUES;
            merged.source = CMergedKey::Source::Kept;
        }
        if (bUnchanged && merged.source == CMergedKey::Source::Kept)
            fileValues = &merged.fileValues;
        std::vector<CRegistryValue> values;
        if (key == nullptr) {
            values = merged.hook->Merge(*fileValues);
        } else if (!merged.hook->MergeChanges(*fileValues, key->GetValues(), values)) {
            bChanged |= key->GetValues() != *fileValues;
            continue;
        }
        bChanged |= values != *fileValues;
        if (bUnchanged && merged.source == CMergedKey::Source::Hive) {
            // m_hive's key is about to change; a retry of a flush that fails
            // needs the file's values.
            merged.fileValues = *fileValues;
            merged.source = CMergedKey::Source::Kept;
        }
        SetKeyValues(result, merged.strPath, std::move(values));
    }
    return bChanged;
}

bool CFileProfileBackend::Flush(std::string& strReason)
{
    bool bMerge = std::any_of(m_merged.begin(), m_merged.end(),
                              [](const CMergedKey& merged) { return merged.bWritten; });
    if (m_written.writes.empty() && !bMerge) return true;
    if (IsNothingToWrite()) {
        // No folder, lock or file is made for it.
        ForgetWrites();
        return true;
    }
    std::string detail;
    std::string damage;
    bool bFlushed = FlushOrExplain(detail, damage);
    if (!damage.empty()) ReportDamage(damage);
    if (bFlushed) return true;
    strReason = FormatText(LoadString(IDS_PROFILE_NOT_SAVED), {m_strPath, detail});
    return false;
}

bool CFileProfileBackend::IsNothingToWrite()
{
    // Over a missing file every write of a value adds one.
    if (m_base != Base::Missing || m_bValuesChanged) return false;
    for (CMergedKey& merged : m_merged) {
        if (!merged.bWritten) continue;
        const CRegistryKey* key = m_hive.FindKey(merged.strPath);
        const std::vector<CRegistryValue>& current = key != nullptr ? key->GetValues() : NO_VALUES;
        std::vector<CRegistryValue> values;
        if (!merged.hook->MergeChanges(NO_VALUES, current, values)) values = current;
        if (!values.empty()) return false;
    }
    return true;
}

void CFileProfileBackend::ForgetWrites()
{
    m_written = CWriteLog();
    m_nNextCompaction = 0;
    m_bValuesChanged = false;
    for (CMergedKey& merged : m_merged)
        if (std::exchange(merged.bWritten, false)) merged.hook->Flushed();
}

bool CFileProfileBackend::FlushOrExplain(std::string& strDetail, std::string& strDamage)
{
    if (m_strName.empty()) {
        strDetail = "the path names no file";
        return false;
    }
    if (!CreateFolders(m_strFolder, strDetail)) return false;
    // The file where its links lead: its lock, temporaries and copies lie
    // beside it there, and the links stay links.
    std::string folder, name;
    switch (LocateFile(m_strFolder, m_strName, folder, name, strDetail)) {
    case Located::Found: break;
    case Located::NoFolder:
        strDetail = "the folder " + m_strFolder + " does not exist";
        return false;
    case Located::Failed: return false;
    case Located::NotAFile:
        strDetail = "cannot read " + m_strPath + ", so it is left as it is: " + strDetail;
        return false;
    case Located::Error:
        strDetail = "cannot open the folder " + m_strFolder + ": " + strDetail;
        return false;
    }
    CFd dir(Sys(HiveStep::OpenFolder, [&] {
        return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }));
    struct stat st {};
    if (dir.Get() < 0 || ::fstat(dir.Get(), &st) != 0) {
        strDetail = "cannot open the folder " + folder + ": " + ErrorText(errno);
        return false;
    }
    if (st.st_uid != ::geteuid() && st.st_uid != 0) {
        strDetail = "the folder " + folder + " belongs to another user";
        return false;
    }

    CFd lock;
    bool bReadOnly = false;
    std::string lockDetail;
    if (!Lock(dir.Get(), name + ".lock", JoinPath(folder, name) + ".lock", lock, bReadOnly,
              lockDetail) &&
        !bReadOnly) {
        strDetail = lockDetail;
        return false;
    }

    std::string bytes;
    std::string error;
    mode_t nMode = 0600; // a new file's; an existing one keeps its own
    ReadResult read = ReadAt(dir.Get(), name, bytes, error, &nMode);
    if (read == ReadResult::Failed) {
        strDetail = "cannot read " + m_strPath + ", so it is left as it is: " + error;
        return false;
    }
    // A file as this process left it needs no reading: m_hive is what it
    // reads as with the writes on top.
    bool bUnchanged = read == ReadResult::Missing ? m_base == Base::Missing
                                                  : m_base == Base::Text && bytes == m_strBaseText;
    CRegistryHive fresh;
    CWriteLog landed; // the writes in fresh
    bool bDamaged = false;
    if (!bUnchanged && read == ReadResult::Whole) {
        std::vector<CHiveError> errors = fresh.ParseText(bytes);
        if (!errors.empty()) {
            strDamage = DescribeErrors(errors);
            bDamaged = true;
        }
    }
    bool bReplayChanged = false;
    if (!bUnchanged) landed = ReplayWrites(m_written, m_hive, fresh, &bReplayChanged);
    CRegistryHive& result = bUnchanged ? m_hive : fresh;
    bool bMergedChanged = MergeKeys(result, bUnchanged);
    std::string text = result.ToText();

    // A file that holds what would be written already (written in another
    // layout, a regedit export, a damaged line that reads as nothing) is
    // left as it is: a save that changes nothing writes nothing.
    // No write changed a value of what the file holds: it is left as it is
    // even when the text would differ (another layout, a regedit export, a
    // damaged line that reads as nothing).  A save that changes nothing
    // writes nothing.
    bool bChanged = (bUnchanged ? m_bValuesChanged : bReplayChanged) || bMergedChanged;
    bool bHeld = read == ReadResult::Whole && (text == bytes || !bChanged);
    // Nor does one that would make a file of empty keys where there is none.
    bool bNothing = read == ReadResult::Missing && CountValues(result) == 0;
    if (bNothing) {
        ForgetWrites();
        return true;
    }
    if (!bHeld && bReadOnly) {
        strDetail = lockDetail;
        return false;
    }
    if (!bHeld && bDamaged && bytes != m_strCopiedDamage) {
        // A retry over the same damaged file has its copy already.
        if (!KeepDamagedCopy(dir.Get(), folder, name, bytes, strDetail)) return false;
        m_strCopiedDamage = bytes;
    }
    if (!bHeld && !WriteFile(dir.Get(), folder, name, text, nMode, strDetail)) return false;

    // What the file now holds reads back as result with its written keys
    // listed, and the writes are in it.
    result.ListWrittenKeys();
    if (!bUnchanged) {
        m_hive = std::move(fresh);
        m_written = std::move(landed);
    }
    m_base = Base::Text;
    m_strBaseText = bHeld ? std::move(bytes) : std::move(text);
    m_strCopiedDamage = std::string();
    for (CMergedKey& merged : m_merged) {
        merged.source = CMergedKey::Source::Hive;
        merged.fileValues = std::vector<CRegistryValue>();
    }
    if (!bHeld && Sys(HiveStep::SyncFolder, [&] { return ::fsync(dir.Get()); }) != 0) {
        strDetail = m_strPath +
                    " was replaced, but the folder could not be synced, so the "
                    "change may not last: " +
                    ErrorText(errno);
        return false;
    }
    ForgetWrites();
    return true;
}

bool CFileProfileBackend::WriteFile(int dirFd, const std::string& folder, const std::string& name,
                                    const std::string& text, mode_t nMode,
                                    std::string& strDetail) const
{
    std::string tempName;
    CFd temp;
    if (!CreateTemporary(dirFd, name, HiveStep::CreateTemp, temp, tempName)) {
        strDetail = "cannot create a temporary file in " + folder + ": " + ErrorText(errno);
        return false;
    }
    // Made 0600; the file it replaces keeps its permissions (a hive shared
    // through a group, one made read-only for others).
    if (nMode != 0600 && ::fchmod(temp.Get(), nMode) != 0) {
        int modeError = errno;
        temp.Reset(-1);
        ::unlinkat(dirFd, tempName.c_str(), 0);
        strDetail = "cannot set the permissions of a temporary file in " + folder + ": " +
                    ErrorText(modeError);
        return false;
    }
    if (!WriteSyncClose(temp, text, HiveStep::Write)) {
        int writeError = errno;
        ::unlinkat(dirFd, tempName.c_str(), 0);
        strDetail = "cannot write a temporary file in " + folder + ": " + ErrorText(writeError);
        return false;
    }
    if (Sys(HiveStep::Rename,
            [&] { return ::renameat(dirFd, tempName.c_str(), dirFd, name.c_str()); }) != 0) {
        int renameError = errno;
        ::unlinkat(dirFd, tempName.c_str(), 0);
        strDetail = "cannot replace " + m_strPath + ": " + ErrorText(renameError);
        return false;
    }
    return true;
}

void SetKeyValues(CRegistryHive& hive, std::string_view path, std::vector<CRegistryValue> values)
{
    // What the hive would refuse, as CRegistryHive::SetValue does.
    std::erase_if(values, [](const CRegistryValue& value) {
        bool bString =
            value.nType == REG_SZ || value.nType == REG_EXPAND_SZ || value.nType == REG_MULTI_SZ;
        std::string_view data(reinterpret_cast<const char*>(value.data.data()), value.data.size());
        return !IsValidUtf8(value.strName) ||
               value.strName.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos ||
               (bString && !IsValidUtf8(data));
    });
    const CRegistryKey* held = hive.FindKey(path);
    if (held == nullptr && values.empty()) return;
    // The key is set in place when it holds the first of values, in their
    // order, and nothing else: then the rest only go on at its end.
    bool bInPlace = true;
    if (held != nullptr) {
        const std::vector<CRegistryValue>& heldValues = held->GetValues();
        bInPlace = heldValues.size() <= values.size();
        for (std::size_t i = 0; bInPlace && i < heldValues.size(); ++i)
            bInPlace = heldValues[i].strName == values[i].strName ||
                       held->FindValue(values[i].strName) == &heldValues[i];
    }
    CRegistryKey* key = hive.CreateKey(path);
    if (key == nullptr) return;
    if (bInPlace) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            CRegistryValue& value = values[i];
            if (i < key->GetValues().size() && key->GetValues()[i].nType == value.nType &&
                key->GetValues()[i].data == value.data)
                continue;
            key->SetValue(value.strName, value.nType, std::move(value.data));
        }
        return;
    }
    // Built again in the order of values; a name the key held keeps the case
    // it had.  A key with no subkeys is made anew, which moves it to the end
    // of its parent's subkeys; one with subkeys (none of this program's)
    // loses its values one at a time.
    for (CRegistryValue& value : values)
        if (const CRegistryValue* old = key->FindValue(value.strName)) value.strName = old->strName;
    bool bListed = key->IsListed();
    if (key->GetSubKeys().empty() && hive.DeleteKey(path)) {
        key = hive.CreateKey(path);
        if (bListed) key->SetListed();
    } else {
        while (!key->GetValues().empty())
            key->DeleteValue(std::string(key->GetValues().back().strName));
    }
    key->ReserveValues(values.size());
    for (CRegistryValue& value : values)
        key->SetValue(value.strName, value.nType, std::move(value.data));
}
