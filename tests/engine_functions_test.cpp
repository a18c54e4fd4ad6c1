// The built-in function table and what each function computes.
#include "support/fixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/crtmath.h"
#include "engine/expr.h"
#include "engine/functab.h"
#include "support/process.h"

namespace {

// The C library's functions as the engine calls them (engine/crtmath.h), which
// the expected values come from; the Bessel functions by their short names.
using crt::j0;
using crt::j1;
using crt::jn;
using crt::y0;
using crt::y1;
using crt::yn;

const std::string SYNTAX = "文法が違います";

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

class FunctionTest : public EngineTest {
protected:
    struct ValueCase {
        std::string text;
        double value;
    };
    // Equal values, or both NaN; the line must succeed without a message.
    void ExpectValues(const std::vector<ValueCase>& cases)
    {
        for (const ValueCase& row : cases) {
            SCOPED_TRACE(row.text);
            m_messages.Clear();
            std::optional<double> value = Eval(row.text);
            ASSERT_TRUE(value.has_value());
            if (std::isnan(row.value)) EXPECT_TRUE(std::isnan(*value)) << *value;
            else EXPECT_EQ(*value, row.value);
            EXPECT_TRUE(m_messages.Texts().empty());
        }
    }
};

TEST_F(FunctionTest, TableRowsInOrder)
{
    const struct {
        std::string_view name;
        int length;
        int token;
        std::string_view tmpl;
    } expected[] = {
        {"ldexp", 5, 293, "ldexp(,)\b\b"}, {"atan2", 5, 273, "atan2(,)\b\b"},
        {"log10", 5, 280, "log10()\b"},    {"floor", 5, 287, "floor()\b"},
        {"hypot", 5, 289, "hypot(,)\b\b"}, {"acos", 4, 270, "acos()\b"},
        {"asin", 4, 271, "asin()\b"},      {"atan", 4, 272, "atan()\b"},
        {"cosh", 4, 275, "cosh()\b"},      {"sinh", 4, 282, "sinh()\b"},
        {"tanh", 4, 284, "tanh()\b"},      {"sqrt", 4, 285, "sqrt()\b"},
        {"ceil", 4, 286, "ceil()\b"},      {"sign", 4, 298, "sign()\b"},
        {"_j0", 3, 290, "_j0()\b"},        {"_j1", 3, 291, "_j1()\b"},
        {"_jn", 3, 292, "_jn(,)\b\b"},     {"_y0", 3, 294, "_y0()\b"},
        {"_y1", 3, 295, "_y1()\b"},        {"_yn", 3, 296, "_yn(,)\b\b"},
        {"cos", 3, 274, "cos()\b"},        {"exp", 3, 276, "exp()\b"},
        {"abs", 3, 277, "abs()\b"},        {"mod", 3, 278, "mod(,)\b\b"},
        {"log", 3, 279, "log()\b"},        {"sin", 3, 281, "sin()\b"},
        {"tan", 3, 283, "tan()\b"},        {"rad", 3, 299, "rad()\b"},
        {"deg", 3, 300, "deg()\b"},        {"pow", 3, 297, "pow(,)\b\b"},
    };
    static_assert(std::size(expected) == FUNCTION_COUNT);
    ASSERT_EQ(FUNCTION_COUNT, 30);
    for (int i = 0; i < FUNCTION_COUNT; ++i) {
        const FunctionEntry& row = g_functionTable[i];
        SCOPED_TRACE(expected[i].name);
        ASSERT_NE(row.pszName, nullptr);
        EXPECT_EQ(row.pszName, expected[i].name);
        EXPECT_EQ(row.nLength, expected[i].length);
        EXPECT_EQ(row.nToken, expected[i].token);
        ASSERT_NE(row.pszTemplate, nullptr);
        EXPECT_EQ(row.pszTemplate, expected[i].tmpl);
    }
    const FunctionEntry& last = g_functionTable[FUNCTION_COUNT];
    EXPECT_EQ(last.pszName, nullptr);
    EXPECT_EQ(last.nLength, 0);
    EXPECT_EQ(last.nToken, 0);
    EXPECT_EQ(last.pszTemplate, nullptr);
}

// Each function computes what the C library's function of that name does.
TEST_F(FunctionTest, ValuesAgreeWithTheCLibrary)
{
    ExpectValues({
        {"acos(0.5)", crt::acos(0.5)},
        {"acos(2)", NaN},
        {"asin(0.5)", crt::asin(0.5)},
        {"asin(-1)", crt::asin(-1.0)},
        {"atan(1)", crt::atan(1.0)},
        {"atan(1 / 0)", crt::atan(INF)},
        {"atan2(1, 0)", crt::atan2(1.0, 0.0)},
        {"atan2(1, 2)", crt::atan2(1.0, 2.0)},
        {"atan2(0, -1)", crt::atan2(0.0, -1.0)},
        {"atan2(-0, -1)", crt::atan2(-0.0, -1.0)},
        {"cos(1)", crt::cos(1.0)},
        {"cos(90)", crt::cos(90.0)},
        {"cosh(1)", crt::cosh(1.0)},
        {"cosh(1000)", INF},
        {"exp(1)", crt::exp(1.0)},
        {"exp(1000)", INF},
        {"exp(-1000)", 0},
        {"abs(-3.5)", 3.5},
        {"abs(-4294967296.5)", 4294967296.5},
        {"abs(-1 / 0)", INF},
        {"mod(-7, 3)", -1},
        {"mod(7.5, 2)", crt::fmod(7.5, 2.0)},
        {"mod(1, 0)", NaN},
        {"log(10)", crt::log(10.0)},
        {"log(0)", -INF},
        {"log(-1)", NaN},
        {"log10(100)", 2},
        {"log10(2)", crt::log10(2.0)},
        {"log10(0)", -INF},
        {"sin(1)", crt::sin(1.0)},
        {"sin(90)", crt::sin(90.0)},
        {"sinh(1)", crt::sinh(1.0)},
        {"sinh(-1000)", -INF},
        {"tan(1)", crt::tan(1.0)},
        {"tanh(0.5)", crt::tanh(0.5)},
        {"tanh(1000)", 1},
        {"sqrt(2)", std::sqrt(2.0)},
        {"sqrt(-1)", NaN},
        {"ceil(-1.5)", -1},
        {"ceil(1.2)", 2},
        {"floor(-1.5)", -2},
        {"floor(1.8)", 1},
        {"floor(1e300)", 1e300},
        {"hypot(3, 4)", 5},
        {"hypot(1e300, 1e300)", crt::hypot(1e300, 1e300)},
        {"_j0(2)", j0(2.0)},
        {"_j1(2)", j1(2.0)},
        {"_jn(1, 2)", j1(2.0)},
        {"_jn(3, 2.5)", jn(3, 2.5)},
        {"_y0(2)", y0(2.0)},
        {"_y0(0)", -INF},
        {"_y1(2)", y1(2.0)},
        {"_y1(-1)", NaN},
        {"_yn(0, 2)", y0(2.0)},
        {"_yn(3, 2.5)", yn(3, 2.5)},
        {"ldexp(1.5, 3)", 12},
        {"ldexp(1, 2000)", INF},
        {"ldexp(3, -1)", 1.5},
        {"rad(180)", 3.141592653589793},
        {"deg(pi)", 180},
        {"pow(2, 10)", 1024},
        {"pow(2, 0.5)", crt::pow(2.0, 0.5)},
        {"pow(-8, 1 / 3)", NaN},
        {"pow(0, -1)", INF},
        {"pow(0, 0)", 1},
        {"sqrt(3 * 3 + 4 * 4)", 5},
        {"pow(2, 10) == 2 ** 10", 1},
        {"mod(7, 2.5) == 7 % 2.5", 1},
    });
}

// A NaN result has glibc's sign on every system: a NaN made from numbers is
// positive for log10, acos, asin and the Bessel functions of the second
// kind and negative for the others; a NaN argument keeps its sign.
TEST_F(FunctionTest, NaNsHaveGlibcsSign)
{
    const struct {
        const char* pszText;
        bool bNegative;
    } cases[] = {
        {"sqrt(-1)", true},
        {"log(-1)", true},
        {"log10(-1)", false},
        {"acos(2)", false},
        {"asin(-2)", false},
        {"sin(1 / 0)", true},
        {"cos(-1 / 0)", true},
        {"tan(1 / 0)", true},
        {"pow(-8, 1 / 3)", true},
        {"(-8) ** 0.5", true},
        {"mod(1, 0)", true},
        {"1 % 0", true},
        {"_y0(-1)", false},
        {"_y1(-1)", false},
        {"_yn(2, -1)", false},
        {"_yn(3, -1 / 0)", false},
        {"sin(-sqrt(-1))", false},
        {"exp(sqrt(-1))", true},
        {"hypot(-sqrt(-1), 1)", false},
        {"hypot(sqrt(-1), 1)", true},
        {"pow(sqrt(-1), 1)", false},
        {"pow(-sqrt(-1), 1)", false},
        {"atan2(sqrt(-1), 1)", true},
        {"mod(1, sqrt(-1))", true},
        {"_j0(sqrt(-1))", true},
        {"_jn(2, -sqrt(-1))", false},
        {"_y1(sqrt(-1))", true},
        {"_yn(2, -sqrt(-1))", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszText);
        std::optional<double> value = Eval(c.pszText);
        ASSERT_TRUE(value.has_value());
        ASSERT_TRUE(std::isnan(*value)) << *value;
        EXPECT_EQ(std::signbit(*value), c.bNegative);
    }
}

// ldexp's exponent and the order of _jn and _yn are the 32-bit conversion of
// the argument; the other argument is used as it is.
TEST_F(FunctionTest, IntegerArguments)
{
    ExpectValues({
        {"ldexp(1, 2.9)", 4},
        {"ldexp(1, -1.5)", 0.5},
        {"ldexp(1, 4294967297)", 2},
        {"ldexp(1, 1 / 0)", 1},
        {"ldexp(1, 0 / 0)", 1},
        {"ldexp(2.5, 1)", 5},
        {"_jn(2.7, 1.5)", jn(2, 1.5)},
        {"_jn(-1.5, 1)", jn(-1, 1.0)},
        {"_jn(4294967298, 1)", jn(2, 1.0)},
        {"_jn(2, 1.5)", jn(2, 1.5)},
        {"_yn(2.9, 1.5)", yn(2, 1.5)},
        {"_yn(1 / 0, 2)", y0(2.0)},
        {"_yn(1, 2.5)", yn(1, 2.5)},
    });
    EXPECT_NE(Eval("_jn(2, 1.5)"), jn(2, 1.0)); // x is not truncated
}

TEST_F(FunctionTest, Sign)
{
    ExpectValues({
        {"sign(-0.5)", -1},
        {"sign(0)", 0},
        {"sign(-0)", 0},
        {"sign(2)", 1},
        {"sign(1e-320)", 1},
        {"sign(-1e-320)", -1},
        {"sign(1 / 0)", 1},
        {"sign(-1 / 0)", -1},
        {"sign(0 / 0)", NaN},
        {"sign(sqrt(-1))", NaN},
    });
}

TEST_F(FunctionTest, RadiansAndDegrees)
{
    ExpectValues({
        {"rad(1)", 0.017453292519943295},
        {"deg(1)", 57.29577951308232},
        {"rad(180)", 3.141592653589793},
        {"deg(pi)", 180},
        {"sin(rad(90))", 1},
        {"deg(atan2(1, 1))", 45},
        {"atan2(1, 0)", 3.141592653589793 / 2},
        {"rad(-90)", -90 * 0.017453292519943295},
    });
    // The stored angle unit changes nothing.
    g_nRadiusType = 1;
    ExpectValues({{"sin(90)", crt::sin(90.0)}, {"deg(1)", 57.29577951308232}});
    g_nRadiusType = 0;
}

TEST_F(FunctionTest, WrongArgumentCountsAreSyntaxErrors)
{
    std::vector<std::string> cases = {
        "pow(2)",   "sin()",      "sin",     "sin 1",       "sin(1",   "sin 1)",
        "pow(1,)",  "pow(,1)",    "pow()",   "sin h(1)",    "sin(1)(2)", "sin((1)",
        "atan2",    "ldexp(1) + 1", "sign(,)", "abs(1)2",
    };
    // Every function: no argument, and one argument for those that take two.
    for (int i = 0; i < FUNCTION_COUNT; ++i) {
        const FunctionEntry& row = g_functionTable[i];
        std::string name = row.pszName;
        cases.push_back(name + "()");
        cases.push_back(name);
        cases.push_back(name + " + 1");
        if (std::string_view(row.pszTemplate).find(',') != std::string_view::npos)
            cases.push_back(name + "(1)");
    }
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        m_messages.Clear();
        EXPECT_EQ(Eval(text), std::nullopt);
        EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{SYNTAX});
    }
}

