// The variables that marlu_hive_saver saves, shared with the tests that check
// what its files hold.
#pragma once

#include <cstdio>
#include <string>

#include "store/var.h"

constexpr int GENERATION_VARIABLES = 40;
constexpr int ROUND_VARIABLES = 5;

// Generation g: g00 to g39 hold g + i / 64 (exact in a double), and gtext is
// defined by an expression whose length changes with g, so that files of
// neighbouring generations differ in size as well as in bytes.
inline void FillGeneration(long g)
{
    for (int i = 0; i < GENERATION_VARIABLES; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "g%02d", i);
        theVariables.Assign(name, static_cast<double>(g) + i / 64.0);
    }
    std::string text = "g00";
    for (long i = 0; i < g % 17; ++i)
        text += " + 1";
    theVariables.DefineExpression("gtext", text);
}

// The value of variable j of round r.
inline double RoundValue(long r, int j)
{
    return static_cast<double>(r * 100 + j);
}
