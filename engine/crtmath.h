// The C library's mathematical functions as the expression language calls
// them, the same on Linux and on Windows.
//
// On Linux they are glibc's, called as they are.
//
// On Windows they are the C runtime's (msvcrt.dll).  mingw-w64 links its own
// sin, cos, exp, log, pow, atan2 and fmod into a program in place of the
// runtime's; they are built on the x87's fsin, fcos, f2xm1 and fyl2x, whose
// argument reduction uses a 66-bit pi: sin(pi) loses four digits and cos(1e22)
// every one.  The runtime's own functions are reached through their import
// slots (__imp_sin and so on), which the import library provides.
//
// A NaN result on Windows gets the sign that glibc gives it, so that it
// prints alike on both: a NaN argument comes back with its own sign (the
// first NaN argument of two; pow's exception below), and a NaN made from numbers (an argument
// outside the domain) is positive for log10, acos, asin and the Bessel functions of the second kind
// and negative for every other function, as glibc makes them on x86.  The C runtime makes every
// such NaN negative and drops the sign of a NaN argument of pow and hypot.
//
// The Bessel functions are POSIX, not standard C++: glibc declares j0 ... yn
// in <math.h>; the Windows C runtime spells them _j0 ... _yn, and mingw-w64
// hides the plain names in strict ISO mode.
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
// msvcrt.dll's import slots of the functions that mingw-w64 replaces.
extern double(__cdecl* __imp_sin)(double);
extern double(__cdecl* __imp_cos)(double);
extern double(__cdecl* __imp_exp)(double);
extern double(__cdecl* __imp_log)(double);
extern double(__cdecl* __imp_pow)(double, double);
extern double(__cdecl* __imp_atan2)(double, double);
extern double(__cdecl* __imp_fmod)(double, double);
}
#endif

namespace crt {

#ifdef _WIN32

namespace detail {

// The result with glibc's NaN sign (see above); bPositive: the function's
// domain error gives a positive NaN.
inline double GlibcNan(double result, bool bPositive, double a, double b = 0.0)
{
    if (!std::isnan(result)) return result;
    if (std::isnan(a)) return std::copysign(result, a);
    if (std::isnan(b)) return std::copysign(result, b);
    return std::copysign(result, bPositive ? 1.0 : -1.0);
}

} // namespace detail

inline double sin(double x)
{
    return detail::GlibcNan(__imp_sin(x), false, x);
}
inline double cos(double x)
{
    return detail::GlibcNan(__imp_cos(x), false, x);
}
inline double tan(double x)
{
    return detail::GlibcNan(::tan(x), false, x);
}
inline double asin(double x)
{
    return detail::GlibcNan(::asin(x), true, x);
}
inline double acos(double x)
{
    return detail::GlibcNan(::acos(x), true, x);
}
inline double atan(double x)
{
    return detail::GlibcNan(::atan(x), false, x);
}
inline double atan2(double y, double x)
{
    return detail::GlibcNan(__imp_atan2(y, x), false, y, x);
}
inline double sinh(double x)
{
    return detail::GlibcNan(::sinh(x), false, x);
}
inline double cosh(double x)
{
    return detail::GlibcNan(::cosh(x), false, x);
}
inline double tanh(double x)
{
    return detail::GlibcNan(::tanh(x), false, x);
}
inline double exp(double x)
{
    return detail::GlibcNan(__imp_exp(x), false, x);
}
inline double log(double x)
{
    return detail::GlibcNan(__imp_log(x), false, x);
}
inline double log10(double x)
{
    return detail::GlibcNan(::log10(x), true, x);
}
// glibc's pow squares a NaN x, and negates the square of a negative one for
// an odd integer y: a NaN to an odd power is a positive NaN.
inline double pow(double x, double y)
{
    double result = detail::GlibcNan(__imp_pow(x, y), false, x, y);
    if (std::isnan(x) && std::isfinite(y) && std::fabs(std::fmod(y, 2.0)) == 1.0)
        result = std::fabs(result);
    return result;
}
inline double fmod(double x, double y)
{
    return detail::GlibcNan(__imp_fmod(x, y), false, x, y);
}
inline double hypot(double x, double y)
{
    return detail::GlibcNan(std::hypot(x, y), false, x, y);
}
inline double j0(double x)
{
    return detail::GlibcNan(::_j0(x), false, x);
}
inline double j1(double x)
{
    return detail::GlibcNan(::_j1(x), false, x);
}
inline double jn(int n, double x)
{
    return detail::GlibcNan(::_jn(n, x), false, x);
}
inline double y0(double x)
{
    return detail::GlibcNan(::_y0(x), true, x);
}
inline double y1(double x)
{
    return detail::GlibcNan(::_y1(x), true, x);
}
inline double yn(int n, double x)
{
    return detail::GlibcNan(::_yn(n, x), true, x);
}

#else

using ::j0;
using ::j1;
using ::jn;
using ::y0;
using ::y1;
using ::yn;
using std::acos;
using std::asin;
using std::atan;
using std::atan2;
using std::cos;
using std::cosh;
using std::exp;
using std::fmod;
using std::hypot;
using std::log;
using std::log10;
using std::pow;
using std::sin;
using std::sinh;
using std::tan;
using std::tanh;

#endif

} // namespace crt
