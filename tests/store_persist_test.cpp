// Saving and loading variables through the application profile, on an
// in-memory hive; then programs that save into one hive file at once, whose
// flushes merge the variables by name.
#include "support/fixtures.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "hive/hivefile.h"
#include "hive/profile.h"
#include "platform/resload.h"
#include "support/hive.h"
#include "support/process.h"
#include "support/script.h"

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
        if (!m_pBackend->ReadValue("Software\\Sorvane\\Marlu\\2.0\\" + kSection, entry, nType,
                                   data))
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
    static void StoreCount(unsigned n)
    {
        Profile().WriteProfileInt(kSection, "00-summary", static_cast<int>(n));
    }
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
    EXPECT_EQ(theVariables.Lookup("y")->GetReferences(), (CNameSet{"x"}));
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
    StorePlain(3, "", 4); // empty name
    StorePlain(4, "d", 5);
    Profile().WriteProfileString(kSection, "name-var-5", "nodata"); // type 0 without "var-5"
    Reload();
    for (const char* name : {"a", "b", "c", "d"})
        EXPECT_TRUE(Has(name)) << name;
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

// A count no larger than the section's values is probed number by number,
// a larger one (damaged) by the names the section holds; both load the same.
// Each case is loaded as it is, where the count exceeds what the section
// holds, and again with foreign values added that make the count one the
// section could hold.
TEST_F(PersistTest, ACountIsProbedOrGuardedWithTheSameVariablesLoaded)
{
    struct CEntry {
        std::string strName;
        unsigned nType;
        std::string strData; // a dword's decimal value for REG_DWORD
    };
    struct CCase {
        const char* pszWhat;
        unsigned nCount;
        std::vector<CEntry> entries;
        std::vector<std::pair<std::string, double>> expected; // the user variables, all of them
    };
    auto plain = [](double value) {
        std::string bytes(sizeof value, '\0');
        std::memcpy(bytes.data(), &value, sizeof value);
        return bytes;
    };
    const std::vector<CCase> cases = {
        {"names in any case, and a number with a leading zero",
         12,
         {{"NAME-VAR-0", REG_SZ, "a"},
          {"Var-0", REG_BINARY, plain(1)},
          {"name-VAR-1", REG_SZ, "b"},
          {"VAR-1", REG_BINARY, plain(2)},
          {"name-var-02", REG_SZ, "c"},
          {"var-2", REG_BINARY, plain(3)}},
         {{"a", 1}, {"b", 2}}},
        {"gaps, and numbers at and beyond the count",
         9,
         {{"name-var-0", REG_SZ, "a"},
          {"var-0", REG_BINARY, plain(1)},
          {"name-var-8", REG_SZ, "h"},
          {"var-8", REG_BINARY, plain(8)},
          {"name-var-9", REG_SZ, "i"},
          {"var-9", REG_BINARY, plain(9)}},
         {{"a", 1}, {"h", 8}}},
        {"a name stored twice: the later number wins",
         9,
         {{"name-var-3", REG_SZ, "x"},
          {"var-3", REG_BINARY, plain(2)},
          {"name-var-1", REG_SZ, "x"},
          {"var-1", REG_BINARY, plain(1)},
          {"name-var-5", REG_SZ, "x"},
          {"type-var-5", REG_DWORD, "1"},
          {"var-5", REG_SZ, "4 + 3"}},
         {{"x", 7}}},
        {"names of the wrong type or empty, reserved names, a missing value",
         11,
         {{"name-var-0", REG_BINARY, "z"},
          {"var-0", REG_BINARY, plain(1)},
          {"name-var-1", REG_SZ, ""},
          {"var-1", REG_BINARY, plain(2)},
          {"name-var-2", REG_SZ, "pi"},
          {"var-2", REG_BINARY, plain(4)},
          {"name-var-3", REG_SZ, "nodata"},
          {"name-var-4", REG_SZ, "kept"},
          {"var-4", REG_BINARY, plain(5)}},
         {{"kept", 5}}},
        {"a negative count",
         0xFFFFFFFF,
         {{"name-var-0", REG_SZ, "a"},
          {"var-0", REG_BINARY, plain(1)},
          {"name-var-4000000000", REG_SZ, "far"},
          {"var-4000000000", REG_BINARY, plain(4)},
          {"name-var-4294967295", REG_SZ, "beyond"},
          {"var-4294967295", REG_BINARY, plain(5)}},
         {{"a", 1}, {"far", 4}}},
    };
    for (const CCase& c : cases)
        for (bool bPadded : {false, true}) {
            SCOPED_TRACE(std::string(c.pszWhat) + (bPadded ? ", probed" : ", guarded"));
            AfxGetProfile().SetBackend(std::make_unique<CMemoryProfileBackend>());
            StoreCount(c.nCount);
            for (const CEntry& entry : c.entries) {
                if (entry.nType == REG_DWORD)
                    Profile().WriteProfileInt(kSection, entry.strName, std::stoi(entry.strData));
                else if (entry.nType == REG_SZ)
                    Profile().WriteProfileString(kSection, entry.strName, entry.strData);
                else
                    Profile().WriteProfileBinary(kSection, entry.strName, entry.strData.data(),
                                                 entry.strData.size());
            }
            ASSERT_GT(c.nCount, Profile().GetProfileEntryCount(kSection)); // the guarded case
            if (bPadded) {
                if (c.nCount > 1000) continue; // no section holds four billion values
                for (unsigned i = 0; i < c.nCount; ++i)
                    Profile().WriteProfileInt(kSection, "pad-" + std::to_string(i), 0);
            }
            Reload();
            std::vector<std::pair<std::string, double>> loaded;
            for (const auto& [name, variable] : theVariables.GetSortedEntries())
                if (!variable->IsReserved()) loaded.emplace_back(name, variable->GetValue());
            EXPECT_EQ(loaded, c.expected);
            EXPECT_EQ(Value("pi"), 3.141592653589793);
        }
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
    Profile().WriteProfileString(kSection, "type-var-2",
                                 "1"); // a string where a DWORD belongs: type 0
    Reload();
    EXPECT_EQ(Value("seven"), 0.0);
    EXPECT_EQ(Kind("seven"), VARKIND_VARIABLE);
    EXPECT_EQ(Kind("blank"), VARKIND_EXPRESSION);
    EXPECT_EQ(theVariables.Lookup("blank")->GetExpression(), "");
    EXPECT_EQ(Value("typed"), 4.0);

    Profile().WriteProfileString(kSection, "00-summary",
                                 "3"); // a count of the wrong type reads as 0
    Reload();
    EXPECT_EQ(theVariables.GetCount(), 3u);
}

