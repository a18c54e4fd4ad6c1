#include "platform/hive.h"

#include <array>
#include <cstdio>
#include <utility>

#include "platform/utf.h"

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

bool IsValidValueName(std::string_view name)
{
    return IsValidUtf8(name) && name.find_first_of(std::string_view("\r\n\0", 3)) == name.npos;
}

bool IsStringType(unsigned nType)
{
    return nType == REG_SZ || nType == REG_EXPAND_SZ || nType == REG_MULTI_SZ;
}

void RebuildIndex(std::unordered_map<std::string, std::size_t>& index, std::size_t count,
                  auto nameAt)
{
    index.clear();
    for (std::size_t i = 0; i < count; ++i)
        index.emplace(FoldName(nameAt(i)), i);
}

// Column at which regedit ends a line of hex bytes (after the comma that
// reaches it), and what it puts between the lines.
constexpr std::size_t HEX_LINE_LIMIT = 77;
constexpr std::string_view HEX_LINE_BREAK = "\\\r\n  ";

void AppendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
}

void AppendHex(std::string& out, std::size_t column, std::string_view prefix,
               const std::vector<unsigned char>& data)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    out += prefix;
    column += prefix.size();
    for (std::size_t i = 0; i < data.size(); ++i) {
        out += DIGITS[data[i] >> 4];
        out += DIGITS[data[i] & 0x0F];
        if (i + 1 == data.size()) break;
        out += ',';
        column += 3;
        if (column >= HEX_LINE_LIMIT) {
            out += HEX_LINE_BREAK;
            column = 2;
        }
    }
}

void AppendValue(std::string& out, const CRegistryValue& value)
{
    std::size_t lineStart = out.size();
    if (value.strName.empty())
        out += '@';
    else
        AppendQuoted(out, value.strName);
    out += '=';
    std::size_t column = Utf16Length(std::string_view(out).substr(lineStart));

    std::string_view text(reinterpret_cast<const char*>(value.data.data()), value.data.size());
    if (value.nType == REG_SZ &&
        text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos) {
        AppendQuoted(out, text);
    } else if (value.nType == REG_SZ) {
        std::vector<unsigned char> terminated = value.data;
        terminated.push_back(0);
        AppendHex(out, column, "hex(1):", terminated);
    } else if (value.nType == REG_DWORD && value.data.size() == 4) {
        unsigned long dw = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                           (static_cast<unsigned long>(value.data[3]) << 24);
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "dword:%08lx", dw);
        out += buffer;
    } else if (value.nType == REG_BINARY) {
        AppendHex(out, column, "hex:", value.data);
    } else {
        char prefix[24];
        std::snprintf(prefix, sizeof prefix, "hex(%x):", value.nType);
        AppendHex(out, column, prefix, value.data);
    }
    out += "\r\n";
}

} // namespace

CRegistryKey::CRegistryKey(std::string strName) : m_strName(std::move(strName)) {}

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
    auto it = m_subKeyIndex.find(FoldName(name));
    return it == m_subKeyIndex.end() ? nullptr : m_subKeys[it->second].get();
}

const CRegistryValue* CRegistryKey::FindValue(std::string_view name) const
{
    auto it = m_valueIndex.find(FoldName(name));
    return it == m_valueIndex.end() ? nullptr : &m_values[it->second];
}

CRegistryKey& CRegistryKey::CreateSubKey(std::string_view name)
{
    auto [it, bNew] = m_subKeyIndex.emplace(FoldName(name), m_subKeys.size());
    if (bNew) m_subKeys.push_back(std::make_unique<CRegistryKey>(std::string(name)));
    return *m_subKeys[it->second];
}

bool CRegistryKey::DeleteSubKey(std::string_view name)
{
    auto it = m_subKeyIndex.find(FoldName(name));
    if (it == m_subKeyIndex.end()) return false;
    m_subKeys.erase(m_subKeys.begin() + static_cast<std::ptrdiff_t>(it->second));
    RebuildIndex(m_subKeyIndex, m_subKeys.size(),
                 [this](std::size_t i) { return std::string_view(m_subKeys[i]->m_strName); });
    return true;
}

