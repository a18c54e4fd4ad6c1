// The variable table: reserved variables, assignment, constants, lookup,
// iteration and the list's order, and the identifier pool.
#include "support/fixtures.h"

#include <algorithm>
#include <random>

#include "res/resource.h"
#include "store/names.h"

namespace {

using TableTest = EngineTest;

TEST_F(TableTest, FreshTableHoldsTheThreeReservedVariables)
{
    EXPECT_EQ(theVariables.GetCount(), 3u);
    struct {
        const char* name;
        int kind;
        double value;
    } const expected[] = {
        {"_result", VARKIND_RESERVED, 0.0},
        {"pi", VARKIND_CONSTANT, 3.141592653589793},
        {"e", VARKIND_CONSTANT, 2.718281828459045},
    };
    for (const auto& row : expected) {
        const CVariable* variable = theVariables.Lookup(row.name);
        ASSERT_NE(variable, nullptr) << row.name;
        EXPECT_EQ(variable->GetKind(), row.kind) << row.name;
        EXPECT_EQ(variable->GetValue(), row.value) << row.name;
        EXPECT_TRUE(variable->IsReserved()) << row.name;
    }
}

TEST_F(TableTest, AssigningAConstantShowsMessage103AndKeepsTheValue)
{
    EXPECT_EQ(Eval("pi = 3"), 3.0);
    EXPECT_EQ(Value("pi"), 3.141592653589793);
    ASSERT_EQ(m_messages.m_messages.size(), 1u);
    const CMessage& shown = m_messages.m_messages[0];
    EXPECT_EQ(shown.nID, static_cast<unsigned>(IDS_CONSTANT_UNASSIGNABLE));
    EXPECT_EQ(shown.strText, "Cannot assign value to constant");
    EXPECT_EQ(shown.strCaption, "Marlu32");
    EXPECT_EQ(shown.nType, MB_OK | MB_ICONEXCLAMATION);
}

TEST_F(TableTest, ConstantMessageFollowsTheResourceLanguage)
{
    SetResourceLanguage(ResLanguage::Japanese);
    Eval("e = 1");
    EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{"定数に代入はできません"});
    EXPECT_EQ(m_messages.m_messages[0].strCaption, "Marlu参拾弐号");
}

