// The profile backend that keeps the hive in a regedit file.
//
// The file is $XDG_CONFIG_HOME/marlu32/registry.reg, or
// $HOME/.config/marlu32/registry.reg when XDG_CONFIG_HOME is unset, empty or
// not an absolute path.  It is always written as REGEDIT4 text in UTF-8 and
// read in either of regedit's formats (hive/hive.h), so keys of other
// programs in it are kept and written back.
//
// Writes change memory only; Flush makes them lasting.  A flush after writes
// that changed no value this process sees (each wrote what it read), and
// none to a key with a merge hook, does nothing: no lock, no read.  Otherwise
// it
//   1. creates the missing folders (mode 0700), follows the symbolic links
//      of the path (of its folders and of the file itself, as a dotfile
//      manager sets them up) to where the file really lies, and opens that
//      folder, which must be owned by the user or by root.  Everything below
//      happens there, so a link stays a link and its target gets the new
//      content.  A loop of links, or a link whose target's folder is
//      missing, fails the flush with that reason; a link to a file that does
//      not exist yet creates the file there, as a shell's redirection would;
//   2. takes an exclusive flock on "<file>.lock" beside the file, waiting up to
//      ten seconds for another process's flush;
//   3. reads the file again and puts this process's writes since its last
//      flush on top, so that two processes flushing at about the same time
//      each keep the other's values (a value both wrote ends as the later
//      flush wrote it).  When the file is byte for byte what this process
//      last read whole from it or wrote to it (or is still missing), the hive
//      in memory is already that with the writes on top and is taken as it
//      is; the text itself is not kept, only its digest (CTextDigest);
//   4. if what it read could not be read whole, keeps a copy of it as
//      "<file>.bad-<UTC time>": written and synced as a temporary file, then
//      renamed to that name, so that a crash leaves a whole copy or none.  A
//      flush that fails after the copy and is tried again over the same
//      damaged file makes no second one.  The damage is reported, if Load did
//      not report it, once the lock is released, so that a message waiting
//      for the user does not keep other processes from saving;
//   5. writes each key that has a merge hook (hive/profile.h) and was
//      written since the last flush as its hook merges the key's values that
//      the file holds now, rather than putting the writes to it on top;
//   6. leaves the file as it is when no write changed a value it holds (it
//      may be in another layout: a hand edit, a regedit export, a damaged
//      line that reads as nothing) or it is byte for byte what would be
//      written; a folder or file system that cannot be written then fails
//      nothing, and no lock is needed when the lock file cannot be made
//      there.  Otherwise it
//   7. writes a new temporary file "<file>.tmp-XXXXXX" (created with O_EXCL
//      under a random name, mode 0600, then the file's own permissions when
//      it replaces one), syncs it, renames it over the file and syncs the
//      folder.
// A crash at any moment leaves the old file or the new one, whole.  Every
// system call is checked; a flush that fails before the rename leaves the
// file byte for byte as it was, removes its temporary file and returns
// false with a reason.  If only the last sync of the folder fails, the new
// file is in place but may not survive a crash; that flush returns false too
// and its writes stay pending for the next one.  A file that cannot be read
// (a folder, a loop of links, an I/O error) is never replaced.
//
// Load removes the temporary files a killed flush left behind (when no other
// flush holds the lock), takes every entry of the file that can be read, and
// reports damage once through the message layer.  A key with a merge hook
// that was written since the last flush then holds what its hook merges of
// what was read, as the next flush would write it.  Nothing but the file, its
// lock, its temporaries and its damaged copies is touched, and no symbolic
// link is followed in the folder the file lies in but the file's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/atomicfile.h" // SetHiveFaultHook, for tests
#include "hive/hive.h"
#include "hive/profile.h"

// The default file, from XDG_CONFIG_HOME or HOME ($XDG_CONFIG_HOME/marlu32/
// registry.reg); on Windows %APPDATA%\Sorvane\Marlu32\registry.reg, used
// where a file is wanted but none is named (the profile itself is the
// registry there).  Empty when no absolute folder is given.
std::string DefaultHivePath();

// The hive file at strPath read into a hive of its own, the way Load reads
// it (links followed, damaged lines left out, an empty file an empty hive),
// for a reader on another thread: it touches no backend, shows no message,
// takes no lock and removes nothing.
struct CHiveFileCopy {
    enum class Read { Missing, Whole, Failed };
    Read read = Read::Missing;
    CRegistryHive hive;     // what could be read; empty unless Whole
    std::string strReason; // why it failed, or what could not be parsed
};
CHiveFileCopy ReadHiveFileCopy(const std::string& strPath);

// A text told apart from other texts without keeping it: its size and its
// 128-bit XXH3 hash.  Two texts with the same digest are taken to be the
// same; by chance, two different ones of the same size match once in 2^128.
struct CTextDigest {
    std::uint64_t nSize = 0;
    std::uint64_t nLow = 0;
    std::uint64_t nHigh = 0;

    static CTextDigest Of(std::string_view text);
    bool operator==(const CTextDigest&) const = default;
};

class CFileProfileBackend final : public CHiveProfileBackend {
public:
    explicit CFileProfileBackend(std::string strPath);

    const std::string& GetPath() const { return m_strPath; }

    // Reads the file (see above).  A missing file or folder is an empty hive.
    // Writes not flushed yet stay on top of what is read.
    void Load();

