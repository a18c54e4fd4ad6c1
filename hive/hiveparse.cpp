// Reading regedit's text files into a CRegistryHive (see hive/hive.h for
// what is accepted).
#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "hive/hive.h"
#include "platform/resload.h"
#include "platform/utf.h"
#include "res/resource.h"

namespace {

constexpr std::string_view HEADER_4 = "REGEDIT4";
constexpr std::string_view HEADER_5 = "Windows Registry Editor Version 5.00";
constexpr unsigned PROBLEMS_SHOWN = 3;

// A problem found while parsing text; parsing goes on after it.
struct CHiveError {
    unsigned nLine = 0; // 1-based
    std::string strReason;
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view TrimLeft(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    return s.substr(i);
}

std::string_view TrimRight(std::string_view s)
{
    std::size_t n = s.size();
    while (n > 0 && IsBlank(s[n - 1]))
        --n;
    return s.substr(0, n);
}

// True when s from pos holds only blanks and perhaps a comment.
bool RestIsBlank(std::string_view s, std::size_t pos)
{
    while (pos < s.size() && IsBlank(s[pos]))
        ++pos;
    return pos == s.size() || s[pos] == ';';
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads 1 to maxDigits hex digits at s[pos]; false when there are none or more.
bool ReadHexNumber(std::string_view s, std::size_t& pos, std::size_t maxDigits,
                   unsigned long& value)
{
    std::size_t start = pos;
    value = 0;
    while (pos < s.size() && HexDigit(s[pos]) >= 0) {
        if (pos - start == maxDigits) return false;
        value = value * 16 + static_cast<unsigned long>(HexDigit(s[pos]));
        ++pos;
    }
    return pos > start;
}

// Reads a quoted text whose opening quote is before pos, undoing the escapes;
// leaves pos after the closing quote.  False when the quote is not closed.
bool ReadQuoted(std::string_view s, std::size_t& pos, std::string& out)
{
    out.clear();
    std::size_t run = pos; // start of the plain text not copied yet
    while (pos < s.size()) {
        char c = s[pos];
        if (c != '"' && c != '\\') {
            ++pos;
            continue;
        }
        out.append(s.data() + run, pos - run);
        ++pos;
        if (c == '"') return true;
        if (pos == s.size()) return false;
        char escaped = s[pos++];
        out += escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped;
        run = pos;
    }
    return false;
}

enum class HexChunk { Done, Continues, Bad };

// Appends the comma-separated bytes of one line to data.
HexChunk ReadHexChunk(std::string_view s, std::size_t pos, std::vector<unsigned char>& data)
{
    for (;;) {
        while (pos < s.size() && IsBlank(s[pos]))
            ++pos;
        if (pos == s.size() || s[pos] == ';') return HexChunk::Done;
        if (s[pos] == '\\') return RestIsBlank(s, pos + 1) ? HexChunk::Continues : HexChunk::Bad;
        unsigned long byte = 0;
        if (!ReadHexNumber(s, pos, 2, byte)) return HexChunk::Bad;
        data.push_back(static_cast<unsigned char>(byte));
        while (pos < s.size() && IsBlank(s[pos]))
            ++pos;
        if (pos == s.size() || s[pos] == ';') return HexChunk::Done;
        if (s[pos] != ',') return HexChunk::Bad;
        ++pos;
    }
}

// For each key header of text, in their order, about how many values follow
// it: the lines up to the next header that begin with a quote or @, but not
// more than one for each 16 bytes of them, so that a file of many short
// lines that set one value over and over makes no key reserve much.  A
// hint: lines that end in a lone CR are not told apart.
std::vector<std::size_t> CountValueLines(std::string_view text)
{
    std::vector<std::size_t> counts;
    std::size_t count = 0;
    std::size_t sectionStart = 0;
    auto closeSection = [&](std::size_t end) {
        if (!counts.empty()) counts.back() = std::min(count, (end - sectionStart) / 16);
        count = 0;
        sectionStart = end;
    };
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t first = pos;
        while (first < text.size() && IsBlank(text[first]))
            ++first;
        if (first < text.size()) {
            if (text[first] == '[') {
                closeSection(pos);
                counts.push_back(0);
            } else if (text[first] == '"' || text[first] == '@') {
                ++count;
            }
        }
        std::size_t end = text.find('\n', first);
        pos = end == text.npos ? text.size() : end + 1;
    }
    closeSection(text.size());
    return counts;
}

class CHiveParser {
public:
    CHiveParser(CRegistryHive& hive, std::vector<CHiveError>& errors, bool bUnicode,
                std::vector<std::size_t> valueCounts)
        : m_hive(hive), m_errors(errors), m_bUnicode(bUnicode),
          m_valueCounts(std::move(valueCounts))
    {
    }

