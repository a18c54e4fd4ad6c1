#include "support/fixtures.h"

#include <vector>

void RemoveUserVariablesForTest()
{
    std::vector<std::string> names;
    auto position = theVariables.GetStartPosition();
    while (position) {
        std::string name;
        CVariable* variable = nullptr;
        theVariables.GetNextAssoc(position, name, variable);
        if (!variable->IsReserved()) names.push_back(name);
    }
    for (const std::string& name : names)
        theVariables.RemoveKey(name);
    theVariables.Lookup("_result")->SetValue(0.0);
}
