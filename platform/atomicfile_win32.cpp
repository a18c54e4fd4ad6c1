// The Win32 implementation of platform/atomicfile.h.
//
// Paths are UTF-8 and become UTF-16 for the system; a path that would not
// fit MAX_PATH is given in its "\\?\" form.  Every file is opened with all
// three share modes, so that another program's reader is never shut out by
// ours, and no reparse point is followed in the folder but the file's own.
// The lock is LockFileEx on "<file>.lock"; the replacing rename is MoveFileExW
// with MOVEFILE_WRITE_THROUGH, which makes the rename last without a sync of
// the folder (FlushFileBuffers cannot flush a folder: Sync only runs the
// fault hook).  A rename that another program's open handle blocks (a virus
// scanner, an indexer, an editor that opened the file without
// FILE_SHARE_DELETE) is tried again a bounded number of times.
//
// Windows keeps no permission bits of ours: a file reads as mode 0600 and
// takes the access rules of its folder; the folder is not checked for its
// owner.  Errors are kept as errno values, so that a reason reads the same as
// on Linux ("No space left on device"), and a Windows error with no errno of
// its own reads "Windows error N".
#include <windows.h>
// after <windows.h>, which it needs
#include <bcrypt.h>

#include "platform/atomicfile.h"
#include "platform/errtext.h"
#include "platform/resload.h"
#include "res/resource.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view TEMP_INFIX = ".tmp-";
constexpr std::size_t TEMP_RANDOM_LENGTH = 6;
constexpr int LOCK_WAIT_STEPS = 1000; // of 10 ms each
constexpr int RENAME_ATTEMPTS = 40;   // 25 ms apart: a second at most
constexpr DWORD RENAME_PAUSE_MS = 25;
// Windows errors without an errno of their own are kept as this plus the
// error's number.
constexpr int WIN32_ERROR_BASE = 0x10000;

HiveFaultHook s_faultHook = nullptr;

// True (with errno set) when the fault hook fails this step.
bool Injected(HiveStep step)
{
    int error = s_faultHook != nullptr ? s_faultHook(step) : 0;
    if (error != 0) errno = error;
    return error != 0;
}

// The errno of a Windows error.
int ErrnoOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_CURRENT_DIRECTORY: return EACCES;
    case ERROR_PRIVILEGE_NOT_HELD: return EPERM;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
    case ERROR_NO_UNICODE_TRANSLATION: return EINVAL;
    case ERROR_CANT_RESOLVE_FILENAME: return ELOOP;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE: return EIO;
    default: return WIN32_ERROR_BASE + static_cast<int>(error);
    }
}

// Sets errno from the calling thread's last Windows error; returns false, for
// the callers' "return Failed();".
bool Failed()
{
    errno = ErrnoOf(GetLastError());
    return false;
}

// The message of an errno in the resource language, worded in English as
// the C library of Linux words it, whatever the language of Windows.
std::string ErrorText(int error)
{
    if (error >= WIN32_ERROR_BASE)
        return FormatText(LoadString(IDS_WINDOWS_ERROR),
                          {std::to_string(error - WIN32_ERROR_BASE)});
    return ErrnoText(error, nullptr);
}

// UTF-8 to UTF-16; false (errno EINVAL) for text that is not UTF-8.
bool ToWide(const std::string& text, std::wstring& wide)
{
    wide.clear();
    if (text.empty()) return true;
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) {
        errno = EINVAL;
        return false;
    }
    wide.resize(static_cast<std::size_t>(n));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        wide.data(), n);
    return true;
}

