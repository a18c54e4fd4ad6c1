// The expression engine: one line of text in, one double out.
#pragma once

#include <cstddef>
#include <cstdint>

// Evaluates one line.  Returns the address of the engine's result slot, valid
// until the next evaluation, or null when the line failed (its messages have
// been shown).  A null text returns null.  The length form takes a text that
// may hold NUL bytes: a NUL before the end is a stray character, not the end.
double* EvaluateExpression(const char* text);
double* EvaluateExpression(const char* text, std::size_t length);
// The same through the parser for every line.  EvaluateExpression hands a
// line of pure arithmetic to a direct evaluator instead (engine/arith.h),
// which gives the same value; this is the path for everything else.
double* ParseAndEvaluate(const char* text, std::size_t length);

// Engine state (one set per process; evaluations never nest).
extern const char* g_pszInput;     // read position
extern const char* g_pszInputEnd;  // end of the text being evaluated
extern bool g_bStopLexing;         // every further yylex returns -1
extern bool g_bSucceeded;
extern double g_dLastValue;        // value of the last line with an expression
extern double g_dResult;
constexpr std::size_t IDENTIFIER_BUFFER = 1024; // 1023 characters and the zero
extern char g_szIdentifier[IDENTIFIER_BUFFER];

int yylex();
void yyerror(const char* message);
int LookupFunctionName(int c);

// Increments of a variable, by name; each returns the expression's value.
double PreIncrement(const char* name);
double PreDecrement(const char* name);
double PostIncrement(const char* name);
double PostDecrement(const char* name);

// sign(x): 1, 0 or -1; NaN gives NaN.
double Sign(double value);
// _jn(n, x) and _yn(n, x): the C library's jn and yn where they are quick; from
// order 100000 on, the exact limit or asymptotic expansions of their own,
// where the C library would walk |n| steps (engine/actions.cpp).
double BesselJn(std::int32_t n, double x);
double BesselYn(std::int32_t n, double x);
