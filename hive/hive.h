// The registry hive: an in-memory tree of registry keys holding typed values,
// read from and written as the text files of regedit.
//
// Keys and values keep the case of the name they were created with and are
// found under any case of it (FoldName in platform/utf.h).  Subkeys and
// values keep their insertion order, which is the order they are written in.
//
// Value data is held as the type number and raw bytes, with one exception:
// the string types REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ hold UTF-8 text.
// REG_SZ holds the text alone, with no terminating NUL; REG_EXPAND_SZ and
// REG_MULTI_SZ hold every character of the value, terminators included (a
// REG_MULTI_SZ "a", "b" is "a\0b\0\0").  A REG_DWORD is its 4 bytes in
// little-endian order.
//
// Text format.  ParseText reads both formats of regedit:
//   - "REGEDIT4" in UTF-8 (with or without a byte-order mark) or in plain
//     ASCII.  ANSI bytes outside ASCII are refused line by line, because the
//     code page they were written in cannot be known;
//   - "Windows Registry Editor Version 5.00" in UTF-16LE with a byte-order
//     mark, in which hex(1), hex(2) and hex(7) data is UTF-16LE too; also
//     UTF-16LE without the mark and UTF-16BE with or without it (as other
//     tools convert regedit's files), told apart by the NUL byte of the
//     first, ASCII, character; their hex data stays UTF-16LE.
// Lines end in CRLF, LF or CR.  It takes `;` comments on lines of their own
// and after a value, `[key]` headers, `[-key]` deletions of a key tree,
// `"name"=...` and `@=...` (the default value), `"name"=-` deletions,
// `"text"` strings with the escapes \\ \" \n \r (a backslash before any other
// character stands for that character), `dword:` with 1 to 8 hex digits,
// `hex:` and `hex(N):` comma-separated byte lists that continue on the next
// line after a trailing backslash.  Later values and keys replace earlier ones,
// as an import into the registry would.
//
// ToText writes "REGEDIT4" in UTF-8 with CRLF line ends, laid out as regedit
// lays it out: a blank line before each key header, dword in 8 lower-case hex
// digits, hex byte lists wrapped after the comma that reaches column 77 with
// a backslash and a two-space indent.  A key is written when it holds values,
// has no subkeys, or had a header of its own in parsed text; keys that exist
// only as the path to a deeper key are left to the reader to create.  A
// REG_SZ that holds CR, LF or NUL is written as hex(1) UTF-8 bytes with a
// terminating 00, since a quoted string cannot hold them.  The output of a
// given tree is always the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/unordered/unordered_flat_set.hpp>

#include "hive/valuebytes.h"

// Registry value types, numbered as in the Windows registry.  A Windows
// file that includes <windows.h> first gets Windows' own (the same values).
#ifndef REG_SZ
constexpr unsigned REG_NONE = 0;
constexpr unsigned REG_SZ = 1;
constexpr unsigned REG_EXPAND_SZ = 2;
constexpr unsigned REG_BINARY = 3;
constexpr unsigned REG_DWORD = 4;
constexpr unsigned REG_MULTI_SZ = 7;
constexpr unsigned REG_QWORD = 11;
#endif

// The deepest key path the hive takes (counting the root key), the limit of
// the Windows registry.
constexpr std::size_t HIVE_MAX_DEPTH = 512;
// The most subkeys, and the most values, one key holds.
constexpr std::size_t KEY_MAX_NAMES = 0xFFFFFFFE;

struct CRegistryValue {
    std::string strName; // empty for the default value, "@" in text
    unsigned nType = REG_NONE;
    CValueBytes data;

    // The same name, spelt alike, type and data.
    bool operator==(const CRegistryValue&) const = default;
};

class CRegistryKey {
public:
    explicit CRegistryKey(std::string strName);
    ~CRegistryKey(); // frees deep trees without deep recursion
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    const std::string& GetName() const { return m_strName; }
    const std::vector<std::unique_ptr<CRegistryKey>>& GetSubKeys() const { return m_subKeys; }
    const std::vector<CRegistryValue>& GetValues() const { return m_values; }
    // Makes room for nMore values more, so that adding them moves no value;
    // a hint, as std::vector::reserve is (room for no more than a key indexes).
    void ReserveValues(std::size_t nMore);

    // A key indexes at most KEY_MAX_NAMES subkeys and as many values;
    // adding a name past that fails with the reason "too many names in one
    // registry key" and leaves the key as it was.

    // Null when there is no such subkey or value.
    CRegistryKey* FindSubKey(std::string_view name) const;
    const CRegistryValue* FindValue(std::string_view name) const;

