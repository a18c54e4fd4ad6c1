// Defined expressions: analysis, cycles, assignments, recomputation order,
// trials, removal, and chains far deeper than the C++ stack would allow.
#include "support/fixtures.h"

#include <algorithm>
#include <functional>
#include <numeric>

#include "res/resource.h"

namespace {

class DefineTest : public EngineTest {
protected:
    // Defines through a trial, as the definition dialog does.
    bool Define(const std::string& name, const std::string& text)
    {
        if (!theVariables.TryDefineExpression(name, text)) return false;
        theVariables.DefineExpression(name, text);
        return true;
    }
    // A calculation as the Calculate command makes it.
    void Calculate(const std::string& text)
    {
        const double* value = EvaluateExpression(theVariables, text.c_str());
        ASSERT_NE(value, nullptr) << text;
        theVariables.Lookup("_result")->SetValue(*value);
        theVariables.RecomputeAll();
    }
    static int Kind(const char* name) { return theVariables.Lookup(name)->GetKind(); }

    const std::vector<std::string> kCyclic{"Expression is cyclic"};
    const std::vector<std::string> kAssigns{"Cannot execute assignment within expression definition"};
};

TEST_F(DefineTest, ExpressionsFollowTheVariablesTheyRead)
{
    Calculate("x = 2");
    ASSERT_TRUE(Define("y", "x * 10"));
    EXPECT_EQ(Value("y"), 20.0);
    EXPECT_EQ(Kind("y"), VARKIND_EXPRESSION);
    Calculate("x = 3");
    EXPECT_EQ(Value("y"), 30.0);
    EXPECT_EQ(theVariables.Lookup("y")->GetReferences(), (CNameSet{"x"}));
    EXPECT_TRUE(m_messages.m_messages.empty());
}

TEST_F(DefineTest, AnExpressionOverResultChangesWithEveryCalculation)
{
    ASSERT_TRUE(Define("twice", "_result * 2"));
    Calculate("21");
    EXPECT_EQ(Value("twice"), 42.0);
    Calculate("5");
    EXPECT_EQ(Value("twice"), 10.0);
}

TEST_F(DefineTest, CyclesAreRefusedOnceAndLeaveTheTableAsItWas)
{
    struct {
        const char* setup[2][2];
        const char* name;
        const char* text;
        int kind = VARKIND_VARIABLE; // what a is before and after
        double value = 7.0;
    } const rows[] = {
        {{{nullptr, nullptr}, {nullptr, nullptr}}, "a", "a + 1"},
        {{{"b", "a * 2"}, {nullptr, nullptr}}, "a", "b"},
        {{{"b", "c + 1"}, {"c", "a - 1"}}, "a", "b / 2"},
        {{{"a", "1"}, {"b", "a + 1"}}, "a", "b", VARKIND_EXPRESSION, 1.0},
    };
    for (const auto& row : rows) {
        RemoveUserVariablesForTest();
        Calculate("a = 7");
        for (const auto& pair : row.setup)
            if (pair[0] != nullptr) {
                ASSERT_TRUE(Define(pair[0], pair[1]));
            }
        std::size_t count = theVariables.GetCount();
        m_messages.Clear();
        EXPECT_FALSE(theVariables.TryDefineExpression(row.name, row.text)) << row.text;
        EXPECT_EQ(m_messages.Texts(), kCyclic) << row.text;
        EXPECT_EQ(m_messages.m_messages[0].nID, static_cast<unsigned>(IDS_EXPRESSION_CYCLIC));
        // About the variable being defined, wherever the walk closed the cycle.
        EXPECT_EQ(m_messages.m_messages[0].strSubject, "a") << row.text;
        EXPECT_EQ(theVariables.GetCount(), count);
        EXPECT_EQ(Kind("a"), row.kind) << row.text;
        EXPECT_EQ(Value("a"), row.value) << row.text;
        EXPECT_EQ(theVariables.GetCurrent(), nullptr);
        EXPECT_FALSE(theVariables.IsDefining());
    }
}

// A definition committed without a trial that the analysis refuses does not
// throw out of the store: the window calls DefineExpression from its event
// loop.  The reason is shown, the text stays and nothing is recomputed.
TEST_F(DefineTest, ACommitTheAnalysisRefusesReportsItWithoutThrowing)
{
    struct {
        const char* text;
        const std::vector<std::string>& messages;
    } const rows[] = {
        {"a + 1", kCyclic},
        {"z = 1", kAssigns},
    };
    for (const auto& row : rows) {
        RemoveUserVariablesForTest();
        Calculate("a = 7");
        ASSERT_TRUE(Define("b", "a * 2"));
        m_messages.Clear();
        bool bDefined = true;
        EXPECT_NO_THROW(bDefined = theVariables.DefineExpression("a", row.text)) << row.text;
        EXPECT_FALSE(bDefined) << row.text;
        EXPECT_EQ(m_messages.Texts(), row.messages) << row.text;
        EXPECT_EQ(Kind("a"), VARKIND_EXPRESSION) << row.text;
        EXPECT_EQ(theVariables.Lookup("a")->GetExpression(), row.text);
        EXPECT_EQ(Value("a"), 7.0) << row.text;
        EXPECT_EQ(theVariables.Lookup("z"), nullptr) << row.text;
        EXPECT_FALSE(theVariables.IsDefining());
        EXPECT_EQ(theVariables.GetCurrent(), nullptr);
        // The table goes on: a definition that reads well is taken.
        m_messages.Clear();
        EXPECT_TRUE(Define("a", "3"));
        EXPECT_EQ(Value("b"), 6.0);
        EXPECT_TRUE(m_messages.Texts().empty());
    }
}

TEST_F(DefineTest, SharedInputsAreNoCycleWhateverTheIterationOrder)
{
    // The same diamond under many different names, so that the table's
    // iteration order meets every arrangement of the four expressions.
    for (int round = 0; round < 40; ++round) {
        RemoveUserVariablesForTest();
        std::string suffix = "_" + std::to_string(round * 7919);
        std::string c = "c" + suffix, a = "a" + suffix, b = "b" + suffix, v = "v" + suffix;
        Calculate("p = 1, q = 2");
        ASSERT_TRUE(Define(c, "p + q")) << round;
        ASSERT_TRUE(Define(a, c + " * 10")) << round;
        ASSERT_TRUE(Define(b, c + " * 100")) << round;
        ASSERT_TRUE(Define(v, a + " + " + b)) << round;
        EXPECT_EQ(Value(v.c_str()), 330.0) << round;
        Calculate("p = 2");
        EXPECT_EQ(Value(v.c_str()), 440.0) << round;
        EXPECT_TRUE(m_messages.m_messages.empty()) << round;
    }
}

TEST_F(DefineTest, AssignmentsInsideADefinitionAreRefused)
{
    Calculate("x = 1");
    for (const char* text : {"x = 2", "x += 1", "x -= 1", "x *= 2", "x /= 2", "x %= 2", "x &= 1",
                             "x ^= 1", "x |= 1", "++x", "--x", "x++", "x--", "0 && (y = 1)",
                             "1 ? 2 : (x = 3)"}) {
        m_messages.Clear();
        EXPECT_FALSE(theVariables.TryDefineExpression("d", text)) << text;
        EXPECT_EQ(m_messages.Texts(), kAssigns) << text;
        EXPECT_EQ(Value("x"), 1.0) << text;
        EXPECT_EQ(theVariables.Lookup("y"), nullptr) << text;
        EXPECT_EQ(theVariables.Lookup("d"), nullptr) << text;
    }
}

TEST_F(DefineTest, TextTheEngineCannotReadFailsWithTheEnginesMessage)
{
    EXPECT_FALSE(theVariables.TryDefineExpression("d", "1 +"));
    EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{"文法が違います"});
    m_messages.Clear();
    EXPECT_FALSE(theVariables.TryDefineExpression("d", "0x"));
    EXPECT_EQ(m_messages.Texts(),
              (std::vector<std::string>{"16または2進数のフォーマットが変です", "文法が違います"}));
}

