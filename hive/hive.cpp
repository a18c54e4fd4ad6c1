#include "hive/hive.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <utility>

#include "platform/resload.h"
#include "platform/utf.h"
#include "res/resource.h"

namespace {

constexpr std::array<std::string_view, 6> ROOT_NAMES = {
    "HKEY_LOCAL_MACHINE",  "HKEY_USERS",        "HKEY_CLASSES_ROOT",
    "HKEY_CURRENT_CONFIG", "HKEY_CURRENT_USER", "HKEY_DYN_DATA",
};

bool IsRootName(std::string_view name)
{
    std::string folded = FoldName(name);
    for (std::string_view root : ROOT_NAMES)
        if (folded == root) return true;
    return false;
}

bool IsValidKeyName(std::string_view name)
{
    if (name.empty() || !IsValidUtf8(name)) return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

bool HoldsLineBreakOrNul(std::string_view text)
{
    for (char c : text)
        if (c == '\r' || c == '\n' || c == '\0') return true;
    return false;
}

bool IsValidValueName(std::string_view name)
{
    return IsValidUtf8(name) && !HoldsLineBreakOrNul(name);
}

bool IsStringType(unsigned nType)
{
    return nType == REG_SZ || nType == REG_EXPAND_SZ || nType == REG_MULTI_SZ;
}

// What a text file can hold: a valid value name and, for a string type,
// valid UTF-8 data.
template <class Bytes> bool IsStorable(std::string_view name, unsigned nType, const Bytes& data)
{
    return IsValidValueName(name) &&
           (!IsStringType(nType) ||
            IsValidUtf8(std::string_view(reinterpret_cast<const char*>(data.data()), data.size())));
}

// The name indexes of a key hold the positions of the names, and hash a
// position by its folded name.  The names stay in the key alone: a lookup
// folds only the name it looks for, and compares it with the names whose
// hashes the index finds alike (FoldsTo).  The most names one key indexes, of its subkeys and of
// its values each, unless a test asked for less.
std::size_t s_nMaxIndexed = KEY_MAX_NAMES;

constexpr std::size_t NOT_FOUND = static_cast<std::size_t>(-1);

std::uint32_t HashFolded(std::string_view folded)
{
    return static_cast<std::uint32_t>(std::hash<std::string_view>{}(folded));
}

// A name looked up, folded (short ASCII names in place), with its hash.
class CFolded {
public:
    explicit CFolded(std::string_view name)
    {
        if (name.size() <= sizeof m_short && FoldAsciiName(name, m_short)) {
            m_text = std::string_view(m_short, name.size());
        } else {
            FoldNameInto(name, m_long);
            m_text = m_long;
        }
        m_nHash = HashFolded(m_text);
    }
    CFolded(const CFolded&) = delete;
    CFolded& operator=(const CFolded&) = delete;

    std::string_view Text() const { return m_text; }
    std::uint32_t Hash() const { return m_nHash; }

private:
    char m_short[48];
    std::string m_long;
    std::string_view m_text;
    std::uint32_t m_nHash;
};

// False, with the reason, when a key cannot index count names.
bool Fits(std::size_t count, std::string& strReason)
{
    if (count <= s_nMaxIndexed) return true;
    strReason = LoadString(IDS_HIVE_KEY_FULL);
    return false;
}

// Makes room in index for nNames names.  Only ever grows it: the index's own
// reserve also shrinks one that holds room for more, so that a key reserved
// for a whole file's values would be rehashed again and again as they come.
template <class Index> void ReserveIndex(Index& index, std::size_t nNames)
{
    if (nNames > index.max_load()) index.reserve(nNames);
}

// Gives every entry above position in index the position below it, as
// erasing that element from the key's list does.
template <class Index> void CloseUp(Index& index, std::size_t position)
{
    for (const auto& entry : index)
        if (entry.nPosition > position) --entry.nPosition;
}

} // namespace

template <class NameAt>
std::size_t CRegistryKey::CIndexHash<NameAt>::operator()(const CIndexed& entry) const
{
    return CFolded(nameAt(entry.nPosition)).Hash();
}

template <class NameAt>
bool CRegistryKey::CIndexEqual<NameAt>::operator()(const CIndexed& a, const CIndexed& b) const
{
    return a.nPosition == b.nPosition ||
           FoldsTo(nameAt(a.nPosition), CFolded(nameAt(b.nPosition)).Text());
}

template <class NameAt>
bool CRegistryKey::CIndexEqual<NameAt>::operator()(const CLookup& lookup,
                                                   const CIndexed& entry) const
{
    return FoldsTo(nameAt(entry.nPosition), lookup.folded);
}

CRegistryKey::CRegistryKey(std::string strName)
    : m_strName(std::move(strName)),
      m_subKeyIndex(0, CIndexHash<CSubKeyNameAt>{CSubKeyNameAt{&m_subKeys}},
                    CIndexEqual<CSubKeyNameAt>{CSubKeyNameAt{&m_subKeys}}),
      m_valueIndex(0, CIndexHash<CValueNameAt>{CValueNameAt{&m_values}},
                   CIndexEqual<CValueNameAt>{CValueNameAt{&m_values}})
{
}

CRegistryKey::~CRegistryKey()
{
    std::vector<std::unique_ptr<CRegistryKey>> pending = std::move(m_subKeys);
    while (!pending.empty()) {
        std::unique_ptr<CRegistryKey> key = std::move(pending.back());
        pending.pop_back();
        for (auto& child : key->m_subKeys)
            pending.push_back(std::move(child));
        key->m_subKeys.clear();
    }
}

CRegistryKey* CRegistryKey::FindSubKey(std::string_view name) const
{
    CFolded folded(name);
    auto it = m_subKeyIndex.find(CLookup{folded.Text(), folded.Hash()});
    return it == m_subKeyIndex.end() ? nullptr : m_subKeys[it->nPosition].get();
}

const CRegistryValue* CRegistryKey::FindValue(std::string_view name) const
{
    CFolded folded(name);
    std::size_t position = FindValuePosition(CLookup{folded.Text(), folded.Hash()});
    return position == NOT_FOUND ? nullptr : &m_values[position];
}

std::size_t CRegistryKey::FindValuePosition(const CLookup& lookup) const
{
    auto it = m_valueIndex.find(lookup);
    return it == m_valueIndex.end() ? NOT_FOUND : it->nPosition;
}

CRegistryKey* CRegistryKey::CreateSubKey(std::string_view name, std::string& strReason)
{
    CFolded folded(name);
    CLookup lookup{folded.Text(), folded.Hash()};
    auto it = m_subKeyIndex.find(lookup);
    if (it != m_subKeyIndex.end()) return m_subKeys[it->nPosition].get();
    if (!Fits(m_subKeys.size() + 1, strReason)) return nullptr;
    m_subKeys.push_back(std::make_unique<CRegistryKey>(std::string(name)));
    try {
        m_subKeyIndex.insert(
            CIndexed{static_cast<std::uint32_t>(m_subKeys.size() - 1)});
    } catch (...) {
        m_subKeys.pop_back();
        throw;
    }
    return m_subKeys.back().get();
}

bool CRegistryKey::DeleteSubKey(std::string_view name)
{
    CFolded folded(name);
    auto it = m_subKeyIndex.find(CLookup{folded.Text(), folded.Hash()});
    if (it == m_subKeyIndex.end()) return false;
    std::size_t position = it->nPosition;
    m_subKeyIndex.erase(it);
    CloseUp(m_subKeyIndex, position);
    m_subKeys.erase(m_subKeys.begin() + static_cast<std::ptrdiff_t>(position));
    return true;
}

bool CRegistryKey::SetValue(std::string_view name, unsigned nType, CValueBytes data,
                            std::size_t& position, std::string& strReason)
{
    return Store(name, nType, data, position, strReason) != StoreResult::Refused;
}

CRegistryKey::StoreResult CRegistryKey::Store(std::string_view name, unsigned nType,
                                              CValueBytes& data,
                                              std::size_t& position, std::string& strReason)
{
    CFolded folded(name);
    position = FindValuePosition(CLookup{folded.Text(), folded.Hash()});
    if (position == NOT_FOUND) {
        if (!Fits(m_values.size() + 1, strReason)) return StoreResult::Refused;
        m_values.push_back({std::string(name), nType, std::move(data)});
        try {
            m_valueIndex.insert(
                CIndexed{static_cast<std::uint32_t>(m_values.size() - 1)});
        } catch (...) {
            m_values.pop_back();
            throw;
        }
        position = m_values.size() - 1;
        return StoreResult::Added;
    }
    CRegistryValue& held = m_values[position];
    if (held.nType == nType && held.data == data) return StoreResult::Same;
    held.nType = nType;
    held.data = std::move(data);
    return StoreResult::Replaced;
}

void CRegistryKey::ReserveValues(std::size_t nMore)
{
    // A hint: room for no more names than the key can index.
    std::size_t nCount = std::min(m_values.size() + nMore, s_nMaxIndexed);
    m_values.reserve(std::max(nCount, m_values.size()));
    ReserveIndex(m_valueIndex, nCount);
}

bool CRegistryKey::DeleteValue(std::string_view name)
{
    CFolded folded(name);
    auto it = m_valueIndex.find(CLookup{folded.Text(), folded.Hash()});
    if (it == m_valueIndex.end()) return false;
    std::size_t position = it->nPosition;
    m_valueIndex.erase(it);
    CloseUp(m_valueIndex, position);
    m_values.erase(m_values.begin() + static_cast<std::ptrdiff_t>(position));
    return true;
}

bool CRegistryKey::AppendValue(std::string_view name, unsigned nType, CValueBytes data,
                               std::string& strReason)
{
    if (m_values.size() >= s_nMaxIndexed) {
        IndexAppended();
        std::size_t position = 0;
        return SetValue(name, nType, std::move(data), position, strReason);
    }
    m_values.push_back({std::string(name), nType, std::move(data)});
    ++m_nAppended;
    return true;
}

void CRegistryKey::IndexAppended()
{
    if (m_nAppended == 0) return;
    const std::size_t first = m_values.size() - m_nAppended;
    const std::size_t count = m_nAppended;
    m_nAppended = 0;
    ReserveIndex(m_valueIndex, m_values.size());
    std::size_t kept = first;
    for (std::size_t i = 0; i < count; ++i) {
        if (kept != first + i) m_values[kept] = std::move(m_values[first + i]);
        auto placed = m_valueIndex.insert(CIndexed{static_cast<std::uint32_t>(kept)});
        if (placed.second) {
            ++kept;
            continue;
        }
        CRegistryValue& held = m_values[placed.first->nPosition];
        held.nType = m_values[kept].nType;
        held.data = std::move(m_values[kept].data);
    }
    m_values.erase(m_values.begin() + static_cast<std::ptrdiff_t>(kept), m_values.end());
}

bool CRegistryKey::SetValues(std::vector<CRegistryValue>& values, std::string& strReason)
{
    // Appended, then indexed in one loop (IndexAppended), as a parsed file
    // is; a key at the limit takes each of the rest as SetValue would.
    if (values.size() > m_values.size()) ReserveValues(values.size() - m_values.size());
    std::size_t position = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        CRegistryValue& value = values[i];
        if (m_values.size() < s_nMaxIndexed) {
            m_values.push_back(std::move(value));
            ++m_nAppended;
            continue;
        }
        IndexAppended();
        if (Store(value.strName, value.nType, value.data, position, strReason) ==
            StoreResult::Refused) {
            // The key is full: what is left was not set.
            values.erase(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(i));
            return false;
        }
    }
    IndexAppended();
    return true;
}