    void ParseLine(std::string_view line, unsigned nLine)
    {
        if (!IsValidUtf8(line) || line.find('\0') != line.npos) {
            Error(nLine,
                  m_bUnicode ? LoadString(IDS_HIVE_NOT_UTF16) : LoadString(IDS_HIVE_NOT_UTF8));
            m_bContinuing = false; // a value interrupted by it is lost
            return;
        }
        std::string_view text = TrimLeft(line);
        if (nLine == 1) {
            std::string_view header = TrimRight(text);
            if (header == HEADER_4 || header == HEADER_5) return;
            Error(1, LoadString(IDS_HIVE_NO_HEADER));
            // A key or value on it is still read; anything else was meant as the header.
            if (text.empty() || (text[0] != '[' && text[0] != '@' && text[0] != '"')) return;
        }
        if (m_bContinuing && ContinueHex(line, nLine)) return;

        if (text.empty() || text[0] == ';') return;
        if (text[0] == '[')
            ParseKeyHeader(text, nLine);
        else if (text[0] == '@' || text[0] == '"')
            ParseValue(text, nLine);
        else
            Error(nLine, LoadString(IDS_HIVE_BAD_LINE));
    }

    void Finish()
    {
        DeletePending();
        IndexValues();
        if (m_bContinuing) Error(m_nValueLine, LoadString(IDS_HIVE_HEX_PAST_END));
        m_bContinuing = false;
    }

private:
    enum class KeyState { None, Open, Bad };

    void Error(unsigned nLine, std::string reason)
    {
        m_errors.push_back({nLine, std::move(reason)});
    }

    void ParseKeyHeader(std::string_view text, unsigned nLine)
    {
        std::size_t nHeader = m_nHeaders++;
        DeletePending();
        IndexValues();
        m_pKey = nullptr;
        m_keyState = KeyState::Bad;
        std::size_t close = text.rfind(']');
        if (close == text.npos) {
            Error(nLine, LoadString(IDS_HIVE_KEY_NOT_CLOSED));
            return;
        }
        if (!RestIsBlank(text, close + 1)) {
            Error(nLine, LoadString(IDS_HIVE_TEXT_AFTER_KEY));
            return;
        }
        std::string_view path = text.substr(1, close - 1);
        std::vector<std::string_view> components;
        bool bDelete = !path.empty() && path[0] == '-';
        if (bDelete) path.remove_prefix(1);
        if (!SplitKeyPath(path, components)) {
            Error(nLine, LoadString(IDS_HIVE_KEY_INVALID));
            return;
        }
        if (bDelete) {
            m_keyState = KeyState::None;
            if (components.size() == 1)
                Error(nLine, LoadString(IDS_HIVE_ROOT_UNDELETABLE));
            else
                m_hive.DeleteKey(path);
            return;
        }
        std::string reason;
        m_pKey = m_hive.CreateKey(path, reason);
        if (m_pKey == nullptr) {
            Error(nLine, reason); // a full key: the values under it are left out
            return;
        }
        m_pKey->SetListed();
        if (nHeader < m_valueCounts.size()) m_pKey->ReserveValues(m_valueCounts[nHeader]);
        m_keyState = KeyState::Open;
    }