TEST_F(DefineTest, AMissingNameIsAcceptedAndReadsAsZeroUntilItExists)
{
    ASSERT_TRUE(Define("d", "later + 1"));
    EXPECT_EQ(Value("d"), 1.0);
    EXPECT_EQ(theVariables.Lookup("later"), nullptr);
    Calculate("later = 41");
    EXPECT_EQ(Value("d"), 42.0);
}

TEST_F(DefineTest, DefiningOnAPlainVariableKeepsItsObjectAndAssignmentUndoesIt)
{
    Calculate("x = 5, n = 3");
    CVariable* before = theVariables.Lookup("x");
    ASSERT_TRUE(Define("x", "n * 2"));
    EXPECT_EQ(theVariables.Lookup("x"), before);
    EXPECT_EQ(Kind("x"), VARKIND_EXPRESSION);
    EXPECT_EQ(Value("x"), 6.0);
    Calculate("x = 1");
    EXPECT_EQ(Kind("x"), VARKIND_VARIABLE);
    EXPECT_EQ(Value("x"), 1.0);
    EXPECT_EQ(theVariables.Lookup("x")->GetExpression(), "");
}

TEST_F(DefineTest, EditingReplacesTheText)
{
    ASSERT_TRUE(Define("d", "1 + 1"));
    ASSERT_TRUE(Define("d", "2 * 3"));
    EXPECT_EQ(theVariables.Lookup("d")->GetExpression(), "2 * 3");
    EXPECT_EQ(Value("d"), 6.0);
}

