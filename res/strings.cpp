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
    {IDS_PROFILE_EMPTY, "The settings file %1 is empty. The settings start empty; the file holds "
                        "nothing, so no copy of it is kept."},
    {IDS_STORED_VARIABLE_MISSING,
     "1 of the %1 stored variables is missing from the file (%2); the others are loaded."},
    {IDS_STORED_VARIABLES_ALL_MISSING, "All %1 stored variables are missing from the file (%2)."},
    {IDS_STORED_VARIABLE_ONLY_MISSING, "The one stored variable is missing from the file (%1)."},
    {IDS_NO_COUNT, "There is no %1, so the %2 variables stored in the file are not loaded."},
    {IDS_NO_COUNT_ONE, "There is no %1, so the variable stored in the file is not loaded."},
    {IDS_COUNT_NOT_DWORD, "%1 is %2, not a dword, so no stored variable is loaded."},
    {IDS_STORED_NUMBER, "number %1"},
    {IDS_STORED_NUMBERS, "numbers %1"},
    {IDS_STORED_NAMED, "%1 (number %2)"},
    {IDS_NAME_NOT_TEXT, "%1 is %2, not text, so the variable is skipped"},
    {IDS_NOT_DWORD_DEFAULT, "%1 is %2, not a dword, so %3 is used"},
    {IDS_NO_VALUE, "there is no %1 for its value, so the variable is skipped"},
    {IDS_VALUE_NOT_BINARY,
     "%1 is %2, not binary (the 8 bytes of a value), so the variable is skipped"},
    {IDS_VALUE_TOO_LONG,
     "%1 holds %2 bytes, more than the 8 of a value, so the variable is skipped"},
    {IDS_EXPRESSION_NOT_TEXT, "%1 is %2, not text, so the expression is empty"},
    {IDS_TYPE_TEXT, "text"},
    {IDS_TYPE_BINARY, "binary"},
    {IDS_TYPE_DWORD, "a dword"},
    {IDS_TYPE_DWORD_SIZED, "a dword of %1 bytes"},
    {IDS_TYPE_QWORD, "a qword"},
    {IDS_TYPE_OTHER, "hex(%1)"},
    {IDS_REASONS_JOIN, "; "},
    {IDS_HIVE_NOT_UTF16, "the line is not valid UTF-16 text"},
    {IDS_HIVE_NOT_UTF8, "the line is not valid UTF-8 text"},
    {IDS_HIVE_NO_HEADER,
     "the file does not begin with REGEDIT4 or Windows Registry Editor Version 5.00"},
    {IDS_HIVE_BAD_LINE, "the line is not a key, a value or a comment"},
    {IDS_HIVE_HEX_PAST_END, "the hex data goes on past the end of the file"},
    {IDS_HIVE_KEY_NOT_CLOSED, "the key name is not closed by ]"},
    {IDS_HIVE_TEXT_AFTER_KEY, "there is text after the key name"},
    {IDS_HIVE_KEY_INVALID, "the key name is not valid"},
    {IDS_HIVE_ROOT_UNDELETABLE, "a root key cannot be deleted"},
    {IDS_HIVE_NAME_NOT_CLOSED, "the value name is not closed by a quote"},
    {IDS_HIVE_NO_EQUALS, "= is missing after the value name"},
    {IDS_HIVE_TEXT_AFTER_VALUE, "there is text after the value"},
    {IDS_HIVE_STRING_NOT_CLOSED, "the string is not closed by a quote"},
    {IDS_HIVE_BAD_DWORD, "the dword data is not 1 to 8 hex digits"},
    {IDS_HIVE_BAD_HEX_TYPE, "the hex type is not valid"},
    {IDS_HIVE_UNKNOWN_TYPE, "the data type is unknown"},
    {IDS_HIVE_HEX_NOT_CONTINUED, "the hex data ends in a backslash but does not go on"},
    {IDS_HIVE_BAD_HEX, "the hex data is not valid"},
    {IDS_HIVE_BAD_STRING_DATA, "the string data is not valid text"},
    {IDS_HIVE_VALUE_OUTSIDE_KEY, "the value is not inside a key"},
    {IDS_HIVE_NAME_LINE_BREAK, "the value name holds a line break"},
    {IDS_HIVE_KEY_FULL, "too many names in one registry key"},
    {IDS_HIVE_LINE, "line %1: %2"},
    {IDS_HIVE_MORE, "; …"},
    {IDS_FLUSH_NO_FILE, "the path names no file"},
    {IDS_FLUSH_NO_FOLDER, "the folder %1 does not exist"},
    {IDS_FLUSH_CANNOT_READ, "cannot read %1, so it is left as it is: %2"},
    {IDS_FLUSH_CANNOT_OPEN_FOLDER, "cannot open the folder %1: %2"},
    {IDS_FLUSH_CANNOT_WRITE, "cannot write %1, so it is left as it is: %2"},
    {IDS_FLUSH_TOO_LARGE, "the settings would take %1 bytes, more than a settings file can hold "
                          "(%2), so %3 is left as it is"},
    {IDS_FLUSH_NOT_SYNCED,
     "%1 was replaced, but the folder could not be synced, so the change may not last: %2"},
    {IDS_FILE_NOT_REGULAR, "it is not a regular file"},
    {IDS_FILE_TOO_LARGE, "it is larger than %1"},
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
    {IDS_PROFILE_EMPTY,
     "設定ファイル %1 は空です。設定は空の状態で始まります。中身がないため、コピーは残しません。"},
    {IDS_STORED_VARIABLE_MISSING,
     "保存された %1 個の変数のうち 1 個がファイルにありません (%2)。ほかの変数は読み込みました。"},
    {IDS_STORED_VARIABLES_ALL_MISSING, "保存された %1 個の変数がすべてファイルにありません (%2)。"},
    {IDS_STORED_VARIABLE_ONLY_MISSING, "保存された 1 個の変数がファイルにありません (%1)。"},
    {IDS_NO_COUNT, "%1 がないため、ファイルに保存された %2 個の変数は読み込みません。"},
    {IDS_NO_COUNT_ONE, "%1 がないため、ファイルに保存された変数は読み込みません。"},
    {IDS_COUNT_NOT_DWORD, "%1 は DWORD ではなく%2のため、保存された変数は読み込みません。"},
    {IDS_STORED_NUMBER, "番号 %1"},
    {IDS_STORED_NUMBERS, "番号 %1"},
    {IDS_STORED_NAMED, "%1 (番号 %2)"},
    {IDS_NAME_NOT_TEXT, "%1 は文字列ではなく%2のため、変数を読み飛ばします"},
    {IDS_NOT_DWORD_DEFAULT, "%1 は DWORD ではなく%2のため、%3 を使います"},
    {IDS_NO_VALUE, "値の %1 がないため、変数を読み飛ばします"},
    {IDS_VALUE_NOT_BINARY, "%1 はバイナリ (値の 8 バイト) ではなく%2のため、変数を読み飛ばします"},
    {IDS_VALUE_TOO_LONG, "%1 は %2 バイトで、値の 8 バイトより長いため、変数を読み飛ばします"},
    {IDS_EXPRESSION_NOT_TEXT, "%1 は文字列ではなく%2のため、式は空になります"},
    {IDS_TYPE_TEXT, "文字列"},
    {IDS_TYPE_BINARY, "バイナリ"},
    {IDS_TYPE_DWORD, "DWORD"},
    {IDS_TYPE_DWORD_SIZED, "%1 バイトの DWORD"},
    {IDS_TYPE_QWORD, "QWORD"},
    {IDS_TYPE_OTHER, "hex(%1)"},
    {IDS_REASONS_JOIN, "、"},
    {IDS_HIVE_NOT_UTF16, "行が正しい UTF-16 のテキストではありません"},
    {IDS_HIVE_NOT_UTF8, "行が正しい UTF-8 のテキストではありません"},
    {IDS_HIVE_NO_HEADER,
     "ファイルが REGEDIT4 でも Windows Registry Editor Version 5.00 でも始まっていません"},
    {IDS_HIVE_BAD_LINE, "行がキーでも値でもコメントでもありません"},
    {IDS_HIVE_HEX_PAST_END, "hex のデータがファイルの終わりを越えて続いています"},
    {IDS_HIVE_KEY_NOT_CLOSED, "キー名が ] で閉じられていません"},
    {IDS_HIVE_TEXT_AFTER_KEY, "キー名の後に文字があります"},
    {IDS_HIVE_KEY_INVALID, "キー名が正しくありません"},
    {IDS_HIVE_ROOT_UNDELETABLE, "ルートキーは削除できません"},
    {IDS_HIVE_NAME_NOT_CLOSED, "値の名前が引用符で閉じられていません"},
    {IDS_HIVE_NO_EQUALS, "値の名前の後に = がありません"},
    {IDS_HIVE_TEXT_AFTER_VALUE, "値の後に文字があります"},
    {IDS_HIVE_STRING_NOT_CLOSED, "文字列が引用符で閉じられていません"},
    {IDS_HIVE_BAD_DWORD, "dword のデータが 1 から 8 桁の 16 進数ではありません"},
    {IDS_HIVE_BAD_HEX_TYPE, "hex の型が正しくありません"},
    {IDS_HIVE_UNKNOWN_TYPE, "データの型がわかりません"},
    {IDS_HIVE_HEX_NOT_CONTINUED,
     "hex のデータがバックスラッシュで終わっていますが、続きがありません"},
    {IDS_HIVE_BAD_HEX, "hex のデータが正しくありません"},
    {IDS_HIVE_BAD_STRING_DATA, "文字列のデータが正しいテキストではありません"},
    {IDS_HIVE_VALUE_OUTSIDE_KEY, "値がキーの中にありません"},
    {IDS_HIVE_NAME_LINE_BREAK, "値の名前に改行があります"},
    {IDS_HIVE_KEY_FULL, "1 つのレジストリキーの名前が多すぎます"},
    {IDS_HIVE_LINE, "%1 行目: %2"},
    {IDS_HIVE_MORE, "、…"},
    {IDS_FLUSH_NO_FILE, "パスがファイルを指していません"},
    {IDS_FLUSH_NO_FOLDER, "フォルダー %1 がありません"},
    {IDS_FLUSH_CANNOT_READ, "%1 を読み込めないため、そのままにします: %2"},
    {IDS_FLUSH_CANNOT_OPEN_FOLDER, "フォルダー %1 を開けません: %2"},
    {IDS_FLUSH_CANNOT_WRITE, "%1 に書き込めないため、そのままにします: %2"},
    {IDS_FLUSH_TOO_LARGE,
     "設定は %1 バイトになり、設定ファイルに入る大きさ (%2) を超えるため、%3 はそのままにします"},
    {IDS_FLUSH_NOT_SYNCED,
     "%1 を置き換えましたが、フォルダーを同期できなかったため、変更が残らないことがあります: %2"},
    {IDS_FILE_NOT_REGULAR, "通常のファイルではありません"},
    {IDS_FILE_TOO_LARGE, "%1 より大きいファイルです"},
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
