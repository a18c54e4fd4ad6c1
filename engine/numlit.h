// Readers for the text of number literals.  Both take a range [p, end) and
// return where reading stopped; neither depends on the process locale.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// A decimal floating literal as strtod reads one in the "C" locale, with "d"
// and "D" also taken as exponent letters: digits, optionally "." and digits,
// optionally an exponent letter, a sign and digits (only when digits follow
// the letter).  A value too large for a double reads as infinity, one too
// small as 0.  Returns p when no digit starts the text.
const char* ReadDecimalLiteral(const char* p, const char* end, double& value);

// The exact powers of ten of a double, 1e0 to 1e22.
extern const double g_exactPowers[23];

// How many of the eight bytes of text (the first in the lowest byte) are
// decimal digits before the first other byte, and the value of those digits.
// A byte is a digit exactly when its value XOR 0x30 lies below 10.
inline unsigned CountLeadingDigits(std::uint64_t bytes)
{
    std::uint64_t offsets = bytes ^ 0x3030303030303030u;
    std::uint64_t others =
        (((offsets & 0x7F7F7F7F7F7F7F7Fu) + 0x7676767676767676u) | offsets) & 0x8080808080808080u;
    return others == 0 ? 8u : static_cast<unsigned>(std::countr_zero(others)) >> 3;
}

// nDigits from 0 to 8; no digits are worth 0.
inline std::uint64_t LeadingDigitsValue(std::uint64_t bytes, unsigned nDigits)
{
    // The digits moved to the top, behind zeros: eight digits to combine.
    std::uint64_t v = ((bytes ^ 0x3030303030303030u) << ((64 - 8 * nDigits) & 63)) &
                      (0 - static_cast<std::uint64_t>(nDigits != 0));
    v = v * 10 + (v >> 8);
    return ((v & 0x000000FF000000FFu) * (100 + (1000000ull << 32)) +
            ((v >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32))) >> 32;
}

inline constexpr std::uint64_t g_powersOfTen[9] = {1, 10, 100, 1000, 10000, 100000, 1000000,
                                                   10000000, 100000000};

// Adds the digits at p to mantissa (which wraps for a long run: callers use it
// only for 15 digits at most) and returns where they end.
inline const char* AppendDigits(const char* p, const char* end, std::uint64_t& mantissa)
{
    if constexpr (std::endian::native == std::endian::little) {
        while (end - p >= 8) {
            std::uint64_t bytes;
            std::memcpy(&bytes, p, sizeof bytes);
            unsigned n = CountLeadingDigits(bytes);
            if (n == 0) return p;
            mantissa = mantissa * g_powersOfTen[n] + LeadingDigitsValue(bytes, n);
            p += n;
            if (n < 8) return p;
        }
    }
    for (unsigned digit; p != end && (digit = static_cast<unsigned char>(*p) - 48u) <= 9; ++p)
        mantissa = mantissa * 10 + digit;
    return p;
}

// ReadDecimalLiteral with its common case inline: at most 15 digits and no
// exponent are an integer over an exact power of ten, and one division of two
// exact doubles rounds as correctly as a full conversion.  Every other literal
// goes to ReadDecimalLiteral.
[[gnu::always_inline]] inline const char* ReadDecimalLiteralQuick(const char* p, const char* end, double& value)
{
    if constexpr (std::endian::native == std::endian::little) {
        // With eighteen bytes to read (eight digits, the point, eight digits
        // and the byte after them), the digits before and after an optional
        // point are measured and converted without a branch that depends on
        // the literal's shape.
        if (end - p >= 18) {
            std::uint64_t whole;
            std::memcpy(&whole, p, sizeof whole);
            unsigned nWhole = CountLeadingDigits(whole);
            const char* point = p + nWhole;
            bool bPoint = *point == '.';
            std::uint64_t part;
            std::memcpy(&part, point + 1, sizeof part);
            unsigned nPart = CountLeadingDigits(part) & (0u - static_cast<unsigned>(bPoint));
            const char* after = point + (bPoint ? 1 : 0) + nPart;
            char next = *after;
            // Seven digits at most on either side: fourteen in all, within
            // the fifteen that the division below converts exactly.
            if (nWhole != 0 && nWhole < 8 && nPart < 8 && (next | 0x20) != 'e' &&
                (next | 0x20) != 'd') {
                std::uint64_t mantissa = LeadingDigitsValue(whole, nWhole) * g_powersOfTen[nPart] +
                                         LeadingDigitsValue(part, nPart);
                value = static_cast<double>(mantissa) / g_exactPowers[nPart];
                return after;
            }
        }
    }
    const char* begin = p;
    std::uint64_t mantissa = 0;
    p = AppendDigits(p, end, mantissa);
    if (p == begin) return begin;
    std::ptrdiff_t nDigits = p - begin, nFraction = 0;
    if (p != end && *p == '.') {
        const char* fraction = ++p;
        p = AppendDigits(p, end, mantissa);
        nFraction = p - fraction;
        nDigits += nFraction;
    }
    if (nDigits > 15 || (p != end && (*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D')))
        return ReadDecimalLiteral(begin, end, value);
    value = static_cast<double>(mantissa) / g_exactPowers[nFraction];
    return p;
}

// One digit run as strtol reads it with a 32-bit long in radix 2, 10 or 16:
// leading white space, a sign, in radix 16 a further "0x", then the digits.
// The value is clamped to the 32-bit range; exact receives the run's value
// without clamping (rounded to a double).  Returns p, and 0 in both values,
// when the run holds no digit.
const char* ReadIntegerRun(const char* p, const char* end, int radix, std::int32_t& value,
                           double& exact);