TEST_F(DefineTest, AFailingExpressionElsewhereFailsEveryTrial)
{
    auto broken = std::make_unique<CVariable>(false);
    broken->SetExpression("w = 1");
    theVariables.SetAt("broken", std::move(broken));
    EXPECT_FALSE(theVariables.TryDefineExpression("d", "1"));
    EXPECT_EQ(m_messages.Texts(), kAssigns);
}

TEST_F(DefineTest, AFailedTrialKeepsTheReferenceSetsAndTheRecomputeOrder)
{
    Calculate("x = 1");
    ASSERT_TRUE(Define("b", "x + 1"));
    ASSERT_TRUE(Define("a", "b * 10"));
    EXPECT_FALSE(theVariables.TryDefineExpression("x", "a"));
    EXPECT_EQ(theVariables.Lookup("b")->GetReferences(), (CNameSet{"x"}));
    EXPECT_EQ(theVariables.Lookup("a")->GetReferences(), (CNameSet{"b"}));
    Calculate("x = 4");
    EXPECT_EQ(Value("a"), 50.0); // b was recomputed before a
}

// An analysis that fails part-way has emptied the sets of the expressions it
// did not reach and filled the failing one as far as its reads went (the
// walk starts at the lowest slot); a trial that fails leaves every set as it
// was.  An expression that reads what it read last time keeps its set until
// it reads otherwise.
TEST_F(DefineTest, AFailedAnalysisLeavesTheSetsAsFarAsItGot)
{
    Calculate("p = 1, q = 2");
    ASSERT_TRUE(Define("gap", "1"));
    ASSERT_TRUE(Define("later", "q * 3"));
    ASSERT_TRUE(Define("same", "p + q + later"));
    theVariables.Remove("gap");
    auto owned = std::make_unique<CVariable>(false);
    CVariable* broken = owned.get();
    broken->SetExpression("p + q + (");
    theVariables.SetAt("broken", std::move(owned)); // takes the slot gap left, before the others
    const std::vector<std::string> kSyntax{"文法が違います"};

    EXPECT_FALSE(theVariables.TryDefineExpression("trial", "1"));
    EXPECT_EQ(m_messages.Texts(), kSyntax);
    EXPECT_EQ(theVariables.Lookup("later")->GetReferences(), (CNameSet{"q"}));
    EXPECT_EQ(theVariables.Lookup("same")->GetReferences(), (CNameSet{"p", "q", "later"}));
    EXPECT_TRUE(broken->GetReferences().empty());

    m_messages.Clear();
    EXPECT_THROW(theVariables.BuildDependencies(), CAnalysisAbort);
    EXPECT_EQ(m_messages.Texts(), kSyntax);
    EXPECT_EQ(broken->GetReferences(), (CNameSet{"p", "q"}));
    EXPECT_TRUE(theVariables.Lookup("later")->GetReferences().empty());
    EXPECT_TRUE(theVariables.Lookup("same")->GetReferences().empty());

    // The one that failed now reads as far as before and stops: its set too.
    theVariables.Remove("broken");
    theVariables.BuildDependencies();
    CVariable* same = theVariables.Lookup("same");
    same->SetExpression("p + q + )");
    m_messages.Clear();
    EXPECT_THROW(theVariables.BuildDependencies(), CAnalysisAbort);
    EXPECT_EQ(same->GetReferences(), (CNameSet{"p", "q"}));
    same->SetExpression("p + later");
    theVariables.BuildDependencies();
    EXPECT_EQ(same->GetReferences(), (CNameSet{"p", "later"}));
    Calculate("q = 5");
    EXPECT_EQ(same->GetValue(), 16.0);
}

