// Saving and loading variables through the application profile, on an
// in-memory hive.
#include "support/fixtures.h"

#include <cstring>
#include <memory>

#include "platform/profile.h"

namespace {

const std::string kSection = "variables-deafult";

class PersistTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        auto backend = std::make_unique<CMemoryProfileBackend>();
        m_pBackend = backend.get();
        CProfile& profile = AfxGetProfile();
        profile.SetBackend(std::move(backend));
        profile.SetRegistryKey("Sorvane");
        profile.SetProfileName("Marlu\\2.0");
    }
    void TearDown() override
    {
        AfxGetProfile().SetBackend(nullptr);
        EngineTest::TearDown();
    }

    static CProfile& Profile() { return AfxGetProfile(); }
    // The type of a stored value, or REG_NONE when there is none.
    unsigned TypeOf(const std::string& entry) const
    {
        unsigned nType = REG_NONE;
        std::vector<unsigned char> data;
        if (!m_pBackend->ReadValue("Software\\Sorvane\\Marlu\\2.0\\" + kSection, entry, nType, data))
            return REG_NONE;
        return nType;
    }
    static void StorePlain(unsigned n, const std::string& name, double value)
    {
        Profile().WriteProfileInt(kSection, "type-var-" + std::to_string(n), 0);
        Profile().WriteProfileString(kSection, "name-var-" + std::to_string(n), name);
        Profile().WriteProfileBinary(kSection, "var-" + std::to_string(n), &value, sizeof value);
    }
    static void StoreExpression(unsigned n, const std::string& name, const std::string& text)
    {
        Profile().WriteProfileInt(kSection, "type-var-" + std::to_string(n), 1);
        Profile().WriteProfileString(kSection, "name-var-" + std::to_string(n), name);
        Profile().WriteProfileString(kSection, "var-" + std::to_string(n), text);
    }
    static void StoreCount(unsigned n) { Profile().WriteProfileInt(kSection, "00-summary", static_cast<int>(n)); }
    // Loads into a table emptied of user variables, as at start.
    static void Reload()
    {
        RemoveUserVariablesForTest();
        theVariables.Load();
    }
    static bool Has(const char* name) { return theVariables.Lookup(name) != nullptr; }
    static int Kind(const char* name) { return theVariables.Lookup(name)->GetKind(); }

    CMemoryProfileBackend* m_pBackend = nullptr;
};

TEST_F(PersistTest, SaveWritesFiveNumberedValuesPerVariableAndTheCount)
{
    Eval("x = 1.5");
    ASSERT_TRUE(theVariables.TryDefineExpression("y", "x * 2"));
    theVariables.DefineExpression("y", "x * 2");
    EXPECT_TRUE(theVariables.Save());

    EXPECT_EQ(Profile().GetProfileInt(kSection, "00-summary", -1), 2u);
    EXPECT_EQ(TypeOf("00-summary"), REG_DWORD);
    // x comes before y in the list order, so x is number 0.
    EXPECT_EQ(Profile().GetProfileString(kSection, "name-var-0"), "x");
    EXPECT_EQ(Profile().GetProfileInt(kSection, "type-var-0", -1), 0u);
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(Profile().GetProfileBinary(kSection, "var-0", bytes));
    EXPECT_EQ(bytes, (std::vector<unsigned char>{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F}));
    EXPECT_EQ(TypeOf("var-0"), REG_BINARY);
    EXPECT_EQ(Profile().GetProfileString(kSection, "name-var-1"), "y");
    EXPECT_EQ(Profile().GetProfileInt(kSection, "type-var-1", -1), 1u);
    EXPECT_EQ(Profile().GetProfileString(kSection, "var-1"), "x * 2");
    EXPECT_EQ(TypeOf("var-1"), REG_SZ);
    for (const char* entry : {"base-in-0", "base-out-0", "base-in-1", "base-out-1"}) {
        EXPECT_EQ(Profile().GetProfileInt(kSection, entry, -1), 10u) << entry;
        EXPECT_EQ(TypeOf(entry), REG_DWORD) << entry;
    }
    EXPECT_EQ(TypeOf("name-var-2"), REG_NONE); // reserved variables are never stored
}

