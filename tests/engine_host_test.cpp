// The engine on a host of the test's own, without the variable store: what
// the engine asks of its host, in which order, and what it does with the
// answers.  This program links the engine alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/expr.h"
#include "engine/hooks.h"
#include "engine/settings.h"
#include "res/strings.h"

namespace {

// Variables in a map; every call is written down as one line.
class CFakeHost final : public CEngineHost {
public:
    double GetVariableValue(const char* name) override
    {
        m_calls.push_back(std::string("get ") + name);
        auto found = m_values.find(name);
        return found != m_values.end() ? found->second : 0.0;
    }
    double AssignVariable(const char* name, double value) override
    {
        m_calls.push_back(std::string("set ") + name + " " + Text(value));
        if (m_bThrowOnAssign) throw 42;
        if (std::string(name) != m_strConstant) m_values[name] = value;
        return value;
    }
    void ReportError(const char* text) override { m_calls.push_back(std::string("error ") + text); }

    static std::string Text(double value)
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.17g", value);
        return buffer;
    }

    std::map<std::string, double> m_values;
    std::vector<std::string> m_calls;
    std::string m_strConstant; // a name whose assignments are refused
    bool m_bThrowOnAssign = false;
};

class EngineHostTest : public ::testing::Test {
protected:
    void SetUp() override { g_nBaseIn = 10; }
    void TearDown() override { g_nBaseIn = 10; }

    // The value of a line as text, "fails" when it failed.
    std::string Eval(const char* text, int nBaseIn = 10)
    {
        const double* value = EvaluateExpression(m_host, text, std::strlen(text), nBaseIn);
        return value != nullptr ? CFakeHost::Text(*value) : "fails";
    }

    CFakeHost m_host;
};

using Calls = std::vector<std::string>;

// Reads and assigns in the order the line is written, each name once per
// occurrence; a compound assignment reads after its right side.
TEST_F(EngineHostTest, AsksTheHostInTheOrderOfTheLine)
{
    struct {
        const char* text;
        const char* value;
        Calls calls;
    } const cases[] = {
        {"a * (a = 2)", "2", {"get a", "set a 2"}},
        {"(a = 2) * a", "4", {"set a 2", "get a"}},
        {"x += (x = 5)", "10", {"set x 5", "get x", "set x 10"}},
        {"0 && (b = 5)", "0", {"set b 5"}},
        {"c ? (d = 1) : (f = 2)", "1", {"get c", "set d 1", "set f 2"}},
        {"++n, n--", "1", {"get n", "set n 1", "get n", "set n 0"}},
        {"1 + 2 * 3", "7", {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        m_host.m_values = {{"a", 1.0}, {"c", 1.0}};
        m_host.m_calls.clear();
        EXPECT_EQ(Eval(row.text), row.value);
        EXPECT_EQ(m_host.m_calls, row.calls);
    }
}

// The value of an assignment is the one the host returns, whether or not it
// took it; a post increment is computed from that value.
TEST_F(EngineHostTest, UsesTheValueTheHostReturns)
{
    m_host.m_strConstant = "k";
    m_host.m_values = {{"k", 0.1}};
    EXPECT_EQ(Eval("k = 3"), "3");
    EXPECT_EQ(Eval("k++"), "0.10000000000000009");
    EXPECT_EQ(m_host.m_values["k"], 0.1);
}

// Errors go to the host as the engine words them, once per line, and the
// line fails; a host that throws abandons the evaluation through the parser.
TEST_F(EngineHostTest, ReportsErrorsAndLetsTheHostAbandon)
{
    struct {
        const char* text;
        Calls calls;
    } const cases[] = {
        {"1 +", {std::string("error ") + ENGINE_MSG_SYNTAX}},
        {"a = 5, b +", {"set a 5", "get b", std::string("error ") + ENGINE_MSG_SYNTAX}},
        {"0x",
         {std::string("error ") + ENGINE_MSG_BAD_INTEGER,
          std::string("error ") + ENGINE_MSG_SYNTAX}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        m_host.m_calls.clear();
        EXPECT_EQ(Eval(row.text), "fails");
        EXPECT_EQ(m_host.m_calls, row.calls);
    }

    m_host.m_bThrowOnAssign = true;
    m_host.m_calls.clear();
    EXPECT_THROW(Eval("q = 1 + 2, r = 3"), int);
    EXPECT_EQ(m_host.m_calls, (Calls{"set q 3"}));
    m_host.m_bThrowOnAssign = false;
    EXPECT_EQ(Eval("r = 4"), "4"); // the engine is usable again
}

// Literals without a prefix are read in the base handed in, whatever the
// process-wide input base says; the forms without a base read that one.
TEST_F(EngineHostTest, ReadsLiteralsInTheBaseHandedIn)
{
    g_nBaseIn = 2;
    EXPECT_EQ(Eval("10 + 1", 16), "17");
    EXPECT_EQ(Eval("10 + 1", 10), "11");
    EXPECT_EQ(Eval("0n10 + 10", 2), "12");
    const double* value = EvaluateExpression(m_host, "10 + 1");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, 3.0);
    EXPECT_EQ(g_nBaseIn, 2);
}

// Two hosts in turn: each evaluation reaches only the host it was handed.
TEST_F(EngineHostTest, EachEvaluationReachesItsOwnHost)
{
    CFakeHost other;
    other.m_values = {{"v", 7.0}};
    m_host.m_values = {{"v", 1.0}};
    EXPECT_EQ(Eval("v"), "1");
    const double* value = EvaluateExpression(other, "v * 2");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, 14.0);
    EXPECT_EQ(Eval("v"), "1");
    EXPECT_EQ(other.m_calls, (Calls{"get v"}));
}

// The engine keeps the identifier texts of a parse itself, without the host.
TEST_F(EngineHostTest, IdentifierCopiesStayValidAndAreReleased)
{
    const char* a = StoreIdentifier("alpha");
    for (int i = 0; i < 1000; ++i)
        StoreIdentifier("some_longer_identifier_beyond_small_buffers");
    EXPECT_STREQ(a, "alpha");
    ReleaseIdentifiers();
    EXPECT_EQ(Eval("x = y + z"), "0");
    // After an evaluation the pool is empty: the next copy is the only one.
    EXPECT_STREQ(StoreIdentifier("q"), "q");
    ReleaseIdentifiers();
    EXPECT_EQ(m_host.m_calls, (Calls{"get y", "get z", "set x 0"}));
}

} // namespace