TEST_F(DefineTest, RecomputationUsesTheVariablesOwnBasesAndRestoresTheGlobalOnes)
{
    ASSERT_TRUE(Define("h", "10 + 1"));
    CVariable* h = theVariables.Lookup("h");
    h->SetBases(16, 2);
    g_nBaseIn = 10;
    g_nBaseOut = 16;
    theVariables.RecomputeEverything(); // the fields were set behind the table's back
    EXPECT_EQ(h->GetValue(), 17.0);
    EXPECT_EQ(g_nBaseIn, 10);
    EXPECT_EQ(g_nBaseOut, 16);
}

TEST_F(DefineTest, ARecomputationThatFailsKeepsThePreviousValue)
{
    g_nBaseIn = 16;
    ASSERT_TRUE(Define("h", "1f"));
    g_nBaseIn = 10;
    CVariable* h = theVariables.Lookup("h");
    h->SetBases(10,
                h->GetBaseOut()); // as a hand-edited profile could give it: "1f" no longer reads
    h->StoreValue(5.0);
    m_messages.Clear();
    theVariables.RecomputeEverything(); // the fields were set behind the table's back
    EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{"文法が違います"});
    EXPECT_EQ(h->GetValue(), 5.0);
    EXPECT_EQ(h->GetKind(), VARKIND_EXPRESSION);
}

// A message raised while an expression is analysed or recomputed names its
// variable as the message's subject (the terminal calculator prints it; the
// window's box shows the text alone); a calculation's own messages have none.
TEST_F(DefineTest, MessagesAboutAnExpressionNameItsVariable)
{
    struct {
        const char* name;
        const char* text;
        std::vector<std::string> texts;
    } const rows[] = {
        {"c", "c + 1", kCyclic},
        {"a", "x = 1", kAssigns},
        {"f", "1 +", {"文法が違います"}},
        {"g", "0b2", {"16または2進数のフォーマットが変です", "文法が違います"}},
    };
    for (const auto& row : rows) {
        m_messages.Clear();
        EXPECT_FALSE(theVariables.TryDefineExpression(row.name, row.text)) << row.text;
        EXPECT_EQ(m_messages.Texts(), row.texts) << row.text;
        for (const CMessage& message : m_messages.m_messages)
            EXPECT_EQ(message.strSubject, row.name) << row.text;
    }

    g_nBaseIn = 16;
    ASSERT_TRUE(Define("h", "1f"));
    g_nBaseIn = 10;
    CVariable* h = theVariables.Lookup("h");
    h->SetBases(10, h->GetBaseOut()); // "1f" no longer reads
    m_messages.Clear();
    theVariables.RecomputeEverything(); // the field was set behind the table's back
    ASSERT_EQ(m_messages.m_messages.size(), 1u);
    EXPECT_EQ(m_messages.m_messages[0].strSubject, "h");

    m_messages.Clear();
    EXPECT_EQ(Eval("1 +"), std::nullopt);
    ASSERT_EQ(m_messages.m_messages.size(), 1u);
    EXPECT_EQ(m_messages.m_messages[0].strSubject, "");
}

// A definition is recomputed under the bases its trial was made under: it
// keeps its meaning when the bases change afterwards, and the trials of
// later definitions analyse it under its own bases too.
TEST_F(DefineTest, ADefinitionKeepsTheBasesOfItsTrial)
{
    struct {
        int nBaseIn, nBaseOut;
        const char* text;
        double value;
    } const rows[] = {
        {16, 10, "1f + 1", 32.0},
        {2, 10, "101", 5.0},
        {16, 2, "10", 16.0},
        {10, 16, "0x10 + 1.5", 17.5},
        {2, 2, "1_0000 + 0x10", 32.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        RemoveUserVariablesForTest();
        Calculate("x = 1");
        ASSERT_TRUE(Define("h", "0")); // an existing expression variable takes them too
        g_nBaseIn = row.nBaseIn;
        g_nBaseOut = row.nBaseOut;
        m_messages.Clear();
        ASSERT_TRUE(Define("h", row.text));
        ASSERT_TRUE(Define("x", "h"));    // and so does a plain variable that becomes one
        EXPECT_EQ(Value("h"), row.value);
        const CVariable* h = theVariables.Lookup("h");
        EXPECT_EQ(h->GetBaseIn(), row.nBaseIn);
        EXPECT_EQ(h->GetBaseOut(), row.nBaseOut);
        EXPECT_EQ(theVariables.Lookup("x")->GetBaseIn(), row.nBaseIn);
        g_nBaseIn = 10;
        g_nBaseOut = 10;
        Calculate("7");
        EXPECT_EQ(Value("h"), row.value);
        EXPECT_TRUE(Define("k", "h * 2"));
        EXPECT_EQ(Value("k"), 2 * row.value);
        EXPECT_EQ(theVariables.Lookup("k")->GetBaseIn(), 10);
        EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{});
    }
}

