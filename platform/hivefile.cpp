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
#include "res/resource.h"

namespace {

constexpr std::size_t COMPACTION_MIN = 4096; // writes kept before CompactWrites is considered
constexpr std::string_view TEMP_INFIX = ".tmp-";
constexpr std::size_t TEMP_RANDOM_LENGTH = 6;
constexpr off_t MAX_FILE_SIZE = 64L * 1024 * 1024; // far beyond any profile; refuses runaway files
constexpr int LOCK_WAIT_STEPS = 1000;              // of 10 ms each
constexpr unsigned DAMAGE_LINES_SHOWN = 3;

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

// Reads the whole file name in the folder dirFd.
ReadResult ReadAt(int dirFd, const std::string& name, std::string& bytes, std::string& error)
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

// Takes an exclusive lock on the lock file, waiting while another process
// holds it; the fd holds the lock until it is closed.
bool Lock(int dirFd, const std::string& lockName, const std::string& lockPath, CFd& lock,
          std::string& detail)
{
    CFd fd(Sys(HiveStep::Lock, [&] {
        return ::openat(dirFd, lockName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    }));
    if (fd.Get() < 0) {
        detail = "cannot lock " + lockPath + ": " + ErrorText(errno);
        return false;
    }
    for (int step = 0;; ++step) {
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) break;
        if (errno == EINTR) continue;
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

// Keeps bytes, the damaged file, as "<name>.bad-<UTC time>" beside it, synced
// before the file is replaced; a copy that fails half-way is removed.
bool KeepDamagedCopy(int dirFd, const std::string& folder, const std::string& name,
                     std::string_view bytes, std::string& detail)
{
    std::string base = name + ".bad-" + UtcStamp();
    std::string copyName = base;
    CFd copy;
    for (int n = 2; n < 100; ++n) {
        copy.Reset(Sys(HiveStep::Backup, [&] {
            return ::openat(dirFd, copyName.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        }));
        if (copy.Get() >= 0 || errno != EEXIST) break;
        copyName = base + "-" + std::to_string(n);
    }
    bool bCreated = copy.Get() >= 0;
    if (bCreated && WriteSyncClose(copy, bytes, HiveStep::Backup) &&
        Sys(HiveStep::Backup, [&] { return ::fsync(dirFd); }) == 0)
        return true;
    int error = errno;
    if (bCreated) ::unlinkat(dirFd, copyName.c_str(), 0);
    detail = "cannot keep a copy of the damaged file as " + JoinPath(folder, copyName) + ": " +
             ErrorText(error);
    return false;
}

std::string RandomSuffix()
{
    static constexpr char ALPHABET[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[TEMP_RANDOM_LENGTH] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return {};
    std::string suffix;
    for (unsigned char b : bytes)
        suffix += ALPHABET[b % (sizeof ALPHABET - 1)];
    return suffix;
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
    std::size_t slash = m_strPath.rfind('/');
    if (slash == std::string::npos) {
        m_strFolder = ".";
        m_strName = m_strPath;
    } else {
        m_strFolder = slash == 0 ? "/" : m_strPath.substr(0, slash);
        m_strName = m_strPath.substr(slash + 1);
    }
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
}

CFileProfileBackend::FileRead CFileProfileBackend::ReadForLoad(std::string& bytes)
{
    if (m_strName.empty()) return FileRead::Failed;
    CFd dir(::open(m_strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.Get() < 0) {
        if (errno == ENOENT) return FileRead::Missing;
        m_bDamageReported = true;
        MessageBoxText(
            FormatText(LoadString(IDS_PROFILE_UNREADABLE), {m_strPath, ErrorText(errno)}),
            MB_OK | MB_ICONEXCLAMATION);
        return FileRead::Failed;
    }

    // Temporaries of a flush that was killed; one that another process is
    // writing right now is safe, since that process holds the lock.
    std::vector<std::string> stale;
    std::string prefix = m_strName + std::string(TEMP_INFIX);
    int listingFd = ::dup(dir.Get());
    DIR* listing = listingFd >= 0 ? ::fdopendir(listingFd) : nullptr;
    if (listing == nullptr && listingFd >= 0) ::close(listingFd);
    if (listing != nullptr) {
        while (const dirent* entry = ::readdir(listing)) {
            std::string_view name = entry->d_name;
            if (name.starts_with(prefix) && name.size() == prefix.size() + TEMP_RANDOM_LENGTH)
                stale.emplace_back(name);
        }
        ::closedir(listing);
    }
    if (!stale.empty()) {
        CFd lock(::openat(dir.Get(), (m_strName + ".lock").c_str(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (lock.Get() >= 0 && ::flock(lock.Get(), LOCK_EX | LOCK_NB) == 0)
            for (const std::string& name : stale)
                ::unlinkat(dir.Get(), name.c_str(), 0);
    }

    std::string error;
    switch (ReadAt(dir.Get(), m_strName, bytes, error)) {
    case ReadResult::Missing: return FileRead::Missing;
    case ReadResult::Failed:
        m_bDamageReported = true;
        MessageBoxText(FormatText(LoadString(IDS_PROFILE_UNREADABLE), {m_strPath, error}),
                       MB_OK | MB_ICONEXCLAMATION);
        return FileRead::Failed;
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

bool CFileProfileBackend::WriteValue(const std::string& strKey, const std::string& strName,
                                     unsigned nType, std::vector<unsigned char> data)
{
    const std::string& path = FullKeyPath(strKey);
    std::size_t position = 0;
    CRegistryKey* key = m_hive.SetValue(path, strName, nType, std::move(data), position);
    if (key == nullptr) return false;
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
                                                                 CRegistryHive& target)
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

bool CFileProfileBackend::Flush(std::string& strReason)
{
    if (m_written.writes.empty()) return true;
    std::string detail;
    if (FlushOrExplain(detail)) return true;
    strReason = FormatText(LoadString(IDS_PROFILE_NOT_SAVED), {m_strPath, detail});
    return false;
}

bool CFileProfileBackend::FlushOrExplain(std::string& strDetail)
{
    if (m_strName.empty()) {
        strDetail = "the path names no file";
        return false;
    }
    if (!CreateFolders(m_strFolder, strDetail)) return false;
    CFd dir(Sys(HiveStep::OpenFolder, [&] {
        return ::open(m_strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }));
    struct stat st {};
    if (dir.Get() < 0 || ::fstat(dir.Get(), &st) != 0) {
        strDetail = "cannot open the folder " + m_strFolder + ": " + ErrorText(errno);
        return false;
    }
    if (st.st_uid != ::geteuid() && st.st_uid != 0) {
        strDetail = "the folder " + m_strFolder + " belongs to another user";
        return false;
    }

    CFd lock;
    if (!Lock(dir.Get(), m_strName + ".lock", m_strPath + ".lock", lock, strDetail)) return false;

    std::string bytes;
    std::string error;
    ReadResult read = ReadAt(dir.Get(), m_strName, bytes, error);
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
    if (!bUnchanged && read == ReadResult::Whole) {
        std::vector<CHiveError> errors = fresh.ParseText(bytes);
        if (!errors.empty()) {
            ReportDamage(DescribeErrors(errors));
            if (!KeepDamagedCopy(dir.Get(), m_strFolder, m_strName, bytes, strDetail)) return false;
        }
    }
    if (!bUnchanged) landed = ReplayWrites(m_written, m_hive, fresh);
    CRegistryHive& result = bUnchanged ? m_hive : fresh;
    std::string text = result.ToText();

    std::string tempName;
    CFd temp;
    for (int attempt = 0; attempt < 16 && temp.Get() < 0; ++attempt) {
        std::string suffix = RandomSuffix();
        if (suffix.empty()) break;
        tempName = m_strName + std::string(TEMP_INFIX) + suffix;
        temp.Reset(Sys(HiveStep::CreateTemp, [&] {
            return ::openat(dir.Get(), tempName.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        }));
        if (temp.Get() < 0 && errno != EEXIST) break;
    }
    if (temp.Get() < 0) {
        strDetail = "cannot create a temporary file in " + m_strFolder + ": " + ErrorText(errno);
        return false;
    }
    if (!WriteSyncClose(temp, text, HiveStep::Write)) {
        int writeError = errno;
        ::unlinkat(dir.Get(), tempName.c_str(), 0);
        strDetail =
            "cannot write a temporary file in " + m_strFolder + ": " + ErrorText(writeError);
        return false;
    }
    if (Sys(HiveStep::Rename, [&] {
            return ::renameat(dir.Get(), tempName.c_str(), dir.Get(), m_strName.c_str());
        }) != 0) {
        int renameError = errno;
        ::unlinkat(dir.Get(), tempName.c_str(), 0);
        strDetail = "cannot replace " + m_strPath + ": " + ErrorText(renameError);
        return false;
    }
    // What the file now holds reads back as result with its written keys
    // listed, and the writes are in it.
    result.ListWrittenKeys();
    if (!bUnchanged) {
        m_hive = std::move(fresh);
        m_written = std::move(landed);
    }
    m_base = Base::Text;
    m_strBaseText = std::move(text);
    if (Sys(HiveStep::SyncFolder, [&] { return ::fsync(dir.Get()); }) != 0) {
        strDetail = m_strPath +
                    " was replaced, but the folder could not be synced, so the "
                    "change may not last: " +
                    ErrorText(errno);
        return false;
    }
    m_written = CWriteLog();
    m_nNextCompaction = 0;
    return true;
}
