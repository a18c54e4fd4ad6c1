// Readers for the text of number literals.  Both take a range [p, end) and
// return where reading stopped; neither depends on the process locale.
#pragma once

#include <cstdint>

// A decimal floating literal as strtod reads one in the "C" locale, with "d"
// and "D" also taken as exponent letters: digits, optionally "." and digits,
// optionally an exponent letter, a sign and digits (only when digits follow
// the letter).  A value too large for a double reads as infinity, one too
// small as 0.  Returns p when no digit starts the text.
const char* ReadDecimalLiteral(const char* p, const char* end, double& value);

// One digit run as strtol reads it with a 32-bit long in radix 2, 10 or 16:
// leading white space, a sign, in radix 16 a further "0x", then the digits.
// The value is clamped to the 32-bit range; exact receives the run's value
// without clamping (rounded to a double).  Returns p, and 0 in both values,
// when the run holds no digit.
const char* ReadIntegerRun(const char* p, const char* end, int radix, std::int32_t& value,
                           double& exact);