TEST_F(DefineTest, DeletionLeavesValuesUntilTheNextRecomputation)
{
    Calculate("x = 4");
    ASSERT_TRUE(Define("d", "x + 1"));
    theVariables.Remove("x");
    EXPECT_EQ(theVariables.Lookup("x"), nullptr);
    EXPECT_EQ(Value("d"), 5.0);
    Calculate("0");
    EXPECT_EQ(Value("d"), 1.0);
    EXPECT_EQ(theVariables.Lookup("d")->GetReferences(), (CNameSet{"x"}));
}

TEST_F(DefineTest, RemoveAllKeepsOnlyTheReservedVariables)
{
    Calculate("x = 4, y = 5");
    ASSERT_TRUE(Define("d", "x + y"));
    theVariables.Remove("pi"); // never removed, whoever asks
    theVariables.RemoveAllUserVariables();
    EXPECT_EQ(theVariables.GetCount(), 3u);
    for (const char* name : {"_result", "pi", "e"}) EXPECT_NE(theVariables.Lookup(name), nullptr);
}

// Expression variables v0 … v(n-1), each reading the one before; v0 reads
// the plain variable start.
void MakeChain(int n)
{
    for (int i = 0; i < n; ++i) {
        auto variable = std::make_unique<CVariable>(false);
        variable->SetExpression(i == 0 ? std::string("start") : "v" + std::to_string(i - 1) + " + 1");
        theVariables.SetAt("v" + std::to_string(i), std::move(variable));
    }
}

TEST_F(DefineTest, AChainOfAHundredThousandExpressionsIsAnalysedAndRecomputed)
{
    constexpr int kLength = 100000;
    MakeChain(kLength);
    theVariables.Assign("start", 1.0);
    theVariables.BuildDependencies();
    theVariables.RecomputeAll();
    EXPECT_EQ(theVariables.GetValue("v99999"), kLength);
    EXPECT_TRUE(m_messages.m_messages.empty());

    // Closing the chain into a cycle is found at its far end.
    EXPECT_FALSE(theVariables.TryDefineExpression("start", "v99999"));
    EXPECT_EQ(m_messages.Texts(), kCyclic);
    theVariables.Assign("start", 2.0);
    theVariables.RecomputeAll();
    EXPECT_EQ(theVariables.GetValue("v99999"), kLength + 1);
}

TEST_F(DefineTest, TheTolerantAnalysisLeavesOutEachFailingExpressionOnce)
{
    struct {
        const char* name;
        const char* text;
    } const stored[] = {
        {"good", "base * 2"}, {"self", "self + 1"},  {"loop1", "loop2"}, {"loop2", "loop1"},
        {"assigns", "z = 1"}, {"garbled", "1 +"},    {"reader", "good + 1"},
    };
    for (const auto& row : stored) {
        auto variable = std::make_unique<CVariable>(false);
        variable->SetExpression(row.text);
        theVariables.SetAt(row.name, std::move(variable));
    }
    theVariables.Assign("base", 5.0);
    EXPECT_EQ(theVariables.BuildDependenciesTolerant(), 4u);
    theVariables.RecomputeAll();

    auto texts = m_messages.Texts();
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"Cannot execute assignment within expression definition",
                                               "Expression is cyclic", "Expression is cyclic",
                                               "文法が違います"}));
    EXPECT_EQ(Value("good"), 10.0);
    EXPECT_EQ(Value("reader"), 11.0);
    EXPECT_EQ(theVariables.Lookup("z"), nullptr);
    int failedLoops = theVariables.Lookup("loop1")->HasAnalysisFailed() +
                      theVariables.Lookup("loop2")->HasAnalysisFailed();
    EXPECT_EQ(failedLoops, 1);
    for (const char* name : {"self", "assigns", "garbled"}) {
        EXPECT_TRUE(theVariables.Lookup(name)->HasAnalysisFailed()) << name;
        EXPECT_EQ(Kind(name), VARKIND_EXPRESSION) << name;
    }
    EXPECT_EQ(theVariables.Lookup("garbled")->GetExpression(), "1 +");

    // What failed stays out of later work, so new definitions still succeed
    // and calculations show no further messages.
    m_messages.Clear();
    EXPECT_TRUE(Define("fresh", "good + reader"));
    Calculate("base = 1");
    EXPECT_EQ(Value("fresh"), 5.0);
    EXPECT_TRUE(m_messages.m_messages.empty());
    // Redefining a failed variable brings it back.
    EXPECT_TRUE(Define("self", "base + 1"));
    EXPECT_FALSE(theVariables.Lookup("self")->HasAnalysisFailed());
    EXPECT_EQ(Value("self"), 2.0);
}

