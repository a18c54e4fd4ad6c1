// Resource identifiers shared by the string tables and the code that shows them.
#pragma once

// ORDER STRINGS: keep in step with both tables in strings.cpp.
#define IDS_ABOUTBOX                101 // system-menu item that opens the About box
#define IDS_RESERVED_UNDELETABLE    102
#define IDS_CONSTANT_UNASSIGNABLE   103
#define IDS_NAME_REQUIRED           104
#define IDS_RESERVED_NO_EXPRESSION  105
#define IDS_EXPRESSION_CYCLIC       106
#define IDS_NAME_ILLEGAL            107
#define IDS_ASSIGN_IN_DEFINITION    109
#define IDS_CONFIRM_DELETE_ALL      110
#define IDS_NAME_TOO_LONG           111 // an identifier longer than the lexer's buffer
#define IDS_PROFILE_DAMAGED         112 // %1 the settings file, %2 what could not be read
#define IDS_PROFILE_NOT_SAVED       113 // %1 the settings file, %2 why
#define IDS_PROFILE_UNREADABLE      114 // %1 the settings file, %2 why
#define IDS_STORED_VARIABLE         125 // %1 which stored variable, %2 what was wrong with it
#define IDS_STORED_VARIABLES_MISSING 126 // %1 how many of %2 stored variables, %3 their numbers
#define IDS_OUT_OF_MEMORY 140
#define IDS_PROFILE_EMPTY 141                // %1 the settings file
#define IDS_STORED_VARIABLE_MISSING 142      // %1 how many stored variables, %2 its number
#define IDS_STORED_VARIABLES_ALL_MISSING 143 // %1 how many stored variables, %2 their numbers
#define IDS_STORED_VARIABLE_ONLY_MISSING 144 // %1 its number
#define IDS_NO_COUNT 145                     // %1 the count's entry, %2 how many stored variables
#define IDS_NO_COUNT_ONE 146                 // %1 the count's entry
#define IDS_COUNT_NOT_DWORD 147              // %1 the count's entry, %2 its type
#define IDS_STORED_NUMBER 148                // %1 a number
#define IDS_STORED_NUMBERS 149               // %1 numbers, comma-separated
#define IDS_STORED_NAMED 150                 // %1 a quoted name, %2 its number
#define IDS_NAME_NOT_TEXT 151                // %1 an entry, %2 its type
#define IDS_NOT_DWORD_DEFAULT 152            // %1 an entry, %2 its type, %3 the default used
#define IDS_NO_VALUE 153                     // %1 an entry
#define IDS_VALUE_NOT_BINARY 154             // %1 an entry, %2 its type
#define IDS_VALUE_TOO_LONG 155               // %1 an entry, %2 its size
#define IDS_EXPRESSION_NOT_TEXT 156          // %1 an entry, %2 its type
#define IDS_TYPE_TEXT 157                    // registry types as the notes name them
#define IDS_TYPE_BINARY 158
#define IDS_TYPE_DWORD 159
#define IDS_TYPE_DWORD_SIZED 160 // %1 its size
#define IDS_TYPE_QWORD 161
#define IDS_TYPE_OTHER 162   // %1 the type number
#define IDS_REASONS_JOIN 163 // between two reasons of one note
#define IDS_HIVE_NOT_UTF16 170
#define IDS_HIVE_NOT_UTF8 171
#define IDS_HIVE_NO_HEADER 172
#define IDS_HIVE_BAD_LINE 173
#define IDS_HIVE_HEX_PAST_END 174
#define IDS_HIVE_KEY_NOT_CLOSED 175
#define IDS_HIVE_TEXT_AFTER_KEY 176
#define IDS_HIVE_KEY_INVALID 177
#define IDS_HIVE_ROOT_UNDELETABLE 178
#define IDS_HIVE_NAME_NOT_CLOSED 179
#define IDS_HIVE_NO_EQUALS 180
#define IDS_HIVE_TEXT_AFTER_VALUE 181
#define IDS_HIVE_STRING_NOT_CLOSED 182
#define IDS_HIVE_BAD_DWORD 183
#define IDS_HIVE_BAD_HEX_TYPE 184
#define IDS_HIVE_UNKNOWN_TYPE 185
#define IDS_HIVE_HEX_NOT_CONTINUED 186
#define IDS_HIVE_BAD_HEX 187
#define IDS_HIVE_BAD_STRING_DATA 188
#define IDS_HIVE_VALUE_OUTSIDE_KEY 189
#define IDS_HIVE_NAME_LINE_BREAK 190
#define IDS_HIVE_KEY_FULL 191
#define IDS_HIVE_LINE 192 // %1 a line number, %2 what is wrong on it
#define IDS_HIVE_MORE 193 // after the problems shown, when there are more
#define IDS_FLUSH_NO_FILE 200
#define IDS_FLUSH_NO_FOLDER 201          // %1 a folder
#define IDS_FLUSH_CANNOT_READ 202        // %1 the file, %2 why
#define IDS_FLUSH_CANNOT_OPEN_FOLDER 203 // %1 a folder, %2 why
#define IDS_FLUSH_CANNOT_WRITE 204       // %1 the file, %2 why
#define IDS_FLUSH_TOO_LARGE 205          // %1 bytes, %2 the limit, %3 the file
#define IDS_FLUSH_NOT_SYNCED 206         // %1 the file, %2 why
#define IDS_FILE_NOT_REGULAR 210
#define IDS_FILE_TOO_LARGE 211 // %1 the limit
// The terminal calculator's own messages.
#define IDS_CLI_LINE_UNFINISHED 300 // input stopped before the last line's line break
#define IDS_CLI_UNKNOWN_COMMAND 301 // %1 the command line without its ":"
#define IDS_CLI_NO_VARIABLE 302     // %1 the name, escaped as :vars writes it
#define IDS_CLI_USAGE_DEL 303
#define IDS_CLI_USAGE_VARS 304
#define IDS_CLI_USAGE_BASE 305
#define IDS_CLI_WRITE_ERROR 306 // %1 the system's reason
#define IDS_CLI_NO_PROFILE_FOLDER 307
#define IDS_CLI_NOT_ALL_STORED 308
#define IDS_CLI_OPTION_NEEDS_VALUE 309 // %1 the option
#define IDS_CLI_PROFILE_NEEDS_FILE 310
#define IDS_CLI_BAD_BASE 311              // %1 the value, %2 the option
#define IDS_CLI_OPTION_TAKES_NO_VALUE 312 // %1 the option
#define IDS_CLI_UNKNOWN_OPTION 313        // %1 the option
#define IDS_CLI_PROFILE_EXCLUSIVE 314
#define IDS_CLI_USAGE 315        // the usage, printed on a usage error and by --help
#define IDS_CLI_HELP_DETAILS 316 // the rest of --help
#define IDS_CLI_COMMAND_HELP 317 // :help
// The file layer's reasons (platform/atomicfile*.cpp).
#define IDS_FILE_CANNOT_LOCK 400          // %1 the lock file, %2 why
#define IDS_FILE_STAYS_LOCKED 401         // %1 the lock file
#define IDS_FILE_CANNOT_KEEP_COPY 402     // %1 the copy, %2 why
#define IDS_FILE_FOREIGN_LINK 403         // %1 the link, %2 its folder
#define IDS_FILE_DANGLING_LINK 404        // %1 the link, %2 where it points
#define IDS_FILE_CANNOT_CREATE_FOLDER 405 // %1 the folder, %2 why
#define IDS_FILE_LINK_NO_FOLDER 406       // %1 the link, %2 where it points, %3 that folder
#define IDS_FILE_FOLDER_LINK_LOOP 407     // %1 the folder
#define IDS_FILE_LINK_LOOP 408
#define IDS_FILE_LINK_TO_FOLDER_NAMED 409 // %1 the folder
#define IDS_FILE_CANNOT_OPEN_FOLDER 410   // %1 the folder, %2 why
#define IDS_FILE_FOLDER_OF_OTHER 411      // %1 the folder
#define IDS_FILE_CANNOT_CREATE_TEMP 412   // %1 the folder, %2 why
#define IDS_FILE_CANNOT_CHMOD_TEMP 413    // %1 the folder, %2 why
#define IDS_FILE_CANNOT_WRITE_TEMP 414    // %1 the folder, %2 why
#define IDS_FILE_CANNOT_REPLACE 415       // %1 the file, %2 why
#define IDS_FILE_LINK_TO_NOTHING 416
#define IDS_FILE_LINK_TO_FOLDER 417
#define IDS_ERROR_NUMBER 418      // %1 an errno
#define IDS_ERROR_NUMBER_TEXT 419 // %1 an errno, %2 the C library's English text
#define IDS_WINDOWS_ERROR 420     // %1 a Windows error code
// The errnos of file work, in the order of platform/errtext.cpp (ORDER ERRNO).
#define IDS_ERRNO_FIRST 430
#define IDS_ERRNO_LAST 451
// The registry backend's reasons (hive/registry_win32.cpp).
#define IDS_REG_CANNOT_MAKE_MUTEX 460 // %1 the mutex, %2 why
#define IDS_REG_STAYS_LOCKED 461
#define IDS_REG_CANNOT_WAIT_MUTEX 462     // %1 the mutex, %2 why
#define IDS_REG_CANNOT_OPEN 463           // %1 the key, %2 why
#define IDS_REG_CANNOT_READ 464           // %1 the key, %2 why
#define IDS_REG_CANNOT_CREATE 465         // %1 the key, %2 why
#define IDS_REG_CANNOT_SET 466            // %1 the value, %2 the key, %3 why
#define IDS_REG_CANNOT_DELETE 467         // %1 the value, %2 the key, %3 why
#define IDS_REG_CANNOT_FLUSH 468          // %1 the key, %2 why
#define AFX_IDS_APP_TITLE           57344 // caption of every message box

