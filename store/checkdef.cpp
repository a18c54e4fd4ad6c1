/*
 * Runs the cheap name checks first and the store's trial last, so a refused name never enters the
 * table, even for a moment.
 */
#include "store/checkdef.h"

#include "engine/expr.h"
#include "platform/msgbox.h"
#include "res/resource.h"
#include "store/names.h"
#include "store/var.h"

DefinitionField CheckDefinition(CVariableTable& table, std::string_view name,
                                std::string_view expression, bool bReadableName)
{
    if (name.empty()) {
        AfxMessageBox(IDS_NAME_REQUIRED, MB_OK);
        return DefinitionField::NAME;
    }
    // An ordinary variable of that name passes: committing then gives it the new expression.
    if (const CVariable* existing = table.Lookup(name); existing && existing->IsReserved()) {
        AfxMessageBox(IDS_RESERVED_NO_EXPRESSION, MB_OK);
        return DefinitionField::NAME;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (!IsNameChar(i, name[i])) {
            AfxMessageBox(IDS_NAME_ILLEGAL, MB_OK);
            return DefinitionField::NAME;
        }
    }
    // A name of exactly IDENTIFIER_BUFFER characters is refused too.
    if (bReadableName && name.size() >= IDENTIFIER_BUFFER) {
        AfxMessageBox(IDS_NAME_TOO_LONG, MB_OK);
        return DefinitionField::NAME;
    }
    // The trial analyses the table with a temporary variable under this name, so a cycle through
    // existing expressions also fails here.
    if (!table.TryDefineExpression(name, expression)) return DefinitionField::EXPRESSION;
    return DefinitionField::NONE;
}