std::string ToUtf8(std::wstring_view wide)
{
    if (wide.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string text(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n,
                            nullptr, nullptr);
    return text;
}

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The full path of path for the system: absolute, with backslashes, in the
// "\\?\" form (which takes no "." or ".." and no slashes, hence the full path
// first) when it would not fit MAX_PATH; false with errno set.
bool SystemPath(const std::wstring& path, std::wstring& out)
{
    if (path.starts_with(L"\\\\?\\")) {
        out = path;
        return true;
    }
    DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return Failed();
    std::wstring full(n, L'\0');
    n = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
    if (n == 0 || n >= full.size()) return Failed();
    full.resize(n);
    if (full.size() < MAX_PATH) {
        out = std::move(full);
    } else if (full.starts_with(L"\\\\")) {
        out = L"\\\\?\\UNC\\" + full.substr(2);
    } else {
        out = L"\\\\?\\" + full;
    }
    return true;
}

bool SystemPath(const std::string& path, std::wstring& out)
{
    std::wstring wide;
    return ToWide(path, wide) && SystemPath(wide, out);
}

class CHandle {
public:
    explicit CHandle(HANDLE handle = INVALID_HANDLE_VALUE) : m_handle(handle) {}
    // Files whose data matters are closed by WriteSyncClose, which checks the
    // result; what is closed here is read-only, a lock or a folder.
    ~CHandle() { Reset(); }
    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;
    HANDLE Get() const { return m_handle; }
    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Release() { return std::exchange(m_handle, INVALID_HANDLE_VALUE); }
    void Reset(HANDLE handle = INVALID_HANDLE_VALUE)
    {
        if (IsOpen()) CloseHandle(m_handle);
        m_handle = handle;
    }

private:
    HANDLE m_handle;
};

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens path (a system path); an invalid handle with errno set when the fault
// hook fails step or the open fails.
HANDLE Open(HiveStep step, const std::wstring& path, DWORD access, DWORD disposition,
            DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT)
{
    if (Injected(step)) return INVALID_HANDLE_VALUE;
    HANDLE handle =
        CreateFileW(path.c_str(), access, SHARE_ALL, nullptr, disposition, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) Failed();
    return handle;
}

std::string UtcStamp()
{
    std::time_t now = std::time(nullptr);
    struct tm utc {};
    if (gmtime_s(&utc, &now) != 0) return "0";
    char buffer[96]; // room for any int the fields could hold
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02dT%02d%02d%02dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return buffer;
}

// Writes all of text to the file, syncs and closes it; false with errno set.
bool WriteSyncClose(CHandle& file, std::string_view text, HiveStep writeStep)
{
    std::size_t done = 0;
    while (done < text.size()) {
        if (Injected(writeStep)) return false;
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1U << 20));
        DWORD written = 0;
        if (!WriteFile(file.Get(), text.data() + done, chunk, &written, nullptr)) return Failed();
        if (written == 0) {
            errno = EIO;
            return false;
        }
        done += written;
    }
    if (Injected(HiveStep::Sync)) return false;
    if (!FlushFileBuffers(file.Get())) return Failed();
    // After CloseHandle the handle is gone whatever the result, so it is not
    // retried; an injected failure still closes it.
    bool bClosed = CloseHandle(file.Release()) != 0;
    if (!bClosed) Failed();
    if (Injected(HiveStep::Close)) return false;
    return bClosed;
}

bool IsReadOnlyError(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

// True when the open handle holds a lock that LockFileEx could take now; the
// lock stays taken.  False with errno set, EWOULDBLOCK when another handle
// holds it.
bool TryLock(HANDLE handle)
{
    OVERLAPPED at{};
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                   MAXDWORD, &at))
        return true;
    DWORD error = GetLastError();
    errno =
        error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? EWOULDBLOCK : ErrnoOf(error);
    return false;
}