    void ParseValue(std::string_view text, unsigned nLine)
    {
        // No hex value is going on here, so the name of the last value can go.
        std::size_t pos = 1;
        std::string& name = m_strValueName;
        name.clear();
        if (text[0] == '"' && !ReadQuoted(text, pos, name)) {
            Error(nLine, LoadString(IDS_HIVE_NAME_NOT_CLOSED));
            return;
        }
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
        if (pos == text.size() || text[pos] != '=') {
            Error(nLine, LoadString(IDS_HIVE_NO_EQUALS));
            return;
        }
        ++pos;
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
        std::string_view data = text.substr(pos);

        m_nValueLine = nLine;
        m_data.clear();
        if (data.starts_with('-')) {
            if (!RestIsBlank(data, 1))
                Error(nLine, LoadString(IDS_HIVE_TEXT_AFTER_VALUE));
            else if (CanStore(nLine))
                m_pendingDeletions.insert(FoldName(m_strValueName));
        } else if (data.starts_with('"')) {
            std::size_t end = 1;
            if (!ReadQuoted(data, end, m_strText))
                Error(nLine, LoadString(IDS_HIVE_STRING_NOT_CLOSED));
            else if (!RestIsBlank(data, end))
                Error(nLine, LoadString(IDS_HIVE_TEXT_AFTER_VALUE));
            else
                Store(REG_SZ, CValueBytes(reinterpret_cast<const unsigned char*>(m_strText.data()),
                                          m_strText.size()));
        } else if (data.starts_with("dword:")) {
            std::size_t end = 6;
            while (end < data.size() && IsBlank(data[end]))
                ++end;
            unsigned long dw = 0;
            if (!ReadHexNumber(data, end, 8, dw) || !RestIsBlank(data, end)) {
                Error(nLine, LoadString(IDS_HIVE_BAD_DWORD));
                return;
            }
            Store(REG_DWORD,
                  {static_cast<unsigned char>(dw), static_cast<unsigned char>(dw >> 8),
                   static_cast<unsigned char>(dw >> 16), static_cast<unsigned char>(dw >> 24)});
        } else if (data.starts_with("hex:") || data.starts_with("hex(")) {
            std::size_t end = 4;
            unsigned long type = REG_BINARY;
            if (data[3] == '(' &&
                (!ReadHexNumber(data, end, 8, type) || data.substr(end, 2) != "):")) {
                Error(nLine, LoadString(IDS_HIVE_BAD_HEX_TYPE));
                return;
            }
            if (data[3] == '(') end += 2;
            m_nValueType = static_cast<unsigned>(type);
            HexData(ReadHexChunk(data, end, m_data), nLine);
        } else {
            Error(nLine, LoadString(IDS_HIVE_UNKNOWN_TYPE));
        }
    }

    // Takes a line while a hex value goes on; false when the line does not
    // continue it and is to be read as a line of its own.
    bool ContinueHex(std::string_view line, unsigned nLine)
    {
        std::string_view text = TrimLeft(line);
        if (text.empty() || text[0] == ';') return true;
        if (HexDigit(text[0]) < 0) {
            Error(m_nValueLine, LoadString(IDS_HIVE_HEX_NOT_CONTINUED));
            m_bContinuing = false;
            return false;
        }
        HexData(ReadHexChunk(text, 0, m_data), nLine);
        return true;
    }

    void HexData(HexChunk chunk, unsigned nLine)
    {
        m_bContinuing = chunk == HexChunk::Continues;
        if (chunk == HexChunk::Bad) Error(nLine, LoadString(IDS_HIVE_BAD_HEX));
        if (chunk != HexChunk::Done) return;
        if (m_nValueType == REG_SZ || m_nValueType == REG_EXPAND_SZ ||
            m_nValueType == REG_MULTI_SZ) {
            if (!DecodeStringData()) {
                Error(m_nValueLine, LoadString(IDS_HIVE_BAD_STRING_DATA));
                return;
            }
        }
        Store(m_nValueType, CValueBytes(m_data));
    }

    // Turns the bytes of a hex(1), hex(2) or hex(7) value into UTF-8; a REG_SZ
    // loses its terminating NUL.
    bool DecodeStringData()
    {
        std::string text(m_data.begin(), m_data.end());
        if (m_bUnicode) {
            std::string utf16 = std::move(text);
            if (!Utf16LeToUtf8(utf16, text)) return false;
        }
        if (!IsValidUtf8(text)) return false;
        if (m_nValueType == REG_SZ && !text.empty() && text.back() == '\0') text.pop_back();
        m_data.assign(text.begin(), text.end());
        return true;
    }

    bool CanStore(unsigned nLine)
    {
        if (m_keyState == KeyState::None) Error(nLine, LoadString(IDS_HIVE_VALUE_OUTSIDE_KEY));
        return m_keyState == KeyState::Open;
    }