TEST_F(TableTest, AssignmentCreatesAPlainVariableAndReadingCreatesNothing)
{
    EXPECT_EQ(Eval("y + 1"), 1.0);
    EXPECT_EQ(theVariables.Lookup("y"), nullptr);
    EXPECT_EQ(Eval("x = 5"), 5.0);
    const CVariable* x = theVariables.Lookup("x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->GetKind(), VARKIND_VARIABLE);
    EXPECT_FALSE(x->IsReserved());
    EXPECT_EQ(x->GetValue(), 5.0);
    EXPECT_TRUE(m_messages.m_messages.empty());
}

TEST_F(TableTest, NamesAreCaseSensitive)
{
    EXPECT_EQ(Eval("PI"), 0.0);
    EXPECT_EQ(Eval("PI = 2"), 2.0);
    EXPECT_EQ(Value("pi"), 3.141592653589793);
    EXPECT_EQ(Value("PI"), 2.0);
}

TEST_F(TableTest, ResultIsAssignableAndStaysReserved)
{
    EXPECT_EQ(Eval("_result = 7"), 7.0);
    EXPECT_EQ(Value("_result"), 7.0);
    EXPECT_EQ(theVariables.Lookup("_result")->GetKind(), VARKIND_RESERVED);
}

TEST_F(TableTest, AssigningAnExpressionVariableMakesItPlain)
{
    auto owned = std::make_unique<CVariable>(false);
    CVariable* v = owned.get();
    v->SetExpression("a + 1");
    v->AddReference("a");
    theVariables.SetAt("v", std::move(owned));
    EXPECT_EQ(v->GetKind(), VARKIND_EXPRESSION);
    Eval("v = 4");
    EXPECT_EQ(v->GetKind(), VARKIND_VARIABLE);
    EXPECT_EQ(v->GetValue(), 4.0);
    EXPECT_EQ(v->GetExpression(), "");
    EXPECT_TRUE(v->GetReferences().empty());
}

// The bases of a variable are its own, plain or not: they stay through an
// assignment and a definition, and a plain variable that never had others
// has 10 and 10.
TEST_F(TableTest, BasesStayThroughAssignmentsAndDefinitions)
{
    CVariable plain(false);
    EXPECT_EQ(plain.GetBaseIn(), 10);
    EXPECT_EQ(plain.GetBaseOut(), 10);
    plain.SetBases(16, 2);
    plain.SetValue(3.0);
    EXPECT_EQ(plain.GetBaseIn(), 16);
    EXPECT_EQ(plain.GetBaseOut(), 2);

    CVariable defined(false);
    defined.SetExpression("a + 1");
    defined.AddReference("a");
    defined.SetBases(8, 10);
    defined.SetValue(1.0);
    EXPECT_EQ(defined.GetBaseIn(), 8);
    EXPECT_EQ(defined.GetBaseOut(), 10);
    EXPECT_EQ(defined.GetExpression(), "");
    defined.SetExpression("b * 2");
    defined.AddReference("b");
    EXPECT_EQ(defined.GetBaseIn(), 8);
    EXPECT_EQ(defined.GetExpression(), "b * 2");
    EXPECT_EQ(defined.GetReferences(), CNameSet({"b"}));
    defined.SetBases(10, 10);
    EXPECT_EQ(defined.GetBaseIn(), 10);
}

TEST_F(TableTest, ConstantsIgnoreExpressionsAndShowNone)
{
    CVariable* pi = theVariables.Lookup("pi");
    pi->SetExpression("1 + 1");
    EXPECT_EQ(pi->GetKind(), VARKIND_CONSTANT);
    EXPECT_EQ(pi->GetExpression(), "");
}

// A variable that counts its destruction.
class CCountedVariable final : public CVariable {
public:
    explicit CCountedVariable(int& nDestroyed) : CVariable(false), m_nDestroyed(nDestroyed) {}
    ~CCountedVariable() override { ++m_nDestroyed; }
    CCountedVariable(const CCountedVariable&) = delete;
    CCountedVariable& operator=(const CCountedVariable&) = delete;

private:
    int& m_nDestroyed;
};

// The table owns its variables: what it replaces or removes it destroys, at
// once and once; a trial only stands in for the variable it tries.
TEST_F(TableTest, TheTableDestroysWhatItReplacesOrRemoves)
{
    int nFirst = 0, nSecond = 0;
    auto second = std::make_unique<CCountedVariable>(nSecond);
    CVariable* pSecond = second.get();
    theVariables.SetAt("v", std::make_unique<CCountedVariable>(nFirst));
    theVariables.SetAt("v", std::move(second));
    EXPECT_EQ(nFirst, 1) << "replaced";
    EXPECT_EQ(nSecond, 0);
    EXPECT_EQ(theVariables.Lookup("v"), pSecond);
    EXPECT_TRUE(theVariables.RemoveKey("v"));
    EXPECT_EQ(nSecond, 1) << "its entry removed";
    EXPECT_FALSE(theVariables.RemoveKey("v"));
    EXPECT_EQ(theVariables.Lookup("v"), nullptr);

    int nRemoved = 0, nAll = 0, nTried = 0;
    theVariables.SetAt("r", std::make_unique<CCountedVariable>(nRemoved));
    theVariables.Remove("r");
    EXPECT_EQ(nRemoved, 1) << "Remove";
    theVariables.SetAt("t", std::make_unique<CCountedVariable>(nTried));
    CVariable* tried = theVariables.Lookup("t");
    EXPECT_FALSE(theVariables.TryDefineExpression("t", "t + 1")); // a cycle: the full trial
    EXPECT_TRUE(theVariables.TryDefineExpression("t", "2"));
    EXPECT_EQ(nTried, 0) << "a trial";
    EXPECT_EQ(theVariables.Lookup("t"), tried);
    theVariables.SetAt("a", std::make_unique<CCountedVariable>(nAll));
    theVariables.RemoveAllUserVariables();
    EXPECT_EQ(nAll, 1) << "RemoveAllUserVariables";
    EXPECT_EQ(nTried, 1) << "RemoveAllUserVariables";
    EXPECT_EQ(theVariables.GetCount(), 3u);
}

// The membership version moves with every change of names or of the objects
// behind them, and stays while only values change (a calculation that
// assigns and recomputes), which a list of the entries shows without being
// made anew.
TEST_F(TableTest, MembershipVersionMovesWithNamesAndObjectsOnly)
{
    auto version = [] { return theVariables.GetMembershipVersion(); };
    std::uint64_t before = version();
    theVariables.Assign("a", 1);
    EXPECT_NE(version(), before) << "a new name";
    ASSERT_TRUE(theVariables.TryDefineExpression("c", "a * 2"));
    theVariables.DefineExpression("c", "a * 2");
    before = version();
    theVariables.Assign("a", 2);
    theVariables.RecomputeAll();
    EXPECT_EQ(theVariables.Lookup("c")->GetValue(), 4.0);
    EXPECT_EQ(version(), before) << "values, recomputed ones included";
    theVariables.Remove("c");
    theVariables.SetAt("a", std::make_unique<CVariable>(false));
    EXPECT_NE(version(), before) << "another object under the name";
    before = version();
    theVariables.RemoveKey("a");
    EXPECT_NE(version(), before) << "a removed entry";
    before = version();
    theVariables.Assign("b", 1);
    theVariables.Remove("b");
    EXPECT_NE(version(), before) << "a removed name";
    before = version();
    theVariables.RemoveAllUserVariables();
    EXPECT_NE(version(), before) << "all removed";
}

TEST_F(TableTest, RemovingTheEntryJustReturnedKeepsTheIterationWhole)
{
    for (const char* name : {"a", "b", "c", "d", "f", "g"}) Eval(std::string(name) + " = 1");
    std::size_t seen = 0;
    auto position = theVariables.GetStartPosition();
    while (position) {
        std::string name;
        CVariable* variable = nullptr;
        theVariables.GetNextAssoc(position, name, variable);
        ++seen;
        if (!variable->IsReserved()) theVariables.RemoveKey(name);
    }
    EXPECT_EQ(seen, 9u);
    EXPECT_EQ(theVariables.GetCount(), 3u);
}

TEST_F(TableTest, DefinitionModeRecordsReadsAndRefusesAssignment)
{
    ASSERT_TRUE(theVariables.DefineExpression("v", "a + b + a"));
    EXPECT_EQ(theVariables.Lookup("v")->GetReferences(), (CNameSet{"a", "b"}));
    EXPECT_EQ(theVariables.Lookup("a"), nullptr);

    EXPECT_FALSE(theVariables.TryDefineExpression("w", "c = 1"));
    EXPECT_FALSE(theVariables.IsDefining());
    EXPECT_EQ(theVariables.GetCurrent(), nullptr);
    EXPECT_EQ(theVariables.Lookup("c"), nullptr);
    EXPECT_EQ(theVariables.Lookup("w"), nullptr);
    EXPECT_EQ(m_messages.Texts(),
              std::vector<std::string>{"Cannot execute assignment within expression definition"});
    EXPECT_EQ(Eval("1 + 1"), 2.0); // the engine recovers on the next line
}

TEST_F(TableTest, EngineErrorsBeepAndShowTheInformationBox)
{
    theVariables.ReportError("syntax error");
    theVariables.ReportError("yacc stack overflow");
    EXPECT_EQ(m_messages.Texts(), (std::vector<std::string>{"文法が違います", "yacc stack overflow"}));
    EXPECT_EQ(m_messages.m_messages[0].nType, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(m_messages.m_messages[0].nID, 0u);
    EXPECT_EQ(m_messages.m_beeps, (std::vector<unsigned>{MB_ICONINFORMATION, MB_ICONINFORMATION}));
}

// The list's order comes from a sort of the names' first eight bytes and a
// full comparison where those are alike; it must be CompareVariableNames's
// order whatever the names, and follow names that come and go.
TEST_F(TableTest, SortedEntriesAreInTheListsOrderAsNamesComeAndGo)
{
    std::mt19937 random(4711);
    const std::string alphabet = "_09aAzZ.-~\xc3\xa4\x01";
    auto anyName = [&] {
        std::string name = std::uniform_int_distribution<int>(0, 3)(random) == 0 ? "longcommonprefix" : "";
        for (int n = std::uniform_int_distribution<int>(1, 10)(random); n > 0; --n)
            name += alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
        return name;
    };
    std::vector<std::string> names{"_result", "pi", "e"};
    for (int round = 0; round < 40; ++round) {
        for (int n = 0; n < 50; ++n) {
            std::string name = anyName();
            if (theVariables.Lookup(name) == nullptr) names.push_back(name);
            theVariables.Assign(name, n);
        }
        for (int n = 0; n < 20 && names.size() > 3; ++n) {
            std::size_t at = std::uniform_int_distribution<std::size_t>(3, names.size() - 1)(random);
            theVariables.Remove(names[at]);
            names.erase(names.begin() + static_cast<std::ptrdiff_t>(at));
        }
        std::vector<std::string> expected = names;
        std::sort(expected.begin(), expected.end(),
                  [](const std::string& a, const std::string& b) { return CompareVariableNames(a, b) < 0; });
        std::vector<std::string> listed;
        for (const auto& [name, variable] : theVariables.GetSortedEntries()) {
            EXPECT_EQ(variable, theVariables.Lookup(name)) << name;
            listed.push_back(name);
        }
        ASSERT_EQ(listed, expected) << "round " << round;
    }
}

// Iteration goes through the slots: a new name takes the lowest one a
// removal freed, and the walks over the expressions start in the same order.
TEST_F(TableTest, ANewNameTakesTheLowestFreeSlot)
{
    for (const char* name : {"a", "b", "c", "d"}) Eval(std::string(name) + " = 1");
    theVariables.Remove("c");
    theVariables.Remove("a");
    Eval("x = 2");
    Eval("y = 3");
    Eval("z = 4");
    std::vector<std::string> order;
    for (auto position = theVariables.GetStartPosition(); position;) {
        std::string name;
        CVariable* variable = nullptr;
        theVariables.GetNextAssoc(position, name, variable);
        order.push_back(name);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"_result", "pi", "e", "x", "b", "y", "d", "z"}));
}