    // Returns the subkey, appending a new one when there is none; an existing
    // one keeps the case of its name.  The name is not checked here.  Null,
    // with the reason, when a new one does not fit.
    CRegistryKey* CreateSubKey(std::string_view name, std::string& strReason);
    bool DeleteSubKey(std::string_view name);
    // Replaces the type and data of an existing value in its place (its name
    // keeps its case) or appends a new one, and sets position to its place in
    // GetValues(); false, with the reason, when a new one does not fit.
    bool SetValue(std::string_view name, unsigned nType, CValueBytes data, std::size_t& position,
                  std::string& strReason);
    bool DeleteValue(std::string_view name);
    // Deletes every value whose name is among the folded names (FoldName)
    // in one pass over the key; returns how many went.
    std::size_t DeleteValues(const std::vector<std::string>& folded);
    // For a reader that adds many values in a row (a parsed file): AppendValue
    // puts a value at the end without looking for its name, and
    // IndexAppended then indexes every value appended since, in their order,
    // with what SetValue would have done: a name the key holds already takes
    // the later type and data in its place, and the later value goes.
    // Nothing else may read or change the key's values between the two.  AppendValue fails, with
    // the reason, when the key holds as many values as it can index.
    bool AppendValue(std::string_view name, unsigned nType, CValueBytes data,
                     std::string& strReason);
    void IndexAppended();
    // Sets each of values in turn as SetValue would (the data is moved out),
    // for a writer of many values at once (appended, then indexed as
    // IndexAppended does).  A value the key holds keeps its place.  Names and
    // data are not checked here.  False, with the reason, when a new name does
    // not fit: values then holds the ones from that name on, which were not
    // set.
    bool SetValues(std::vector<CRegistryValue>& values, std::string& strReason);

    // A key that had a header of its own in parsed text is written even when
    // it only leads to its subkeys.
    bool IsListed() const { return m_bListed; }
    void SetListed() { m_bListed = true; }

private:
    // A name in an index: its position in the key's list, whose name gives
    // its hash (that of the folded name, hive.cpp).  Positions change when a
    // name before them goes, together with the names, which leaves the hash
    // and the order of the index as they are.
    struct CIndexed {
        mutable std::uint32_t nPosition;
    };
    // A name looked up: folded, with its hash.
    struct CLookup {
        std::string_view folded;
        std::uint32_t nHash;
    };
    template <class NameAt> struct CIndexHash {
        using is_transparent = void;
        NameAt nameAt;
        std::size_t operator()(const CIndexed& entry) const;
        std::size_t operator()(const CLookup& lookup) const { return lookup.nHash; }
    };
    // Compares names by the names at the entries' positions in the key's
    // list, which nameAt gives.
    template <class NameAt> struct CIndexEqual {
        using is_transparent = void;
        NameAt nameAt;
        // Two entries, for an insertion: the same name in any case.
        bool operator()(const CIndexed& a, const CIndexed& b) const;
        bool operator()(const CLookup& lookup, const CIndexed& entry) const;
        bool operator()(const CIndexed& entry, const CLookup& lookup) const
        {
            return (*this)(lookup, entry);
        }
    };
    struct CValueNameAt {
        const std::vector<CRegistryValue>* pValues;
        std::string_view operator()(std::size_t i) const { return (*pValues)[i].strName; }
    };
    struct CSubKeyNameAt {
        const std::vector<std::unique_ptr<CRegistryKey>>* pSubKeys;
        std::string_view operator()(std::size_t i) const { return (*pSubKeys)[i]->m_strName; }
    };
    template <class NameAt>
    using CIndex = boost::unordered_flat_set<CIndexed, CIndexHash<NameAt>, CIndexEqual<NameAt>>;

    // The position of the value whose name is looked up, or -1 (as
    // std::size_t) when there is none.
    std::size_t FindValuePosition(const CLookup& lookup) const;
    // SetValue, which tells what it did; data is moved out unless the value
    // held has the same type and data.
    enum class StoreResult { Added, Replaced, Same, Refused };
    StoreResult Store(std::string_view name, unsigned nType, CValueBytes& data,
                      std::size_t& position, std::string& strReason);

    std::string m_strName;
    bool m_bListed = false;
    std::vector<std::unique_ptr<CRegistryKey>> m_subKeys;
    std::vector<CRegistryValue> m_values;
    CIndex<CSubKeyNameAt> m_subKeyIndex;
    CIndex<CValueNameAt> m_valueIndex;
    std::size_t m_nAppended = 0; // values at the end of m_values not indexed yet
};

// Key paths are full registry paths whose first component is a root key:
// "HKEY_CURRENT_USER\Software\Sorvane".  The roots are HKEY_LOCAL_MACHINE,
// HKEY_USERS, HKEY_CLASSES_ROOT, HKEY_CURRENT_CONFIG, HKEY_CURRENT_USER and
// HKEY_DYN_DATA, in any case.  A path is refused (null, false) when it names
// another root, has an empty component, a component with a control
// character or invalid UTF-8, or is deeper than HIVE_MAX_DEPTH.
class CRegistryHive {
public:
    CRegistryHive() = default;
    CRegistryHive(const CRegistryHive&) = delete;
    CRegistryHive& operator=(const CRegistryHive&) = delete;
    CRegistryHive(CRegistryHive&& other) noexcept = default;
    CRegistryHive& operator=(CRegistryHive&& other) noexcept = default;

