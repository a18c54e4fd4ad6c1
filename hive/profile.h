// The application profile: the registry functions of the application object
// (GetProfileInt, GetProfileString, GetProfileBinary and their Write
// counterparts) over a backend that keeps the values.
//
// Values live under HKEY_CURRENT_USER\Software\<registry key>\<profile
// name>\<section>; the program sets the registry key "Sorvane" and the
// profile name "Marlu\2.0" (the backslash makes two nested keys), so the
// settings are in ...\Software\Sorvane\Marlu\2.0\Settings.  Integers are
// REG_DWORD, strings REG_SZ (UTF-8 here), byte blocks REG_BINARY.  Section,
// entry and key names compare without regard to case and keep the case they
// were first written with.
//
// Backends:
//   - CMemoryProfileBackend: a hive in memory, for tests and for running
//     without a profile; what is written is gone when it is destroyed;
//   - CFileProfileBackend (hive/hivefile.h): a regedit file, by default
//     $XDG_CONFIG_HOME/marlu32/registry.reg;
//   - a backend over the Windows registry itself implements the same three
//     operations with RegQueryValueEx, RegCreateKeyEx plus RegSetValueEx
//     (converting REG_SZ text between UTF-8 and UTF-16) and RegFlushKey.
//
// Writes go to the backend at once; whether they also reach lasting storage
// before Flush is the backend's affair (the file backend writes the file only
// in Flush).  Nothing here shows a message: a failed write or flush is told
// to the caller, who decides.
//
// The one process-wide profile is AfxGetProfile(); it starts on a memory
// backend, so that nothing touches the user's files until a front end
// installs another with SetBackend.  engine/ and store/ reach it through the
// profile functions only.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "hive/hive.h"

// <windows.h> defines kernel32's functions for INI files under these names as
// macros; the profile's functions keep theirs.  (A Windows file includes
// <windows.h> before this header.)
#ifdef _WIN32
#undef GetProfileInt
#undef GetProfileString
#undef WriteProfileString
#endif

// How one key is written when it is flushed, for a key whose values several
// processes change at once by the same rule (the store's numbered list of
// variables): instead of this process's writes going on top of what the file
// holds, the key gets what Merge makes of the file's values of that moment.
class CProfileMergeHook {
public:
    virtual ~CProfileMergeHook() = default;
    // The values the key must hold, in their order, given fileValues, its
    // values as the file holds them now (none when the key is missing).  Runs
    // in Flush while other processes wait for the file, so it must not wait
    // for the user; a flush that fails calls it again when it is retried.
    // Load calls it too, so that this process reads its own changes on top
    // of a file read again.
    virtual std::vector<CRegistryValue> Merge(const std::vector<CRegistryValue>& fileValues) = 0;
    // Merge for a flush that keeps the key as it is when the merge would
    // give exactly the values it holds, current: returns false then, and
    // values may be left as they were; otherwise true, with values set to
    // what Merge returns.  A hook may tell the two apart without building
    // the values; this one builds them and compares.
    virtual bool MergeChanges(const std::vector<CRegistryValue>& fileValues,
                              const std::vector<CRegistryValue>& current,
                              std::vector<CRegistryValue>& values)
    {
        values = Merge(fileValues);
        return values != current;
    }
    // The flush that last called Merge succeeded: what Merge returned is in
    // the file and lasting.
    virtual void Flushed() = 0;
};