std::size_t CRegistryKey::DeleteValues(const std::vector<std::string>& folded)
{
    // The positions that go are marked and leave the index; the values that
    // stay move down over them, and the index learns their new positions.
    std::vector<bool> gone(m_values.size());
    std::size_t nGone = 0;
    for (const std::string& name : folded) {
        auto it = m_valueIndex.find(CLookup{name, HashFolded(name)});
        if (it == m_valueIndex.end()) continue;
        gone[it->nPosition] = true;
        m_valueIndex.erase(it);
        ++nGone;
    }
    if (nGone == 0) return 0;
    std::vector<std::uint32_t> moved(m_values.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_values.size(); ++i) {
        if (gone[i]) continue;
        if (kept != i) m_values[kept] = std::move(m_values[i]);
        moved[i] = static_cast<std::uint32_t>(kept++);
    }
    m_values.erase(m_values.begin() + static_cast<std::ptrdiff_t>(kept), m_values.end());
    for (const CIndexed& entry : m_valueIndex)
        entry.nPosition = moved[entry.nPosition];
    return nGone;
}

void SetKeyNameLimitForTest(std::size_t nLimit)
{
    s_nMaxIndexed = nLimit == 0 ? KEY_MAX_NAMES : std::min(nLimit, KEY_MAX_NAMES);
}

