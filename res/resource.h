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
// The terminal calculator's own messages.
#define IDS_CLI_LINE_UNFINISHED 200 // input stopped before the last line's line break
#define IDS_CLI_UNKNOWN_COMMAND 201 // %1 the command line without its ":"
#define IDS_CLI_NO_VARIABLE 202     // %1 the name, escaped as :vars writes it
#define IDS_CLI_USAGE_DEL 203
#define IDS_CLI_USAGE_VARS 204
#define IDS_CLI_USAGE_BASE 205
#define IDS_CLI_WRITE_ERROR 206 // %1 the system's reason
#define IDS_CLI_NO_PROFILE_FOLDER 207
#define IDS_CLI_NOT_ALL_STORED 208
#define IDS_CLI_OPTION_NEEDS_VALUE 209 // %1 the option
#define IDS_CLI_PROFILE_NEEDS_FILE 210
#define IDS_CLI_BAD_BASE 211              // %1 the value, %2 the option
#define IDS_CLI_OPTION_TAKES_NO_VALUE 212 // %1 the option
#define IDS_CLI_UNKNOWN_OPTION 213        // %1 the option
#define IDS_CLI_PROFILE_EXCLUSIVE 214
#define IDS_CLI_USAGE 215                 // the usage, printed on a usage error and by --help
#define IDS_CLI_HELP_DETAILS 216          // the rest of --help
#define IDS_CLI_COMMAND_HELP 217          // :help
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
