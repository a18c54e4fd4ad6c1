// The profile backend that keeps the hive in a regedit file.
//
// The file is $XDG_CONFIG_HOME/marlu32/registry.reg, or
// $HOME/.config/marlu32/registry.reg when XDG_CONFIG_HOME is unset, empty or
// not an absolute path.  It is always written as REGEDIT4 text in UTF-8 and
// read in either of regedit's formats (platform/hive.h), so keys of other
// programs in it are kept and written back.
//
// Writes change memory only; Flush makes them lasting.  A flush
//   1. creates the missing folders (mode 0700) and opens the file's folder,
//      which must be a real directory (not a symbolic link) owned by the
//      user or by root;
//   2. takes an exclusive flock on "<file>.lock" beside the file, waiting up to
//      ten seconds for another process's flush;
//   3. reads the file again and puts this process's writes since its last
//      flush on top, so that two processes flushing at about the same time
//      each keep the other's values (a value both wrote ends as the later
//      flush wrote it).  When the file is byte for byte what this process
//      last read whole from it or wrote to it (or is still missing), the hive
//      in memory is already that with the writes on top and is taken as it
//      is;
//   4. if what it read could not be read whole, keeps a copy of it as
//      "<file>.bad-<UTC time>" (once per damaged file: the file is whole
//      after the flush), and reports the damage if Load did not;
//   5. writes a new temporary file "<file>.tmp-XXXXXX" (mode 0600, created
//      with O_EXCL under a random name), syncs it, renames it over the file
//      and syncs the folder.
// A crash at any moment leaves the old file or the new one, whole.  Every
// system call is checked; a flush that fails before the rename leaves the
// file byte for byte as it was, removes its temporary file and returns
// false with a reason.  If only the last sync of the folder fails, the new
// file is in place but may not survive a crash; that flush returns false too
// and its writes stay pending for the next one.  A file that cannot be read
// (a folder, a link, an I/O error) is never replaced.
//
// Load removes the temporary files a killed flush left behind (when no other
// flush holds the lock), takes every entry of the file that can be read, and
// reports damage once through the message layer.  Nothing but the file, its
// lock, its temporaries and its damaged copies is touched, and no symbolic
// link is followed in the file's folder.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/hive.h"
#include "platform/profile.h"

// The default file, from XDG_CONFIG_HOME or HOME; empty when neither gives
// an absolute folder.
std::string DefaultHivePath();

class CFileProfileBackend final : public CProfileBackend {
public:
    explicit CFileProfileBackend(std::string strPath);

    // Reads the file (see above).  A missing file or folder is an empty hive.
    // Writes not flushed yet stay on top of what is read.
    void Load();

    bool ReadValue(const std::string& strKey, const std::string& strName, unsigned& nType,
                   std::vector<unsigned char>& data) const override;
    std::vector<std::string> GetValueNames(const std::string& strKey) const override;
    bool WriteValue(const std::string& strKey, const std::string& strName, unsigned nType,
                    std::vector<unsigned char> data) override;
    // Does nothing and succeeds when nothing was written since the last flush.
    bool Flush(std::string& strReason) override;

    const std::string& GetPath() const { return m_strPath; }
    // What this process sees: the file as last read, with its own writes.
    const CRegistryHive& GetHive() const { return m_hive; }

private:
    // This process's writes since its last flush, in their order, as places in
    // a hive that holds what each value was written last: the value at
    // nPosition in the key at paths[nPath].  The name written is the value's
    // name there, but for the writes listed in renamed, which found the value
    // under another case.
    struct CWriteLog {
        struct CWrite {
            std::size_t nPath;
            std::size_t nPosition;
        };
        std::vector<std::string> paths; // once for each run of writes to one key
        std::vector<CWrite> writes;
        std::vector<std::pair<std::size_t, std::string>> renamed; // (write, name), ascending
    };

    void ReportDamage(const std::string& strReason);
    bool FlushOrExplain(std::string& strDetail);
    enum class FileRead { Missing, Whole, Failed };
    // Reads the file for Load into bytes, and reports a file that cannot be
    // read; first removes what a killed flush left.
    FileRead ReadForLoad(std::string& bytes);
    // Does the writes of log, which point into source, again on target, in
    // their order; returns where they landed.
    static CWriteLog ReplayWrites(const CWriteLog& log, const CRegistryHive& source,
                                  CRegistryHive& target);
    // Keeps the first write of each value only, which replays the same; for
    // when most writes were of values written before.
    void CompactWrites();

    std::string m_strPath;
    std::string m_strFolder; // "." for a path without a slash
    std::string m_strName;
    CRegistryHive m_hive;
    CWriteLog m_written;               // points into m_hive
    std::size_t m_nNextCompaction = 0; // how many writes make CompactWrites worth a look
    bool m_bDamageReported = false;
    // What the file held when m_hive was last built from it: m_hive is then
    // what that text reads as, with m_written on top.  Unknown after a read
    // that failed or found damage.
    enum class Base { Unknown, Missing, Text };
    Base m_base = Base::Unknown;
    std::string m_strBaseText;
};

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
