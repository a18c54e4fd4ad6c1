// The 32-bit integer conversion of the bitwise operators and of the integer
// arguments of ldexp, _jn and _yn.
#pragma once

#include <cstdint>

// Truncates toward zero to 64 bits and keeps the low 32 bits as a signed
// integer (4294967295 gives -1).  A value whose truncation does not fit in 64
// bits, an infinity and NaN give 0; the range check comes first, so there is
// never an out-of-range conversion.
inline std::int32_t ToInt32(double value)
{
    if (!(value > -0x1p63 && value < 0x1p63)) return 0;
    auto wide = static_cast<std::int64_t>(value);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide)));
}

inline double BitAnd(double a, double b) { return ToInt32(a) & ToInt32(b); }
inline double BitOr(double a, double b) { return ToInt32(a) | ToInt32(b); }
inline double BitXor(double a, double b) { return ToInt32(a) ^ ToInt32(b); }
inline double BitNot(double a) { return ~ToInt32(a); }

// Shifts take the count modulo 32 («1 << 32» is 1, «1 << -1» is the sign bit)
// and give a signed 32-bit result; ">>" copies the sign bit in.
inline double ShiftLeft(double a, double b)
{
    auto bits = static_cast<std::uint32_t>(ToInt32(a)) << (static_cast<std::uint32_t>(ToInt32(b)) & 31u);
    return static_cast<std::int32_t>(bits);
}

inline double ShiftRight(double a, double b)
{
    return ToInt32(a) >> (static_cast<std::uint32_t>(ToInt32(b)) & 31u);
}
