// What both front ends share: the Calculate command's work, the checks of a
// definition with the field that failed, and the program's profile.
#include "support/fixtures.h"

#include "hive/profile.h"
#include "store/calculate.h"
#include "store/checkdef.h"
#include "store/persist/appprofile.h"

namespace {

using CalculateTest = EngineTest;

TEST_F(CalculateTest, ALineBecomesResultAndBringsTheExpressionsUpToDate)
{
    ASSERT_NE(CalculateLine("x = 2"), nullptr);
    ASSERT_TRUE(theVariables.TryDefineExpression("y", "_result + x * 10"));
    theVariables.DefineExpression("y", "_result + x * 10");
    const CVariable* result = CalculateLine("x = 3");
    ASSERT_EQ(result, theVariables.Lookup("_result"));
    EXPECT_EQ(result->GetValue(), 3.0);
    EXPECT_EQ(Value("y"), 33.0); // reads the new _result and the assigned x
}

TEST_F(CalculateTest, AFailedLineChangesNothing)
{
    ASSERT_NE(CalculateLine("7"), nullptr);
    EXPECT_EQ(CalculateLine("1 +"), nullptr);
    EXPECT_EQ(Value("_result"), 7.0);
    EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{"文法が違います"});
}

// The input line takes the result in the input base, the history in the
// output base; the output base is back as it was.
TEST_F(CalculateTest, TheResultTextsFollowTheirBases)
{
    struct CCase {
        int nBaseIn, nBaseOut;
        const char* pszLine;
        const char* pszInput;
        const char* pszHistory;
    } const cases[] = {
        {10, 10, "1/3", "0.333333333333333", "0.333333333333333"},
        {16, 10, "10+1", "0x11", "17"},
        {10, 2, "5", "5", "101"},
        {2, 16, "11", "11", "0x3"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.pszLine);
        g_nBaseIn = c.nBaseIn;
        g_nBaseOut = c.nBaseOut;
        const CVariable* result = CalculateLine(c.pszLine);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(FormatResultForInput(*result), c.pszInput);
        EXPECT_EQ(g_nBaseOut, c.nBaseOut);
        EXPECT_EQ(FormatResultForHistory(*result), c.pszHistory);
        std::string line = "1 →";
        AppendResultForHistory(line, *result);
        EXPECT_EQ(line, "1 →" + std::string(c.pszHistory));
    }
    EXPECT_EQ(HISTORY_SEPARATOR, " \u2192 ");
}

// The checks in the dialog's order; the first that fails shows its message
// and names the field whose box gets the focus.
TEST_F(CalculateTest, DefinitionChecksTellWhichFieldFailed)
{
    theVariables.Assign("plain", 1.0);
    const std::string longName(IDENTIFIER_BUFFER, 'n');
    struct CCase {
        const char* pszWhat;
        std::string strName, strExpression;
        bool bReadableName;
        DefinitionField field;
        std::vector<std::string> messages;
    } const cases[] = {
        {"empty name",
         "",
         "1",
         false,
         DefinitionField::NAME,
         {"Name of variable must be specified"}},
        {"reserved",
         "pi",
         "1 +",
         false,
         DefinitionField::NAME,
         {"Cannot define expression to reserved variable"}},
        {"illegal before the trial",
         "1x",
         "1 +",
         false,
         DefinitionField::NAME,
         {"Name of variable is somewhat illegal"}},
        {"blank inside",
         "a b",
         "1",
         false,
         DefinitionField::NAME,
         {"Name of variable is somewhat illegal"}},
        {"syntax error", "y", "1 +", false, DefinitionField::EXPRESSION, {"文法が違います"}},
        {"cyclic", "c", "c + 1", false, DefinitionField::EXPRESSION, {"Expression is cyclic"}},
        {"a plain variable's name", "plain", "2", false, DefinitionField::NONE, {}},
        {"an empty expression", "z", "", false, DefinitionField::NONE, {}},
        {"a long name in the dialog", longName, "1", false, DefinitionField::NONE, {}},
        {"a long name that must be readable",
         longName,
         "1 +",
         true,
         DefinitionField::NAME,
         {"Name is too long (at most 1023 characters)"}},
        {"the longest readable name", longName.substr(1), "1", true, DefinitionField::NONE, {}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        m_messages.Clear();
        EXPECT_EQ(CheckDefinition(theVariables, c.strName, c.strExpression, c.bReadableName),
                  c.field);
        EXPECT_EQ(m_messages.Texts(), c.messages);
        EXPECT_EQ(theVariables.Lookup(c.strName) != nullptr &&
                      theVariables.Lookup(c.strName)->HasExpression(),
                  false); // a check commits nothing
    }
}

TEST(AppProfileTest, TheProgramIsNamedInOnePlace)
{
    CProfile& profile = AfxGetProfile();
    profile.SetRegistryKey("");
    profile.SetProfileName("");
    NameAppProfile(); // and named it stays, as every test that uses the profile names it
    EXPECT_EQ(profile.GetSectionKey("Settings"), "Software\\Sorvane\\Marlu\\2.0\\Settings");
}

} // namespace
