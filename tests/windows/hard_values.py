#!/usr/bin/env python3
"""Prints the hard arguments of tests/windows/cli_table_test.cpp with their
true values, for its table kHardLines.

Each argument is the double that the calculator reads or computes (pi is the
double nearest to pi, 100 * pi the double product), and its value is computed
from that double with mpmath at 256 bits and printed to 20 digits.
"""
import math

from mpmath import mp, mpf

mp.prec = 256
PI = math.pi

# (expression as typed, value as a function of mpmath)
LINES = [
    ("sin(pi)", lambda: mp.sin(mpf(PI))),
    ("cos(pi)", lambda: mp.cos(mpf(PI))),
    ("tan(pi)", lambda: mp.tan(mpf(PI))),
    ("sin(2 * pi)", lambda: mp.sin(mpf(2 * PI))),
    ("sin(100 * pi)", lambda: mp.sin(mpf(100 * PI))),
    ("cos(pi / 2)", lambda: mp.cos(mpf(PI / 2))),
    ("sin(1e6 * pi)", lambda: mp.sin(mpf(1e6 * PI))),
    ("sin(1e10)", lambda: mp.sin(mpf(1e10))),
    ("cos(1e10)", lambda: mp.cos(mpf(1e10))),
    ("sin(1e15)", lambda: mp.sin(mpf(1e15))),
    ("cos(1e15)", lambda: mp.cos(mpf(1e15))),
    ("sin(1e19)", lambda: mp.sin(mpf(1e19))),
    ("cos(1e19)", lambda: mp.cos(mpf(1e19))),
    ("sin(1e22)", lambda: mp.sin(mpf(1e22))),
    ("cos(1e22)", lambda: mp.cos(mpf(1e22))),
    ("tan(1e22)", lambda: mp.tan(mpf(1e22))),
    ("sin(710)", lambda: mp.sin(mpf(710))),
    ("cos(710)", lambda: mp.cos(mpf(710))),
    ("tan(1e300)", lambda: mp.tan(mpf(1e300))),
    ("exp(709.78)", lambda: mp.exp(mpf(709.78))),
    ("sinh(710)", lambda: mp.sinh(mpf(710))),
    ("cosh(-710)", lambda: mp.cosh(mpf(-710))),
    ("log(1e300)", lambda: mp.log(mpf(1e300))),
    ("pow(10, 22)", lambda: mpf(10) ** 22),
    ("atan2(1, 1e22)", lambda: mp.atan2(1, mpf(1e22))),
    ("exp(-745)", lambda: mp.exp(mpf(-745))),
    ("pow(2, -1074)", lambda: mpf(2) ** -1074),
    ("sin(4.9e-324)", lambda: mp.sin(mpf(4.9e-324))),
    ("cos(1e-310)", lambda: mp.cos(mpf(1e-310))),
    ("tan(-1e-310)", lambda: mp.tan(mpf(-1e-310))),
    ("log(4.9e-324)", lambda: mp.log(mpf(4.9e-324))),
    ("log10(1e-310)", lambda: mp.log10(mpf(1e-310))),
    ("atan2(1e-310, 1)", lambda: mp.atan2(mpf(1e-310), 1)),
    ("_j0(1e10)", lambda: mp.besselj(0, mpf(1e10))),
    ("_j1(1e22)", lambda: mp.besselj(1, mpf(1e22))),
    ("_y0(1e15)", lambda: mp.bessely(0, mpf(1e15))),
    ("_y1(1e19)", lambda: mp.bessely(1, mpf(1e19))),
    ("_jn(3, 1e10)", lambda: mp.besselj(3, mpf(1e10))),
    ("_yn(3, 1e22)", lambda: mp.bessely(3, mpf(1e22))),
    ("_j1(1e-310)", lambda: mp.besselj(1, mpf(1e-310))),
    ("_y0(1e-310)", lambda: mp.bessely(0, mpf(1e-310))),
    ("_jn(5, 1e-60)", lambda: mp.besselj(5, mpf(1e-60))),
    ("_jn(100, 1)", lambda: mp.besselj(100, 1)),
    ("_yn(100, 1)", lambda: mp.bessely(100, 1)),
    ("_j0(2.5)", lambda: mp.besselj(0, mpf(2.5))),
    ("_y1(2.5)", lambda: mp.bessely(1, mpf(2.5))),
]

for text, value in LINES:
    print('    {"%s", "%s"},' % (text, mp.nstr(value(), 20, min_fixed=1, max_fixed=0)))