bool SplitKeyPath(std::string_view path, std::vector<std::string_view>& components)
{
    components.clear();
    std::size_t start = 0;
    for (;;) {
        std::size_t end = path.find('\\', start);
        std::string_view component = path.substr(start, end == path.npos ? path.npos : end - start);
        if (!IsValidKeyName(component) || components.size() == HIVE_MAX_DEPTH) return false;
        components.push_back(component);
        if (end == path.npos) break;
        start = end + 1;
    }
    return IsRootName(components.front());
}

CRegistryKey* CRegistryHive::FindRoot(std::string_view name) const
{
    std::string folded = FoldName(name);
    for (const auto& root : m_roots)
        if (FoldName(root->GetName()) == folded) return root.get();
    return nullptr;
}

CRegistryKey* CRegistryHive::Walk(std::string_view path) const
{
    std::vector<std::string_view> components;
    if (!SplitKeyPath(path, components)) return nullptr;
    CRegistryKey* key = FindRoot(components.front());
    for (std::size_t i = 1; key != nullptr && i < components.size(); ++i)
        key = key->FindSubKey(components[i]);
    return key;
}

const CRegistryKey* CRegistryHive::FindKey(std::string_view path) const
{
    return Walk(path);
}

CRegistryKey* CRegistryHive::CreateKey(std::string_view path)
{
    std::string reason;
    return CreateKey(path, reason);
}