std::string RandomSuffix()
{
    static constexpr char ALPHABET[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[TEMP_RANDOM_LENGTH] = {};
    if (!BCRYPT_SUCCESS(
            BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
        errno = EIO;
        return {};
    }
    std::string suffix;
    for (unsigned char b : bytes)
        suffix += ALPHABET[b % (sizeof ALPHABET - 1)];
    return suffix;
}

// Whether a rename failed because some handle to one of its files is open
// without FILE_SHARE_DELETE, which goes away when its program closes it.
bool IsTransientRenameError(DWORD error)
{
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
           error == ERROR_LOCK_VIOLATION;
}

// Deletes a file of ours; a delete that another program's handle blocks is
// tried again like a rename.
void DeleteQuietly(const std::wstring& path)
{
    for (int attempt = 1; !DeleteFileW(path.c_str()); ++attempt) {
        if (attempt == RENAME_ATTEMPTS || !IsTransientRenameError(GetLastError())) return;
        Sleep(RENAME_PAUSE_MS);
    }
}

} // namespace

struct CFileFolder::CHandles {
    std::string folder;        // as given, for reasons
    std::wstring systemFolder; // its full system path
    CHandle dir;
    CHandle lock; // closed before the folder

    // The system path of name in the folder.
    std::wstring At(const std::string& name) const
    {
        std::wstring wide;
        ToWide(name, wide);
        std::wstring path = systemFolder;
        if (!path.empty() && path.back() != L'\\') path += L'\\';
        path += wide;
        if (path.size() >= MAX_PATH && !path.starts_with(L"\\\\?\\")) {
            path = path.starts_with(L"\\\\") ? L"\\\\?\\UNC\\" + path.substr(2) : L"\\\\?\\" + path;
        }
        return path;
    }
    bool OpenFolder(const std::string& strFolder);
    ReadResult ReadAt(const std::string& name, std::string& bytes, std::string& strReason,
                      unsigned* pnMode) const;
    bool CreateTemporary(const std::string& name, HiveStep step, CHandle& file,
                         std::string& tempName) const;
    int Rename(HiveStep step, const std::string& from, const std::string& to, bool bReplace) const;
    bool KeepDamagedCopy(const std::string& name, std::string_view bytes, std::string& strReason);
};

HiveFaultHook SetHiveFaultHook(HiveFaultHook hook)
{
    return std::exchange(s_faultHook, hook);
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && IsSeparator(folder.back())) return folder + name;
    return folder + "\\" + name;
}

void SplitPath(const std::string& path, std::string& folder, std::string& name)
{
    std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) {
        // "C:name" is name in drive C's current folder.
        bool bDrive = path.size() >= 2 && path[1] == ':';
        folder = bDrive ? path.substr(0, 2) : ".";
        name = bDrive ? path.substr(2) : path;
        return;
    }
    // The root of a drive keeps its backslash: "C:" alone is a current folder.
    bool bRoot = slash == 0 || (slash == 2 && path[1] == ':');
    folder = path.substr(0, bRoot ? slash + 1 : slash);
    name = path.substr(slash + 1);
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
        pos = folder.find_first_of("/\\", pos + 1);
        std::string prefix = folder.substr(0, pos);
        std::wstring path;
        if (prefix.empty() || IsSeparator(prefix.back()) || !SystemPath(prefix, path)) continue;
        if (CreateDirectoryW(path.c_str(), nullptr)) continue;
        DWORD error = GetLastError();
        DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            continue;
        // A drive, a server or a share cannot be made; the next folder down
        // tells what is wrong.
        if (pos != std::string::npos &&
            (error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_NAME ||
             error == ERROR_BAD_NETPATH || error == ERROR_BAD_NET_NAME))
            continue;
        strReason = FormatText(LoadString(IDS_FILE_CANNOT_CREATE_FOLDER),
                               {prefix, ErrorText(ErrnoOf(error))});
        return false;
    }
    return true;
}

