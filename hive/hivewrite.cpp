// Writing a CRegistryHive as regedit's text (see hive/hive.h for the
// layout).
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hive/hive.h"
#include "platform/utf.h"

namespace {

bool HoldsLineBreakOrNul(std::string_view text)
{
    // A loop, not find_first_of, which searches the three characters for
    // each character of the text.
    for (char c : text)
        if (c == '\r' || c == '\n' || c == '\0') return true;
    return false;
}

// Column at which regedit ends a line of hex bytes (after the comma that
// reaches it), and what it puts between the lines.
constexpr std::size_t HEX_LINE_LIMIT = 77;
constexpr std::string_view HEX_LINE_BREAK = "\\\r\n  ";

constexpr char HEX_DIGITS[] = "0123456789abcdef";

// What ToText would append counted, not kept: the first of its two passes,
// which lets the second make the text in one allocation (a text that grows by
// doubling needs half as much again while it moves).
class CLength {
public:
    void operator+=(char) { ++m_nLength; }
    void operator+=(std::string_view text) { m_nLength += text.size(); }
    void append(const char*, std::size_t nChars) { m_nLength += nChars; }
    std::size_t size() const { return m_nLength; }

private:
    std::size_t m_nLength = 0;
};

template <class Out> void AppendQuoted(Out& out, std::string_view text)
{
    out += '"';
    std::size_t run = 0; // start of the text not appended yet
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' && text[i] != '"') continue;
        out.append(text.data() + run, i - run);
        out += '\\';
        run = i;
    }
    out.append(text.data() + run, text.size() - run);
    out += '"';
}

// Appends the bytes of data, then a 00 when bTerminate, as regedit's
// comma-separated list; column is where the line stands before prefix.
template <class Out>
void AppendHex(Out& out, std::size_t column, std::string_view prefix,
               const CValueBytes& data, bool bTerminate)
{
    out += prefix;
    column += prefix.size();
    std::size_t count = data.size() + (bTerminate ? 1 : 0);
    for (std::size_t i = 0; i < count; ++i) {
        unsigned byte = i < data.size() ? data[i] : 0;
        char cell[3] = {HEX_DIGITS[byte >> 4], HEX_DIGITS[byte & 0x0F], ','};
        if (i + 1 == count) {
            out.append(cell, 2);
            break;
        }
        out.append(cell, 3);
        column += 3;
        if (column >= HEX_LINE_LIMIT) {
            out += HEX_LINE_BREAK;
            column = 2;
        }
    }
}

// The column after `"name"=` (or `@=`), in UTF-16 units, as regedit counts it.
std::size_t ColumnAfterName(std::string_view name)
{
    if (name.empty()) return 2;
    std::size_t nEscapes = 0;
    for (char c : name)
        nEscapes += c == '\\' || c == '"' ? 1 : 0;
    return Utf16Length(name) + nEscapes + 3;
}

template <class Out> void AppendValue(Out& out, const CRegistryValue& value)
{
    if (value.strName.empty())
        out += '@';
    else
        AppendQuoted(out, value.strName);
    out += '=';
    // Only hex lists need the column.
    auto column = [&] { return ColumnAfterName(value.strName); };

    std::string_view text(reinterpret_cast<const char*>(value.data.data()), value.data.size());
    if (value.nType == REG_SZ && !HoldsLineBreakOrNul(text)) {
        AppendQuoted(out, text);
    } else if (value.nType == REG_SZ) {
        AppendHex(out, column(), "hex(1):", value.data, true);
    } else if (value.nType == REG_DWORD && value.data.size() == 4) {
        char digits[14] = {'d', 'w', 'o', 'r', 'd', ':'};
        for (std::size_t i = 0; i < 4; ++i) { // most significant byte first
            unsigned byte = value.data[3 - i];
            digits[6 + 2 * i] = HEX_DIGITS[byte >> 4];
            digits[7 + 2 * i] = HEX_DIGITS[byte & 0x0F];
        }
        out.append(digits, sizeof digits);
    } else if (value.nType == REG_BINARY) {
        AppendHex(out, column(), "hex:", value.data, false);
    } else {
        char prefix[24];
        std::snprintf(prefix, sizeof prefix, "hex(%x):", value.nType);
        AppendHex(out, column(), prefix, value.data, false);
    }
    out += "\r\n";
}

// The keys ToText writes: the ones that hold values, lead nowhere, or had a
// header of their own.
bool IsWritten(const CRegistryKey& key)
{
    return !key.GetValues().empty() || key.GetSubKeys().empty() || key.IsListed();
}

} // namespace

void CRegistryHive::ListWrittenKeys()
{
    ForEachKey([](CRegistryKey& key) {
        if (IsWritten(key)) key.SetListed();
    });
}

template <class Out> void CRegistryHive::WriteText(Out& out) const
{
    out += "REGEDIT4\r\n";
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
        if (IsWritten(key)) {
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
}

std::string CRegistryHive::ToText() const
{
    CLength length;
    WriteText(length);
    std::string out;
    out.reserve(length.size());
    WriteText(out);
    return out;
}