// Entries edited by hand into another type than Save writes: each variable
// skipped, or read with a default, is named with the reason, all of them in
// one message (one box in the window, a line each on the terminal's stderr).
TEST_F(PersistTest, EntriesOfTheWrongTypeAreNamedWithTheReasonInOneMessage)
{
    const std::vector<unsigned char> nine = {0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0};
    struct Case {
        const char* pszWhy;
        std::string strEntry; // the value set instead of what Save wrote for "x" = 1.5
        unsigned nType;
        std::vector<unsigned char> data;
        const char* pszStored; // x as it loads, "" when skipped
        std::string strNote;
    } cases[] = {
        {"a text for a plain value",
         "var-0",
         REG_SZ,
         {'1', '.', '5'},
         "",
         "Stored variable \"x\" (number 0): \"var-0\" is text, not binary (the 8 bytes of a "
         "value), so the variable is skipped."},
        {"a dword for a plain value",
         "var-0",
         REG_DWORD,
         {1, 0, 0, 0},
         "",
         "Stored variable \"x\" (number 0): \"var-0\" is a dword, not binary (the 8 bytes of a "
         "value), so the variable is skipped."},
        {"a binary longer than 8 bytes", "var-0", REG_BINARY, nine, "",
         "Stored variable \"x\" (number 0): \"var-0\" holds 9 bytes, more than the 8 of a value, "
         "so the variable is skipped."},
        {"a name stored as a dword",
         "name-var-0",
         REG_DWORD,
         {1, 0, 0, 0},
         "",
         "Stored variable number 0: \"name-var-0\" is a dword, not text, so the variable is "
         "skipped."},
        {"a base stored as text",
         "base-in-0",
         REG_SZ,
         {'1', '6'},
         "1.5 in 10",
         "Stored variable \"x\" (number 0): \"base-in-0\" is text, not a dword, so 10 is used."},
        {"a type as a short dword",
         "type-var-0",
         REG_DWORD,
         {0, 0},
         "1.5 in 10",
         "Stored variable \"x\" (number 0): \"type-var-0\" is a dword of 2 bytes, not a dword, "
         "so 0 is used."},
        {"an expression stored as binary",
         "type-var-0",
         REG_DWORD,
         {1, 0, 0, 0},
         "",
         "Stored variable \"x\" (number 0): \"var-0\" is binary, not text, so the expression is "
         "empty."},
        {"no value",
         "var-0",
         REG_NONE,
         {},
         "",
         "Stored variable \"x\" (number 0): there is no \"var-0\" for its value, so the variable "
         "is skipped."},
        {"a count stored as text",
         "00-summary",
         REG_SZ,
         {'2'},
         "",
         "\"00-summary\" is text, not a dword, so no stored variable is loaded."},
        {"no count",
         "00-summary",
         REG_NONE,
         {},
         "",
         "There is no \"00-summary\", so the 2 variables stored in the file are not loaded."},
    };
    const std::string key = "Software\\Sorvane\\Marlu\\2.0\\" + kSection;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhy);
        RemoveUserVariablesForTest();
        m_pBackend->GetHive().DeleteKey("HKEY_CURRENT_USER\\" + key);
        Eval("x = 1.5, y = 2");
        ASSERT_TRUE(theVariables.Save());
        if (c.nType == REG_NONE)
            m_pBackend->GetHive().DeleteValue("HKEY_CURRENT_USER\\" + key, c.strEntry);
        else
            ASSERT_TRUE(m_pBackend->WriteValue(key, c.strEntry, c.nType, c.data));
        m_messages.Clear();
        Reload();
        const CVariable* x = theVariables.Lookup("x");
        std::string stored;
        if (x != nullptr && !x->HasExpression())
            stored = x->Format(DF_DECIMAL) + " in " + std::to_string(x->GetBaseIn());
        if (std::string(c.pszWhy) == "an expression stored as binary") {
            ASSERT_NE(x, nullptr);
            EXPECT_EQ(x->GetKind(), VARKIND_EXPRESSION);
            EXPECT_EQ(x->GetExpression(), "");
        } else {
            EXPECT_EQ(stored, c.pszStored);
        }
        EXPECT_EQ(Has("y"), c.strEntry != "00-summary");
        EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{c.strNote});
    }

    // Several of them: one message, a line each.
    RemoveUserVariablesForTest();
    Eval("x = 1.5, y = 2, z = 3");
    ASSERT_TRUE(theVariables.Save());
    ASSERT_TRUE(m_pBackend->WriteValue(key, "var-0", REG_SZ, {'1'}));
    ASSERT_TRUE(m_pBackend->WriteValue(key, "name-var-2", REG_BINARY, {'z'}));
    m_messages.Clear();
    Reload();
    EXPECT_EQ(m_messages.Texts(),
              std::vector<std::string>{
                  "Stored variable \"x\" (number 0): \"var-0\" is text, not binary (the 8 bytes "
                  "of a value), so the variable is skipped.\n"
                  "Stored variable number 2: \"name-var-2\" is binary, not text, so the variable "
                  "is skipped."});
    EXPECT_TRUE(Has("y"));
}

