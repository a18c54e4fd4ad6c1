// The checks of a definition that both front ends make before they commit
// it: those of the Expression Definition dialog, in its order, then the
// store's trial.
#pragma once

#include <string_view>

class CVariableTable;

// The field of a definition that a check refused.
enum class DefinitionField { NONE, NAME, EXPRESSION };

// Checks name = expression for table, stopping at the first failure, whose
// message it shows: the name is empty (message 104), is a reserved
// variable's (105), or holds a character IsNameChar refuses (107); with
// bReadableName, it is longer than an expression could read (111); then the
// trial of the store (TryDefineExpression), which has shown its own reason.
// Returns the field that failed, so that the dialog puts the focus on its box,
// or NONE when the definition may be committed.  The table is as it was.
DefinitionField CheckDefinition(CVariableTable& table, std::string_view name,
                                std::string_view expression, bool bReadableName);