// Every function is reached through its own rule: a call with a variable
// argument gives the same value as the C library's function.
TEST_F(FunctionTest, EveryRowCallsItsFunction)
{
    theVariables.AssignVariable("x", 0.6);
    theVariables.AssignVariable("y", 2.5);
    const double x = 0.6, y = 2.5;
    ExpectValues({
        {"ldexp(y, x + 2)", std::ldexp(y, 2)},
        {"atan2(x, y)", crt::atan2(x, y)},
        {"log10(y)", crt::log10(y)},
        {"floor(y)", std::floor(y)},
        {"hypot(x, y)", crt::hypot(x, y)},
        {"acos(x)", crt::acos(x)},
        {"asin(x)", crt::asin(x)},
        {"atan(x)", crt::atan(x)},
        {"cosh(x)", crt::cosh(x)},
        {"sinh(x)", crt::sinh(x)},
        {"tanh(x)", crt::tanh(x)},
        {"sqrt(y)", std::sqrt(y)},
        {"ceil(y)", std::ceil(y)},
        {"sign(-x)", -1},
        {"_j0(y)", j0(y)},
        {"_j1(y)", j1(y)},
        {"_jn(y, x)", jn(2, x)},
        {"_y0(y)", y0(y)},
        {"_y1(y)", y1(y)},
        {"_yn(y, x)", yn(2, x)},
        {"cos(x)", crt::cos(x)},
        {"exp(x)", crt::exp(x)},
        {"abs(-y)", y},
        {"mod(y, x)", crt::fmod(y, x)},
        {"log(y)", crt::log(y)},
        {"sin(x)", crt::sin(x)},
        {"tan(x)", crt::tan(x)},
        {"rad(y)", y * 0.017453292519943295},
        {"deg(x)", x * 57.29577951308232},
        {"pow(y, x)", crt::pow(y, x)},
    });
}

