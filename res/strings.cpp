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
    {IDS_CLI_LINE_UNFINISHED, "the unfinished last line was not calculated (its line break had "
                              "not come)"},
    {IDS_CLI_UNKNOWN_COMMAND, "unknown command :%1 (try :help)"},
    {IDS_CLI_NO_VARIABLE, "no variable named %1"},
    {IDS_CLI_USAGE_DEL, "usage: :del NAME"},
    {IDS_CLI_USAGE_VARS, "usage: :vars [dec|hex|bin|expr]"},
    {IDS_CLI_USAGE_BASE, "usage: :base in|out 2|10|16"},
    {IDS_CLI_WRITE_ERROR, "marlu32-cli: write error: %1"},
    {IDS_CLI_NO_PROFILE_FOLDER, "neither XDG_CONFIG_HOME nor HOME names a folder for the "
                                "variables; they will not be saved"},
    {IDS_CLI_NOT_ALL_STORED, "some variables could not be stored"},
    {IDS_CLI_OPTION_NEEDS_VALUE, "option %1 needs a value"},
    {IDS_CLI_PROFILE_NEEDS_FILE, "option --profile needs a file name"},
    {IDS_CLI_BAD_BASE, "bad base '%1' for %2 (use 2, 10 or 16)"},
    {IDS_CLI_OPTION_TAKES_NO_VALUE, "option %1 takes no value"},
    {IDS_CLI_UNKNOWN_OPTION, "unknown option %1"},
    {IDS_CLI_PROFILE_EXCLUSIVE, "--profile and --no-profile exclude each other"},
    {IDS_CLI_USAGE, "usage: marlu32-cli [--base-in B] [--base-out B] [--echo]\n"
                    "                   [--profile FILE | --no-profile] [EXPRESSION ...]\n"
                    "\n"
                    "Evaluates each EXPRESSION, or each line of standard input when none is\n"
                    "given, and prints its result.  B is 2, 10 or 16 (default 10).\n"
                    "\n"
                    "  --base-in B    base of number literals without a prefix\n"
                    "  --base-out B   base in which results are printed\n"
                    "  --echo         print \"EXPRESSION → RESULT\" instead of the result alone\n"
                    "  --profile FILE keep the variables in the registry file FILE instead of\n"
                    "                 the default place (see --help)\n"
                    "  --no-profile   neither read nor write any stored variables\n"
                    "  --help         show this text\n"
                    "  --version      show the version\n"
                    "  --             end of options (for an expression such as -x)\n"
                    "\n"
                    "A line that starts with \":\" is a command; \":help\" lists them.\n"},
    {IDS_CLI_HELP_DETAILS,
     "\n"
     "Variables:\n"
#ifdef _WIN32
     "  Kept in the registry of the user, under\n"
     "  HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\variables-deafult, shared\n"
     "  with the Marlu32 window.  --profile FILE keeps them in a registry file\n"
     "  (REGEDIT4) instead, one that regedit can import and export.\n"
#else
     "  Kept in $XDG_CONFIG_HOME/marlu32/registry.reg ($HOME/.config when\n"
     "  XDG_CONFIG_HOME is unset, empty or not absolute), a REGEDIT4 registry\n"
     "  file shared with the Marlu32 window; regedit on Windows can import it.\n"
#endif
     "  A save merges with what another Marlu32 program saved meanwhile; a run\n"
     "  that changes no variable leaves them as they are.\n"
     "\n"
     "Language:\n"
#ifdef _WIN32
     "  The messages are in Japanese when the Windows display language is\n"
     "  Japanese, in English otherwise.\n"
#else
     "  The first of LC_ALL, LC_MESSAGES and LANG that is set and not empty\n"
     "  chooses the language of the messages: Japanese when it starts with \"ja\",\n"
     "  English otherwise.\n"
#endif
     "  Numbers are read and printed the same way in every locale.\n"
     "\n"
     "Exit status:\n"
     "  0  every line succeeded and the variables were saved\n"
     "  1  a line failed, the variables could not be saved, or the results could\n"
     "     not be written\n"
     "  2  the options were wrong\n"
     "\n"
#ifdef _WIN32
     "Ctrl+C, Ctrl+Break and closing the console window stop the calculator\n"
     "before the next line; it saves the variables, then ends.  A line that has\n"
     "not come whole (its line break, or the end of the input) is not calculated.\n"
     "At the prompt, Ctrl+C discards the line being typed, and Ctrl+Z then Enter\n"
     "ends the input.\n"
#else
     "SIGINT, SIGTERM and SIGHUP stop the calculator before the next line; it\n"
     "saves the variables, then ends by the same signal.  A line that has not\n"
     "come whole (its line break, or the end of the input) is not calculated.\n"
     "At the prompt of a terminal, Ctrl+C discards the line being typed and\n"
     "Ctrl+D ends the input.\n"
#endif
    },
    {IDS_CLI_COMMAND_HELP,
     "Commands (a line that starts with \":\"):\n"
     "  :def NAME EXPR       define NAME by the expression EXPR (the rest of the line)\n"
     "  :del NAME            delete the variable NAME (the rest of the line, blanks\n"
     "                       at its ends included)\n"
     "  :delall              delete every variable but _result, pi and e\n"
     "  :vars [dec|hex|bin|expr]\n"
     "                       list the variables: name, kind, value (or expression)\n"
     "                       kinds: 0 _result, 1 variable, 2 constant, 3 expression\n"
     "                       \\, TAB, LF and CR in names and texts read \\\\ \\t \\n \\r,\n"
     "                       a space at either end \\s\n"
     "  :base in|out 2|10|16 set the input or output base\n"
     "  :help                show this text\n"
     "  :quit                end the run here (as the end of the input does)\n"
     "Any other line is a calculation; _result holds the last result.\n"},
    {IDS_FILE_CANNOT_LOCK, "cannot lock %1: %2"},
    {IDS_FILE_STAYS_LOCKED, "%1 stays locked by another process"},
    {IDS_FILE_CANNOT_KEEP_COPY, "cannot keep a copy of the damaged file as %1: %2"},
    {IDS_FILE_FOREIGN_LINK, "%1 is a symbolic link of another user in %2, a folder that everyone "
                            "may write, so it is not followed"},
    {IDS_FILE_DANGLING_LINK, "%1 is a symbolic link to %2, which does not exist"},
    {IDS_FILE_CANNOT_CREATE_FOLDER, "cannot create the folder %1: %2"},
    {IDS_FILE_LINK_NO_FOLDER, "%1 is a symbolic link to %2, whose folder %3 does not exist"},
    {IDS_FILE_FOLDER_LINK_LOOP, "the folder %1 is a loop of symbolic links"},
    {IDS_FILE_LINK_LOOP, "it is a loop of symbolic links"},
    {IDS_FILE_LINK_TO_FOLDER_NAMED, "it is a symbolic link to the folder %1"},
    {IDS_FILE_CANNOT_OPEN_FOLDER, "cannot open the folder %1: %2"},
    {IDS_FILE_FOLDER_OF_OTHER, "the folder %1 belongs to another user"},
    {IDS_FILE_CANNOT_CREATE_TEMP, "cannot create a temporary file in %1: %2"},
    {IDS_FILE_CANNOT_CHMOD_TEMP, "cannot set the permissions of a temporary file in %1: %2"},
    {IDS_FILE_CANNOT_WRITE_TEMP, "cannot write a temporary file in %1: %2"},
    {IDS_FILE_CANNOT_REPLACE, "cannot replace %1: %2"},
    {IDS_FILE_LINK_TO_NOTHING, "it is a symbolic link to nothing"},
    {IDS_FILE_LINK_TO_FOLDER, "it is a symbolic link to a folder"},
    {IDS_ERROR_NUMBER, "error %1"},
    {IDS_ERROR_NUMBER_TEXT, "%2"},
    {IDS_WINDOWS_ERROR, "Windows error %1"},
    {IDS_ERRNO_FIRST + 0, "Operation not permitted"},
    {IDS_ERRNO_FIRST + 1, "No such file or directory"},
    {IDS_ERRNO_FIRST + 2, "Input/output error"},
    {IDS_ERRNO_FIRST + 3, "Cannot allocate memory"},
    {IDS_ERRNO_FIRST + 4, "Permission denied"},
    {IDS_ERRNO_FIRST + 5, "Device or resource busy"},
    {IDS_ERRNO_FIRST + 6, "File exists"},
    {IDS_ERRNO_FIRST + 7, "Invalid cross-device link"},
    {IDS_ERRNO_FIRST + 8, "Not a directory"},
    {IDS_ERRNO_FIRST + 9, "Is a directory"},
    {IDS_ERRNO_FIRST + 10, "Invalid argument"},
    {IDS_ERRNO_FIRST + 11, "Too many open files"},
    {IDS_ERRNO_FIRST + 12, "File too large"},
    {IDS_ERRNO_FIRST + 13, "No space left on device"},
    {IDS_ERRNO_FIRST + 14, "Read-only file system"},
    {IDS_ERRNO_FIRST + 15, "File name too long"},
    {IDS_ERRNO_FIRST + 16, "Directory not empty"},
    {IDS_ERRNO_FIRST + 17, "Too many levels of symbolic links"},
    {IDS_ERRNO_FIRST + 18, "Interrupted system call"},
    {IDS_ERRNO_FIRST + 19, "Resource temporarily unavailable"},
    {IDS_ERRNO_FIRST + 20, "Resource deadlock avoided"},
    {IDS_ERRNO_FIRST + 21, "Disk quota exceeded"},
    {IDS_REG_CANNOT_MAKE_MUTEX, "cannot make the mutex %1: %2"},
    {IDS_REG_STAYS_LOCKED, "another program kept the settings locked for ten seconds"},
    {IDS_REG_CANNOT_WAIT_MUTEX, "cannot wait for the mutex %1: %2"},
    {IDS_REG_CANNOT_OPEN, "cannot open %1: %2"},
    {IDS_REG_CANNOT_READ, "cannot read the values of %1: %2"},
    {IDS_REG_CANNOT_CREATE, "cannot create %1: %2"},
    {IDS_REG_CANNOT_SET, "cannot set %1 in %2: %3"},
    {IDS_REG_CANNOT_DELETE, "cannot delete %1 in %2: %3"},
    {IDS_REG_CANNOT_FLUSH, "cannot flush %1: %2"},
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
    {IDS_CLI_LINE_UNFINISHED, "最後の行は改行が届く前に入力が止まったため、計算していません"},
    {IDS_CLI_UNKNOWN_COMMAND, "不明なコマンドです: :%1 (:help でコマンドの一覧を表示します)"},
    {IDS_CLI_NO_VARIABLE, "変数 %1 はありません"},
    {IDS_CLI_USAGE_DEL, "使い方: :del NAME"},
    {IDS_CLI_USAGE_VARS, "使い方: :vars [dec|hex|bin|expr]"},
    {IDS_CLI_USAGE_BASE, "使い方: :base in|out 2|10|16"},
    {IDS_CLI_WRITE_ERROR, "marlu32-cli: 書き込みエラー: %1"},
    {IDS_CLI_NO_PROFILE_FOLDER, "XDG_CONFIG_HOME も HOME も変数を保存するフォルダーを"
                                "指していないため、変数は保存されません"},
    {IDS_CLI_NOT_ALL_STORED, "一部の変数を保存できませんでした"},
    {IDS_CLI_OPTION_NEEDS_VALUE, "オプション %1 には値が必要です"},
    {IDS_CLI_PROFILE_NEEDS_FILE, "オプション --profile にはファイル名が必要です"},
    {IDS_CLI_BAD_BASE, "%2 の基数 '%1' は使えません (2、10、16 のいずれかです)"},
    {IDS_CLI_OPTION_TAKES_NO_VALUE, "オプション %1 は値をとりません"},
    {IDS_CLI_UNKNOWN_OPTION, "不明なオプションです: %1"},
    {IDS_CLI_PROFILE_EXCLUSIVE, "--profile と --no-profile は同時に指定できません"},
    {IDS_CLI_USAGE, "使い方: marlu32-cli [--base-in B] [--base-out B] [--echo]\n"
                    "                    [--profile FILE | --no-profile] [EXPRESSION ...]\n"
                    "\n"
                    "EXPRESSION をそれぞれ計算して結果を表示します。EXPRESSION がなければ\n"
                    "標準入力の各行を計算します。B は 2、10、16 のいずれかです (既定は 10)。\n"
                    "\n"
                    "  --base-in B    接頭辞のない数値リテラルの基数\n"
                    "  --base-out B   結果を表示する基数\n"
                    "  --echo         結果だけでなく \"EXPRESSION → RESULT\" を表示する\n"
                    "  --profile FILE 変数を既定の場所ではなくレジストリファイル FILE に\n"
                    "                 保存する (--help を参照)\n"
                    "  --no-profile   保存された変数を読み込まず、書き込みもしない\n"
                    "  --help         この説明を表示する\n"
                    "  --version      バージョンを表示する\n"
                    "  --             オプションの終わり (-x のような式の前に)\n"
                    "\n"
                    "\":\" で始まる行はコマンドです。\":help\" でコマンドの一覧を表示します。\n"},
    {IDS_CLI_HELP_DETAILS,
     "\n"
     "変数:\n"
#ifdef _WIN32
     "  ユーザーのレジストリの\n"
     "  HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\variables-deafult に保存し、\n"
     "  Marlu32 のウィンドウと共有します。--profile FILE を指定すると、代わりに\n"
     "  regedit で取り込みと書き出しのできるレジストリファイル (REGEDIT4) に\n"
     "  保存します。\n"
#else
     "  $XDG_CONFIG_HOME/marlu32/registry.reg に保存します (XDG_CONFIG_HOME が\n"
     "  設定されていないか、空か、絶対パスでないときは $HOME/.config の下)。\n"
     "  Marlu32 のウィンドウと共有する REGEDIT4 形式のレジストリファイルで、\n"
     "  Windows の regedit で取り込めます。\n"
#endif
     "  保存のときは、その間に別の Marlu32 プログラムが保存した内容とマージします。\n"
     "  変数を変更しなかった実行では、保存された変数はそのまま残ります。\n"
     "\n"
     "言語:\n"
#ifdef _WIN32
     "  Windows の表示言語が日本語ならメッセージは日本語、それ以外は英語です。\n"
#else
     "  LC_ALL、LC_MESSAGES、LANG のうち、設定されていて空でない最初のものが\n"
     "  メッセージの言語を決めます。\"ja\" で始まれば日本語、それ以外は英語です。\n"
#endif
     "  数値はどのロケールでも同じ形で読み書きします。\n"
     "\n"
     "終了ステータス:\n"
     "  0  すべての行が成功し、変数を保存した\n"
     "  1  失敗した行があった、変数を保存できなかった、または結果を書き込めなかった\n"
     "  2  オプションが誤っていた\n"
     "\n"
#ifdef _WIN32
     "Ctrl+C、Ctrl+Break、コンソールウィンドウを閉じる操作で、次の行の前で止まり、\n"
     "変数を保存してから終了します。改行 (または入力の終わり) まで届いていない行は\n"
     "計算しません。プロンプトでは、Ctrl+C で入力中の行を破棄し、Ctrl+Z に続けて\n"
     "Enter で入力を終えます。\n"
#else
     "SIGINT、SIGTERM、SIGHUP を受けると次の行の前で止まり、変数を保存してから\n"
     "同じシグナルで終了します。改行 (または入力の終わり) まで届いていない行は\n"
     "計算しません。端末のプロンプトでは、Ctrl+C で入力中の行を破棄し、Ctrl+D で\n"
     "入力を終えます。\n"
#endif
    },
    {IDS_CLI_COMMAND_HELP,
     "コマンド (\":\" で始まる行):\n"
     "  :def NAME EXPR       NAME を式 EXPR (行の残り) で定義する\n"
     "  :del NAME            変数 NAME を削除する (行の残り、両端の空白も含む)\n"
     "  :delall              _result、pi、e 以外のすべての変数を削除する\n"
     "  :vars [dec|hex|bin|expr]\n"
     "                       変数の一覧: 名前、種類、値 (または式)\n"
     "                       種類: 0 _result、1 変数、2 定数、3 式\n"
     "                       名前と式の \\、TAB、LF、CR は \\\\ \\t \\n \\r、\n"
     "                       両端の空白は \\s と書く\n"
     "  :base in|out 2|10|16 入力または出力の基数を設定する\n"
     "  :help                この説明を表示する\n"
     "  :quit                ここで実行を終える (入力の終わりと同じ)\n"
     "ほかの行は計算です。_result は最後の結果を保持します。\n"},
    {IDS_FILE_CANNOT_LOCK, "%1 をロックできません: %2"},
    {IDS_FILE_STAYS_LOCKED, "%1 はほかのプロセスがロックしたままです"},
    {IDS_FILE_CANNOT_KEEP_COPY, "壊れたファイルのコピーを %1 として残せません: %2"},
    {IDS_FILE_FOREIGN_LINK, "%1 は、だれでも書き込めるフォルダー %2 "
                            "にあるほかのユーザーのシンボリックリンクなので、たどりません"},
    {IDS_FILE_DANGLING_LINK, "%1 は存在しない %2 へのシンボリックリンクです"},
    {IDS_FILE_CANNOT_CREATE_FOLDER, "フォルダー %1 を作成できません: %2"},
    {IDS_FILE_LINK_NO_FOLDER,
     "%1 は %2 へのシンボリックリンクですが、そのフォルダー %3 は存在しません"},
    {IDS_FILE_FOLDER_LINK_LOOP, "フォルダー %1 はシンボリックリンクの輪になっています"},
    {IDS_FILE_LINK_LOOP, "シンボリックリンクの輪になっています"},
    {IDS_FILE_LINK_TO_FOLDER_NAMED, "フォルダー %1 へのシンボリックリンクです"},
    {IDS_FILE_CANNOT_OPEN_FOLDER, "フォルダー %1 を開けません: %2"},
    {IDS_FILE_FOLDER_OF_OTHER, "フォルダー %1 はほかのユーザーのものです"},
    {IDS_FILE_CANNOT_CREATE_TEMP, "%1 に一時ファイルを作成できません: %2"},
    {IDS_FILE_CANNOT_CHMOD_TEMP, "%1 の一時ファイルのアクセス許可を設定できません: %2"},
    {IDS_FILE_CANNOT_WRITE_TEMP, "%1 の一時ファイルに書き込めません: %2"},
    {IDS_FILE_CANNOT_REPLACE, "%1 を置き換えられません: %2"},
    {IDS_FILE_LINK_TO_NOTHING, "どこも指していないシンボリックリンクです"},
    {IDS_FILE_LINK_TO_FOLDER, "フォルダーへのシンボリックリンクです"},
    {IDS_ERROR_NUMBER, "エラー %1"},
    {IDS_ERROR_NUMBER_TEXT, "エラー %1 (%2)"},
    {IDS_WINDOWS_ERROR, "Windows のエラー %1"},
    {IDS_ERRNO_FIRST + 0, "許可されていない操作です"},
    {IDS_ERRNO_FIRST + 1, "そのようなファイルやディレクトリはありません"},
    {IDS_ERRNO_FIRST + 2, "入力/出力エラーです"},
    {IDS_ERRNO_FIRST + 3, "メモリを確保できません"},
    {IDS_ERRNO_FIRST + 4, "許可がありません"},
    {IDS_ERRNO_FIRST + 5, "デバイスもしくはリソースがビジー状態です"},
    {IDS_ERRNO_FIRST + 6, "ファイルが存在します"},
    {IDS_ERRNO_FIRST + 7, "無効なクロスデバイスリンクです"},
    {IDS_ERRNO_FIRST + 8, "ディレクトリではありません"},
    {IDS_ERRNO_FIRST + 9, "ディレクトリです"},
    {IDS_ERRNO_FIRST + 10, "無効な引数です"},
    {IDS_ERRNO_FIRST + 11, "開いているファイルが多すぎます"},
    {IDS_ERRNO_FIRST + 12, "ファイルが大きすぎます"},
    {IDS_ERRNO_FIRST + 13, "デバイスに空き領域がありません"},
    {IDS_ERRNO_FIRST + 14, "読み込み専用ファイルシステムです"},
    {IDS_ERRNO_FIRST + 15, "ファイル名が長すぎます"},
    {IDS_ERRNO_FIRST + 16, "ディレクトリが空ではありません"},
    {IDS_ERRNO_FIRST + 17, "シンボリックリンクの階層が多すぎます"},
    {IDS_ERRNO_FIRST + 18, "システムコールが中断されました"},
    {IDS_ERRNO_FIRST + 19, "リソースが一時的に利用できません"},
    {IDS_ERRNO_FIRST + 20, "リソースのデッドロックを回避しました"},
    {IDS_ERRNO_FIRST + 21, "ディスク使用量の制限を超えました"},
    {IDS_REG_CANNOT_MAKE_MUTEX, "ミューテックス %1 を作成できません: %2"},
    {IDS_REG_STAYS_LOCKED, "ほかのプログラムが設定を 10 秒間ロックしたままでした"},
    {IDS_REG_CANNOT_WAIT_MUTEX, "ミューテックス %1 を待てません: %2"},
    {IDS_REG_CANNOT_OPEN, "%1 を開けません: %2"},
    {IDS_REG_CANNOT_READ, "%1 の値を読み込めません: %2"},
    {IDS_REG_CANNOT_CREATE, "%1 を作成できません: %2"},
    {IDS_REG_CANNOT_SET, "%2 の %1 を設定できません: %3"},
    {IDS_REG_CANNOT_DELETE, "%2 の %1 を削除できません: %3"},
    {IDS_REG_CANNOT_FLUSH, "%1 をディスクに書き出せません: %2"},
    {AFX_IDS_APP_TITLE, "Marlu参拾弐号"},
};