void CRegistryKey::SetValue(std::string_view name, unsigned nType, std::vector<unsigned char> data)
{
    auto [it, bNew] = m_valueIndex.emplace(FoldName(name), m_values.size());
    if (bNew) {
        m_values.push_back({std::string(name), nType, std::move(data)});
        return;
    }
    CRegistryValue& value = m_values[it->second];
    value.nType = nType;
    value.data = std::move(data);
}

bool CRegistryKey::DeleteValue(std::string_view name)
{
    auto it = m_valueIndex.find(FoldName(name));
    if (it == m_valueIndex.end()) return false;
    m_values.erase(m_values.begin() + static_cast<std::ptrdiff_t>(it->second));
    RebuildIndex(m_valueIndex, m_values.size(),
                 [this](std::size_t i) { return std::string_view(m_values[i].strName); });
    return true;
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
    std::vector<std::string_view> components;
    if (!SplitKeyPath(path, components)) return nullptr;
    CRegistryKey* key = FindRoot(components.front());
    if (key == nullptr) {
        m_roots.push_back(std::make_unique<CRegistryKey>(std::string(components.front())));
        key = m_roots.back().get();
    }
    for (std::size_t i = 1; i < components.size(); ++i)
        key = &key->CreateSubKey(components[i]);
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
    if (const CRegistryKey* key = Walk(path))
        for (const CRegistryValue& value : key->GetValues())
            names.push_back(value.strName);
    return names;
}

bool CRegistryHive::SetValue(std::string_view path, std::string_view name, unsigned nType,
                             std::vector<unsigned char> data)
{
    if (!IsValidValueName(name)) return false;
    if (IsStringType(nType) &&
        !IsValidUtf8(std::string_view(reinterpret_cast<const char*>(data.data()), data.size())))
        return false;
    CRegistryKey* key = CreateKey(path);
    if (key == nullptr) return false;
    key->SetValue(name, nType, std::move(data));
    return true;
}

bool CRegistryHive::DeleteValue(std::string_view path, std::string_view name)
{
    CRegistryKey* key = Walk(path);
    return key != nullptr && key->DeleteValue(name);
}

void CRegistryHive::MergeFrom(const CRegistryHive& other)
{
    // Walks other depth-first with a stack of (source, destination) pairs.
    std::vector<std::pair<const CRegistryKey*, CRegistryKey*>> pending;
    for (const auto& root : other.m_roots) {
        CRegistryKey* target = FindRoot(root->GetName());
        if (target == nullptr) {
            m_roots.push_back(std::make_unique<CRegistryKey>(root->GetName()));
            target = m_roots.back().get();
        }
        pending.emplace_back(root.get(), target);
    }
    while (!pending.empty()) {
        auto [source, target] = pending.back();
        pending.pop_back();
        if (source->IsListed()) target->SetListed();
        for (const CRegistryValue& value : source->GetValues())
            target->SetValue(value.strName, value.nType, value.data);
        for (const auto& child : source->GetSubKeys())
            pending.emplace_back(child.get(), &target->CreateSubKey(child->GetName()));
    }
}

std::string CRegistryHive::ToText() const
{
    std::string out = "REGEDIT4\r\n";
    // Depth-first, each key before its subkeys, subkeys in their order.
    struct CPending {
        const CRegistryKey* pKey;
        std::string strPath;
    };
    std::vector<CPending> pending;
    for (auto it = m_roots.rbegin(); it != m_roots.rend(); ++it)
        pending.push_back({it->get(), (*it)->GetName()});
    while (!pending.empty()) {
        CPending item = std::move(pending.back());
        pending.pop_back();
        const CRegistryKey& key = *item.pKey;
        if (!key.GetValues().empty() || key.GetSubKeys().empty() || key.IsListed()) {
            out += "\r\n[";
            out += item.strPath;
            out += "]\r\n";
            for (const CRegistryValue& value : key.GetValues())
                AppendValue(out, value);
        }
        const auto& subKeys = key.GetSubKeys();
        for (auto it = subKeys.rbegin(); it != subKeys.rend(); ++it)
            pending.push_back({it->get(), item.strPath + '\\' + (*it)->GetName()});
    }
    out += "\r\n";
    return out;
}