// A variable in the table that becomes an expression, or stops being one,
// without the table being asked (its own SetExpression or SetValue), is
// recomputed exactly while it is one; so is a variable destroyed before its
// entry is removed never again.
TEST_F(TableTest, RecomputationFollowsVariablesThatChangeKindOnTheirOwn)
{
    Eval("x = 2");
    Eval("v = 0");
    CVariable* v = theVariables.Lookup("v");
    v->SetExpression("x * 10");
    theVariables.BuildDependencies();
    theVariables.RecomputeAll();
    EXPECT_EQ(v->GetValue(), 20.0);
    v->SetValue(5.0);
    Eval("x = 3");
    theVariables.RecomputeAll();
    EXPECT_EQ(v->GetValue(), 5.0);
    v->SetExpression("x + 1");
    theVariables.RecomputeAll(); // no analysis: the expression reads, in no order, what it reads
    EXPECT_EQ(v->GetValue(), 4.0);

    auto gone = std::make_unique<CVariable>(false);
    gone->SetExpression("x = 100"); // an assignment, were it ever evaluated
    theVariables.SetAt("gone", std::move(gone));
    EXPECT_TRUE(theVariables.RemoveKey("gone"));
    theVariables.RecomputeAll();
    EXPECT_EQ(Value("x"), 3.0);
    EXPECT_TRUE(m_messages.m_messages.empty());
}

} // namespace