// Checks two rules in one pass: both tables hold the same ids row by row, and the ids rise
// strictly.
template <std::size_t N, std::size_t M>
constexpr bool SameIdsInOrder(const StringEntry (&a)[N], const StringEntry (&b)[M])
{
    // Separate lengths N and M let unequal tables reach this test and fail the assertion, and b[i]
    // below stays within bounds.
    if (N != M) return false;
    for (std::size_t i = 0; i < N; ++i) {
        if (a[i].nID != b[i].nID) return false;
        // The first row has no predecessor; without i > 0 the index would wrap and read outside
        // the array. Using >= rejects duplicates too, while gaps are fine: 107 followed by 109
        // passes, 109 followed by 109 fails. Testing a alone is enough, as b has just been found
        // to hold the same ids.
        if (i > 0 && a[i - 1].nID >= a[i].nID) return false;
    }
    return true;
}
// A string added to one language only, or put in the wrong place, stops the build here instead of
// showing up as a missing text at run time.
static_assert(SameIdsInOrder(s_english, s_japanese),
              "the string tables must hold the same ids, in ascending order");

// The first column is the key for finding a row. Match it by content, not by pointer, because
// equal literals in different source files need not share an address. The two number messages are
// raised in Japanese already, so their raised and shown texts are the same; only the syntax error
// is replaced for the window.
constexpr EngineMessageEntry s_engineMessages[] = {
    {ENGINE_MSG_SYNTAX, "文法が違います", "syntax error"},
    {ENGINE_MSG_BAD_FLOAT, ENGINE_MSG_BAD_FLOAT, "bad floating-point number"},
    {ENGINE_MSG_BAD_INTEGER, ENGINE_MSG_BAD_INTEGER, "bad hexadecimal or binary number"},
};

} // namespace

// The view refers to static storage and stays valid for the whole run.
std::span<const EngineMessageEntry> GetEngineMessages() { return s_engineMessages; }

// Both tables hold the same ids, so an id found in one language is found in the other.
std::span<const StringEntry> GetStringTable(ResLanguage language)
{
    // English serves every value other than Japanese, so the result is never empty.
    if (language == ResLanguage::Japanese) return s_japanese;
    return s_english;
}
