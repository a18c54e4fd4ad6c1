// The Calculate command of both front ends: a line evaluated, its value made
// _result, the defined expressions brought up to date, and the texts that
// show the result.
#pragma once

#include <string>
#include <string_view>

class CVariable;

// Between the expression and its result in a history line (and in the
// terminal's echo): a blank, U+2192, a blank.
inline constexpr std::string_view HISTORY_SEPARATOR = " → ";

// Evaluates line; when it succeeds, stores the value in _result and
// recomputes every defined expression (RecomputeAll), so that those that read
// _result or a variable the line assigned are up to date.  Returns _result,
// or null when the line failed: the engine has shown why, and _result and
// the expressions are as they were.  An empty line is the caller's to turn
// away (the window beeps, the terminal skips it).
CVariable* CalculateLine(std::string_view line);

// The result as it goes back into the input line: in the input base, so that
// it can be typed on.
std::string FormatResultForInput(const CVariable& result);
// The result as a history line shows it: in the output base.
std::string FormatResultForHistory(const CVariable& result);
void AppendResultForHistory(std::string& text, const CVariable& result);