// A set is searched name by name while it is small and through its index
// once it grows: every way between the two (growing past the size, cutting
// back under it, emptying, copying) finds what a plain list would.
TEST(NameSetTest, FindsWhatAListWouldAcrossItsSizes)
{
    std::mt19937 random(7);
    std::vector<std::string> model;
    CNameSet set;
    auto name = [&] { return "n" + std::to_string(random() % 40); };
    for (int step = 0; step < 4000; ++step) {
        unsigned what = random() % 100;
        if (what < 80) {
            std::string added = name();
            bool bNew = std::find(model.begin(), model.end(), added) == model.end();
            ASSERT_EQ(set.Add(added), bNew) << added << " at step " << step;
            if (bNew) model.push_back(added);
        } else if (what < 92) {
            std::size_t n = random() % (model.size() + 1);
            set.Truncate(n);
            model.resize(std::min(n, model.size()));
        } else if (what < 95) {
            set.clear();
            model.clear();
        } else {
            CNameSet copy(set);
            ASSERT_EQ(copy, set);
            std::string added = "copy" + std::to_string(step);
            ASSERT_TRUE(copy.Add(added));
            ASSERT_FALSE(set.Contains(added));
            set = copy;
            model.push_back(added);
        }
        ASSERT_EQ(set.size(), model.size());
        for (std::size_t i = 0; i < model.size(); ++i)
            ASSERT_EQ(set.Position(model[i]), i) << model[i] << " at step " << step;
        ASSERT_EQ(set.Position("absent"), set.size());
    }
}
