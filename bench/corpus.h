// The benchmark corpora, the same for a given seed: arithmetic lines of 30
// to 60 characters (decimals, + - * /, parentheses), and mixed lines with
// variables, assignments, hexadecimal and binary literals and function calls.
#pragma once

#include <random>
#include <string>

namespace corpus {

// Every draw advances this one generator, so adding, dropping or reordering a Pick changes all
// later lines.
inline std::mt19937 s_random(20261222); // the same corpora on every machine

// Both ends are included: Pick(0, 3) indexes four operators.
inline int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(s_random); }

inline std::string Decimal()
{
    std::string text = std::to_string(Pick(0, 9999));
    // Two in three get a fraction, unpadded: 5 gives ".5", not ".005".
    if (Pick(0, 2) != 0) text += "." + std::to_string(Pick(0, 999));
    return text;
}

inline std::string ArithmeticTerm(int depth)
{
    // Only depths 0 and 1 may open a parenthesis, one time in four, so nesting stops at two
    // levels, as in ((1 + 2) * 3).
    if (depth < 2 && Pick(0, 3) == 0) return "(" + ArithmeticTerm(depth + 1) + " " + "+-*/"[Pick(0, 3)] + " " + Decimal() + ")";
    return Decimal();
}

inline std::string ArithmeticLine()
{
    std::size_t length = static_cast<std::size_t>(Pick(30, 60));
    std::string line = ArithmeticTerm(0);
    // Terms are added whole, so the last may carry the line past length.
    while (line.size() < length) {
        line += ' ';
        line += "+-*/"[Pick(0, 3)];
        line += ' ';
        line += ArithmeticTerm(0);
    }
    return line;
}

inline std::string MixedLine()
{
    static const char* const functions[] = {"sin", "cos", "sqrt", "abs", "log", "exp", "floor", "atan2", "pow", "hypot"};
    // Only 80 names exist, so lines share variables; cases 0 and 1 alone assign them.
    std::string v = std::string(1, "abcdefgh"[Pick(0, 7)]) + std::to_string(Pick(0, 9));
    switch (Pick(0, 5)) {
    case 0: return v + " = " + Decimal() + " * " + std::to_string(Pick(1, 99));
    // The decimal digits are reread as hexadecimal: 10 becomes 0x10, sixteen.
    case 1: return v + " += 0x" + std::to_string(Pick(10, 9999)) + " & 0xFF";
    case 2: return "0b1010_" + std::string(Pick(0, 1) ? "1100" : "0011") + " | " + v + " << " + std::to_string(Pick(0, 7));
    case 3: {
        const char* f = functions[Pick(0, 9)];
        // These three take a second argument.
        bool two = std::string(f) == "atan2" || std::string(f) == "pow" || std::string(f) == "hypot";
        return std::string(f) + "(" + v + " + " + Decimal() + (two ? ", " + Decimal() : "") + ") * 2";
    }
    case 4: return v + " > " + Decimal() + " ? " + v + " : -" + v;
    default: return "_result / 3 + " + v + " - " + Decimal();
    }
}

} // namespace corpus