CRegistryKey* CRegistryHive::CreateKey(std::string_view path, std::string& strReason)
{
    std::vector<std::string_view> components;
    if (!SplitKeyPath(path, components)) {
        strReason = LoadString(IDS_HIVE_KEY_INVALID);
        return nullptr;
    }
    CRegistryKey* key = FindRoot(components.front());
    if (key == nullptr) {
        m_roots.push_back(std::make_unique<CRegistryKey>(std::string(components.front())));
        key = m_roots.back().get();
    }
    // The keys made before a full one stay, as a path made in two steps would.
    for (std::size_t i = 1; i < components.size(); ++i)
        if ((key = key->CreateSubKey(components[i], strReason)) == nullptr) return nullptr;
    return key;
}

bool CRegistryHive::DeleteKey(std::string_view path)
{
    std::size_t split = path.rfind('\\');
    if (split == path.npos) return false;
    CRegistryKey* parent = Walk(path.substr(0, split));
    return parent != nullptr && parent->DeleteSubKey(path.substr(split + 1));
}

const CRegistryValue* CRegistryHive::FindValue(std::string_view path, std::string_view name) const
{
    const CRegistryKey* key = FindKey(path);
    return key == nullptr ? nullptr : key->FindValue(name);
}

std::vector<std::string> CRegistryHive::GetValueNames(std::string_view path) const
{
    std::vector<std::string> names;
    if (const CRegistryKey* key = Walk(path)) {
        names.reserve(key->GetValues().size());
        for (const CRegistryValue& value : key->GetValues())
            names.push_back(value.strName);
    }
    return names;
}

