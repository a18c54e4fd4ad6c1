// The variable table: reserved variables, assignment, constants, lookup and
// the identifier pool.
#include "support/fixtures.h"

#include "res/resource.h"
#include "store/hooks.h"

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
    auto* v = new CVariable(false);
    v->SetExpression("a + 1");
    v->AddReference("a");
    theVariables.SetAt("v", v);
    EXPECT_EQ(v->GetKind(), VARKIND_EXPRESSION);
    Eval("v = 4");
    EXPECT_EQ(v->GetKind(), VARKIND_VARIABLE);
    EXPECT_EQ(v->GetValue(), 4.0);
    EXPECT_EQ(v->GetExpression(), "");
    EXPECT_TRUE(v->m_references.empty());
}

TEST_F(TableTest, ConstantsIgnoreExpressionsAndShowNone)
{
    CVariable* pi = theVariables.Lookup("pi");
    pi->SetExpression("1 + 1");
    EXPECT_EQ(pi->GetKind(), VARKIND_CONSTANT);
    EXPECT_EQ(pi->GetExpression(), "");
}

TEST_F(TableTest, SetAtReplacesWithoutDestroyingAndRemoveKeyDetaches)
{
    auto* first = new CVariable(false);
    auto* second = new CVariable(false);
    theVariables.SetAt("v", first);
    theVariables.SetAt("v", second);
    EXPECT_EQ(theVariables.Lookup("v"), second);
    first->SetValue(1.0); // still alive: the table did not destroy it
    delete first;
    EXPECT_TRUE(theVariables.RemoveKey("v"));
    EXPECT_FALSE(theVariables.RemoveKey("v"));
    EXPECT_EQ(theVariables.Lookup("v"), nullptr);
    delete second;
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
        if (!variable->IsReserved()) {
            theVariables.RemoveKey(name);
            delete variable;
        }
    }
    EXPECT_EQ(seen, 9u);
    EXPECT_EQ(theVariables.GetCount(), 3u);
}

TEST_F(TableTest, DefinitionModeRecordsReadsAndRefusesAssignment)
{
    CVariable current(false);
    theVariables.m_bDefining = true;
    theVariables.m_pCurrent = &current;
    EXPECT_EQ(Eval("a + b + a"), 0.0);
    EXPECT_EQ(current.m_references, (CNameSet{"a", "b"}));
    EXPECT_EQ(theVariables.Lookup("a"), nullptr);

    bool aborted = false;
    try {
        Eval("c = 1");
    } catch (int code) {
        aborted = code == ANALYSIS_ABORT;
    }
    theVariables.m_bDefining = false;
    theVariables.m_pCurrent = nullptr;
    EXPECT_TRUE(aborted);
    EXPECT_EQ(theVariables.Lookup("c"), nullptr);
    EXPECT_EQ(m_messages.Texts(),
              std::vector<std::string>{"Cannot execute assignment within expression definition"});
    EXPECT_EQ(Eval("1 + 1"), 2.0); // the engine recovers on the next line
}

TEST_F(TableTest, IdentifierCopiesStayValidAndAreReleased)
{
    const char* a = StoreIdentifier("alpha");
    for (int i = 0; i < 1000; ++i) StoreIdentifier("some_longer_identifier_beyond_small_buffers");
    EXPECT_STREQ(a, "alpha");
    ReleaseIdentifiers();
    Eval("x = y + z");
    // After an evaluation the pool is empty: the next copy is the only one.
    EXPECT_STREQ(StoreIdentifier("q"), "q");
    ReleaseIdentifiers();
}

TEST_F(TableTest, EngineErrorsBeepAndShowTheInformationBox)
{
    ReportError("syntax error");
    ReportError("yacc stack overflow");
    EXPECT_EQ(m_messages.Texts(), (std::vector<std::string>{"文法が違います", "yacc stack overflow"}));
    EXPECT_EQ(m_messages.m_messages[0].nType, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(m_messages.m_messages[0].nID, 0u);
    EXPECT_EQ(m_messages.m_beeps, (std::vector<unsigned>{MB_ICONINFORMATION, MB_ICONINFORMATION}));
}

} // namespace