// Inside the parentheses the comma operator applies as anywhere else, and
// the arguments are evaluated from left to right.
TEST_F(FunctionTest, CommaOperatorInsideCalls)
{
    ExpectValues({
        {"sin(1, 2)", crt::sin(2.0)},
        {"sin(1, 2, 3)", crt::sin(3.0)},
        {"atan2(1, 2, 3)", crt::atan2(2.0, 3.0)},
        {"pow(1, 2, 3, 4)", 81},
        {"pow((1, 2), 3)", 8},
        {"pow(2, (3, 4))", 16},
        {"hypot((3, 4), 0)", 4},
        {"pow(1 ? 2 : 3, 2)", 4},
        {"pow(a = 3, 2)", 9},
        {"pow(2, a = 3)", 8},
        {"pow(a = 2, a + 1)", 8},
        {"atan2(a = 1, 2, a)", crt::atan2(2.0, 1.0)},
        {"mod(a = 10, a = 4) + a", 6},
    });
    EXPECT_EQ(Value("a"), 4.0);
}

// The Bessel functions of integer order against the C library.  Below an
// order of 100000, and where the C library answers at once (NaN, infinities,
// zero, |x| >= 2^302, |x| < 2^-30, and for Y an x below 50000, where its
// recurrence overflows within that many steps), the result is the C
// library's, bit for bit.
TEST(BesselTest, TheCLibrarysBitsWhereItIsQuick)
{
    const std::int32_t orders[] = {0, 1, 2, 3, 33, 34, 400, 99999, -1, -2, -3, -34, -99999};
    const double xs[] = {0.0, -0.0, 1e-300, 0x1p-30, 0.5, 1.0, 2.5, 10.0, 150.0, 99998.5, 1e6,
                         3e9, 0x1p302, 1e300, -1.0, -2.5, -1e6, -1e300, INF, -INF, NaN};
    for (std::int32_t n : orders) {
        for (double x : xs) {
            SCOPED_TRACE(std::to_string(n) + ", " + std::to_string(x));
            double j = BesselJn(n, x), y = BesselYn(n, x);
            double cj = jn(n, x), cy = yn(n, x);
            EXPECT_EQ(std::memcmp(&j, &cj, sizeof j), 0) << j << " " << cj;
            EXPECT_EQ(std::memcmp(&y, &cy, sizeof y), 0) << y << " " << cy;
        }
    }
    const std::int32_t hugeOrders[] = {100000, 2000001, INT32_MAX, -100001, -INT32_MAX};
    const double quickXs[] = {0.0, -0.0, 0x1p-31, -1e-300, 0x1p302, 1e300, -1e300, INF, -INF, NaN};
    const double quickYs[] = {1.0, 49999.5, 0.5, -1.0, 0x1p303};
    for (std::int32_t n : hugeOrders) {
        for (double x : quickXs) {
            SCOPED_TRACE(std::to_string(n) + ", " + std::to_string(x));
            double j = BesselJn(n, x), cj = jn(n, x);
            EXPECT_EQ(std::memcmp(&j, &cj, sizeof j), 0) << j << " " << cj;
            double y = BesselYn(n, x), cy = yn(n, x);
            EXPECT_EQ(std::memcmp(&y, &cy, sizeof y), 0) << y << " " << cy;
        }
        for (double x : quickYs) {
            SCOPED_TRACE(std::to_string(n) + ", " + std::to_string(x));
            double y = BesselYn(n, x), cy = yn(n, x);
            EXPECT_EQ(std::memcmp(&y, &cy, sizeof y), 0) << y << " " << cy;
        }
    }
}