std::size_t CRegistryHive::GetValueCount(std::string_view path) const
{
    const CRegistryKey* key = Walk(path);
    return key != nullptr ? key->GetValues().size() : 0;
}

std::size_t CRegistryHive::SetValues(std::string_view path, std::vector<CRegistryValue> values)
{
    const std::size_t nTotal = values.size();
    std::erase_if(values, [](const CRegistryValue& value) {
        return !IsStorable(value.strName, value.nType, value.data);
    });
    if (values.empty()) return nTotal;
    CRegistryKey* key = CreateKey(path);
    if (key == nullptr) return nTotal;
    std::size_t nRefused = nTotal - values.size();
    std::string reason;
    if (!key->SetValues(values, reason)) return nRefused + values.size();
    return nRefused;
}

void CRegistryHive::ReserveValues(std::string_view path, std::size_t nValues)
{
    CRegistryKey* key = Walk(path);
    if (key != nullptr && nValues > key->GetValues().size())
        key->ReserveValues(nValues - key->GetValues().size());
}

bool CRegistryHive::SetValue(std::string_view path, std::string_view name, unsigned nType,
                             CValueBytes data)
{
    std::size_t position = 0;
    return SetValue(path, name, nType, std::move(data), position) != nullptr;
}

CRegistryKey* CRegistryHive::SetValue(std::string_view path, std::string_view name, unsigned nType,
                                      CValueBytes data, std::size_t& position)
{
    if (!IsStorable(name, nType, data)) return nullptr;
    CRegistryKey* key = CreateKey(path);
    std::string reason;
    if (key == nullptr || !key->SetValue(name, nType, std::move(data), position, reason))
        return nullptr;
    return key;
}

bool CRegistryHive::DeleteValue(std::string_view path, std::string_view name)
{
    CRegistryKey* key = Walk(path);
    return key != nullptr && key->DeleteValue(name);
}

bool SetKeyValues(CRegistryHive& hive, std::string_view path, std::vector<CRegistryValue> values,
                  std::string& strReason)
{
    std::erase_if(values, [](const CRegistryValue& value) {
        return !IsStorable(value.strName, value.nType, value.data);
    });
    const CRegistryKey* held = hive.FindKey(path);
    if (held == nullptr && values.empty()) return true;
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
    CRegistryKey* key = hive.CreateKey(path, strReason);
    if (key == nullptr) return false;
    std::size_t position = 0;
    if (bInPlace) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            CRegistryValue& value = values[i];
            if (i < key->GetValues().size() && key->GetValues()[i].nType == value.nType &&
                key->GetValues()[i].data == value.data)
                continue;
            if (!key->SetValue(value.strName, value.nType, std::move(value.data), position,
                               strReason))
                return false;
        }
        return true;
    }
    // Built again in the order of values; a name the key held keeps the case
    // it had.  A key with no subkeys is made anew, which moves it to the end
    // of its parent's subkeys; one with subkeys (none of this program's)
    // loses its values one at a time.
    for (CRegistryValue& value : values)
        if (const CRegistryValue* old = key->FindValue(value.strName)) value.strName = old->strName;
    bool bListed = key->IsListed();
    if (key->GetSubKeys().empty() && hive.DeleteKey(path)) {
        key = hive.CreateKey(path, strReason); // the place it left
        if (key == nullptr) return false;
        if (bListed) key->SetListed();
    } else {
        while (!key->GetValues().empty())
            key->DeleteValue(std::string(key->GetValues().back().strName));
    }
    key->ReserveValues(values.size());
    for (CRegistryValue& value : values)
        if (!key->SetValue(value.strName, value.nType, std::move(value.data), position, strReason))
            return false;
    return true;
}
