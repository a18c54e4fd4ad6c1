#include "platform/utf.h"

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

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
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
    while (pos < text.size())
        if (DecodeUtf8(text, pos) == NO_CHAR) return false;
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
        char32_t cp = DecodeUtf8(text, pos);
        length += (cp != NO_CHAR && cp >= 0x10000) ? 2 : 1;
    }
    return length;
}

std::string FoldName(std::string_view name)
{
    std::string folded;
    folded.reserve(name.size());
    std::size_t pos = 0;
    while (pos < name.size()) {
        auto byte = static_cast<unsigned char>(name[pos]);
        if (byte < 0x80) { // ASCII, the names of nearly every key and value
            folded += static_cast<char>(byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte);
            ++pos;
            continue;
        }
        std::size_t start = pos;
        char32_t cp = DecodeUtf8(name, pos);
        if (cp == NO_CHAR)
            folded += name[start];
        else
            AppendUtf8(folded, UpperCase(cp));
    }
    return folded;
}