// From an order of 100000 on, the value agrees with the C library's to 1e-12
// of the larger of the value and the envelope sqrt(2 / (π sqrt(x² - n²))),
// over the three forms: below the turning point x = n, around it (within
// 32 n^(1/3)) and above it; 0 and -inf where the C library underflows or
// overflows.  Orders stay small enough for the C library's |n| steps.
TEST(BesselTest, LargeOrdersAgreeWithTheCLibrary)
{
    const std::int32_t orders[] = {100000, 100001, 300007, -100003};
    const double taus[] = {-45, -32, -31.9, -20, -5, -0.1, 0, 0.3, 7, 20, 31.9, 32, 45};
    const double factors[] = {0.3, 0.9, 0.99, 1.5, 2, 10, 1e4, 1e9, 1e60};
    // From x = 10^4 n on, Wine's _jn and _yn differ from glibc's (and ours)
    // by up to 1e-14, far beyond the tolerance: there Wine's C library is no
    // measure, and Windows' own is to be checked on Windows.
    const double maxFactor = RunningUnderWine() ? 10 : 1e60;
    for (std::int32_t n : orders) {
        double order = std::fabs(static_cast<double>(n));
        double unit = std::cbrt(order);
        std::vector<double> xs;
        for (double tau : taus) xs.push_back(order + tau * unit + 0.375);
        for (double factor : factors)
            if (factor <= maxFactor) xs.push_back(order * factor);
        xs.push_back(-(order + 3 * unit));
        for (double x : xs) {
            SCOPED_TRACE(std::to_string(n) + ", " + std::to_string(x));
            double distance = std::sqrt(std::fabs(x * x - order * order));
            double envelope = std::fabs(x) > order - 5 * unit
                                  ? std::sqrt(2 / (3.141592653589793 * std::max(distance, unit)))
                                  : 0.0;
            double cj = jn(n, x), j = BesselJn(n, x);
            if (cj == 0.0) EXPECT_EQ(j, 0.0);
            else EXPECT_LE(std::fabs(j - cj), 1e-12 * std::max(std::fabs(cj), envelope)) << j;
            if (x < 0) continue;
            double cy = yn(n, x), y = BesselYn(n, x);
            if (std::isinf(cy)) EXPECT_EQ(y, cy);
            else EXPECT_LE(std::fabs(y - cy), 1e-12 * std::max(std::fabs(cy), envelope)) << y;
        }
    }
}

