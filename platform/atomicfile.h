// Replacing a file atomically under a lock, for the hive file
// (hive/hivefile.h): the file's real place behind its symbolic links,
// the folder it lies in opened once, an exclusive lock on "<file>.lock"
// beside it, a new copy written as a temporary file "<file>.tmp-XXXXXX"
// and renamed over it, and a damaged file kept as "<file>.bad-<UTC time>".
// The functions that fail return false (or Failed) with a reason that can
// be shown to the user, in English.
//
// This is the POSIX implementation (atomicfile.cpp); the interface holds
// nothing of POSIX, so that another system can give it one of its own.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// The system calls of a flush that a test can make fail.
enum class HiveStep {
    CreateFolder,
    OpenFolder,
    Lock,
    Read,
    Backup,
    CreateTemp,
    Write,
    Sync,
    Close,
    Rename,
    SyncFolder,
};
// Called before each such call: a result other than 0 makes the call fail
// with that errno.  Returns the hook it replaces; null removes it.
using HiveFaultHook = int (*)(HiveStep step);
HiveFaultHook SetHiveFaultHook(HiveFaultHook hook);

// The largest file Read takes, 1 GiB: a profile of a million variables is
// about 171 MB, and a larger file is more likely a mistake than settings.  A
// flush refuses to write a larger one, so that what is written can always be
// read again.  A test may lower it (0: back to 1 GiB).
std::size_t HiveFileLimit();
void SetHiveFileLimitForTest(std::size_t nBytes);
// The limit as a reason names it: "1 GiB", "64 KiB", or bytes.
std::string HiveFileLimitText();

// The path of name in folder ("/name" in the root folder).
std::string JoinPath(const std::string& folder, const std::string& name);
// The folder of path and the name in it (folder "." for a bare name).
void SplitPath(const std::string& path, std::string& folder, std::string& name);

// Creates the folder and its missing parents with mode 0700.
bool CreateFolders(const std::string& folder, std::string& strReason);

enum class Located { Found, NoFolder, Failed, NotAFile, Error };

// Where the file name in folder really lies: every symbolic link on the way
// is followed, those of the folder's path and those of the file itself (a
// link relative to the folder it is in), as opening the path would.  realName
// in realFolder, a folder path without links, is the file or, when it does
// not exist, where it is created (the target of a link to nothing, as a
// shell's redirection would make it).  NoFolder when the folder of the path
// is missing.  The reason goes to strReason for the rest: Failed when the
// folder cannot be reached (a loop, a link to nothing on its path, a link to
// a file whose folder is missing), NotAFile when the file's own links loop or
// end in a folder, and Error, with just the error's text, when a folder or a
// link cannot be read.
Located LocateFile(const std::string& folder, const std::string& name, std::string& realFolder,
                   std::string& realName, std::string& strReason);

enum class ReadResult { Missing, Whole, Failed };

// A folder opened once, in which a file, its lock, its temporaries and its
// damaged copies are reached by name: no symbolic link is followed in it.
// The lock it takes is held until it is destroyed.
class CFileFolder {
public:
    CFileFolder();
    ~CFileFolder();
    CFileFolder(const CFileFolder&) = delete;
    CFileFolder& operator=(const CFileFolder&) = delete;

    // For a flush: opens folder, which must be owned by the user or by root.
    bool OpenForFlush(const std::string& folder, std::string& strReason);
    // For a read: opens folder; false, with bMissing set when it does not
    // exist and otherwise with the error's text.
    bool OpenForRead(const std::string& folder, bool& bMissing, std::string& strReason);

    // Reads the whole file name; its permission bits go to *pnMode when
    // given.  Failed, with the error's text, for anything but a regular file
    // of at most HiveFileLimit() bytes read whole.
    ReadResult Read(const std::string& name, std::string& bytes, std::string& strReason,
                    unsigned* pnMode = nullptr) const;
    // Takes an exclusive lock on "<name>.lock", waiting up to ten seconds
    // while another process holds it.  In a folder that cannot be written
    // (bReadOnly set, with the reason), an existing lock file is locked as
    // it is, and without one the caller goes on with no lock: it may read
    // the file and find that nothing needs writing, but it cannot write.
    bool Lock(const std::string& name, bool& bReadOnly, std::string& strReason);
    // Removes the temporaries of name that a killed flush left, when no other
    // flush holds the lock.
    void RemoveStaleTemporaries(const std::string& name);
    // Keeps bytes, the damaged file name, as "<name>.bad-<UTC time>" beside
    // it (with "-2", "-3", ... when that name is taken), synced.  The copy is
    // written as a temporary file and renamed, so that no half copy ever has
    // the copy's name; a copy that fails is removed.
    bool KeepDamagedCopy(const std::string& name, std::string_view bytes, std::string& strReason);
    // Writes text as the file name through a new temporary file (mode 0600,
    // then nMode) that is synced and renamed over it; false, the old file
    // left as it was and the temporary removed, when it fails.  shownPath
    // names the file in the reason.
    bool Replace(const std::string& name, std::string_view text, unsigned nMode,
                 const std::string& shownPath, std::string& strReason);
    // Syncs the folder, so that a rename in it lasts; false with the error's
    // text.
    bool Sync(std::string& strReason);

private:
    struct CHandles;
    std::unique_ptr<CHandles> m_handles;
};
