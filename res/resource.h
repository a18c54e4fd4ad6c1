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
#define AFX_IDS_APP_TITLE           57344 // caption of every message box