// Orders up to 2^31, where the C library takes seconds: the Wronskian
// J_(n+1) Y_n - J_n Y_(n+1) = 2 / (π x) and the recurrence
// J_(n-1) + J_(n+1) = (2n / x) J_n tie each form to its neighbours, across
// the turning point and far above it.
TEST(BesselTest, HugeOrdersKeepTheWronskianAndTheRecurrence)
{
    const std::int32_t orders[] = {2147483000, 1000000000, 123456789};
    const double taus[] = {-40, -33, -31, -10, 0, 10, 31, 33, 40};
    // Under Wine, whose C library's elementary functions round differently,
    // the Wronskian near the turning point of the largest order comes up to
    // 1.2e-12 off.
    const double wronskianTolerance = RunningUnderWine() ? 2e-12 : 1e-12;
    for (std::int32_t n : orders) {
        double order = n;
        double unit = std::cbrt(order);
        std::vector<double> xs;
        for (double tau : taus) xs.push_back(order + tau * unit + 0.5);
        xs.push_back(1.5 * order);
        xs.push_back(1e15);
        xs.push_back(1e200);
        for (double x : xs) {
            SCOPED_TRACE(std::to_string(n) + ", " + std::to_string(x));
            double wronskian =
                BesselJn(n + 1, x) * BesselYn(n, x) - BesselJn(n, x) * BesselYn(n + 1, x);
            EXPECT_NEAR(wronskian * (3.141592653589793 * x / 2), 1.0, wronskianTolerance);
            double below = BesselJn(n - 1, x), above = BesselJn(n + 1, x);
            EXPECT_NEAR(below + above, 2 * order / x * BesselJn(n, x),
                        1e-12 * (std::fabs(below) + std::fabs(above)));
        }
    }
}

