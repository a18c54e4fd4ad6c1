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
inline double j0(double x)
{
    return ::_j0(x);
}
inline double j1(double x)
{
    return ::_j1(x);
}
inline double jn(int n, double x)
{
    return ::_jn(n, x);
}
inline double y0(double x)
{
    return ::_y0(x);
}
inline double y1(double x)
{
    return ::_y1(x);
}
inline double yn(int n, double x)
{
    return ::_yn(n, x);
}
#else
inline double j0(double x)
{
    return ::j0(x);
}
inline double j1(double x)
{
    return ::j1(x);
}
inline double jn(int n, double x)
{
    return ::jn(n, x);
}
inline double y0(double x)
{
    return ::y0(x);
}
inline double y1(double x)
{
    return ::y1(x);
}
inline double yn(int n, double x)
{
    return ::yn(n, x);
}
#endif
} // namespace crt