    bool WriteValue(const std::string& strKey, const std::string& strName, unsigned nType,
                    std::vector<unsigned char> data) override;
    // A merged key's values at once (the hive's SetValues); other keys' one
    // by one, as their writes are logged for the flush.
    bool WriteValues(const std::string& strKey, std::vector<CRegistryValue> values) override;
    // Does nothing and succeeds when no write since the last flush changed a
    // value (see above), or the writes change no value the file holds (step
    // 6).
    bool Flush(std::string& strReason) override;
    bool SetMergeHook(const std::string& strKey, std::shared_ptr<CProfileMergeHook> hook) override;
    std::shared_ptr<CProfileMergeHook> GetMergeHook(const std::string& strKey) const override;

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

    // A key with a merge hook.  Its writes change m_hive but are not in
    // m_written: a flush merges the key as a whole.
    struct CMergedKey {
        std::string strPath;   // HKEY_CURRENT_USER\...
        std::string strFolded; // FoldName(strPath)
        std::shared_ptr<CProfileMergeHook> hook;
        bool bWritten = false; // since the last flush that succeeded
        // Where the file's values of the key are, for a flush over the file
        // as this process last read or wrote it: in m_hive while the key did
        // not change since; in fileValues, kept before its first change; or
        // only in the file's text, when the key changed before its hook came.
        enum class Source { Hive, Kept, Unknown };
        Source source = Source::Hive;
        std::vector<CRegistryValue> fileValues;
    };

    void ReportDamage(const std::string& strReason);
    // What the hook of a merged key written since the last flush makes of
    // a file that is missing: it keeps the key as it is, or gives values.
    struct CMissingMerge {
        bool bDone = false; // for the merged key of the same place
        bool bKept = false;
        std::vector<CRegistryValue> values;
    };
    // The flush under the lock; a damage it found goes to strDamage, to be
    // reported after the lock is released.  missing is what
    // IsNothingToWrite found, for a file that is still missing.
    bool FlushOrExplain(std::string& strDetail, std::string& strDamage,
                        std::vector<CMissingMerge>& missing);
    // Whether a flush over a file that is missing (and was when last read)
    // would make it of nothing but empty keys; missing gets the merges that
    // told it, one for each of m_merged (none when the file was not missing).
    bool IsNothingToWrite(std::vector<CMissingMerge>& missing);
    // After a flush: the writes are in the file, or needed none.
    void ForgetWrites();
    // Before a merged key's first change since it was as the file holds it:
    // keeps the file's values (held's) for the flush.
    void KeepFileValues(CMergedKey& merged, const CRegistryKey* held);
    const CMergedKey* MergedKeyFor(std::string_view path) const;
    CMergedKey* MergedKeyFor(std::string_view path);
    // Replaces the values of each merged key written since the last flush in
    // result by what its hook makes of the file's values (see CMergedKey);
    // bUnchanged when result is m_hive over the file as it was left.  True
    // when a key then holds other values than the file does.  strReason
    // tells of a key that could not take its values (a full key).
    // fileText is the file's text when bUnchanged; a merge of missing is
    // taken as it is where it had the same values to go by.
    bool MergeKeys(CRegistryHive& result, bool bUnchanged, std::string_view fileText,
                   std::vector<CMissingMerge>& missing, std::string& strReason);
    // Removes the logged writes to keys whose path folds to folded; true when
    // there were any.
    bool DropWritesTo(std::string_view folded);
    // Keeps the writes of m_written whose flag is set, in their order.
    void KeepWrites(const std::vector<bool>& bKept);
    enum class FileRead { Missing, Whole, Failed };
    // Reads the file for Load into bytes, and reports a file that cannot be
    // read; first removes what a killed flush left.
    FileRead ReadForLoad(std::string& bytes);
    // Does the writes of log, which point into source, again on target, in
    // their order; returns where they landed.  *pbChanged, when given, is set
    // if one changed a value of target.  A write that does not fit into its
    // key in target (a full key) does not land, and strReason tells why.
    static CWriteLog ReplayWrites(const CWriteLog& log, const CRegistryHive& source,
                                  CRegistryHive& target, std::string& strReason,
                                  bool* pbChanged = nullptr);
    // Keeps the first write of each value only, which replays the same; for
    // when most writes were of values written before.
    void CompactWrites();

    std::string m_strPath;
    std::string m_strFolder; // "." for a path without a slash
    std::string m_strName;
    CWriteLog m_written; // points into m_hive
    std::vector<CMergedKey> m_merged;
    std::size_t m_nNextCompaction = 0; // how many writes make CompactWrites worth a look
    bool m_bDamageReported = false;
    // A write since the last flush (to a key without a merge hook) changed
    // a value of m_hive; without one, a flush over the file as this process
    // left it has nothing to write but what the merges change.
    bool m_bValuesChanged = false;
    // What the file held when m_hive was last built from it: m_hive is then
    // what that text reads as, with m_written on top.  Unknown after a read
    // that failed or found damage.
    enum class Base { Unknown, Missing, Text };
    Base m_base = Base::Unknown;
    CTextDigest m_baseDigest; // of that text, which is not kept
    // The damaged file that a flush kept a copy of, until one replaces it.
    CTextDigest m_copiedDamage;
};