    const CRegistryKey* FindKey(std::string_view path) const;
    // Creates the key and every key on its path that is missing; null when
    // the path is refused or a key on it is full (strReason says which).
    CRegistryKey* CreateKey(std::string_view path);
    CRegistryKey* CreateKey(std::string_view path, std::string& strReason);
    // Deletes the key with all its subkeys; a root key cannot be deleted.
    bool DeleteKey(std::string_view path);

    const CRegistryValue* FindValue(std::string_view path, std::string_view name) const;
    // The names of the key's values in their order; empty for a missing key.
    std::vector<std::string> GetValueNames(std::string_view path) const;
    // The number of the key's values; 0 for a missing key.
    std::size_t GetValueCount(std::string_view path) const;
    // SetValues of the key at path, which is made as needed, with the checks
    // of SetValue: a value it would refuse is left out, and so are those that
    // do not fit into a full key.  Returns how many were left out (all of
    // them, and no key is made, when the path is refused or none is left).
    std::size_t SetValues(std::string_view path, std::vector<CRegistryValue> values);
    // Makes room in the key, if it exists, for nValues values in all (a
    // hint, as CRegistryKey::ReserveValues is); creates nothing.
    void ReserveValues(std::string_view path, std::size_t nValues);
    // Sets a value, creating its key.  Refused when the path is refused, the
    // name holds CR, LF, NUL or invalid UTF-8 (no text file could hold it),
    // the data of a string type is not valid UTF-8, or the key is full.
    bool SetValue(std::string_view path, std::string_view name, unsigned nType, CValueBytes data);
    // The same for a caller that comes back to the value: returns its key
    // (null when refused) and sets position to its place in the key's values.
    CRegistryKey* SetValue(std::string_view path, std::string_view name, unsigned nType,
                           CValueBytes data, std::size_t& position);
    bool DeleteValue(std::string_view path, std::string_view name);

    // Marks every key that ToText writes as listed, as reading ToText's text
    // back would mark it; the text does not change.  After it the hive is
    // what ParseText(ToText()) gives, so writes on top of either give the
    // same text too.
    void ListWrittenKeys();

    bool IsEmpty() const { return m_roots.empty(); }
    const std::vector<std::unique_ptr<CRegistryKey>>& GetRoots() const { return m_roots; }

    // Replaces the contents of the hive by what text holds (the bytes of a
    // file, in either format).  Every entry that can be read is taken, and
    // parsing goes on after a problem.  False when some of the text could
    // not be read, with strReason telling the first three problems and their
    // lines ("line 3: ...; line 5: ...", and "; …" when there are more).
    bool ParseText(std::string_view bytes, std::string& strReason);
    // The hive as a REGEDIT4 file in UTF-8.
    std::string ToText() const;

private:
    // Calls fn for every key of the tree, each before its subkeys, without
    // recursion (the depth of the tree is the file's).
    template <class F>
    void ForEachKey(F fn)
    {
        std::vector<CRegistryKey*> pending;
        for (const auto& root : m_roots)
            pending.push_back(root.get());
        while (!pending.empty()) {
            CRegistryKey* key = pending.back();
            pending.pop_back();
            fn(*key);
            for (const auto& child : key->GetSubKeys())
                pending.push_back(child.get());
        }
    }

    // ToText into out, a std::string or a counter of its length.
    template <class Out> void WriteText(Out& out) const;
    CRegistryKey* FindRoot(std::string_view name) const;
    CRegistryKey* Walk(std::string_view path) const;

    std::vector<std::unique_ptr<CRegistryKey>> m_roots;
};

// Splits a key path at its backslashes and checks it as the hive does;
// false when the path would be refused.
bool SplitKeyPath(std::string_view path, std::vector<std::string_view>& components);

// Makes the key at path in hive hold values, in their order, and no others;
// a value the hive would refuse is left out, and a name the key held keeps
// the case it had.  When the key holds the first of values in their order,
// those are set in place and the rest added; otherwise the key is built
// again, which moves it to the end of its parent's subkeys.  False, with the
// reason, when the key cannot be made or cannot take every value.
bool SetKeyValues(CRegistryHive& hive, std::string_view path, std::vector<CRegistryValue> values,
                  std::string& strReason);

// Lowers the number of names a key indexes, for a test of a full key
// (0: back to the real limit).
void SetKeyNameLimitForTest(std::size_t nLimit);
