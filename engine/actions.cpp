// Operations that grammar actions call.
#include <cmath>
#include <cstdint>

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

// The C library's jn walks a recurrence of |n| steps, seconds for an order
// near 2^31.  Where |J_n(x)| <= |x/2|^|n| / |n|! lies below half the least
// subnormal, the true value rounds to zero: that zero, with the sign the
// library gives it, is returned at once.
double BesselJn(std::int32_t n, double x)
{
    long long order = n < 0 ? -static_cast<long long>(n) : n;
    if (order >= 2 && !std::isnan(x)) {
        double log2Bound = static_cast<double>(order) * std::log2(std::fabs(x) / 2.0) -
                           std::lgamma(static_cast<double>(order) + 1.0) / std::log(2.0);
        if (log2Bound < -1076.0) {
            bool negative = (order & 1) != 0 && (std::signbit(x) != (n < 0));
            return negative ? -0.0 : 0.0;
        }
    }
    return jn(n, x);
}