Located LocateFile(const std::string& folder, const std::string& name, std::string& realFolder,
                   std::string& realName, std::string& strReason)
{
    constexpr int MAX_LINKS = 40;
    realFolder = folder;
    realName = name;
    std::string link; // the last link of the file followed
    for (int nLinks = 0;; ++nLinks) {
        std::wstring dir;
        if (!SystemPath(realFolder, dir)) {
            strReason = ErrorText(errno);
            return Located::Error;
        }
        DWORD attributes = GetFileAttributesW(dir.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            int error = ErrnoOf(GetLastError());
            if (error == ENOENT && link.empty()) return Located::NoFolder;
            if (error == ENOENT) {
                strReason = link + " is a symbolic link to a file whose folder " + realFolder +
                            " does not exist";
                return Located::Failed;
            }
            strReason = ErrorText(error);
            return Located::Error;
        }
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            strReason = ErrorText(ENOTDIR);
            return Located::Error;
        }
        std::wstring wideName;
        if (!ToWide(realName, wideName)) {
            strReason = ErrorText(errno);
            return Located::Error;
        }
        std::wstring path = dir;
        if (path.back() != L'\\') path += L'\\';
        path += wideName;
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
            int error = ErrnoOf(GetLastError());
            if (error == ENOENT) return Located::Found; // made by the first flush
            strReason = ErrorText(error);
            return Located::Error;
        }
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return Located::Found;
        if (nLinks == MAX_LINKS) {
            strReason = LoadString(IDS_FILE_LINK_LOOP);
            return Located::NotAFile;
        }
        // The file is a link: where it ends, found by opening through it.
        link = JoinPath(realFolder, realName);
        CHandle target(CreateFileW(path.c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!target.IsOpen()) {
            Failed();
            strReason = errno == ENOENT ? LoadString(IDS_FILE_LINK_TO_NOTHING) : ErrorText(errno);
            return errno == ENOENT || errno == ELOOP ? Located::NotAFile : Located::Error;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        if (GetFileInformationByHandle(target.Get(), &info) &&
            (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            strReason = LoadString(IDS_FILE_LINK_TO_FOLDER);
            return Located::NotAFile;
        }
        std::wstring final(32768, L'\0');
        DWORD n = GetFinalPathNameByHandleW(target.Get(), final.data(),
                                            static_cast<DWORD>(final.size()), VOLUME_NAME_DOS);
        if (n == 0 || n >= final.size()) {
            Failed();
            strReason = ErrorText(errno);
            return Located::Error;
        }
        final.resize(n);
        if (final.starts_with(L"\\\\?\\UNC\\") && final.size() < MAX_PATH)
            final = L"\\\\" + final.substr(8);
        else if (final.starts_with(L"\\\\?\\") && final.size() < MAX_PATH)
            final = final.substr(4);
        SplitPath(ToUtf8(final), realFolder, realName);
        return Located::Found;
    }
}

bool CFileFolder::CHandles::OpenFolder(const std::string& strFolder)
{
    folder = strFolder;
    if (!SystemPath(strFolder, systemFolder)) return false;
    dir.Reset(CreateFileW(systemFolder.c_str(), FILE_LIST_DIRECTORY, SHARE_ALL, nullptr,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                          nullptr));
    if (!dir.IsOpen()) return Failed();
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(dir.Get(), &info)) return Failed();
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        dir.Reset();
        errno = ENOTDIR;
        return false;
    }
    return true;
}

ReadResult CFileFolder::CHandles::ReadAt(const std::string& name, std::string& bytes,
                                         std::string& strReason, unsigned* pnMode) const
{
    bytes.clear();
    CHandle file(Open(HiveStep::Read, At(name), GENERIC_READ, OPEN_EXISTING));
    if (!file.IsOpen()) {
        if (errno == ENOENT) return ReadResult::Missing;
        strReason = ErrorText(errno);
        return ReadResult::Failed;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.Get(), &info)) {
        Failed();
        strReason = ErrorText(errno);
        return ReadResult::Failed;
    }
    if ((info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        strReason = LoadString(IDS_FILE_NOT_REGULAR);
        return ReadResult::Failed;
    }
    if (pnMode != nullptr) *pnMode = 0600;
    ULONGLONG size = (static_cast<ULONGLONG>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > HiveFileLimit()) {
        strReason = FormatText(LoadString(IDS_FILE_TOO_LARGE), {HiveFileLimitText()});
        return ReadResult::Failed;
    }
    bytes.reserve(static_cast<std::size_t>(size)); // read into place, not grown
    std::vector<char> buffer(65536);
    for (;;) {
        DWORD n = 0;
        if (Injected(HiveStep::Read) ||
            (!ReadFile(file.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr) &&
             !Failed())) {
            strReason = ErrorText(errno);
            return ReadResult::Failed;
        }
        if (n == 0) return ReadResult::Whole;
        bytes.append(buffer.data(), n);
        if (bytes.size() > HiveFileLimit()) {
            strReason = FormatText(LoadString(IDS_FILE_TOO_LARGE), {HiveFileLimitText()});
            return ReadResult::Failed;
        }
    }
}

