/*
 * Turns the text of decimal and integer literals into numbers. The decimal reader gathers an
 * integer mantissa in one scan that also marks the point and the exponent; short literals finish
 * with one division, the others go to from_chars, and a range error there is settled by the
 * literal's magnitude. The integer reader keeps two totals, one saturating for the clamped result
 * and one in floating point.
 */
#include "engine/numlit.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int DigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // Larger than radix 16, so other characters end a run by the same test as digits too large.
    return 99;
}

// Decides what an out-of-range literal rounds to: infinity when its leading
// significant digit stands at or above the units place, else zero.
double OutOfRangeValue(const char* begin, const char* dot, const char* expBegin, const char* end)
{
    long long decimalExponent = 0; // power of ten of the leading significant digit
    const char* p = begin;
    while (p != dot && p != expBegin && *p == '0') ++p;
    if (p != dot && p != expBegin && IsDigit(*p)) {
        // In 123.4e400 the leading 1 stands two places above the units: 2 here, 402 with the
        // exponent.
        decimalExponent = (dot != nullptr ? dot : expBegin) - p - 1;
    } else if (dot != nullptr) {
        const char* q = dot + 1;
        while (q != expBegin && *q == '0') ++q;
        decimalExponent = -(q - dot);
    }
    if (expBegin != end) {
        const char* q = expBegin + 1;
        bool negative = false;
        if (*q == '+' || *q == '-') negative = *q++ == '-';
        long long exponent = 0;
        // Digits past the cap are skipped, so a long exponent stays below 10^9 and cannot
        // overflow.
        for (; q != end; ++q)
            if (exponent < 100000000) exponent = exponent * 10 + (*q - '0');
        decimalExponent += negative ? -exponent : exponent;
    }
    // The sign is enough: a literal outside a double's range lies either far above 1 or far below
    // it.
    return decimalExponent >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

} // namespace

const double g_exactPowers[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

const char* ReadDecimalLiteral(const char* p, const char* end, double& value)
{
    const char* begin = p;
    // The digits' value as an integer, while it stays below 2^53: then the
    // literal is that integer over a power of ten, and one division of two
    // exact doubles rounds as correctly as a full conversion.
    std::uint64_t mantissa = 0;
    int nDigits = 0, nFraction = 0;
    while (p != end && IsDigit(*p)) {
        // Nineteen digits fit in 64 bits; later ones are only counted, which rules out the
        // division below.
        if (nDigits < 19) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        ++nDigits;
        ++p;
    }
    if (p == begin) return begin;
    const char* dot = nullptr;
    if (p != end && *p == '.') {
        dot = p++;
        while (p != end && IsDigit(*p)) {
            if (nDigits < 19) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
            ++nDigits;
            ++nFraction;
            ++p;
        }
    }
    const char* expBegin = p;
    bool dExponent = false;
    if (p != end && (*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D')) {
        const char* q = p + 1;
        if (q != end && (*q == '+' || *q == '-')) ++q;
        // Without a digit here p stays on the letter: 2e+ reads as 2 and stops at e.
        if (q != end && IsDigit(*q)) {
            dExponent = *p == 'd' || *p == 'D';
            while (q != end && IsDigit(*q)) ++q;
            p = q;
        }
    }
    const char* literalEnd = p;

    if (expBegin == literalEnd && nDigits <= 15 && nFraction <= 22) {
        value = static_cast<double>(mantissa) / g_exactPowers[nFraction];
        return literalEnd;
    }
    std::from_chars_result result;
    if (dExponent) {
        std::string text(begin, literalEnd);
        // from_chars does not take d as an exponent letter, so it gets an altered copy.
        text[static_cast<std::size_t>(expBegin - begin)] = 'e';
        result = std::from_chars(text.data(), text.data() + text.size(), value);
    } else {
        result = std::from_chars(begin, literalEnd, value);
    }
    // from_chars leaves value unchanged on a range error, so it has to be set here.
    if (result.ec == std::errc::result_out_of_range)
        value = OutOfRangeValue(begin, dot, expBegin == literalEnd ? literalEnd : expBegin, literalEnd);
    return literalEnd;
}

const char* ReadIntegerRun(const char* p, const char* end, int radix, std::int32_t& value,
                           double& exact)
{
    const char* start = p;
    value = 0;
    exact = 0.0;
    while (p != end && IsCSpace(*p)) ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    // The prefix counts only before a hexadecimal digit: 0xg reads as 0 and stops at x.
    if (radix == 16 && end - p >= 3 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
        DigitValue(p[2]) < 16)
        p += 2;

    const char* digits = p;
    std::uint64_t magnitude = 0; // saturates just above the 32-bit range
    double wide = 0.0;
    for (; p != end; ++p) {
        int digit = DigitValue(*p);
        if (digit >= radix) break;
        // Growth stops at the first total past 32 bits, which still fits in 64 and compares as too
        // large below.
        if (magnitude <= 0xFFFFFFFFu) magnitude = magnitude * static_cast<unsigned>(radix) + static_cast<unsigned>(digit);
        wide = wide * radix + digit;
    }
    if (p == digits) return start;

    if (negative) {
        // 2147483648 has no positive 32-bit form to negate, so it takes the minimum directly.
        value = magnitude >= 0x80000000u ? INT32_MIN : -static_cast<std::int32_t>(magnitude);
        exact = -wide;
    } else {
        value = magnitude > 0x7FFFFFFFu ? INT32_MAX : static_cast<std::int32_t>(magnitude);
        exact = wide;
    }
    return p;
}
