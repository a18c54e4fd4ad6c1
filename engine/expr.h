// The expression engine: one line of text in, one double out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/host.h"
#include "engine/identifiers.h"

// Evaluates one line for host, which the grammar reads and assigns the
// variables through and the engine shows its errors through.  Returns the
// address of the engine's result slot, valid until the next evaluation, or
// null when the line failed (its messages have been shown).  A null text
// returns null.  The length form takes a text that may hold NUL bytes: a NUL
// before the end is a stray character, not the end.  Literals without a
// prefix are read in nBaseIn (2, 10 or 16); the forms without it read them
// in the input base g_nBaseIn.
double* EvaluateExpression(CEngineHost& host, const char* text);
double* EvaluateExpression(CEngineHost& host, const char* text, std::size_t length);
double* EvaluateExpression(CEngineHost& host, const char* text, std::size_t length, int nBaseIn);
// The same through the parser for every line.  EvaluateExpression hands a
// line of pure arithmetic to a direct evaluator instead (engine/arith.h),
// which gives the same value; this is the path for everything else.
double* ParseAndEvaluate(CEngineHost& host, const char* text, std::size_t length, int nBaseIn);

constexpr std::size_t IDENTIFIER_BUFFER = 1024; // 1023 characters and the zero

// The engine's state: one object for the process, since the parser and the
// lexer keep the yacc interface (no arguments); evaluations never nest.
// Each evaluation sets it up on entry, except m_dLastValue.
struct CEngineState {
    CEngineHost* m_pHost = nullptr;      // of the evaluation in progress
    const char* m_pszInput = nullptr;    // read position
    const char* m_pszInputEnd = nullptr; // end of the text being evaluated
    int m_nBaseIn = 10;                  // of literals without a prefix
    bool m_bStopLexing = false;          // every further yylex returns -1
    bool m_bSucceeded = false;
    // Set when the lexer has reported an error that says everything: the
    // parser's following "syntax error" then fails the line without a second
    // message.
    bool m_bQuietSyntaxError = false;
    double m_dLastValue = 0.0; // value of the last line with an expression
    double m_dResult = 0.0;
    char m_szIdentifier[IDENTIFIER_BUFFER] = {};
    CIdentifierPool m_identifiers; // of the parse in progress
};
extern CEngineState g_engine;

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