// Dialog templates, menus, accelerators and pictures (res/dialogs.cpp,
// res/menus.cpp, res/accel.cpp, res/images).  A dialog and a menu may share a
// number: they are different kinds of resource.
#define IDD_ABOUTBOX                100
#define IDD_MARLU32_DIALOG          102
#define IDR_MAINFRAME               128 // the program's icon
#define IDB_VARKINDS                130 // four 8 x 11 kind pictures on red
#define IDD_DEFEXPR                 131
#define IDR_MENU_HISTORY            131
#define IDR_ACCELERATOR             134
#define IDD_FUNCLIST                138
#define IDR_MENU_VARS               150
#define IDM_ABOUTBOX                0x0010 // system-menu command of the About item

// Controls of the main dialog.
#define IDC_INPUT                   1001
#define IDC_HISTORY                 1003
#define IDC_VARS                    1004
#define IDC_EXIT                    1014
#define IDC_DEFINE_EXPR             1016
#define IDC_EDIT_EXPR               1017
#define IDC_TO_INPUT                1021 // the "up arrow" button
#define IDC_BASE_IN                 1023
#define IDC_RADIUS                  1024
#define IDC_BASE_OUT                1025
#define IDC_FUNCTIONS               1026 // also in the definition dialog
#define IDC_BACKSPACE               1028
#define IDC_KEY_0                   1100 // 1100 to 1109: the digits 0 to 9
#define IDC_KEY_9                   1109
#define IDC_KEY_POINT               1110
#define IDC_KEY_DIVIDE              1111
#define IDC_KEY_MULTIPLY            1112
#define IDC_KEY_PLUS                1113
#define IDC_KEY_MINUS               1114
#define IDC_KEY_OPEN                1116
#define IDC_KEY_CLOSE               1117
#define IDC_CLEAR                   1118
#define IDC_KEY_POWER               1013 // commands without a control
#define IDC_KEY_SHIFT_LEFT          1119
#define IDC_KEY_SHIFT_RIGHT         1120

// Controls of the definition dialog and the function picker.
#define IDC_EXPRESSION              1016
#define IDC_NAME                    1018
#define IDC_REFERENCE               1020
#define IDC_FUNCS                   1027

// Commands of the context menus and the accelerators.
#define ID_VARS_DELETE              32771
#define ID_VARS_INSERT_NAME         32772
#define ID_VARS_DELETE_ALL          32773
#define ID_HISTORY_COPY             32774
#define ID_HISTORY_CLEAR            32775
#define ID_VARS_INSERT_VALUE        32776
#define ID_VARS_EDIT_EXPR           32777
#define ID_VARS_NEW_EXPR            32778
#define ID_FORMAT_DECIMAL           33000 // 33000 + display format code
#define ID_FORMAT_HEX               33001
#define ID_FORMAT_BINARY            33002
#define ID_FORMAT_EXPRESSION        33003
#define ID_BASE_BINARY              33011
#define ID_BASE_DECIMAL             33012
#define ID_BASE_HEX                 33013
