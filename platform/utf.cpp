#include "platform/utf.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr char32_t NO_CHAR = 0xFFFFFFFF;

// Decodes the UTF-8 sequence at text[pos] and moves pos past it; returns
// NO_CHAR (and moves pos by one byte) for a byte that starts no valid sequence.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t least = 0; // smallest code point of this length, to refuse overlong forms
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = lead & 0x07;
        least = 0x10000;
    } else {
        ++pos;
        return NO_CHAR;
    }
    if (text.size() - pos < length) {
        ++pos;
        return NO_CHAR;
    }
    for (std::size_t i = 1; i < length; ++i) {
        unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return NO_CHAR;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return NO_CHAR;
    }
    pos += length;
    return cp;
}

// Writes cp as UTF-8 into buffer; returns the number of bytes (1 to 4).
std::size_t EncodeUtf8(char32_t cp, char (&buffer)[4])
{
    if (cp < 0x80) {
        buffer[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        buffer[0] = static_cast<char>(0xC0 | (cp >> 6));
        buffer[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        buffer[0] = static_cast<char>(0xE0 | (cp >> 12));
        buffer[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        buffer[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    buffer[0] = static_cast<char>(0xF0 | (cp >> 18));
    buffer[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    buffer[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    buffer[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

void AppendUtf8(std::string& out, char32_t cp)
{
    char buffer[4];
    out.append(buffer, EncodeUtf8(cp, buffer));
}

// Eight bytes at a time: nearly all the names and text of a profile are
// ASCII.
constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ULL;
constexpr std::uint64_t EVERY_BYTE = 0x0101010101010101ULL;

std::uint64_t LoadWord(const char* p)
{
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The eight ASCII bytes of word with a to z made upper case.  No byte is
// above 0x7F, so no sum below carries into the next byte.
std::uint64_t UpperWord(std::uint64_t word)
{
    std::uint64_t atLeastA = word + (0x80 - 'a') * EVERY_BYTE;
    std::uint64_t aboveZ = word + (0x80 - 'z' - 1) * EVERY_BYTE;
    std::uint64_t lower = atLeastA & ~aboveZ & HIGH_BITS;
    return word - (lower >> 2); // 0x80 >> 2 is the 0x20 between the cases
}

// The length of the run of ASCII bytes that text starts with.
std::size_t AsciiPrefix(std::string_view text)
{
    std::size_t i = 0;
    while (text.size() - i >= sizeof(std::uint64_t) && (LoadWord(text.data() + i) & HIGH_BITS) == 0)
        i += sizeof(std::uint64_t);
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80)
        ++i;
    return i;
}

char AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

// Writes the ASCII text folded to out; false when it meets a byte that is
// not ASCII, with the bytes before it written.
bool FoldAscii(std::string_view text, char* out)
{
    std::size_t i = 0;
    for (; text.size() - i >= sizeof(std::uint64_t); i += sizeof(std::uint64_t)) {
        std::uint64_t word = LoadWord(text.data() + i);
        if ((word & HIGH_BITS) != 0) return false;
        word = UpperWord(word);
        std::memcpy(out + i, &word, sizeof word);
    }
    for (; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
        out[i] = AsciiUpper(text[i]);
    }
    return true;
}

// The upper-case partner of a lower-case letter of the scripts FoldName
// names, or cp itself.
char32_t UpperCase(char32_t cp)
{
    if (cp >= 'a' && cp <= 'z') return cp - 0x20;
    if (cp < 0xE0) return cp;
    if (cp <= 0xFE) return cp == 0xF7 ? cp : cp - 0x20; // U+00F7 is the division sign
    if (cp == 0xFF) return 0x178;
    if (cp <= 0x17F) {
        // Latin Extended-A pairs letters as upper/lower, even/odd or odd/even.
        bool bEvenUpper = (cp >= 0x100 && cp <= 0x12F) || (cp >= 0x132 && cp <= 0x137) ||
                          (cp >= 0x14A && cp <= 0x177);
        bool bOddUpper = (cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E);
        if (bEvenUpper && (cp & 1) == 1) return cp - 1;
        if (bOddUpper && (cp & 1) == 0) return cp - 1;
        return cp;
    }
    if (cp >= 0x3B1 && cp <= 0x3C9) return cp == 0x3C2 ? 0x3A3 : cp - 0x20; // final sigma
    if (cp == 0x3AC) return 0x386;
    if (cp >= 0x3AD && cp <= 0x3AF) return cp - 0x25;
    if (cp == 0x3CC) return 0x38C;
    if (cp == 0x3CD || cp == 0x3CE) return cp - 0x3F;
    if (cp >= 0x430 && cp <= 0x44F) return cp - 0x20;
    if (cp >= 0x450 && cp <= 0x45F) return cp - 0x50;
    if (cp >= 0xFF41 && cp <= 0xFF5A) return cp - 0x20; // full-width a to z
    return cp;
}

} // namespace

bool IsValidUtf8(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        pos += AsciiPrefix(text.substr(pos));
        if (pos < text.size() && DecodeUtf8(text, pos) == NO_CHAR) return false;
    }
    return true;
}

bool Utf16LeToUtf8(std::string_view bytes, std::string& out)
{
    constexpr char BAD = static_cast<char>(0xFF);
    out.clear();
    out.reserve(bytes.size());
    bool bClean = true;
    auto unit = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
    };
    std::size_t pos = 0;
    while (bytes.size() - pos >= 2) {
        char32_t cp = unit(pos);
        pos += 2;
        if (cp >= 0xD800 && cp <= 0xDBFF && bytes.size() - pos >= 2) {
            char32_t low = unit(pos);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                pos += 2;
                AppendUtf8(out, 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00));
                continue;
            }
        }
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            out += BAD;
            bClean = false;
            continue;
        }
        AppendUtf8(out, cp);
    }
    if (pos < bytes.size()) {
        out += BAD;
        bClean = false;
    }
    return bClean;
}

std::size_t Utf16Length(std::string_view text)
{
    std::size_t length = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t ascii = AsciiPrefix(text.substr(pos));
        length += ascii;
        pos += ascii;
        if (pos == text.size()) break;
        char32_t cp = DecodeUtf8(text, pos);
        length += (cp != NO_CHAR && cp >= 0x10000) ? 2 : 1;
    }
    return length;
}

std::string FoldName(std::string_view name)
{
    std::string folded;
    FoldNameInto(name, folded);
    return folded;
}

void FoldNameInto(std::string_view name, std::string& out)
{
    out.clear();
    out.resize(name.size()); // what an ASCII name takes, the usual case
    if (FoldAscii(name, out.data())) return;
    out.clear();
    std::size_t pos = 0;
    while (pos < name.size()) {
        std::size_t ascii = AsciiPrefix(name.substr(pos));
        for (char c : name.substr(pos, ascii))
            out += AsciiUpper(c);
        pos += ascii;
        if (pos == name.size()) break;
        std::size_t start = pos;
        char32_t cp = DecodeUtf8(name, pos);
        if (cp == NO_CHAR)
            out += name[start];
        else
            AppendUtf8(out, UpperCase(cp));
    }
}

bool FoldAsciiName(std::string_view name, char* out)
{
    return FoldAscii(name, out);
}

bool FoldsTo(std::string_view name, std::string_view folded)
{
    std::size_t done = 0; // bytes of folded matched so far
    std::size_t pos = 0;
    if (name.size() == folded.size()) // ASCII words fold to words of the same length
        while (name.size() - pos >= sizeof(std::uint64_t)) {
            std::uint64_t word = LoadWord(name.data() + pos);
            if ((word & HIGH_BITS) != 0) break;
            if (UpperWord(word) != LoadWord(folded.data() + pos)) return false;
            pos += sizeof word;
            done = pos;
        }
    while (pos < name.size()) {
        if (static_cast<unsigned char>(name[pos]) < 0x80) {
            if (done == folded.size() || folded[done] != AsciiUpper(name[pos])) return false;
            ++done;
            ++pos;
            continue;
        }
        std::size_t start = pos;
        char32_t cp = DecodeUtf8(name, pos);
        char buffer[4] = {name[start]};
        std::size_t length = cp == NO_CHAR ? 1 : EncodeUtf8(UpperCase(cp), buffer);
        if (folded.substr(done, length) != std::string_view(buffer, length)) return false;
        done += length;
    }
    return done == folded.size();
}