// The limits where the value is past the range of doubles, also at orders
// whose C library result takes seconds; -2^31 is the even order 2^31.
TEST(BesselTest, HugeOrdersUnderflowAndOverflow)
{
    const struct {
        std::int32_t n;
        double x;
        double j;
        double y;
    } cases[] = {
        {INT32_MAX, 1.0, 0.0, -INF},        {INT32_MAX, 2e9, 0.0, -INF},
        {-INT32_MAX, 2e9, -0.0, INF},       {INT32_MIN, 1.0, 0.0, -INF},
        {INT32_MIN, 1e9, 0.0, -INF},        {INT32_MIN, 2.1e9, 0.0, -INF},
        {-2000000001, 1e-10, -0.0, INF},    {1000000, 9.9e5, 0.0, -INF},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::to_string(row.n) + ", " + std::to_string(row.x));
        EXPECT_EQ(BesselJn(row.n, row.x), row.j);
        EXPECT_EQ(std::signbit(BesselJn(row.n, row.x)), std::signbit(row.j));
        EXPECT_EQ(BesselYn(row.n, row.x), row.y);
    }
    EXPECT_EQ(BesselJn(INT32_MIN, -1.0), 0.0);
    EXPECT_FALSE(std::signbit(BesselJn(INT32_MIN, -1.0)));
    // Order 2^31 agrees with its neighbours' recurrence near its turning point.
    double x = 2147483648.0 + 100.25;
    EXPECT_NEAR(BesselJn(INT32_MIN, x) + BesselJn(2147483647 - 1, x),
                2 * 2147483647.0 / x * BesselJn(INT32_MAX, x), 1e-15);
}

} // namespace