// A count larger than the numbers stored (a file cut off, numbers deleted by
// hand) loads what is there and says how many are missing.
TEST_F(PersistTest, NumbersMissingBelowTheCountAreCounted)
{
    StoreCount(4);
    StorePlain(0, "a", 1);
    StorePlain(2, "c", 3);
    Reload();
    EXPECT_TRUE(Has("a"));
    EXPECT_TRUE(Has("c"));
    EXPECT_EQ(m_messages.Texts(),
              std::vector<std::string>{"2 of the 4 stored variables are missing from the file "
                                       "(numbers 1, 3); the others are loaded."});
    m_messages.Clear();
    StoreCount(0xFFFFFFFF); // -1: guarded, not probed
    Reload();
    EXPECT_TRUE(Has("a"));
    EXPECT_EQ(m_messages.Texts(),
              std::vector<std::string>{"4294967293 of the 4294967295 stored variables are "
                                       "missing from the file (numbers 1, 3, 4, 5, 6, …); the "
                                       "others are loaded."});
}

// A note counts one variable in the singular, and says "all" when none of
// them is there.
TEST_F(PersistTest, NotesOfMissingVariablesCountInTheSingularAndThePlural)
{
    const std::string key = "HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\" + kSection;
    struct Case {
        const char* pszWhy;
        int nCount; // -1: no count
        std::vector<unsigned> stored;
        const char* pszNote;
    } const cases[] = {
        {"the one missing", 1, {}, "The one stored variable is missing from the file (number 0)."},
        {"one of two missing",
         2,
         {1},
         "1 of the 2 stored variables is missing from the file (number 0); the others are "
         "loaded."},
        {"all of three missing",
         3,
         {},
         "All 3 stored variables are missing from the file (numbers 0, 1, 2)."},
        {"one without a count",
         -1,
         {0},
         "There is no \"00-summary\", so the variable stored in the file is not loaded."},
        {"two without a count",
         -1,
         {0, 1},
         "There is no \"00-summary\", so the 2 variables stored in the file are not loaded."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhy);
        m_pBackend->GetHive().DeleteKey(key);
        if (c.nCount >= 0) StoreCount(static_cast<unsigned>(c.nCount));
        for (unsigned n : c.stored)
            StorePlain(n, "v" + std::to_string(n), n);
        m_messages.Clear();
        Reload();
        EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{c.pszNote});
    }
}

// Under the Japanese resources every load note is Japanese: the reasons, the
// types they name and the count of missing variables.
TEST_F(PersistTest, LoadNotesAreInTheResourceLanguage)
{
    struct Restore {
        ~Restore() { SetResourceLanguage(ResLanguage::English); }
    } restore;
    SetResourceLanguage(ResLanguage::Japanese);
    StoreCount(3);
    StorePlain(0, "t", 1);
    ASSERT_TRUE(Profile().WriteProfileString(kSection, "var-0", "1"));
    ASSERT_TRUE(Profile().WriteProfileString(kSection, "base-in-0", "16"));
    StoreExpression(1, "d", "t + 1");
    m_messages.Clear();
    Reload();
    EXPECT_EQ(
        m_messages.Texts(),
        std::vector<std::string>{
            "保存された変数 \"t\" (番号 0): \"base-in-0\" は DWORD ではなく文字列のため、10 "
            "を使います、\"var-0\" はバイナリ (値の 8 バイト) ではなく文字列のため、変数を読み"
            "飛ばします。\n"
            "保存された 3 個の変数のうち 1 個がファイルにありません (番号 2)。ほかの変数は読み"
            "込みました。"});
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

// A definition made under other bases is stored with them and means the
// same after loading, whatever the bases in force then.
TEST_F(PersistTest, ADefinitionKeepsTheBasesOfItsTrialThroughSaveAndLoad)
{
    g_nBaseIn = 16;
    g_nBaseOut = 2;
    ASSERT_TRUE(theVariables.TryDefineExpression("h", "1f + 1"));
    theVariables.DefineExpression("h", "1f + 1");
    g_nBaseIn = 10;
    g_nBaseOut = 10;
    theVariables.Save();
    EXPECT_EQ(Profile().GetProfileInt(kSection, "base-in-0", 0), 16u);
    EXPECT_EQ(Profile().GetProfileInt(kSection, "base-out-0", 0), 2u);
    m_messages.Clear();
    Reload();
    EXPECT_EQ(Value("h"), 32.0);
    EXPECT_EQ(Kind("h"), VARKIND_EXPRESSION);
    EXPECT_EQ(theVariables.Lookup("h")->GetBaseIn(), 16);
    EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{});
}

