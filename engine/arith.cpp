#include "engine/arith.h"

#include <array>
#include <cmath>

#include "engine/crtmath.h"
#include "engine/intconv.h"
#include "engine/numlit.h"

namespace {

// Operators as the evaluator stacks them.  The binary ones carry their
// level in the precedence ladder (higher binds tighter); all of them group
// to the left.
enum Op : unsigned char {
    OP_OPEN, // "(" waiting for its ")"
    OP_NEG, OP_PLUS, OP_NOT, OP_COMPL, // unary, tighter than every binary operator
    OP_OROR, OP_ANDAND,
    OP_EQ, OP_NE, OP_LT, OP_LE, OP_GT, OP_GE,
    OP_BITOR, OP_BITXOR, OP_BITAND,
    OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_MOD,
    OP_SHL, OP_SHR, OP_POW,
    OP_NONE, // not a binary operator this evaluator takes
};

constexpr bool IsUnary(unsigned char op) { return op >= OP_NEG && op <= OP_COMPL; }

// The level of each operator; 0 for "(" and the unary operators, which stop
// every reduction.
constexpr unsigned char s_levels[OP_NONE + 1] = {
    0, 0, 0, 0, 0,         // "(", unary
    4, 5,                  // || &&
    6, 6, 6, 6, 6, 6,      // comparisons
    7, 8, 9,               // | ^ &
    10, 10, 11, 11, 11,    // + - * / %
    12, 12, 13,            // << >> **
    0,
};

double ApplyOther(unsigned char op, double a, double b)
{
    switch (op) {
    case OP_OROR: return (a != 0.0 || b != 0.0) ? 1.0 : 0.0;
    case OP_ANDAND: return (a != 0.0 && b != 0.0) ? 1.0 : 0.0;
    case OP_EQ: return a == b ? 1.0 : 0.0;
    case OP_NE: return a != b ? 1.0 : 0.0;
    case OP_LT: return a < b ? 1.0 : 0.0;
    case OP_LE: return a <= b ? 1.0 : 0.0;
    case OP_GT: return a > b ? 1.0 : 0.0;
    case OP_GE: return a >= b ? 1.0 : 0.0;
    case OP_BITOR: return BitOr(a, b);
    case OP_BITXOR: return BitXor(a, b);
    case OP_BITAND: return BitAnd(a, b);
    case OP_MOD: return crt::fmod(a, b);
    case OP_SHL: return ShiftLeft(a, b);
    case OP_SHR: return ShiftRight(a, b);
    default: return crt::pow(a, b);
    }
}

// The four arithmetic operators are chosen from their results rather than by
// a jump whose target changes from one operator to the next.
inline double Apply(unsigned char op, double a, double b)
{
    if (op >= OP_ADD && op <= OP_DIV) {
        const double results[4] = {a + b, a - b, a * b, a / b};
        return results[op - OP_ADD];
    }
    return ApplyOther(op, a, b);
}

double ApplyUnary(unsigned char op, double a)
{
    switch (op) {
    case OP_NEG: return -a;
    case OP_NOT: return a == 0.0 ? 1.0 : 0.0;
    case OP_COMPL: return BitNot(a);
    default: return a;
    }
}

// What each byte is to this evaluator.
enum CharKind : unsigned char {
    CK_OTHER,  // ends the attempt: a name, "?", ",", a NUL, ...
    CK_SPACE,  // the lexer's white space
    CK_DIGIT,
    CK_POINT,  // "." after a number ("1.2.3") or anywhere else
    CK_OPERATOR,
};

constexpr std::array<CharKind, 256> MakeKinds()
{
    std::array<CharKind, 256> kinds{};
    for (char c : {' ', '\t', '\n', '\v', '\f', '\r'}) kinds[static_cast<unsigned char>(c)] = CK_SPACE;
    for (char c = '0'; c <= '9'; ++c) kinds[static_cast<unsigned char>(c)] = CK_DIGIT;
    kinds['.'] = CK_POINT;
    for (char c : {'+', '-', '*', '/', '%', '^', '&', '|', '<', '>', '=', '!', '~', '(', ')'})
        kinds[static_cast<unsigned char>(c)] = CK_OPERATOR;
    return kinds;
}
constexpr std::array<CharKind, 256> s_kinds = MakeKinds();

inline CharKind KindOf(char c) { return s_kinds[static_cast<unsigned char>(c)]; }

inline const char* SkipSpace(const char* p, const char* end)
{
    while (p != end && KindOf(*p) == CK_SPACE) ++p;
    return p;
}

// The binary operator that a character is when the next one neither repeats
// it nor is "="; OP_NONE where that is no binary operator.
constexpr std::array<unsigned char, 256> MakeSingles()
{
    std::array<unsigned char, 256> singles{};
    singles.fill(OP_NONE);
    singles['+'] = OP_ADD;
    singles['-'] = OP_SUB;
    singles['*'] = OP_MUL;
    singles['/'] = OP_DIV;
    singles['%'] = OP_MOD;
    singles['^'] = OP_BITXOR;
    singles['&'] = OP_BITAND;
    singles['|'] = OP_BITOR;
    singles['<'] = OP_LT;
    singles['>'] = OP_GT;
    return singles;
}
constexpr std::array<unsigned char, 256> s_singles = MakeSingles();

// The binary operator at p, as the lexer would read it, and its length; OP_NONE
// for anything else (including "=", the compound assignments, "++", "--").
unsigned char ReadPair(const char* p, char next, int& length)
{
    switch (*p) {
    case '+': return next == '=' || next == '+' ? OP_NONE : OP_ADD;
    case '-': return next == '=' || next == '-' ? OP_NONE : OP_SUB;
    case '*':
        if (next == '=') return OP_NONE;
        if (next == '*') { length = 2; return OP_POW; }
        return OP_MUL;
    case '/': return next == '=' ? OP_NONE : OP_DIV;
    case '%': return next == '=' ? OP_NONE : OP_MOD;
    case '^': return next == '=' ? OP_NONE : OP_BITXOR;
    case '&':
        if (next == '=') return OP_NONE;
        if (next == '&') { length = 2; return OP_ANDAND; }
        return OP_BITAND;
    case '|':
        if (next == '=') return OP_NONE;
        if (next == '|') { length = 2; return OP_OROR; }
        return OP_BITOR;
    case '<':
        length = 2;
        if (next == '=') return OP_LE;
        if (next == '<') return OP_SHL;
        length = 1;
        return OP_LT;
    case '>':
        length = 2;
        if (next == '=') return OP_GE;
        if (next == '>') return OP_SHR;
        length = 1;
        return OP_GT;
    case '=':
        length = 2;
        return next == '=' ? OP_EQ : OP_NONE;
    case '!':
        length = 2;
        return next == '=' ? OP_NE : OP_NONE;
    default: return OP_NONE;
    }
}

inline unsigned char ReadBinary(const char* p, const char* end, int& length)
{
    length = 1;
    char next = end - p >= 2 ? p[1] : '\0';
    if (next == '=' || next == *p) return ReadPair(p, next, length);
    return s_singles[static_cast<unsigned char>(*p)];
}

// How many operators and pending operands the evaluator keeps at most; a line
// that needs more goes to the parser, whose own stack limit then applies.
// The parser holds no more than these plus three entries at any point, far
// below its limit, so no line that overflows it is evaluated here.
constexpr int STACK = 120;

} // namespace