// Creates a new file "<name>.tmp-XXXXXX" (a random name that no file has) in
// the folder, the name that Load clears after a crash; false with errno set
// when it cannot.  The open is the fault hook's step.
bool CFileFolder::CHandles::CreateTemporary(const std::string& name, HiveStep step, CHandle& file,
                                            std::string& tempName) const
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string suffix = RandomSuffix();
        if (suffix.empty()) return false;
        tempName = name + std::string(TEMP_INFIX) + suffix;
        file.Reset(Open(step, At(tempName), GENERIC_WRITE, CREATE_NEW));
        if (file.IsOpen()) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

// Renames from to to in the folder, over an existing to when bReplace (else
// EEXIST), written through; 0, or -1 with errno set.
int CFileFolder::CHandles::Rename(HiveStep step, const std::string& from, const std::string& to,
                                  bool bReplace) const
{
    if (Injected(step)) return -1;
    std::wstring source = At(from);
    std::wstring target = At(to);
    DWORD flags = MOVEFILE_WRITE_THROUGH | (bReplace ? MOVEFILE_REPLACE_EXISTING : 0);
    for (int attempt = 1;; ++attempt) {
        if (MoveFileExW(source.c_str(), target.c_str(), flags)) return 0;
        DWORD error = GetLastError();
        if (attempt == RENAME_ATTEMPTS || !IsTransientRenameError(error)) {
            errno = ErrnoOf(error);
            return -1;
        }
        Sleep(RENAME_PAUSE_MS);
    }
}

