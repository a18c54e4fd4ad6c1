// The profile backend over the Windows registry itself (Windows only).
//
// Key paths of the profile ("Software\Sorvane\Marlu\2.0\Settings") are
// below a root key, HKEY_CURRENT_USER for the program; a test gives a
// scratch key of its own instead.  Names and REG_SZ, REG_EXPAND_SZ and
// REG_MULTI_SZ text are UTF-16 in the registry and UTF-8 here: a REG_SZ is
// stored with the terminating NUL that Windows programs write and read
// without it (one trailing NUL is dropped, a string stored without one reads
// as it is); REG_EXPAND_SZ and REG_MULTI_SZ are converted character for
// character, terminators included, as the hive holds them.  Every other type
// (REG_DWORD, REG_BINARY, ...) is stored and read as its bytes.
//
// Writes are kept in memory, where reads see them on top of the registry,
// until Flush; like the file backend it refuses at once what no regedit file
// could hold (CRegistryHive::SetValue).  A flush takes the named mutex
// that every process of the program saving into the same root shares,
// waiting up to ten seconds for another's flush (a mutex whose holder died
// is taken over), then
//   - writes each key that has a merge hook (hive/profile.h) and was
//     written since the last flush as its hook merges the values the
//     registry holds at that moment: values the merge drops are deleted,
//     changed and new ones set, the others left alone;
//   - puts every other key's writes on top of what the registry holds;
//   - flushes the keys it wrote (RegFlushKey) and releases the mutex.
// A registry call that fails fails the flush with a reason naming the key,
// the value and the system's message; the writes stay pending, so the next
// Flush tries them all again (and runs the merges again).  What was set
// before the failure stays set: the registry has no transaction for it.
//
// Reads see a key as the registry held it when it was first read (read
// whole, under the mutex, so that another process's flush is seen whole or
// not at all), with this process's writes on top: like the file backend,
// which reads the file once.  A flush that succeeds reads the keys afresh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hive/hive.h"
#include "hive/profile.h"

// The registry key handle of <windows.h>, which this header leaves out.
typedef struct HKEY__* HKEY;

// UTF-8 text as the registry's wide calls take it.
std::wstring WidenForRegistry(std::string_view text);

class CRegistryProfileBackend final : public CProfileBackend {
public:
    // The keys lie below hRoot, which the caller keeps open for the life of
    // the backend; strMutexName names the mutex of the flushes (UTF-8),
    // strPlace is how messages name the profile (for the program,
    // "HKEY_CURRENT_USER\Software\Sorvane\Marlu\2.0").
    CRegistryProfileBackend(HKEY hRoot, std::string strMutexName, std::string strPlace);
    // The same below HKEY_CURRENT_USER.
    CRegistryProfileBackend(std::string strMutexName, std::string strPlace);
    ~CRegistryProfileBackend() override;
    CRegistryProfileBackend(const CRegistryProfileBackend&) = delete;
    CRegistryProfileBackend& operator=(const CRegistryProfileBackend&) = delete;

    bool ReadValue(const std::string& strKey, const std::string& strName, unsigned& nType,
                   std::vector<unsigned char>& data) const override;
    std::vector<std::string> GetValueNames(const std::string& strKey) const override;
    bool WriteValue(const std::string& strKey, const std::string& strName, unsigned nType,
                    std::vector<unsigned char> data) override;
    bool WriteValues(const std::string& strKey, std::vector<CRegistryValue> values) override;
    void ReserveValues(const std::string& strKey, std::size_t nValues) override;
    bool Flush(std::string& strReason) override;
    bool SetMergeHook(const std::string& strKey, std::shared_ptr<CProfileMergeHook> hook) override;
    std::shared_ptr<CProfileMergeHook> GetMergeHook(const std::string& strKey) const override;

    // The values of a key as the registry holds them now, in RegEnumValueW
    // order, converted as reads convert them; false with a reason when the
    // key cannot be read (a missing key is no values and succeeds).  A key
    // of many values is read by a few threads at once.
    bool ReadKeyValues(const std::string& strKey, std::vector<CRegistryValue>& values,
                       std::string& strReason) const;

private:
    struct CHookedKey {
        std::string strKey;    // as first given
        std::string strFolded; // FoldName(strKey)
        std::shared_ptr<CProfileMergeHook> hook;
    };
    struct CReadKey {
        std::string strFolded; // FoldName of the full path
        // The key's last write time when the read can tell a later write
        // (registry_win32.cpp), else 0; the snapshot then holds every value
        // the registry held, in its order.
        std::uint64_t nSettledStamp;
    };
    struct CPendingKey {
        std::string strKey; // as first written
        std::string strFolded;
    };

    // Marks a key written since the last flush.
    void NoteWritten(const std::string& strKey);
    const CHookedKey* HookFor(const std::string& strFolded) const;
    // The key as first read (see above); null when it holds no values.
    const CRegistryKey* ReadKey(const std::string& strKey) const;
    // What the key holds now, for the merge of a flush: the snapshot when no
    // write reached the key since it was read, else read again.
    bool ReadHeldValues(const std::string& strKey, std::vector<CRegistryValue>& values,
                        std::string& strReason) const;
    bool ReadKeyValues(const std::string& strKey, std::vector<CRegistryValue>& values,
                       std::uint64_t& nSettledStamp, std::string& strReason) const;
    // The flush under the mutex; false with a reason.
    bool FlushLocked(std::string& strDetail, std::vector<std::string>& flushed);
    // Sets values in the key, made as needed, but those it holds as they are;
    // bExact deletes the others.  pHeld is what the key holds (read under the
    // mutex already), null to read it here.
    bool WriteKey(const std::string& strKey, const std::vector<CRegistryValue>& values, bool bExact,
                  const std::vector<CRegistryValue>* pHeld, std::string& strDetail);

    HKEY m_hRoot;
    std::string m_strMutexName;
    std::string m_strPlace;
    CRegistryHive m_pending; // the writes since the last flush, paths below HKEY_CURRENT_USER
    std::vector<CPendingKey> m_written; // the keys written since, in their order
    std::vector<CHookedKey> m_hooked;
    mutable CRegistryHive m_snapshot;     // the keys read, paths below HKEY_CURRENT_USER
    mutable std::vector<CReadKey> m_read; // them
};
