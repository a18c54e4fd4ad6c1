// The C library's Bessel functions of the first and second kind.  They are
// POSIX, not standard C++: glibc declares j0 ... yn in <math.h>; the Windows
// C runtime spells them _j0 ... _yn, and mingw-w64 hides the plain names in
// strict ISO mode.
#pragma once

#include <cmath>

#ifdef _WIN32
extern "C" {
double __cdecl _j0(double);
double __cdecl _j1(double);
double __cdecl _jn(int, double);
double __cdecl _y0(double);
double __cdecl _y1(double);
double __cdecl _yn(int, double);
}
#endif

namespace crt {
#ifdef _WIN32
inline constexpr auto j0 = ::_j0;
inline constexpr auto j1 = ::_j1;
inline constexpr auto jn = ::_jn;
inline constexpr auto y0 = ::_y0;
inline constexpr auto y1 = ::_y1;
inline constexpr auto yn = ::_yn;
#else
using ::j0;
using ::j1;
using ::jn;
using ::y0;
using ::y1;
using ::yn;
#endif
} // namespace crt