    void Store(unsigned nType, CValueBytes data)
    {
        if (std::any_of(m_strValueName.begin(), m_strValueName.end(),
                        [](char c) { return c == '\r' || c == '\n'; })) {
            Error(m_nValueLine, LoadString(IDS_HIVE_NAME_LINE_BREAK));
            return;
        }
        if (!CanStore(m_nValueLine)) return;
        // A name deleted earlier comes back after its deletion, at the end.
        if (!m_pendingDeletions.empty() && m_pendingDeletions.contains(FoldName(m_strValueName)))
            DeletePending();
        // A full key may have room once the deletions are done.
        CValueBytes retry;
        if (!m_pendingDeletions.empty()) retry = data;
        std::string reason;
        if (m_pKey->AppendValue(m_strValueName, nType, std::move(data), reason)) return;
        if (!m_pendingDeletions.empty()) {
            DeletePending();
            reason.clear();
            if (m_pKey->AppendValue(m_strValueName, nType, std::move(retry), reason)) return;
        }
        Error(m_nValueLine, reason);
    }

    // The values of the open key are appended unindexed (Store); they are
    // indexed before the key is left or a value of it is looked for.
    void IndexValues()
    {
        if (m_pKey != nullptr) m_pKey->IndexAppended();
    }

    // The "name"=- lines of the open key, deleted together in one pass over
    // its values before the key is left or a name among them is set again
    // (setting other names meanwhile gives the same key).
    void DeletePending()
    {
        if (m_pendingDeletions.empty()) return;
        if (m_pKey != nullptr) {
            IndexValues();
            m_pKey->DeleteValues({m_pendingDeletions.begin(), m_pendingDeletions.end()});
        }
        m_pendingDeletions.clear();
    }

    CRegistryHive& m_hive;
    std::vector<CHiveError>& m_errors;
    bool m_bUnicode;
    std::vector<std::size_t> m_valueCounts; // CountValueLines, for each header
    std::size_t m_nHeaders = 0;
    KeyState m_keyState = KeyState::None;
    CRegistryKey* m_pKey = nullptr;
    std::unordered_set<std::string> m_pendingDeletions; // folded names of the open key
    // The value being read; a hex value may go on over several lines.
    bool m_bContinuing = false;
    std::string m_strValueName;
    unsigned m_nValueType = REG_NONE;
    unsigned m_nValueLine = 0;
    std::vector<unsigned char> m_data;
    std::string m_strText; // a quoted string's text, its buffer kept from line to line
};

} // namespace

bool CRegistryHive::ParseText(std::string_view bytes, std::string& strReason)
{
    m_roots.clear();
    std::vector<CHiveError> errors;

    std::string decoded;
    std::string_view text = bytes;
    // UTF-16 by its byte-order mark, or without one by a first character
    // that is ASCII (every line of either format starts with one, and no
    // UTF-8 file holds a NUL byte there).  Big-endian text is turned
    // around; hex(1), hex(2) and hex(7) data stays the registry's UTF-16LE.
    bool bBigEndian = bytes.starts_with("\xFE\xFF") ||
                      (bytes.size() >= 2 && bytes[0] == '\0' && bytes[1] != '\0');
    bool bUnicode = bBigEndian || bytes.starts_with("\xFF\xFE") ||
                    (bytes.size() >= 2 && bytes[0] != '\0' && bytes[1] == '\0');
    if (bUnicode) {
        std::string_view units = bytes;
        if (units.starts_with("\xFF\xFE") || units.starts_with("\xFE\xFF")) units.remove_prefix(2);
        std::string swapped;
        if (bBigEndian) {
            swapped.assign(units);
            for (std::size_t i = 0; i + 1 < swapped.size(); i += 2)
                std::swap(swapped[i], swapped[i + 1]);
            units = swapped;
        }
        Utf16LeToUtf8(units, decoded); // bad units fail their line's check
        text = decoded;
    } else if (bytes.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }

    CHiveParser parser(*this, errors, bUnicode, CountValueLines(text));
    unsigned nLine = 0;
    std::size_t pos = 0;
    while (pos < text.size() || nLine == 0) {
        std::size_t end = pos;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        parser.ParseLine(text.substr(pos, end - pos), ++nLine);
        pos = end;
        if (pos < text.size()) pos += text.substr(pos, 2) == "\r\n" ? 2 : 1;
    }
    parser.Finish();
    if (errors.empty()) return true;
    strReason.clear();
    for (std::size_t i = 0; i < errors.size() && i < PROBLEMS_SHOWN; ++i) {
        if (i > 0) strReason += LoadString(IDS_REASONS_JOIN);
        strReason += FormatText(LoadString(IDS_HIVE_LINE),
                                {std::to_string(errors[i].nLine), errors[i].strReason});
    }
    if (errors.size() > PROBLEMS_SHOWN) strReason += LoadString(IDS_HIVE_MORE);
    return false;
}
