// A direct evaluator for lines of pure arithmetic: decimal literals, the
// binary operators but assignment, comma and "?:", the four unary operators
// and parentheses.  Such a line reads and writes no variable, so whatever
// the parser would compute for it is just the operators applied in the
// grammar's precedence and grouping; this computes the same doubles with the
// same operations in the same order, without the parser's tables.
#pragma once

// Evaluates [p, end) when it is such a line and nBaseIn is 10, not nested
// deeper than the evaluator's own small stacks: true with the value, which is
// bit for bit what the parser gives.  False, having changed nothing, for
// every other text (a name, an assignment, a syntax error, an empty line,
// deep nesting, another input base): the caller then runs the parser.
bool TryEvaluateArithmetic(const char* p, const char* end, int nBaseIn, double& value);