TEST_F(PersistTest, VariablesSurviveASaveAndALoad)
{
    Eval("x = 1.5, big = 2 ** 70, neg = -0.1");
    ASSERT_TRUE(theVariables.TryDefineExpression("y", "x * 2"));
    theVariables.DefineExpression("y", "x * 2");
    theVariables.Save();
    Reload();
    EXPECT_EQ(Value("x"), 1.5);
    EXPECT_EQ(Kind("x"), VARKIND_VARIABLE);
    EXPECT_EQ(Value("big"), 1180591620717411303424.0);
    EXPECT_EQ(Value("neg"), -0.1);
    EXPECT_EQ(Kind("y"), VARKIND_EXPRESSION);
    EXPECT_EQ(Value("y"), 3.0);
    EXPECT_EQ(theVariables.Lookup("y")->m_references, (CNameSet{"x"}));
    EXPECT_TRUE(m_messages.m_messages.empty());
}

TEST_F(PersistTest, ASmallerSaveLeavesOldNumbersThatAreNotLoaded)
{
    Eval("a = 1, b = 2, c = 3");
    theVariables.Save();
    theVariables.Remove("b");
    theVariables.Save();
    EXPECT_EQ(Profile().GetProfileInt(kSection, "00-summary", -1), 2u);
    EXPECT_EQ(Profile().GetProfileString(kSection, "name-var-2"), "c"); // left from the first save
    Reload();
    EXPECT_TRUE(Has("a"));
    EXPECT_FALSE(Has("b"));
    EXPECT_TRUE(Has("c"));
    EXPECT_EQ(theVariables.GetCount(), 5u);
}

TEST_F(PersistTest, NoUserVariablesSaveACountOfZero)
{
    theVariables.Save();
    EXPECT_EQ(Profile().GetProfileInt(kSection, "00-summary", -1), 0u);
    Reload();
    EXPECT_EQ(theVariables.GetCount(), 3u);
}

TEST_F(PersistTest, EntriesWithoutANameOrValueAreSkipped)
{
    StoreCount(6);
    StorePlain(0, "a", 1);
    StorePlain(1, "b", 2);
    StorePlain(2, "c", 3);
    StorePlain(3, "", 4);   // empty name
    StorePlain(4, "d", 5);
    Profile().WriteProfileString(kSection, "name-var-5", "nodata"); // type 0 without "var-5"
    Reload();
    for (const char* name : {"a", "b", "c", "d"}) EXPECT_TRUE(Has(name)) << name;
    EXPECT_FALSE(Has("nodata"));
    EXPECT_EQ(Value("d"), 5.0);
    EXPECT_EQ(theVariables.GetCount(), 7u);
}

TEST_F(PersistTest, OnlyNumbersBelowTheCountAreRead)
{
    StoreCount(1);
    StorePlain(0, "a", 1);
    StorePlain(1, "b", 2);
    Reload();
    EXPECT_TRUE(Has("a"));
    EXPECT_FALSE(Has("b"));
}

TEST_F(PersistTest, ANegativeCountLoadsWhatIsThere)
{
    StoreCount(static_cast<unsigned>(-1));
    StorePlain(0, "a", 1);
    StorePlain(7, "h", 8);
    Reload();
    EXPECT_EQ(Value("a"), 1.0);
    EXPECT_EQ(Value("h"), 8.0);
}

TEST_F(PersistTest, BinaryValuesLongerThanADoubleAreSkippedShorterOnesFillTheLowBytes)
{
    StoreCount(3);
    StorePlain(0, "ok", 2.5);
    Profile().WriteProfileString(kSection, "name-var-1", "long");
    const unsigned char nine[9] = {0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0};
    Profile().WriteProfileBinary(kSection, "var-1", nine, sizeof nine);
    Profile().WriteProfileString(kSection, "name-var-2", "short");
    const unsigned char two[2] = {0x01, 0x02};
    Profile().WriteProfileBinary(kSection, "var-2", two, sizeof two);
    Reload();
    EXPECT_FALSE(Has("long"));
    std::uint64_t bits = 0x0201;
    double expected;
    std::memcpy(&expected, &bits, sizeof expected);
    EXPECT_EQ(Value("short"), expected);
    EXPECT_EQ(Value("ok"), 2.5);
}