TEST_F(PersistTest, ExpressionsAreRecomputedUnderTheirOwnBases)
{
    StoreCount(1);
    StoreExpression(0, "h", "10 + 1");
    Profile().WriteProfileInt(kSection, "base-in-0", 16);
    Profile().WriteProfileInt(kSection, "base-out-0", 2);
    Reload();
    EXPECT_EQ(Value("h"), 17.0);
    EXPECT_EQ(theVariables.Lookup("h")->GetBaseIn(), 16);
    EXPECT_EQ(theVariables.Lookup("h")->GetBaseOut(), 2);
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
    for (const char* name : {"a", "b", "set", "bad", "fine", "base"})
        EXPECT_TRUE(Has(name)) << name;
    EXPECT_EQ(Value("fine"), 6.0);
    EXPECT_FALSE(Has("q"));
    auto texts = m_messages.Texts();
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts,
              (std::vector<std::string>{"Cannot execute assignment within expression definition",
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
        StoreExpression(i, "v" + std::to_string(i),
                        i == 1 ? "start" : "v" + std::to_string(i - 1) + " + 1");
    Reload();
    EXPECT_EQ(theVariables.GetValue("v100000"), kLength);
    EXPECT_TRUE(m_messages.m_messages.empty());
    RemoveUserVariablesForTest();
}

// Programs that save into one hive file: this test's process and other
// ones (this test program started again, as a child role), each starting as the program does (the
// file loaded, then the variables) and ending with the store's Save and a flush.
class MergeTest : public HiveFileTest {
protected:
    void TearDown() override
    {
        SetHiveFaultHook(nullptr);
        HiveFileTest::TearDown();
    }

public:
    // The other program: loads the file args[0], writes "ready", waits for
    // the end of its standard input, runs the script args[1], saves and
    // flushes; exits 0 when all of that succeeded.
    static int OtherProgram(const std::vector<std::string>& args)
    {
        if (args.size() != 2) return 2;
        SetResourceLanguage(ResLanguage::English);
        CProfile& profile = AfxGetProfile();
        profile.SetRegistryKey("Sorvane");
        profile.SetProfileName("Marlu\\2.0");
        OpenHiveFile(args[0]);
        std::printf("ready\n");
        std::fflush(stdout);
        while (std::getchar() != EOF) {
        }
        return Run(args[1]) && SaveAndFlush() ? 0 : 1;
    }

protected:
    static bool Run(const std::string& script) { return RunStoreScript(script); }
    // The user variables of a fresh start, in the list's order: "x=1",
    // "y:=x * 2 (=2)", with " in 16 out 2" for bases other than 10.
    std::string Stored() const
    {
        Open();
        std::string text;
        for (const auto& [name, variable] : theVariables.GetSortedEntries()) {
            if (variable->IsReserved()) continue;
            if (!text.empty()) text += ", ";
            text += name;
            if (variable->HasExpression())
                text +=
                    ":=" + variable->GetExpression() + " (=" + variable->Format(DF_DECIMAL) + ")";
            else
                text += "=" + variable->Format(DF_DECIMAL);
            if (variable->GetBaseIn() != 10 || variable->GetBaseOut() != 10)
                text += " in " + std::to_string(variable->GetBaseIn()) + " out " +
                        std::to_string(variable->GetBaseOut());
        }
        return text;
    }
    // The file as the variables of script, saved by a program that started
    // without one.
    void WriteStart(const std::string& script) const
    {
        std::filesystem::remove_all(m_path.parent_path());
        Open();
        EXPECT_TRUE(Run(script));
        EXPECT_TRUE(SaveAndFlush());
    }

    // Another program: it starts (loads) when made, then waits; Finish runs
    // its script, saves, flushes and ends, and expects all of it to succeed.
    class COtherProgram {
    public:
        COtherProgram(const MergeTest& test, const std::string& script)
        {
            int go[2];
            if (!MakePipe(go)) {
                ADD_FAILURE() << "pipe: " << std::strerror(errno);
                return;
            }
            m_process = StartChild("merge-other", {test.m_path.string(), script}, go[0]);
            CloseFd(go[0]);
            m_goFd = go[1];
            EXPECT_TRUE(m_process->Started());
            EXPECT_TRUE(m_process->ReadUntil("ready")) << "the other program did not start";
        }
        ~COtherProgram() { Finish(); }
        COtherProgram(const COtherProgram&) = delete;
        COtherProgram& operator=(const COtherProgram&) = delete;

        void Finish()
        {
            if (!m_process) return;
            CloseFd(m_goFd);
            EXPECT_EQ(m_process->Wait().Describe(), "exit 0");
            m_process.reset();
        }

    private:
        std::unique_ptr<CChildProcess> m_process;
        int m_goFd = -1;
    };
};

// Both programs start from the file the first script saved; the other one
// changes and saves its variables before this one saves (or after it, when
// bOtherLast), and the later flush wins where both changed a variable.
const CChildRole s_otherProgram("merge-other", &MergeTest::OtherProgram);

TEST_F(MergeTest, ChangesOfTwoProgramsThatLoadedTheSameFileAreMergedByName)
{
    struct Case {
        const char* pszWhy;
        const char* pszStart;
        const char* pszOther;
        const char* pszMine;
        bool bOtherLast;
        const char* pszStored;
    } cases[] = {
        {"the other adds one", "a = 1", "c = 3", "x = 10", false, "a=1, c=3, x=10"},
        {"the other changes one", "a = 1; b = 2", "b = 5", "x = 10", false, "a=1, b=5, x=10"},
        {"the other deletes one", "a = 1; b = 2", "-b", "x = 10", false, "a=1, x=10"},
        {"this deletes one the other keeps unchanged", "a = 1; b = 2", "c = 3", "-b", false,
         "a=1, c=3"},
        {"both change one, this one later", "a = 1", "a = 7", "a = 9", false, "a=9"},
        {"both change one, the other later", "a = 1", "a = 7", "a = 9", true, "a=7"},
        {"both add one", "", "x = 1", "x = 2", false, "x=2"},
        {"this changes one the other deleted", "a = 1; b = 2", "-b", "b = 4", false, "a=1, b=4"},
        {"this deletes one the other changed", "a = 1; b = 2", "b = 5", "-b", false, "a=1"},
        {"this changes nothing", "a = 1", "a = 7; c = 3", "", false, "a=7, c=3"},
        {"the other deletes them all, then this adds one", "a = 1; b = 2", "-a; -b", "x = 1", true,
         "x=1"},
        // What this run did counts, not how its variables differ from the load.
        {"this sets one back to what it loaded", "a = 1", "a = 5", "a = 2; a = 1", false, "a=1"},
        {"this assigns the value it loaded", "a = 1", "a = 5", "a = 1", false, "a=1"},
        {"this defines one as it loaded it", "a = 1; y := a * 2", "y := a * 3", "y := a * 2", false,
         "a=1, y:=a * 2 (=2)"},
        {"this makes one and deletes it", "a = 1", "x = 7", "x = 2; -x", false, "a=1"},
        {"this deletes one and makes it again", "a = 1", "a = 5", "-a; a = 1", false, "a=1"},
        {"this deletes them all", "a = 1; b = 2", "b = 5; c = 3", "-*", false, "c=3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhy);
        WriteStart(c.pszStart);
        Open();
        {
            COtherProgram other(*this, c.pszOther);
            if (!c.bOtherLast) other.Finish();
            EXPECT_TRUE(Run(c.pszMine));
            EXPECT_TRUE(SaveAndFlush());
        }
        EXPECT_EQ(Stored(), c.pszStored);
    }
    EXPECT_TRUE(m_messages.m_messages.empty());
}

// A flush leaves the table as it is: the other program's variables come with
// the next Load, and until then further saves keep them in the file.
TEST_F(MergeTest, SavesAfterAFlushKeepWhatOthersAddedThoughTheTableLacksIt)
{
    WriteStart("a = 1; b = 2");
    Open();
    COtherProgram(*this, "c = 3; -a").Finish();
    EXPECT_TRUE(Run("x = 10"));
    EXPECT_TRUE(SaveAndFlush());
    EXPECT_EQ(theVariables.Lookup("c"), nullptr);
    EXPECT_NE(theVariables.Lookup("a"), nullptr);
    EXPECT_TRUE(Run("x = 11; -b"));
    EXPECT_TRUE(SaveAndFlush());
    EXPECT_TRUE(SaveAndFlush()); // nothing to write
    EXPECT_EQ(Stored(), "c=3, x=11");
}

// A save that changes no variable leaves the file as it is, byte for byte,
// however the section is laid out: a value in any other place, an entry
// beyond the count, a count that is wrong.  A save that changes one writes
// the section in the stored format.
TEST_F(MergeTest, OnlyASaveThatChangesAVariablePutsTheSectionIntoTheStoredFormat)
{
    const std::string header =
        "[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\variables-deafult]\r\n";
    struct CCase {
        const char* pszWhat;
        std::string strFrom, strTo; // the edit of the file as the first save wrote it
    };
    const CCase cases[] = {
        {"nothing", "", ""},
        {"a value among the numbered ones", "\"base-in-1\"", "\"note\"=\"x\"\r\n\"base-in-1\""},
        {"entries beyond the count", "\"var-1\"=hex:00,00,00,00,00,00,00,40\r\n",
         "\"var-1\"=hex:00,00,00,00,00,00,00,40\r\n\"name-var-2\"=\"z\"\r\n\"var-2\"=hex:00,"
         "00,00,00,00,00,f0,3f\r\n"},
        {"a count too large", "\"00-summary\"=dword:00000002", "\"00-summary\"=dword:00000005"},
        {"another layout", "\"name-var-0\"=\"a\"", "\"name-var-0\" = \"a\" ; hand-edited"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        WriteStart("a = 1; b = 2");
        const std::string saved = ReadFileBytes(m_path);
        std::string edited = saved;
        if (!c.strFrom.empty()) {
            std::size_t at = edited.find(c.strFrom);
            ASSERT_NE(at, std::string::npos);
            edited.replace(at, c.strFrom.size(), c.strTo);
        }
        WriteFileBytes(m_path, edited);
        std::optional<std::uint64_t> before = FileIdentity(m_path);
        ASSERT_TRUE(before);
        Open();
        EXPECT_TRUE(Run("x = a; -x"));
        EXPECT_TRUE(SaveAndFlush());
        EXPECT_EQ(ReadFileBytes(m_path), edited);
        EXPECT_EQ(FileIdentity(m_path), before);

        Open();
        EXPECT_TRUE(Run("b = 3"));
        EXPECT_TRUE(SaveAndFlush());
        std::string text = ReadFileBytes(m_path);
        EXPECT_NE(text.find("\"00-summary\"=dword:00000002\r\n"), std::string::npos);
        std::size_t section = text.find(header);
        ASSERT_NE(section, std::string::npos);
        bool bNote = c.strTo.find("note") != std::string::npos;
        std::string first = bNote ? "\"note\"=\"x\"\r\n\"00-summary\"" : "\"00-summary\"";
        EXPECT_EQ(text.substr(section + header.size(), first.size()), first);
        EXPECT_EQ(Stored(), "a=1, b=3");
    }
}

// A flush that fails leaves the file as it was and its changes pending; the
// retry merges them into the file as another program left it meanwhile.
TEST_F(MergeTest, ARetriedFlushMergesIntoTheFileAsItIsThen)
{
    WriteStart("a = 1; b = 2");
    const std::string old = ReadFileBytes(m_path);
    Open();
    EXPECT_TRUE(Run("x = 10; -b"));
    EXPECT_TRUE(theVariables.Save());
    SetHiveFaultHook([](HiveStep step) { return step == HiveStep::Rename ? EIO : 0; });
    std::string reason;
    EXPECT_FALSE(AfxGetProfile().Flush(reason));
    EXPECT_EQ(reason, "The settings could not be saved to " + m_path.string() +
                          ": cannot replace " + m_path.string() + ": Input/output error");
    SetHiveFaultHook(nullptr);
    EXPECT_EQ(ReadFileBytes(m_path), old);

    COtherProgram(*this, "c = 3; a = 5").Finish();
    EXPECT_TRUE(AfxGetProfile().Flush(reason)) << reason;
    EXPECT_EQ(Stored(), "a=5, c=3, x=10");
}

// Expression variables keep their text and bases through a merge, whichever
// program saved them, and get their values from the merged variables.
TEST_F(MergeTest, ExpressionsAndBasesOfBothProgramsSurviveTheMerge)
{
    WriteStart("a = 2; twice := a * 2");
    Open();
    COtherProgram(*this, "h := 10 + a; h in 16 out 2").Finish();
    EXPECT_TRUE(Run("a = 3; sum := a + twice"));
    CVariable* sum = theVariables.Lookup("sum");
    sum->SetBases(sum->GetBaseIn(), 16);
    EXPECT_TRUE(SaveAndFlush());
    EXPECT_EQ(Stored(), "a=3, h:=10 + a (=19) in 16 out 2, sum:=a + twice (=9) in 10 out 16, "
                        "twice:=a * 2 (=6)");
    EXPECT_EQ(theVariables.Lookup("h")->GetKind(), VARKIND_EXPRESSION);
}

// Another program left the section damaged: a line that is no value, an
// entry without a value, a reserved name, entries beyond the count and a
// value that is no entry of the list.  The flush keeps a copy, merges what
// Load would read, keeps the foreign value and writes the list again.
TEST_F(MergeTest, ASectionAnotherProgramDamagedIsMergedAsLoadReadsIt)
{
    WriteStart("a = 1");
    Open();
    const std::string key = "[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\variables-deafult]";
    const std::string damaged = "REGEDIT4\r\n\r\n" + key +
                                "\r\n"
                                "\"note\"=\"kept\"\r\n"
                                "\"Name-Var-0\"=\"b\"\r\n"
                                "\"var-0\"=hex:00,00,00,00,00,00,00,40\r\n"
                                "this line is no value\r\n"
                                "\"name-var-1\"=\"novalue\"\r\n"
                                "\"name-var-2\"=\"pi\"\r\n"
                                "\"var-2\"=hex:00,00,00,00,00,00,00,40\r\n"
                                "\"type-var-3\"=dword:00000001\r\n"
                                "\"name-var-3\"=\"e3\"\r\n"
                                "\"var-3\"=\"b + 1\"\r\n"
                                "\"base-in-3\"=dword:00000010\r\n"
                                "\"name-var-9\"=\"ghost\"\r\n"
                                "\"var-9\"=hex:00,00,00,00,00,00,00,40\r\n"
                                "\"00-SUMMARY\"=dword:00000004\r\n"
                                "\r\n";
    WriteFileBytes(m_path, damaged);
    EXPECT_TRUE(Run("x = 10"));
    EXPECT_TRUE(SaveAndFlush());

    ASSERT_EQ(m_messages.Texts(),
              (std::vector<std::string>{"The settings file " + m_path.string() +
                                        " could not be read whole (line 7: the line is not a key, "
                                        "a value or a comment). The settings that could be read "
                                        "are used; before the file is written again, a copy of it "
                                        "is kept beside it."}));
    std::vector<std::string> copies;
    for (const std::string& name : FolderNames(m_path.parent_path()))
        if (name.starts_with("registry.reg.bad-")) copies.push_back(name);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadFileBytes(m_path.parent_path() / copies[0]), damaged);
    // The list in the order Save writes it, after the value that is not the
    // list's, and the numbers beyond the new count as they were; names the
    // file held keep their case.  a is gone: the other
    // program deleted it and this one left it unchanged.
    EXPECT_EQ(ReadFileBytes(m_path), "REGEDIT4\r\n\r\n" + key +
                                         "\r\n"
                                         "\"note\"=\"kept\"\r\n"
                                         "\"00-SUMMARY\"=dword:00000003\r\n"
                                         "\"type-var-0\"=dword:00000000\r\n"
                                         "\"Name-Var-0\"=\"b\"\r\n"
                                         "\"base-in-0\"=dword:0000000a\r\n"
                                         "\"base-out-0\"=dword:0000000a\r\n"
                                         "\"var-0\"=hex:00,00,00,00,00,00,00,40\r\n"
                                         "\"type-var-1\"=dword:00000001\r\n"
                                         "\"name-var-1\"=\"e3\"\r\n"
                                         "\"base-in-1\"=dword:00000010\r\n"
                                         "\"base-out-1\"=dword:0000000a\r\n"
                                         "\"var-1\"=\"b + 1\"\r\n"
                                         "\"type-var-2\"=dword:00000000\r\n"
                                         "\"name-var-2\"=\"x\"\r\n"
                                         "\"base-in-2\"=dword:0000000a\r\n"
                                         "\"base-out-2\"=dword:0000000a\r\n"
                                         "\"var-2\"=hex:00,00,00,00,00,00,24,40\r\n"
                                         // beyond the count: left as they were
                                         "\"type-var-3\"=dword:00000001\r\n"
                                         "\"name-var-3\"=\"e3\"\r\n"
                                         "\"var-3\"=\"b + 1\"\r\n"
                                         "\"base-in-3\"=dword:00000010\r\n"
                                         "\"name-var-9\"=\"ghost\"\r\n"
                                         "\"var-9\"=hex:00,00,00,00,00,00,00,40\r\n"
                                         "\r\n");
    m_messages.Clear();
    EXPECT_EQ(Stored(), "b=2, e3:=b + 1 (=3) in 16 out 10, x=10");
    EXPECT_TRUE(m_messages.m_messages.empty());
}

// A file cut off (a full disk, a copy that stopped) keeps the count, which
// Save writes first, so the variables before the cut load.
TEST_F(MergeTest, AFileCutOffLoadsTheVariablesBeforeTheCut)
{
    WriteStart("a = 1; b = 2; c = 3; s := a + b");
    const std::string whole = ReadFileBytes(m_path);
    const std::string header =
        "[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\variables-deafult]\r\n"
        "\"00-summary\"=dword:00000004\r\n";
    ASSERT_NE(whole.find(header), std::string::npos) << whole;
    struct Case {
        const char* pszAfter; // the file ends after the line that ends with this
        const char* pszStored;
        const char* pszMissing; // the numbers the message lists
    } cases[] = {
        {"\"00-summary\"=dword:00000004\r\n", "",
         "All 4 stored variables are missing from the file (numbers 0, 1, 2, 3)."},
        {"\"var-0\"=hex:00,00,00,00,00,00,f0,3f\r\n", "a=1",
         "3 of the 4 stored variables are missing from the file (numbers 1, 2, 3); the others "
         "are loaded."},
        {"\"var-1\"=hex:00,00,00,00,00,00,00,40\r\n", "a=1, b=2",
         "2 of the 4 stored variables are missing from the file (numbers 2, 3); the others are "
         "loaded."},
        {"\"var-2\"=hex:00,00,00,00,00,00,08,40\r\n", "a=1, b=2, c=3",
         "1 of the 4 stored variables is missing from the file (number 3); the others are "
         "loaded."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszAfter);
        std::size_t at = whole.find(c.pszAfter);
        ASSERT_NE(at, std::string::npos);
        WriteFileBytes(m_path, whole.substr(0, at + std::strlen(c.pszAfter)));
        m_messages.Clear();
        EXPECT_EQ(Stored(), c.pszStored);
        EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{c.pszMissing});
    }
    // Cut inside a variable's values: that one is named.
    std::size_t at = whole.find("\"name-var-1\"=\"b\"\r\n");
    WriteFileBytes(m_path, whole.substr(0, at + std::strlen("\"name-var-1\"=\"b\"\r\n")));
    m_messages.Clear();
    EXPECT_EQ(Stored(), "a=1");
    EXPECT_EQ(m_messages.Texts(),
              std::vector<std::string>{
                  "Stored variable \"b\" (number 1): there is no \"var-1\" for its value, so the "
                  "variable is skipped.\n2 of the 4 stored variables are missing from the file "
                  "(numbers 2, 3); the others are loaded."});
}

// A file as earlier builds wrote it, with the count after the variables,
// loads the same, and the first save that changes a variable puts the count
// first.
TEST_F(MergeTest, AFileOfAnEarlierBuildLoadsTheSame)
{
    const std::string key = "[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\variables-deafult]";
    const std::string earlier = "REGEDIT4\r\n\r\n"
                                "[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\Settings]\r\n"
                                "\"Base in\"=dword:00000010\r\n\r\n" +
                                key +
                                "\r\n"
                                "\"type-var-0\"=dword:00000000\r\n\"name-var-0\"=\"big\"\r\n"
                                "\"base-in-0\"=dword:0000000a\r\n\"base-out-0\"=dword:00000010\r\n"
                                "\"var-0\"=hex:00,00,00,00,00,00,b0,44\r\n"
                                "\"type-var-1\"=dword:00000001\r\n\"name-var-1\"=\"h\"\r\n"
                                "\"base-in-1\"=dword:00000010\r\n\"base-out-1\"=dword:00000002\r\n"
                                "\"var-1\"=\"10 + x\"\r\n"
                                "\"type-var-2\"=dword:00000000\r\n\"name-var-2\"=\"x\"\r\n"
                                "\"base-in-2\"=dword:0000000a\r\n\"base-out-2\"=dword:0000000a\r\n"
                                "\"var-2\"=hex:00,00,00,00,00,00,f8,3f\r\n"
                                "\"00-summary\"=dword:00000003\r\n\r\n";
    const std::string stored = "big=7.55578637259143e+22 in 10 out 16, h:=10 + x (=17.5) in 16 "
                               "out 2, x=1.5";
    std::filesystem::create_directories(m_path.parent_path());
    WriteFileBytes(m_path, earlier);
    EXPECT_EQ(Stored(), stored);
    EXPECT_TRUE(SaveAndFlush());
    EXPECT_EQ(ReadFileBytes(m_path), earlier); // nothing changed, nothing written
    Open();
    EXPECT_TRUE(Run("x = 1.5; y = 1; -y"));
    EXPECT_TRUE(SaveAndFlush());
    EXPECT_EQ(ReadFileBytes(m_path), earlier);
    Open();
    EXPECT_TRUE(Run("t = 2; -t"));
    EXPECT_TRUE(Run("x = 2.5"));
    EXPECT_TRUE(SaveAndFlush());
    const std::string text = ReadFileBytes(m_path);
    EXPECT_NE(text.find(key + "\r\n\"00-summary\"=dword:00000003\r\n\"type-var-0\""),
              std::string::npos)
        << text;
    EXPECT_EQ(Stored(), "big=7.55578637259143e+22 in 10 out 16, h:=10 + x (=18.5) in 16 out 2, "
                        "x=2.5");
    EXPECT_TRUE(m_messages.m_messages.empty());
}

// A run that changes no variable and no setting makes no system call at its
// save: it takes no lock, so it neither waits for nor fails on another
// program's, and it reads the file once, when it loads it.
TEST_F(MergeTest, ARunThatChangesNothingTouchesTheFileOnlyToLoadIt)
{
    WriteStart("a = 1; y := a * 2");
    ASSERT_TRUE(AfxGetProfile().WriteProfileInt("Settings", "Base in", 16));
    ASSERT_TRUE(SaveAndFlush());
    static std::vector<HiveStep> s_calls;
    SetHiveFaultHook([](HiveStep step) {
        s_calls.push_back(step);
        return 0;
    });
    s_calls.clear();
    Open();
    EXPECT_FALSE(s_calls.empty());
    s_calls.clear();
    EXPECT_TRUE(Run("2 + 3; a + y"));
    // The window writes its settings at every close, mostly unchanged.
    EXPECT_TRUE(AfxGetProfile().WriteProfileInt("Settings", "Base in", 16));
    EXPECT_TRUE(SaveAndFlush());
    EXPECT_EQ(s_calls.size(), 0u);
    SetHiveFaultHook(nullptr);
    EXPECT_EQ(Stored(), "a=1, y:=a * 2 (=2)");
}

// Saves of fewer variables leave the numbers beyond the count as they are,
// into the file as into the registry: the merge writes what Save writes over
// the same history, and what is left loads nowhere.
TEST_F(MergeTest, NumbersBeyondTheCountStayAsSaveLeavesThemAndAreNotLoaded)
{
    const char* const history[] = {"a = 1; b = 2; c = 3; sq := a * a", "-b; -c", "a = 4"};
    std::filesystem::remove_all(m_path.parent_path());
    for (const char* script : history) {
        Open();
        EXPECT_TRUE(Run(script));
        EXPECT_TRUE(SaveAndFlush());
    }
    const std::string text = ReadFileBytes(m_path);
    EXPECT_NE(text.find("\"name-var-2\"=\"c\""), std::string::npos);
    EXPECT_NE(text.find("\"name-var-3\"=\"sq\""), std::string::npos);
    EXPECT_EQ(Stored(), "a=4, sq:=a * a (=16)");

    // The same saves into a hive in memory.
    auto backend = std::make_unique<CMemoryProfileBackend>();
    CMemoryProfileBackend* memory = backend.get();
    RemoveUserVariablesForTest();
    AfxGetProfile().SetBackend(std::move(backend));
    for (const char* script : history) {
        EXPECT_TRUE(Run(script));
        EXPECT_TRUE(theVariables.Save());
    }
    EXPECT_EQ(text, memory->GetHive().ToText());
}

} // namespace
