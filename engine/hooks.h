// The names through which the grammar and the lexer reach the host of the
// evaluation in progress (engine/host.h) and the engine's own store of
// identifier texts.  Valid only inside EvaluateExpression.
#pragma once

double GetVariableValue(const char* name);
// Returns the value passed in, also when the host refused it.
double AssignVariable(const char* name, double value);
// A copy of text that stays valid until ReleaseIdentifiers.
const char* StoreIdentifier(const char* text);
void ReleaseIdentifiers();
void ReportError(const char* text);