bool TryEvaluateArithmetic(const char* p, const char* end, int nBaseIn, double& result)
{
    if (nBaseIn != 10) return false;
    unsigned char ops[STACK];
    double operands[STACK];
    int nOps = 0, nOperands = 0;
    for (;;) {
        // An operand: prefixes, then a number.
        double value;
        for (;;) {
            p = SkipSpace(p, end);
            if (p == end) return false;
            char c = *p;
            if (KindOf(c) == CK_DIGIT) break;
            unsigned char op;
            char next = end - p >= 2 ? p[1] : '\0';
            switch (c) {
            case '(': op = OP_OPEN; break;
            case '-': op = OP_NEG; if (next == '-' || next == '=') return false; break;
            case '+': op = OP_PLUS; if (next == '+' || next == '=') return false; break;
            case '!': op = OP_NOT; if (next == '=') return false; break;
            case '~': op = OP_COMPL; break;
            default: return false;
            }
            if (nOps == STACK) return false;
            ops[nOps++] = op;
            ++p;
        }
        // A number ends at a blank or an operator; anything else (a name, "1e",
        // "0x1F", "1.2.3") is the lexer's and the parser's to judge.
        p = ReadDecimalLiteralQuick(p, end, value);
        if (p != end && KindOf(*p) != CK_SPACE && KindOf(*p) != CK_OPERATOR) return false;

        // What follows an operand: ")" and binary operators, or the end.
        for (;;) {
            while (nOps != 0 && IsUnary(ops[nOps - 1])) value = ApplyUnary(ops[--nOps], value);
            p = SkipSpace(p, end);
            if (p == end) {
                for (; nOps != 0; --nOps) {
                    if (ops[nOps - 1] == OP_OPEN) return false;
                    value = Apply(ops[nOps - 1], operands[--nOperands], value);
                }
                result = value;
                return true;
            }
            if (*p != ')') break;
            for (; nOps != 0 && ops[nOps - 1] != OP_OPEN; --nOps)
                value = Apply(ops[nOps - 1], operands[--nOperands], value);
            if (nOps == 0) return false;
            --nOps;
            ++p;
        }
        int length = 1;
        unsigned char op = ReadBinary(p, end, length);
        if (op == OP_NONE) return false;
        unsigned char level = s_levels[op];
        for (; nOps != 0 && s_levels[ops[nOps - 1]] >= level; --nOps)
            value = Apply(ops[nOps - 1], operands[--nOperands], value);
        if (nOps == STACK || nOperands == STACK) return false;
        operands[nOperands++] = value;
        ops[nOps++] = op;
        p += length;
    }
}
