// English and Japanese string tables, and the engine's messages.  Texts are
// UTF-8.
#include "res/strings.h"

#include "res/resource.h"

namespace {

// ORDER STRINGS
constexpr StringEntry s_english[] = {
    {IDS_ABOUTBOX, "&About Marlu32..."},
    {IDS_RESERVED_UNDELETABLE, "Reserved variables cannot be deleted"},
    {IDS_CONSTANT_UNASSIGNABLE, "Cannot assign value to constant"},
    {IDS_NAME_REQUIRED, "Name of variable must be specified"},
    {IDS_RESERVED_NO_EXPRESSION, "Cannot define expression to reserved variable"},
    {IDS_EXPRESSION_CYCLIC, "Expression is cyclic"},
    {IDS_NAME_ILLEGAL, "Name of variable is somewhat illegal"},
    {IDS_ASSIGN_IN_DEFINITION, "Cannot execute assignment within expression definition"},
    {IDS_CONFIRM_DELETE_ALL, "Do you wish to delete all expressions?"},
    {IDS_NAME_TOO_LONG, "Name is too long (at most 1023 characters)"},
    {IDS_PROFILE_DAMAGED, "The settings file %1 could not be read whole (%2). The settings that "
                          "could be read are used; before the file is written again, a copy of "
                          "it is kept beside it."},
    {IDS_PROFILE_NOT_SAVED, "The settings could not be saved to %1: %2"},
    {IDS_PROFILE_UNREADABLE, "The settings file %1 cannot be read (%2). The settings start "
                             "empty, and the file is not replaced."},
    {IDS_STORED_VARIABLE, "Stored variable %1: %2."},
    {IDS_STORED_VARIABLES_MISSING, "%1 of the %2 stored variables are missing from the file "
                                   "(%3); the others are loaded."},
    {IDS_OUT_OF_MEMORY, "There is not enough memory to go on. Nothing is saved: the settings "
                        "file is left as it is."},
    {AFX_IDS_APP_TITLE, "Marlu32"},
};

// ORDER STRINGS
constexpr StringEntry s_japanese[] = {
    {IDS_ABOUTBOX, "Marlu参拾弐号について (&A)..."},
    {IDS_RESERVED_UNDELETABLE, "予約変数は削除できません"},
    {IDS_CONSTANT_UNASSIGNABLE, "定数に代入はできません"},
    {IDS_NAME_REQUIRED, "変数名は必ず指定してください"},
    {IDS_RESERVED_NO_EXPRESSION, "予約変数には、式を定義できません"},
    {IDS_EXPRESSION_CYCLIC, "式がサイクリックです"},
    {IDS_NAME_ILLEGAL, "変数名が…"},
    {IDS_ASSIGN_IN_DEFINITION, "式の中では、代入演算はできません"},
    {IDS_CONFIRM_DELETE_ALL, "全ての式を削除してもよろしいですか?"},
    {IDS_NAME_TOO_LONG, "変数名が長すぎます (1023文字まで)"},
    {IDS_PROFILE_DAMAGED,
     "設定ファイル %1 の一部が読み込めませんでした (%2)。読み込めた設定を"
     "使います。ファイルを書き直す前に、そのコピーを同じフォルダーに残します。"},
    {IDS_PROFILE_NOT_SAVED, "設定を %1 に保存できませんでした: %2"},
    {IDS_PROFILE_UNREADABLE, "設定ファイル %1 を読み込めません (%2)。設定は空の状態で始まり、"
                             "ファイルは置き換えません。"},
    {IDS_STORED_VARIABLE, "保存された変数 %1: %2。"},
    {IDS_STORED_VARIABLES_MISSING, "保存された %2 個の変数のうち %1 個がファイルにありません "
                                   "(%3)。ほかの変数は読み込みました。"},
    {IDS_OUT_OF_MEMORY, "メモリが足りないため、続けられません。何も保存しません。設定ファイルは"
                        "そのままです。"},
    {AFX_IDS_APP_TITLE, "Marlu参拾弐号"},
};

template <std::size_t N, std::size_t M>
constexpr bool SameIdsInOrder(const StringEntry (&a)[N], const StringEntry (&b)[M])
{
    if (N != M) return false;
    for (std::size_t i = 0; i < N; ++i) {
        if (a[i].nID != b[i].nID) return false;
        if (i > 0 && a[i - 1].nID >= a[i].nID) return false;
    }
    return true;
}
static_assert(SameIdsInOrder(s_english, s_japanese),
              "the string tables must hold the same ids, in ascending order");

constexpr EngineMessageEntry s_engineMessages[] = {
    {ENGINE_MSG_SYNTAX, "文法が違います", "syntax error"},
    {ENGINE_MSG_BAD_FLOAT, ENGINE_MSG_BAD_FLOAT, "bad floating-point number"},
    {ENGINE_MSG_BAD_INTEGER, ENGINE_MSG_BAD_INTEGER, "bad hexadecimal or binary number"},
};

} // namespace

std::span<const EngineMessageEntry> GetEngineMessages() { return s_engineMessages; }

std::span<const StringEntry> GetStringTable(ResLanguage language)
{
    if (language == ResLanguage::Japanese) return s_japanese;
    return s_english;
}