// A cycle that two programs saved into one file loads with the cycle reported
// and the expression that closes it left out.  Once a change breaks the cycle
// the expressions on it and over it follow their inputs again, quietly; a
// change that leaves the cycle as it is reports nothing new.
TEST_F(DefineTest, AStoredCycleRecoversOnceAChangeBreaksIt)
{
    struct {
        const char* what;
        std::function<void()> change;
        double p, q, r;
    } const rows[] = {
        {":def p 5", [this] { ASSERT_TRUE(Define("p", "5")); }, 5, 6, 60},
        {":def q 7", [this] { ASSERT_TRUE(Define("q", "7")); }, 8, 7, 70},
        {"p = 3", [this] { Calculate("p = 3"); }, 3, 4, 40},
        {":del p",
         [this] {
             theVariables.Remove("p");
             Calculate("0");
         },
         0, 1, 10},
        {"unrelated changes, then :def p x",
         [this] {
             ASSERT_TRUE(Define("other", "1"));
             Calculate("x = 2");
             ASSERT_TRUE(Define("p", "x"));
         },
         2, 3, 30},
    };
    for (const auto& row : rows) {
        RemoveUserVariablesForTest();
        m_messages.Clear();
        for (auto [name, text] : {std::pair{"p", "q + 1"}, {"q", "p + 1"}, {"r", "q * 10"}}) {
            auto variable = std::make_unique<CVariable>(false);
            variable->SetExpression(text);
            theVariables.SetAt(name, std::move(variable));
        }
        // What Load does once it has read them.
        EXPECT_EQ(theVariables.BuildDependenciesTolerant(), 1u) << row.what;
        theVariables.RecomputeAll();
        EXPECT_EQ(m_messages.Texts(), kCyclic) << row.what;
        // Changes that leave the cycle as it is.
        m_messages.Clear();
        Calculate("s = 4");
        ASSERT_TRUE(Define("t", "s + r"));
        EXPECT_TRUE(m_messages.Texts().empty()) << row.what;

        row.change();
        EXPECT_TRUE(m_messages.Texts().empty()) << row.what;
        EXPECT_EQ(theVariables.GetValue("p"), row.p) << row.what;
        EXPECT_EQ(Value("q"), row.q) << row.what;
        EXPECT_EQ(Value("r"), row.r) << row.what;
        EXPECT_EQ(Value("t"), 4 + row.r) << row.what;
        for (const char* name : {"q", "r"})
            EXPECT_FALSE(theVariables.Lookup(name)->HasAnalysisFailed()) << row.what << " " << name;
        // Recovered for good: a later calculation recomputes them.
        Calculate("s = 5");
        EXPECT_EQ(Value("t"), 5 + row.r) << row.what;
        EXPECT_TRUE(m_messages.Texts().empty()) << row.what;
    }
}

// A stored expression that fails for its own text (an assignment, text that
// does not parse) fails whatever else changes: it stays left out, silently.
TEST_F(DefineTest, AStoredExpressionThatFailsForItsOwnTextStaysLeftOut)
{
    for (auto [name, text] : {std::pair{"set", "z = p"}, {"bad", "p +"}, {"p", "bad + set"}}) {
        auto variable = std::make_unique<CVariable>(false);
        variable->SetExpression(text);
        theVariables.SetAt(name, std::move(variable));
    }
    EXPECT_EQ(theVariables.BuildDependenciesTolerant(), 2u);
    theVariables.RecomputeAll();
    m_messages.Clear();
    ASSERT_TRUE(Define("p", "2"));
    Calculate("p = 3");
    theVariables.Remove("p");
    Calculate("1");
    EXPECT_TRUE(m_messages.Texts().empty());
    EXPECT_TRUE(theVariables.Lookup("set")->HasAnalysisFailed());
    EXPECT_TRUE(theVariables.Lookup("bad")->HasAnalysisFailed());
    EXPECT_EQ(theVariables.Lookup("z"), nullptr);
}

} // namespace