// Where profile values are kept.  Key paths are below HKEY_CURRENT_USER:
// "Software\Sorvane\Marlu\2.0\Settings".
class CProfileBackend {
public:
    virtual ~CProfileBackend() = default;
    // Reads a value; false when the key or the value does not exist.
    virtual bool ReadValue(const std::string& strKey, const std::string& strName, unsigned& nType,
                           std::vector<unsigned char>& data) const = 0;
    // The same, into a value's data as the hive holds it.
    bool ReadValue(const std::string& strKey, const std::string& strName, unsigned& nType,
                   CValueBytes& data) const
    {
        std::vector<unsigned char> bytes;
        if (!ReadValue(strKey, strName, nType, bytes)) return false;
        data = bytes;
        return true;
    }
    // The names of the values of a key in their stored order (RegEnumValue
    // order); empty when the key does not exist.
    virtual std::vector<std::string> GetValueNames(const std::string& strKey) const = 0;
    // How many values the key holds (GetValueNames(strKey).size()), without
    // copying their names.
    virtual std::size_t GetValueCount(const std::string& strKey) const
    {
        return GetValueNames(strKey).size();
    }
    // Every value of the key in its stored order, for a reader of a whole
    // key: the backend's own (valid until the next write or Load) or, for a
    // backend that keeps none in memory, a copy made in held.  Empty for a
    // missing key.
    virtual const std::vector<CRegistryValue>& GetValues(const std::string& strKey,
                                                         std::vector<CRegistryValue>& held) const
    {
        held.clear();
        for (const std::string& name : GetValueNames(strKey)) {
            CRegistryValue value{name, REG_NONE, {}};
            if (ReadValue(strKey, name, value.nType, value.data)) held.push_back(std::move(value));
        }
        return held;
    }
    // Creates the key as needed and sets the value; false when the key path
    // or the value cannot be stored (see CRegistryHive::SetValue).
    virtual bool WriteValue(const std::string& strKey, const std::string& strName, unsigned nType,
                            std::vector<unsigned char> data) = 0;
    // WriteValue of each value in turn; false when any could not be stored
    // (the others are).  A backend may do it at once.
    virtual bool WriteValues(const std::string& strKey, std::vector<CRegistryValue> values)
    {
        bool bWritten = true;
        for (CRegistryValue& value : values)
            bWritten &= WriteValue(strKey, value.strName, value.nType, std::vector<unsigned char>(value.data));
        return bWritten;
    }
    // A hint that the key, if it exists, is about to hold nValues values:
    // makes room for them, so that writing them one by one moves nothing.
    virtual void ReserveValues(const std::string& /*strKey*/, std::size_t /*nValues*/) {}
    // Makes every write so far lasting.  On failure returns false and puts a
    // reason that can be shown to the user into strReason; the writes stay
    // pending, so a later Flush tries them again.
    virtual bool Flush(std::string& strReason) = 0;
    // Has Flush write the key as the hook merges it (see CProfileMergeHook)
    // whenever it was written since the last flush, writes made before the
    // hook came included; reads still see every write.  The hook replaces the
    // key's earlier one.  Null removes it: the key's values as this process
    // sees them then go on top of the file at the next flush.  Returns false,
    // and keeps nothing, when the backend needs no merging because only this
    // process uses it (the memory backend).
    virtual bool SetMergeHook(const std::string& /*strKey*/,
                              std::shared_ptr<CProfileMergeHook> /*hook*/)
    {
        return false;
    }
    // The key's hook; null when it has none.
    virtual std::shared_ptr<CProfileMergeHook> GetMergeHook(const std::string& /*strKey*/) const
    {
        return nullptr;
    }
};

// The hive path of a key below HKEY_CURRENT_USER ("HKEY_CURRENT_USER\\" and
// strKey).
std::string FullKeyPath(const std::string& strKey);

// GetValues for a backend that keeps its values in a hive.
const std::vector<CRegistryValue>& HiveValues(const CRegistryHive& hive, const std::string& strKey,
                                              std::vector<CRegistryValue>& held);

// ReadValue for a backend that keeps its values in a hive.
bool ReadHiveValue(const CRegistryHive& hive, const std::string& strKey, const std::string& strName,
                   unsigned& nType, std::vector<unsigned char>& data);

// What the memory and the file backends share: the values kept in a hive
// in memory, with key paths that begin with HKEY_CURRENT_USER, and read
// from it.
class CHiveProfileBackend : public CProfileBackend {
public:
    bool ReadValue(const std::string& strKey, const std::string& strName, unsigned& nType,
                   std::vector<unsigned char>& data) const override;
    std::vector<std::string> GetValueNames(const std::string& strKey) const override;
    std::size_t GetValueCount(const std::string& strKey) const override;
    const std::vector<CRegistryValue>& GetValues(const std::string& strKey,
                                                 std::vector<CRegistryValue>& held) const override
    {
        return HiveValues(m_hive, strKey, held);
    }
    void ReserveValues(const std::string& strKey, std::size_t nValues) override;

protected:
    CRegistryHive m_hive;
};