TEST_F(PersistTest, OtherTypesLoadAsPlainZeroAndTheWrongRegistryTypeGivesDefaults)
{
    StoreCount(3);
    Profile().WriteProfileInt(kSection, "type-var-0", 7);
    Profile().WriteProfileString(kSection, "name-var-0", "seven");
    Profile().WriteProfileInt(kSection, "type-var-1", 1);
    Profile().WriteProfileString(kSection, "name-var-1", "blank"); // no text: an empty expression
    StorePlain(2, "typed", 4);
    Profile().WriteProfileString(kSection, "type-var-2", "1"); // a string where a DWORD belongs: type 0
    Reload();
    EXPECT_EQ(Value("seven"), 0.0);
    EXPECT_EQ(Kind("seven"), VARKIND_VARIABLE);
    EXPECT_EQ(Kind("blank"), VARKIND_EXPRESSION);
    EXPECT_EQ(theVariables.Lookup("blank")->GetExpression(), "");
    EXPECT_EQ(Value("typed"), 4.0);

    Profile().WriteProfileString(kSection, "00-summary", "3"); // a count of the wrong type reads as 0
    Reload();
    EXPECT_EQ(theVariables.GetCount(), 3u);
}

TEST_F(PersistTest, ReservedNamesAreIgnoredAndALaterEntryReplacesAnEarlierOne)
{
    StoreCount(5);
    StorePlain(0, "pi", 4);
    StorePlain(1, "_result", 9);
    StoreExpression(2, "e", "1");
    StorePlain(3, "x", 1);
    StorePlain(4, "x", 2);
    Reload();
    EXPECT_EQ(Value("pi"), 3.141592653589793);
    EXPECT_EQ(Kind("pi"), VARKIND_CONSTANT);
    EXPECT_EQ(Value("_result"), 0.0);
    EXPECT_EQ(Kind("_result"), VARKIND_RESERVED);
    EXPECT_EQ(Kind("e"), VARKIND_CONSTANT);
    EXPECT_EQ(Value("x"), 2.0);
    EXPECT_TRUE(m_messages.m_messages.empty());
}

TEST_F(PersistTest, ExpressionsAreRecomputedUnderTheirOwnBases)
{
    StoreCount(1);
    StoreExpression(0, "h", "10 + 1");
    Profile().WriteProfileInt(kSection, "base-in-0", 16);
    Profile().WriteProfileInt(kSection, "base-out-0", 2);
    Reload();
    EXPECT_EQ(Value("h"), 17.0);
    EXPECT_EQ(theVariables.Lookup("h")->m_nBaseIn, 16);
    EXPECT_EQ(theVariables.Lookup("h")->m_nBaseOut, 2);
    theVariables.Save();
    EXPECT_EQ(Profile().GetProfileInt(kSection, "base-in-0", 0), 16u);
}

TEST_F(PersistTest, FailingStoredExpressionsLoadShowOneMessageEachAndAreSavedBack)
{
    StoreCount(6);
    StoreExpression(0, "a", "b + 1");
    StoreExpression(1, "b", "a + 1");
    StoreExpression(2, "set", "q = 1");
    StoreExpression(3, "bad", "2 +");
    StoreExpression(4, "fine", "base * 3");
    StorePlain(5, "base", 2);
    Reload();
    for (const char* name : {"a", "b", "set", "bad", "fine", "base"}) EXPECT_TRUE(Has(name)) << name;
    EXPECT_EQ(Value("fine"), 6.0);
    EXPECT_FALSE(Has("q"));
    auto texts = m_messages.Texts();
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"Cannot execute assignment within expression definition",
                                               "Expression is cyclic", "文法が違います"}));
    theVariables.Save();
    Reload();
    EXPECT_EQ(theVariables.Lookup("bad")->GetExpression(), "2 +");
    EXPECT_EQ(theVariables.Lookup("set")->GetExpression(), "q = 1");
    EXPECT_EQ(Kind("a"), VARKIND_EXPRESSION);
}

TEST_F(PersistTest, AChainOfAHundredThousandExpressionsLoads)
{
    constexpr unsigned kLength = 100000;
    StoreCount(kLength + 1);
    StorePlain(0, "start", 1);
    for (unsigned i = 1; i <= kLength; ++i)
        StoreExpression(i, "v" + std::to_string(i), i == 1 ? "start" : "v" + std::to_string(i - 1) + " + 1");
    Reload();
    EXPECT_EQ(theVariables.GetValue("v100000"), kLength);
    EXPECT_TRUE(m_messages.m_messages.empty());
    RemoveUserVariablesForTest();
}

} // namespace