// Keeps bytes, the damaged file, as "<name>.bad-<UTC time>" beside it (with
// "-2", "-3", ... when that name is taken), written through before the file
// is replaced.  The copy is written as a temporary file and renamed, so that
// no half copy ever has the copy's name; a copy that fails is removed.
bool CFileFolder::CHandles::KeepDamagedCopy(const std::string& name, std::string_view bytes,
                                            std::string& strReason)
{
    std::string base = name + ".bad-" + UtcStamp();
    std::string copyName = base;
    std::string tempName;
    CHandle copy;
    bool bTemp = CreateTemporary(name, HiveStep::Backup, copy, tempName);
    bool bCopied = bTemp && WriteSyncClose(copy, bytes, HiveStep::Backup);
    int error = errno;
    if (bCopied) {
        for (int n = 2;; ++n) {
            if (Rename(HiveStep::Backup, tempName, copyName, false) == 0) {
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
    // The rename was written through; the folder's sync is the hook's alone.
    if (bCopied && Injected(HiveStep::Backup)) {
        error = errno;
        bCopied = false;
        DeleteQuietly(At(copyName));
    }
    if (bTemp) DeleteQuietly(At(tempName));
    if (bCopied) return true;
    strReason = FormatText(LoadString(IDS_FILE_CANNOT_KEEP_COPY),
                           {JoinPath(folder, copyName), ErrorText(error)});
    return false;
}

CFileFolder::CFileFolder() : m_handles(std::make_unique<CHandles>()) {}

CFileFolder::~CFileFolder() = default;

bool CFileFolder::OpenForFlush(const std::string& folder, std::string& strReason)
{
    if (Injected(HiveStep::OpenFolder) || !m_handles->OpenFolder(folder)) {
        strReason = FormatText(LoadString(IDS_FILE_CANNOT_OPEN_FOLDER), {folder, ErrorText(errno)});
        return false;
    }
    return true;
}

bool CFileFolder::OpenForRead(const std::string& folder, bool& bMissing, std::string& strReason)
{
    bool bOpen = m_handles->OpenFolder(folder);
    bMissing = !bOpen && errno == ENOENT;
    if (!bOpen && !bMissing) strReason = ErrorText(errno);
    return bOpen;
}

ReadResult CFileFolder::Read(const std::string& name, std::string& bytes, std::string& strReason,
                             unsigned* pnMode) const
{
    return m_handles->ReadAt(name, bytes, strReason, pnMode);
}

bool CFileFolder::Lock(const std::string& name, bool& bReadOnly, std::string& strReason)
{
    std::string lockPath = JoinPath(m_handles->folder, name) + ".lock";
    std::wstring path = m_handles->At(name + ".lock");
    bReadOnly = false;
    CHandle file(Open(HiveStep::Lock, path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS));
    if (!file.IsOpen() && IsReadOnlyError(errno)) {
        strReason = FormatText(LoadString(IDS_FILE_CANNOT_LOCK), {lockPath, ErrorText(errno)});
        bReadOnly = true;
        file.Reset(CreateFileW(path.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!file.IsOpen()) return false;
    } else if (!file.IsOpen()) {
        strReason = FormatText(LoadString(IDS_FILE_CANNOT_LOCK), {lockPath, ErrorText(errno)});
        return false;
    }
    for (int step = 0;; ++step) {
        if (TryLock(file.Get())) break;
        bReadOnly = false;
        if (errno != EWOULDBLOCK) {
            strReason = FormatText(LoadString(IDS_FILE_CANNOT_LOCK), {lockPath, ErrorText(errno)});
            return false;
        }
        if (step == LOCK_WAIT_STEPS) {
            strReason = FormatText(LoadString(IDS_FILE_STAYS_LOCKED), {lockPath});
            return false;
        }
        Sleep(10);
    }
    m_handles->lock.Reset(file.Release());
    return true;
}

void CFileFolder::RemoveStaleTemporaries(const std::string& name)
{
    // Temporaries of a flush that was killed; one that another process is
    // writing right now is safe, since that process holds the lock.
    std::vector<std::string> stale;
    std::string prefix = name + std::string(TEMP_INFIX);
    WIN32_FIND_DATAW found{};
    HANDLE listing = FindFirstFileExW(m_handles->At(prefix + "*").c_str(), FindExInfoBasic, &found,
                                      FindExSearchNameMatch, nullptr, 0);
    if (listing != INVALID_HANDLE_VALUE) {
        do {
            std::string entryName = ToUtf8(found.cFileName);
            if (entryName.starts_with(prefix) &&
                entryName.size() == prefix.size() + TEMP_RANDOM_LENGTH &&
                (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                stale.push_back(std::move(entryName));
        } while (FindNextFileW(listing, &found));
        FindClose(listing);
    }
    if (stale.empty()) return;
    CHandle lock(CreateFileW(m_handles->At(name + ".lock").c_str(), GENERIC_READ | GENERIC_WRITE,
                             SHARE_ALL, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (lock.IsOpen() && TryLock(lock.Get()))
        for (const std::string& staleName : stale)
            DeleteFileW(m_handles->At(staleName).c_str());
}

bool CFileFolder::KeepDamagedCopy(const std::string& name, std::string_view bytes,
                                  std::string& strReason)
{
    return m_handles->KeepDamagedCopy(name, bytes, strReason);
}

bool CFileFolder::Replace(const std::string& name, std::string_view text, unsigned /*nMode*/,
                          const std::string& shownPath, std::string& strReason)
{
    std::string tempName;
    CHandle temp;
    if (!m_handles->CreateTemporary(name, HiveStep::CreateTemp, temp, tempName)) {
        strReason = FormatText(LoadString(IDS_FILE_CANNOT_CREATE_TEMP),
                               {m_handles->folder, ErrorText(errno)});
        return false;
    }
    if (!WriteSyncClose(temp, text, HiveStep::Write)) {
        int writeError = errno;
        temp.Reset();
        DeleteQuietly(m_handles->At(tempName));
        strReason = FormatText(LoadString(IDS_FILE_CANNOT_WRITE_TEMP),
                               {m_handles->folder, ErrorText(writeError)});
        return false;
    }
    if (m_handles->Rename(HiveStep::Rename, tempName, name, true) != 0) {
        int renameError = errno;
        DeleteQuietly(m_handles->At(tempName));
        strReason =
            FormatText(LoadString(IDS_FILE_CANNOT_REPLACE), {shownPath, ErrorText(renameError)});
        return false;
    }
    return true;
}

bool CFileFolder::Sync(std::string& strReason)
{
    // MoveFileExW wrote the rename through; a folder has no buffers to flush.
    if (!Injected(HiveStep::SyncFolder)) return true;
    strReason = ErrorText(errno);
    return false;
}