class CMemoryProfileBackend final : public CHiveProfileBackend {
public:
    bool WriteValue(const std::string& strKey, const std::string& strName, unsigned nType,
                    std::vector<unsigned char> data) override;
    bool WriteValues(const std::string& strKey, std::vector<CRegistryValue> values) override;
    bool Flush(std::string&) override { return true; }

    // The values, with key paths that begin with HKEY_CURRENT_USER.
    CRegistryHive& GetHive() { return m_hive; }
};

class CProfile {
public:
    CProfile();
    CProfile(const CProfile&) = delete;
    CProfile& operator=(const CProfile&) = delete;

    // Replaces the backend (null installs a new memory backend); writes not
    // flushed to the old one are lost with it.
    void SetBackend(std::unique_ptr<CProfileBackend> backend);
    CProfileBackend& GetBackend() { return *m_backend; }

    // The company key below Software ("Sorvane") and the profile name below it
    // ("Marlu\2.0").  Until both are set, reads give their defaults and
    // writes fail.
    void SetRegistryKey(const std::string& strCompany) { m_strRegistryKey = strCompany; }
    void SetProfileName(const std::string& strName) { m_strProfileName = strName; }

    // The key of a section below HKEY_CURRENT_USER,
    // "Software\Sorvane\Marlu\2.0\Settings"; empty while the registry key
    // or the profile name is not set.
    std::string GetSectionKey(const std::string& strSection) const;

    // The REG_DWORD entry, or nDefault (converted to unsigned) when it is
    // missing, of another type, or not 4 bytes long.
    unsigned GetProfileInt(const std::string& strSection, const std::string& strEntry,
                           int nDefault) const;
    // The REG_SZ entry, or strDefault when it is missing or of another type.
    std::string GetProfileString(const std::string& strSection, const std::string& strEntry,
                                 const std::string& strDefault = std::string()) const;
    // The REG_BINARY entry in data; false (data emptied) when it is missing or
    // of another type.
    bool GetProfileBinary(const std::string& strSection, const std::string& strEntry,
                          std::vector<unsigned char>& data) const;
    // The names of all entries of a section, of every type, in their stored
    // order; empty for a missing section.  Lets a reader visit what is there
    // instead of probing numbered names up to a stored count.
    std::vector<std::string> GetProfileEntryNames(const std::string& strSection) const;
    // How many entries GetProfileEntryNames would list.
    std::size_t GetProfileEntryCount(const std::string& strSection) const;
    // Every entry of a section, of every type, in their stored order (see
    // CProfileBackend::GetValues); empty for a missing section.
    const std::vector<CRegistryValue>& GetProfileEntries(const std::string& strSection,
                                                         std::vector<CRegistryValue>& held) const;
    // A hint for a writer about to write nEntries entries into a section
    // that exists: the backend makes room for them (nothing is created).
    void ReserveEntries(const std::string& strSection, std::size_t nEntries);

    // Each returns false when the value could not be written: no registry key
    // or profile name, a section path the registry refuses (an empty part,
    // a control character), an entry holding CR, LF or NUL, text that is not
    // valid UTF-8.  An empty entry is the section's default value.
    bool WriteProfileInt(const std::string& strSection, const std::string& strEntry, int nValue);
    bool WriteProfileString(const std::string& strSection, const std::string& strEntry,
                            const std::string& strValue);
    bool WriteProfileBinary(const std::string& strSection, const std::string& strEntry,
                            const void* pData, std::size_t nBytes);
    // The entries (names, types and data) written in their order as the
    // writes above would write them one by one, for a writer of a whole
    // section: false when any could not be written (the others are).
    bool WriteProfileValues(const std::string& strSection, std::vector<CRegistryValue> values);

    // Flushes the backend; on failure strReason gets the reason (it is
    // empty after a flush that succeeded).
    bool Flush(std::string& strReason);
    bool Flush();

private:
    bool Read(const std::string& strSection, const std::string& strEntry, unsigned nType,
              std::vector<unsigned char>& data) const;
    bool Write(const std::string& strSection, const std::string& strEntry, unsigned nType,
               std::vector<unsigned char> data);

    std::unique_ptr<CProfileBackend> m_backend;
    std::string m_strRegistryKey;
    std::string m_strProfileName;
};

// The application's profile, the one that the application object, the main
// window and the variable store share.
CProfile& AfxGetProfile();
