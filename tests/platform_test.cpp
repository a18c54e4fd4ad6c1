// The resource language, string loading and the message layer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/msgbox.h"
#include "platform/resload.h"
#include "res/resource.h"
#include "support/process.h"
#include "support/recorder.h"

namespace {

// Sets or unsets the three locale variables for one test and restores them.
class LocaleEnvironment {
public:
    // Each variable is saved and then unset, so a test starts with none of the three whatever
    // locale the machine runs under. The value is copied into a std::string because the pointer
    // from getenv may not survive a later change to the environment.
    LocaleEnvironment()
    {
        for (int i = 0; i < 3; ++i) {
            const char* value = std::getenv(kNames[i]);
            // A variable that was not set leaves its slot empty, which keeps "unset" apart from
            // "set to an empty string" when the values are put back.
            if (value != nullptr) m_saved[i] = value;
            SetEnvVar(kNames[i], std::nullopt);
        }
    }
    ~LocaleEnvironment()
    {
        for (int i = 0; i < 3; ++i) {
            // An empty slot passes on as std::nullopt, the same argument the constructor unsets
            // with, so a variable that was absent is absent again.
            SetEnvVar(kNames[i], m_saved[i]);
        }
    }
    // Static, so it saves nothing itself: an instance must be alive for the change to be undone.
    // The value must not be null, since a std::string is built from it.
    static void Set(const char* name, const char* value) { SetEnvVar(name, std::string(value)); }

private:
    // The index into this array is also the index into m_saved, so the two must keep the same
    // length and order.
    static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::optional<std::string> m_saved[3];
};

// The first non-empty variable in the order LC_ALL, LC_MESSAGES, LANG decides alone. With LC_ALL
// "C" the result is English although both others say Japanese, and "jv_ID" shows that a leading
// "j" is not enough.
TEST(ResourceLanguage, FollowsTheFirstLocaleVariableThatIsSet)
{
    struct {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        ResLanguage expected;
    } const rows[] = {
        {nullptr, nullptr, nullptr, ResLanguage::English},
        {nullptr, nullptr, "ja_JP.UTF-8", ResLanguage::Japanese},
        {nullptr, "ja_JP.UTF-8", "en_US.UTF-8", ResLanguage::Japanese},
        {"C", "ja_JP.UTF-8", "ja_JP.UTF-8", ResLanguage::English},
        {"", "", "ja", ResLanguage::Japanese}, // empty values do not count
        {"ja_JP.eucJP", nullptr, nullptr, ResLanguage::Japanese},
        {"de_DE.UTF-8", nullptr, "ja_JP.UTF-8", ResLanguage::English},
        {nullptr, nullptr, "jv_ID", ResLanguage::English},
    };
    for (const auto& row : rows) {
        // Made anew for each row, so a variable the row leaves null is really unset and nothing
        // carries over from the row before.
        LocaleEnvironment environment;
        if (row.lcAll) LocaleEnvironment::Set("LC_ALL", row.lcAll);
        if (row.lcMessages) LocaleEnvironment::Set("LC_MESSAGES", row.lcMessages);
        if (row.lang) LocaleEnvironment::Set("LANG", row.lang);
        EXPECT_EQ(LanguageFromEnvironment(), row.expected)
            << (row.lcAll ? row.lcAll : "-") << " " << (row.lcMessages ? row.lcMessages : "-") << " "
            << (row.lang ? row.lang : "-");
    }
}

TEST(StringTable, EveryIdHasAnEnglishAndAJapaneseText)
{
    auto english = GetStringTable(ResLanguage::English);
    auto japanese = GetStringTable(ResLanguage::Japanese);
    // Fatal on a mismatch, because the loop below indexes both tables with one counter.
    ASSERT_EQ(english.size(), japanese.size());
    for (std::size_t i = 0; i < english.size(); ++i) {
        EXPECT_NE(std::string(english[i].pszText), "") << english[i].nID;
        EXPECT_NE(std::string(japanese[i].pszText), "") << japanese[i].nID;
    }
    for (unsigned id : {101u, 102u, 103u, 104u, 105u, 106u, 107u, 109u, 110u, 57344u}) {
        SetResourceLanguage(ResLanguage::English);
        EXPECT_NE(LoadString(id), "") << id;
        SetResourceLanguage(ResLanguage::Japanese);
        EXPECT_NE(LoadString(id), "") << id;
    }
    // The language stays in force after a test, so it goes back to English here. Id 108 is the gap
    // in the list above, and an id without a text loads as an empty string.
    SetResourceLanguage(ResLanguage::English);
    EXPECT_EQ(LoadString(108), "");
}

// The engine's messages: the window's texts (Japanese) in every language
// unless the front end follows the language; then English under English
// resources.  Other texts pass unchanged.
TEST(EngineMessages, TheWindowsTextsOrEnglishWhereTheFrontEndFollowsTheLanguage)
{
    struct {
        const char* raised;
        const char* shown;
        const char* english;
    } const rows[] = {
        {"syntax error", "文法が違います", "syntax error"},
        {"浮動小数点のフォーマットが変です", "浮動小数点のフォーマットが変です", "bad floating-point number"},
        {"16または2進数のフォーマットが変です", "16または2進数のフォーマットが変です",
         "bad hexadecimal or binary number"},
        {"yacc stack overflow", "yacc stack overflow", "yacc stack overflow"},
        {"Name is too long (at most 1023 characters)", "Name is too long (at most 1023 characters)",
         "Name is too long (at most 1023 characters)"},
    };
    // Each row is checked four times. "syntax error" gives the Japanese text in both languages
    // while following is off; with it on, English resources give "syntax error" and Japanese ones
    // still give the Japanese text.
    for (const auto& row : rows) {
        for (ResLanguage language : {ResLanguage::English, ResLanguage::Japanese}) {
            SetResourceLanguage(language);
            SetEngineMessagesFollowLanguage(false);
            EXPECT_STREQ(EngineMessageText(row.raised), row.shown);
            SetEngineMessagesFollowLanguage(true);
            EXPECT_STREQ(EngineMessageText(row.raised),
                         language == ResLanguage::English ? row.english : row.shown);
        }
    }
    SetEngineMessagesFollowLanguage(false);
    SetResourceLanguage(ResLanguage::English);
}

TEST(StringTable, TextsAreExactlyTheProgramsOwn)
{
    struct {
        unsigned id;
        const char* english;
        const char* japanese;
    } const rows[] = {
        {101, "&About Marlu32...", "Marlu参拾弐号について (&A)..."},
        {102, "Reserved variables cannot be deleted", "予約変数は削除できません"},
        {103, "Cannot assign value to constant", "定数に代入はできません"},
        {104, "Name of variable must be specified", "変数名は必ず指定してください"},
        {105, "Cannot define expression to reserved variable", "予約変数には、式を定義できません"},
        {106, "Expression is cyclic", "式がサイクリックです"},
        {107, "Name of variable is somewhat illegal", "変数名が…"},
        {109, "Cannot execute assignment within expression definition",
         "式の中では、代入演算はできません"},
        {110, "Do you wish to delete all expressions?", "全ての式を削除してもよろしいですか?"},
        {57344, "Marlu32", "Marlu参拾弐号"},
    };
    // Compares the full text, where the earlier table test only asks that it is not empty, so a
    // changed wording fails here.
    for (const auto& row : rows) {
        SetResourceLanguage(ResLanguage::English);
        EXPECT_EQ(LoadString(row.id), row.english) << row.id;
        SetResourceLanguage(ResLanguage::Japanese);
        EXPECT_EQ(LoadString(row.id), row.japanese) << row.id;
    }
    SetResourceLanguage(ResLanguage::English);
}

TEST(MessageLayer, StringMessagesGetTheWarningIconOnlyWhenTheyAskForNone)
{
    SetResourceLanguage(ResLanguage::English);
    CRecordingMessageLayer layer;
    // One answer is queued, for the first box. The second box finds none left and is expected to
    // return IDOK.
    layer.m_answers = {IDCANCEL};
    EXPECT_EQ(AfxMessageBox(IDS_CONFIRM_DELETE_ALL, MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(AfxMessageBox(IDS_RESERVED_UNDELETABLE, MB_OK | MB_ICONINFORMATION), IDOK);
    ASSERT_EQ(layer.m_messages.size(), 2u);
    // The request carried no icon bits, so the warning icon is added: 0x1 becomes 0x31. The second
    // request already has 0x40 and stays as it was.
    EXPECT_EQ(layer.m_messages[0].nType, MB_OKCANCEL | MB_ICONEXCLAMATION);
    EXPECT_EQ(layer.m_messages[0].strText, "Do you wish to delete all expressions?");
    EXPECT_EQ(layer.m_messages[1].nType, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(layer.m_messages[1].strCaption, "Marlu32");
}

TEST(MessageLayer, RemovingALayerRestoresThePreviousOne)
{
    CRecordingMessageLayer outer;
    {
        // While this layer lives it receives the messages in place of the outer one; the end of
        // the block destroys it and hands them back.
        CRecordingMessageLayer inner;
        MessageBoxText("inner", MB_OK);
        EXPECT_EQ(inner.m_messages.size(), 1u);
    }
    MessageBoxText("outer", MB_OK);
    // Comparing the whole list also shows that "inner" never reached the outer layer.
    EXPECT_EQ(outer.Texts(), std::vector<std::string>{"outer"});
}

} // namespace
