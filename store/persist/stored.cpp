#include "store/persist/stored.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "platform/resload.h"
#include "platform/utf.h"
#include "res/resource.h"
#include "store/names.h"
#include "store/var.h"

std::string_view NumberInto(char* buffer, unsigned n)
{
    // Ten digits at most.
    char* end = std::to_chars(buffer, buffer + 10, n).ptr;
    return std::string_view(buffer, static_cast<std::size_t>(end - buffer));
}

std::string_view EntryInto(char* buffer, Field field, std::string_view number)
{
    const std::string_view prefix = FIELD_PREFIXES[field];
    std::memcpy(buffer, prefix.data(), prefix.size());
    std::memcpy(buffer + prefix.size(), number.data(), number.size());
    return std::string_view(buffer, prefix.size() + number.size());
}

std::string_view EntryInto(char* buffer, Field field, unsigned n)
{
    char digits[10];
    return EntryInto(buffer, field, NumberInto(digits, n));
}

std::string Entry(Field field, unsigned n)
{
    char buffer[ENTRY_MAX];
    return std::string(EntryInto(buffer, field, n));
}

bool ParseNumber(std::string_view digits, unsigned& n)
{
    if (digits.empty() || digits.size() > 10 || (digits[0] == '0' && digits.size() > 1))
        return false;
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > UINT32_MAX) return false;
    n = static_cast<unsigned>(value);
    return true;
}

bool ParseNameEntry(const std::string& entry, unsigned& n)
{
    const std::string_view prefix = FIELD_PREFIXES[FIELD_NAME];
    const std::size_t nPrefix = prefix.size();
    if (entry.size() <= nPrefix) return false;
    for (std::size_t i = 0; i < nPrefix; ++i)
        if ((entry[i] | 0x20) != prefix[i] && entry[i] != prefix[i]) return false;
    return ParseNumber(std::string_view(entry).substr(nPrefix), n);
}

bool ListOrder(const CStoredVariable& a, const CStoredVariable& b)
{
    return CompareVariableNames(a.strName, b.strName) < 0;
}

namespace {

CValueBytes BytesFromDouble(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
    return CValueBytes(bytes, sizeof bytes);
}

} // namespace

CStoredVariable StoredForm(const std::string& name, const CVariable& variable)
{
    CStoredVariable stored;
    stored.strName = name;
    stored.nType = variable.HasExpression() ? 1 : 0;
    stored.nBaseIn = static_cast<unsigned>(variable.GetBaseIn());
    stored.nBaseOut = static_cast<unsigned>(variable.GetBaseOut());
    if (stored.nType == 1) {
        const std::string& text = variable.GetExpression();
        stored.data = CValueBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    } else {
        stored.data = BytesFromDouble(variable.GetValue());
    }
    return stored;
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string TypeText(unsigned nType, const CValueBytes& data)
{
    switch (nType) {
    case REG_SZ: return LoadString(IDS_TYPE_TEXT);
    case REG_BINARY: return LoadString(IDS_TYPE_BINARY);
    case REG_DWORD:
        return data.size() == 4
                   ? LoadString(IDS_TYPE_DWORD)
                   : FormatText(LoadString(IDS_TYPE_DWORD_SIZED), {std::to_string(data.size())});
    case REG_QWORD: return LoadString(IDS_TYPE_QWORD);
    default: return FormatText(LoadString(IDS_TYPE_OTHER), {std::to_string(nType)});
    }
}

double DoubleFromBytes(const CValueBytes& data)
{
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < data.size() && i < 8; ++i)
        bits |= static_cast<std::uint64_t>(data[i]) << (8 * i);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

unsigned DwordOf(const CRegistryValue* value, unsigned nDefault)
{
    if (value == nullptr || value->nType != REG_DWORD || value->data.size() != 4) return nDefault;
    const CValueBytes& d = value->data;
    return d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<unsigned>(d[3]) << 24);
}

std::vector<unsigned char> DwordBytes(unsigned value)
{
    return {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
            static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
}

void CStoredNotes::Note(const std::string& what)
{
    if (!m_strReasons.empty()) m_strReasons += LoadString(IDS_REASONS_JOIN);
    m_strReasons += what;
}

void CStoredNotes::Flush(const std::string& name)
{
    if (m_pNotes == nullptr || m_strReasons.empty()) return;
    std::string number = std::to_string(m_n);
    std::string entry = name.empty()
                            ? FormatText(LoadString(IDS_STORED_NUMBER), {number})
                            : FormatText(LoadString(IDS_STORED_NAMED), {Quoted(name), number});
    m_pNotes->push_back(FormatText(LoadString(IDS_STORED_VARIABLE), {entry, m_strReasons}));
    m_strReasons.clear();
}

bool ParseFieldEntry(std::string_view folded, int& nField, unsigned& n)
{
    for (nField = 0; nField < FIELDS; ++nField) {
        std::string_view prefix = FIELD_PREFIXES[nField];
        if (folded.size() > prefix.size() && FoldsTo(prefix, folded.substr(0, prefix.size())) &&
            ParseNumber(folded.substr(prefix.size()), n))
            return true;
    }
    return false;
}

CSectionRead ReadStoredSection(const std::vector<CRegistryValue>& values,
                               std::string_view countEntry,
                               const std::function<bool(const std::string&)>& isReserved,
                               bool bPlaces)
{
    CSectionRead section;
    struct CEntry {
        unsigned n;
        int nField;
        std::size_t nPosition;
        bool operator<(const CEntry& other) const
        {
            return n != other.n ? n < other.n : nField < other.nField;
        }
    };
    std::vector<CEntry> entries;
    entries.reserve(values.size());
    const CRegistryValue* count = nullptr;
    std::string folded;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Names are matched as the hive matches them, by their folded form.
        FoldNameInto(values[i].strName, folded);
        if (FoldsTo(countEntry, folded)) {
            count = &values[i];
            continue;
        }
        int nField = 0;
        unsigned n = 0;
        if (ParseFieldEntry(folded, nField, n))
            entries.push_back({n, nField, i});
        else if (bPlaces)
            section.foreign.push_back(i);
    }
    if (bPlaces) {
        section.numbered.reserve(entries.size());
        for (const CEntry& entry : entries)
            section.numbered.emplace_back(entry.n, entry.nPosition);
    }
    unsigned nCount = DwordOf(count, 0);
    std::erase_if(entries, [nCount](const CEntry& entry) { return entry.n >= nCount; });
    if (!std::is_sorted(entries.begin(), entries.end())) std::sort(entries.begin(), entries.end());

    std::vector<CStoredVariable>& variables = section.variables;
    variables.reserve(entries.size() / FIELDS + 1);
    for (std::size_t start = 0; start < entries.size();) {
        const CRegistryValue* fields[FIELDS] = {};
        std::size_t end = start;
        for (; end < entries.size() && entries[end].n == entries[start].n; ++end)
            fields[entries[end].nField] = &values[entries[end].nPosition];
        unsigned n = entries[start].n;
        start = end;
        CStoredVariable stored;
        if (DecodeStored(n, fields, isReserved, stored, nullptr) == Decoded::Variable)
            variables.push_back(std::move(stored));
    }
    // A section as Save writes it is in the list's order already.
    if (!std::is_sorted(variables.begin(), variables.end(), ListOrder))
        std::stable_sort(variables.begin(), variables.end(), ListOrder);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < variables.size(); ++i) {
        if (i + 1 < variables.size() && variables[i + 1].strName == variables[i].strName) continue;
        if (kept != i) variables[kept] = std::move(variables[i]);
        ++kept;
    }
    variables.resize(kept);
    return section;
}
