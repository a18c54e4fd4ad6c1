// The five functions through which the expression engine reaches the
// variables and shows its errors.  The engine declares them and calls them;
// the variable store implements them (store/var.cpp), so that the engine
// links without the store: a program that evaluates expressions links the
// store, or a test that runs the engine alone provides its own.
#pragma once

double GetVariableValue(const char* name);
// Returns the value passed in, also when a constant refused it.
double AssignVariable(const char* name, double value);
// A copy of text that stays valid until ReleaseIdentifiers.
const char* StoreIdentifier(const char* text);
void ReleaseIdentifiers();
// Shows an error of the engine: the information beep and box; "syntax error"
// is shown as "文法が違います" (EngineMessageText: a front end may show the
// engine's messages in English).
void ReportError(const char* text);
