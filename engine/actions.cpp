// Operations that grammar actions call.
#include <cmath>

#include "engine/expr.h"
#include "store/hooks.h"

// The post forms compute their value from the value assigned, in double
// arithmetic: with x = 0.1, «x++» gives (0.1 + 1) - 1.
double PreIncrement(const char* name) { return AssignVariable(name, GetVariableValue(name) + 1.0); }
double PreDecrement(const char* name) { return AssignVariable(name, GetVariableValue(name) - 1.0); }
double PostIncrement(const char* name) { return AssignVariable(name, GetVariableValue(name) + 1.0) - 1.0; }
double PostDecrement(const char* name) { return AssignVariable(name, GetVariableValue(name) - 1.0) + 1.0; }

double Sign(double value)
{
    if (std::isnan(value)) return value;
    if (value > 0.0) return 1.0;
    if (value < 0.0) return -1.0;
    return 0.0;
}
