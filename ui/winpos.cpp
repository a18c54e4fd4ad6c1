/*
 * Turns a window placement into one line of ten comma-separated numbers and back, and maps number
 * bases to list positions. Writer and reader each spell out the field order, so a change to one
 * needs the same change in the other. Reading goes field by field through a small scanner and
 * yields a complete placement or nothing.
 */
#include "ui/winpos.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// One conversion of %d (bUnsigned false) or %u: white space, a sign and
// decimal digits.  Advances pos past it; false when no digit follows.
bool ScanInt(std::string_view text, std::size_t& pos, bool bUnsigned, std::int64_t& value)
{
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    std::size_t digits = pos;
    std::uint64_t magnitude = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        magnitude = magnitude * 10 + static_cast<unsigned>(text[pos] - '0');
        // Tested after each digit, so the 64-bit product cannot overflow however long the run of
        // digits is.
        if (magnitude > 0xFFFFFFFFull) return false; // too large for any 32-bit field
        ++pos;
    }
    if (pos == digits) return false;
    // For "-1" the magnitude 1 becomes 0xFFFFFFFF, that is 4294967295.
    if (bUnsigned) {
        // scanf's %u takes a minus sign and wraps the magnitude.
        value = negative ? static_cast<std::int64_t>(static_cast<std::uint32_t>(0u - magnitude)) : magnitude;
        return true;
    }
    value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    // "-2147483648" passes, "2147483648" is refused.
    return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

} // namespace

std::string FormatWindowPos(const WINDOWPLACEMENT& wp)
{
    std::string text;
    auto add = [&](std::int64_t value, bool bComma) {
        // The longest 64-bit value takes 20 characters, so the conversion cannot run out of room.
        char buffer[24];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        text.append(buffer, result.ptr);
        if (bComma) text += ',';
    };
    add(wp.flags, true);
    add(wp.showCmd, true);
    add(wp.ptMinPosition.x, true);
    add(wp.ptMinPosition.y, true);
    add(wp.ptMaxPosition.x, true);
    add(wp.ptMaxPosition.y, true);
    add(wp.rcNormalPosition.left, true);
    add(wp.rcNormalPosition.top, true);
    add(wp.rcNormalPosition.right, true);
    add(wp.rcNormalPosition.bottom, false);
    return text;
}

std::optional<WINDOWPLACEMENT> ParseWindowPos(std::string_view text)
{
    std::int64_t fields[10];
    std::size_t pos = 0;
    for (int i = 0; i < 10; ++i) {
        if (i > 0) {
            // White space is skipped only before a number: "1, 2" is read on, "1 ,2" is refused.
            if (pos >= text.size() || text[pos] != ',') return std::nullopt;
            ++pos;
        }
        if (!ScanInt(text, pos, i < 2, fields[i])) return std::nullopt;
    }
    // The length field is not in the text and keeps its default. ScanInt has bounded each number,
    // so the casts below lose nothing.
    WINDOWPLACEMENT wp;
    wp.flags = static_cast<unsigned>(fields[0]);
    wp.showCmd = static_cast<unsigned>(fields[1]);
    wp.ptMinPosition = {static_cast<int>(fields[2]), static_cast<int>(fields[3])};
    wp.ptMaxPosition = {static_cast<int>(fields[4]), static_cast<int>(fields[5])};
    wp.rcNormalPosition = {static_cast<int>(fields[6]), static_cast<int>(fields[7]),
                           static_cast<int>(fields[8]), static_cast<int>(fields[9])};
    return wp;
}

// A base of 8 gives 1, which IndexToBase turns into 10: only 2, 10 and 16 survive the round trip.
int BaseToIndex(int nBase)
{
    if (nBase == 2) return 0;
    if (nBase == 16) return 2;
    return 1;
}

int IndexToBase(int nIndex)
{
    if (nIndex == 0) return 2;
    if (nIndex == 2) return 16;
    return 10;
}
