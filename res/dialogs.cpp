// The dialog templates of both languages.  The Japanese main dialog differs
// from the English one only in caption, font, six texts and the two expression
// buttons' positions; the function picker exists with Japanese texts only.
#include "res/dialogs.h"

#include "res/resource.h"
#include "res/styles.h"

namespace {

// The tables keep one control per line, like a resource script.
// clang-format off
constexpr unsigned long CHILD = WS_CHILD | WS_VISIBLE;
// WS_GROUP makes each label start a new group, which also ends the group before it for arrow-key
// movement.
constexpr unsigned long LTEXT = CHILD | SS_LEFT | WS_GROUP;
// BS_PUSHBUTTON is 0, so KEY has the same value as CHILD, 0x50000000; a push button is recognised
// by its class and a zero type field, not by a set bit.
constexpr unsigned long KEY = CHILD | BS_PUSHBUTTON; // keypad buttons are no tab stops
constexpr unsigned long PUSH = CHILD | BS_PUSHBUTTON | WS_TABSTOP;
// Enter presses the default button, so a dialog should have only one; in each table here it is
// IDOK.
constexpr unsigned long DEFPUSH = CHILD | BS_DEFPUSHBUTTON | WS_TABSTOP;
// SS_ICON is a value of the SS_TYPEMASK field, not a flag: 3 is also SS_CENTER | SS_RIGHT. Compare
// the masked field as a whole, and read the control's text as a picture number.
constexpr unsigned long ICON = CHILD | SS_ICON;
// CBS_DROPDOWNLIST allows picking but no typing. With CBS_SORT the list position of an item comes
// from its text, not from the order of the init rows. The height in a combo box row (96 for the
// bases) includes the opened list.
constexpr unsigned long BASE_COMBO = CHILD | CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP;
// ES_AUTOHSCROLL lets the text grow past the visible width; without it typing would stop at the
// right edge.
constexpr unsigned long INPUT_EDIT = CHILD | ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;

// WS_MINIMIZEBOX is the same bit as WS_GROUP (0x00020000) and means a minimize button only because
// this is a top-level window. WS_CAPTION (0x00C00000) contains WS_BORDER (0x00800000), so a plain
// test for WS_BORDER also succeeds here.
constexpr unsigned long MAIN_STYLE = DS_SETFONT | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU |
                                     WS_THICKFRAME | WS_MINIMIZEBOX;
// Unlike MAIN_STYLE this has no WS_VISIBLE, so whatever builds the dialog has to show it, and no
// WS_THICKFRAME, so the size is fixed.
constexpr unsigned long MODAL_STYLE = DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION |
                                      WS_SYSMENU;

// ORDER MAIN CONTROLS: the two languages list the same ids in the same order.
constexpr DialogControl s_mainEnglish[] = {
    {IDC_STATIC, CtlClass::Static, "&Input:", 143, 7, 29, 8, LTEXT, 0},
    {IDC_INPUT, CtlClass::Edit, "", 143, 18, 144, 14, INPUT_EDIT, 0},
    {IDC_STATIC, CtlClass::Static, "In&put:", 143, 40, 23, 8, LTEXT, 0},
    {IDC_BASE_IN, CtlClass::ComboBox, "", 168, 36, 27, 96, BASE_COMBO, 0},
    {IDC_STATIC, CtlClass::Static, "&Output:", 198, 40, 25, 8, LTEXT, 0},
    {IDC_BASE_OUT, CtlClass::ComboBox, "", 224, 36, 27, 96, BASE_COMBO, 0},
    {IDC_TO_INPUT, CtlClass::Button, "↑", 272, 36, 15, 14, PUSH | WS_DISABLED, 0},
    {IDC_HISTORY, CtlClass::ListBox, "", 143, 56, 144, 95,
     CHILD | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
     0},
    {IDC_CLEAR, CtlClass::Button, "&CLR", 7, 7, 18, 14, KEY, 0},
    {IDC_KEY_DIVIDE, CtlClass::Button, "/", 26, 7, 18, 14, KEY, 0},
    {IDC_KEY_MULTIPLY, CtlClass::Button, "*", 45, 7, 18, 14, KEY, 0},
    {IDC_KEY_MINUS, CtlClass::Button, "-", 64, 7, 18, 14, KEY, 0},
    {IDC_KEY_0 + 7, CtlClass::Button, "7", 7, 21, 18, 14, KEY, 0},
    {IDC_KEY_0 + 8, CtlClass::Button, "8", 26, 21, 18, 14, KEY, 0},
    {IDC_KEY_0 + 9, CtlClass::Button, "9", 45, 21, 18, 14, KEY, 0},
    {IDC_KEY_PLUS, CtlClass::Button, "+", 64, 21, 18, 28, KEY, 0},
    {IDC_KEY_0 + 4, CtlClass::Button, "4", 7, 35, 18, 14, KEY, 0},
    {IDC_KEY_0 + 5, CtlClass::Button, "5", 26, 35, 18, 14, KEY, 0},
    {IDC_KEY_0 + 6, CtlClass::Button, "6", 45, 35, 18, 14, KEY, 0},
    {IDC_KEY_0 + 1, CtlClass::Button, "1", 7, 49, 18, 14, KEY, 0},
    {IDC_KEY_0 + 2, CtlClass::Button, "2", 26, 49, 18, 14, KEY, 0},
    {IDC_KEY_0 + 3, CtlClass::Button, "3", 45, 49, 18, 14, KEY, 0},
    {IDC_KEY_0, CtlClass::Button, "0", 7, 63, 38, 14, KEY, 0},
    {IDC_KEY_POINT, CtlClass::Button, ".", 45, 63, 18, 14, KEY, 0},
    {IDC_BACKSPACE, CtlClass::Button, "&BackSpace", 88, 7, 48, 14, PUSH, 0},
    {IDC_KEY_OPEN, CtlClass::Button, "(", 88, 22, 24, 14, KEY, 0},
    {IDC_KEY_CLOSE, CtlClass::Button, ")", 112, 22, 24, 14, KEY, 0},
    {IDC_FUNCTIONS, CtlClass::Button, "&Functions...", 88, 36, 48, 14, PUSH, 0},
    {IDOK, CtlClass::Button, "Calculate\n(Enter)", 87, 50, 49, 28, DEFPUSH | BS_MULTILINE,
     WS_EX_DLGMODALFRAME | WS_EX_CLIENTEDGE},
    {IDC_DEFINE_EXPR, CtlClass::Button, "&Define expression...", 7, 85, 67, 14, PUSH, 0},
    {IDC_EDIT_EXPR, CtlClass::Button, "&Edit expression....", 76, 85, 60, 14, PUSH, 0},
    {IDC_EXIT, CtlClass::Button, "終了(&X)", 370, 137, 27, 14,
     WS_CHILD | BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED, 0}, // shown only on old systems
    {IDC_VARS, CtlClass::ListView, "List2", 7, 103, 129, 48,
     CHILD | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
         LVS_SORTASCENDING,
     0},
    {IDC_RADIUS, CtlClass::ComboBox, "", 167, 7, 25, 59,
     WS_CHILD | WS_DISABLED | CBS_DROPDOWNLIST | CBS_SORT, 0},
    {IDC_STATIC, CtlClass::Static, "#128", 64, 53, 20, 20, ICON, 0},
};

// ORDER MAIN CONTROLS
constexpr DialogControl s_mainJapanese[] = {
    {IDC_STATIC, CtlClass::Static, "入力(&I)", 143, 7, 29, 8, LTEXT, 0},
    {IDC_INPUT, CtlClass::Edit, "", 143, 18, 144, 14, INPUT_EDIT, 0},
    {IDC_STATIC, CtlClass::Static, "入力(&P)", 143, 40, 23, 8, LTEXT, 0},
    {IDC_BASE_IN, CtlClass::ComboBox, "", 168, 36, 27, 96, BASE_COMBO, 0},
    {IDC_STATIC, CtlClass::Static, "出力(&O):", 198, 40, 25, 8, LTEXT, 0},
    {IDC_BASE_OUT, CtlClass::ComboBox, "", 224, 36, 27, 96, BASE_COMBO, 0},
    {IDC_TO_INPUT, CtlClass::Button, "↑", 272, 36, 15, 14, PUSH | WS_DISABLED, 0},
    {IDC_HISTORY, CtlClass::ListBox, "", 143, 56, 144, 95,
     CHILD | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
     0},
    {IDC_CLEAR, CtlClass::Button, "&CLR", 7, 7, 18, 14, KEY, 0},
    {IDC_KEY_DIVIDE, CtlClass::Button, "/", 26, 7, 18, 14, KEY, 0},
    {IDC_KEY_MULTIPLY, CtlClass::Button, "*", 45, 7, 18, 14, KEY, 0},
    {IDC_KEY_MINUS, CtlClass::Button, "-", 64, 7, 18, 14, KEY, 0},
    {IDC_KEY_0 + 7, CtlClass::Button, "7", 7, 21, 18, 14, KEY, 0},
    {IDC_KEY_0 + 8, CtlClass::Button, "8", 26, 21, 18, 14, KEY, 0},
    {IDC_KEY_0 + 9, CtlClass::Button, "9", 45, 21, 18, 14, KEY, 0},
    {IDC_KEY_PLUS, CtlClass::Button, "+", 64, 21, 18, 28, KEY, 0},
    {IDC_KEY_0 + 4, CtlClass::Button, "4", 7, 35, 18, 14, KEY, 0},
    {IDC_KEY_0 + 5, CtlClass::Button, "5", 26, 35, 18, 14, KEY, 0},
    {IDC_KEY_0 + 6, CtlClass::Button, "6", 45, 35, 18, 14, KEY, 0},
    {IDC_KEY_0 + 1, CtlClass::Button, "1", 7, 49, 18, 14, KEY, 0},
    {IDC_KEY_0 + 2, CtlClass::Button, "2", 26, 49, 18, 14, KEY, 0},
    {IDC_KEY_0 + 3, CtlClass::Button, "3", 45, 49, 18, 14, KEY, 0},
    {IDC_KEY_0, CtlClass::Button, "0", 7, 63, 38, 14, KEY, 0},
    {IDC_KEY_POINT, CtlClass::Button, ".", 45, 63, 18, 14, KEY, 0},
    {IDC_BACKSPACE, CtlClass::Button, "1文字削除(&B)", 88, 7, 48, 14, PUSH, 0},
    {IDC_KEY_OPEN, CtlClass::Button, "(", 88, 22, 24, 14, KEY, 0},
    {IDC_KEY_CLOSE, CtlClass::Button, ")", 112, 22, 24, 14, KEY, 0},
    {IDC_FUNCTIONS, CtlClass::Button, "関数(&F) ▼", 88, 36, 48, 14, PUSH, 0},
    {IDOK, CtlClass::Button, "計算(Enter)", 87, 50, 49, 28, DEFPUSH | BS_MULTILINE,
     WS_EX_DLGMODALFRAME | WS_EX_CLIENTEDGE},
    {IDC_DEFINE_EXPR, CtlClass::Button, "新規の式(&D)...", 7, 85, 46, 14, PUSH, 0},
    {IDC_EDIT_EXPR, CtlClass::Button, "式の編集(&E)...", 66, 85, 45, 14, PUSH, 0},
    {IDC_EXIT, CtlClass::Button, "終了(&X)", 370, 137, 27, 14,
     WS_CHILD | BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED, 0},
    {IDC_VARS, CtlClass::ListView, "List2", 7, 103, 129, 48,
     CHILD | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
         LVS_SORTASCENDING,
     0},
    {IDC_RADIUS, CtlClass::ComboBox, "", 167, 7, 25, 59,
     WS_CHILD | WS_DISABLED | CBS_DROPDOWNLIST | CBS_SORT, 0},
    {IDC_STATIC, CtlClass::Static, "#128", 64, 53, 20, 20, ICON, 0},
};

// The base names are the same in every language.
constexpr DialogInitItem s_mainInit[] = {
    {IDC_BASE_IN, " 2進"},   {IDC_BASE_IN, "10進"},  {IDC_BASE_IN, "16進"},
    {IDC_BASE_OUT, " 2進"},  {IDC_BASE_OUT, "10進"}, {IDC_BASE_OUT, "16進"},
    {IDC_RADIUS, "Radius"}, {IDC_RADIUS, "Degree"},
};

// SS_NOPREFIX draws an & in the text as it is instead of taking it for a mnemonic. "#128" is the
// number of IDR_MAINFRAME. WS_GROUP on the OK button ends the group that the last label opened.
constexpr DialogControl s_aboutEnglish[] = {
    {IDC_STATIC, CtlClass::Static, "#128", 11, 17, 20, 20, ICON, 0},
    {IDC_STATIC, CtlClass::Static, "Marlu32 Version 2.1", 40, 10, 119, 8, LTEXT | SS_NOPREFIX,
     0},
    {IDC_STATIC, CtlClass::Static,
     "Copyright (C) Sorvane\nMarlu32 is the property of Sorvane.\nAll rights reserved.", 40, 25,
     188, 28, LTEXT | SS_NOPREFIX, 0},
    {IDOK, CtlClass::Button, "OK", 196, 7, 32, 14, DEFPUSH | WS_GROUP, 0},
};

// Only texts and geometry may differ from the English rows; ids, classes, styles and order are
// compared below.
constexpr DialogControl s_aboutJapanese[] = {
    {IDC_STATIC, CtlClass::Static, "#128", 11, 17, 20, 20, ICON, 0},
    {IDC_STATIC, CtlClass::Static, "Marlu参拾弐号 Version 2.1", 40, 10, 119, 8,
     LTEXT | SS_NOPREFIX, 0},
    {IDC_STATIC, CtlClass::Static,
     "Copyright (C) Sorvane\nMarlu参拾弐号の権利は Sorvane にあります。\nAll rights reserved.",
     40, 25, 188, 28, LTEXT | SS_NOPREFIX, 0},
    {IDOK, CtlClass::Button, "OK", 196, 7, 32, 14, DEFPUSH | WS_GROUP, 0},
};

// CBS_DROPDOWN (2) lets the user type a new name as well as pick one. CBS_DROPDOWNLIST (3)
// contains that bit too, so tell the two apart by comparing the field under CBS_TYPEMASK with 2 or
// 3.
constexpr unsigned long NAME_COMBO =
    CHILD | CBS_DROPDOWN | CBS_SORT | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP;

// Each label stands directly before its field because the mnemonic of a static text moves the
// focus to the next control that can take it: &Name leads to IDC_NAME, &Expression to
// IDC_EXPRESSION. Ids are unique only within a dialog: IDC_EXPRESSION is 1016, as is
// IDC_DEFINE_EXPR in the main dialog.
constexpr DialogControl s_defExprEnglish[] = {
    {IDC_STATIC, CtlClass::Static, "&Name of variable", 7, 7, 57, 8, LTEXT, 0},
    {IDC_NAME, CtlClass::ComboBox, "", 7, 23, 150, 62, NAME_COMBO, 0},
    {IDC_STATIC, CtlClass::Static, "&Expression", 7, 48, 41, 8, LTEXT, 0},
    {IDC_EXPRESSION, CtlClass::Edit, "", 7, 63, 199, 14, INPUT_EDIT, 0},
    {IDC_REFERENCE, CtlClass::Button, "&Reference of Expression", 53, 42, 97, 14, PUSH, 0},
    {IDOK, CtlClass::Button, "OK", 166, 7, 50, 14, DEFPUSH, 0},
    {IDCANCEL, CtlClass::Button, "Cancel", 166, 24, 50, 14, PUSH, 0},
    {IDC_FUNCTIONS, CtlClass::Button, "&Functions...", 167, 42, 49, 13, PUSH, 0},
};

// The mnemonics N, E, R and F are the same as in English. The reference button is placed for its
// shorter text: it spans 108 to 157 here and 53 to 150 in English.
constexpr DialogControl s_defExprJapanese[] = {
    {IDC_STATIC, CtlClass::Static, "変数名(&N):", 7, 7, 57, 8, LTEXT, 0},
    {IDC_NAME, CtlClass::ComboBox, "", 7, 23, 150, 62, NAME_COMBO, 0},
    {IDC_STATIC, CtlClass::Static, "式(&E):", 7, 48, 41, 8, LTEXT, 0},
    {IDC_EXPRESSION, CtlClass::Edit, "", 7, 63, 199, 14, INPUT_EDIT, 0},
    {IDC_REFERENCE, CtlClass::Button, "式の参照(&R)", 108, 42, 49, 14, PUSH, 0},
    {IDOK, CtlClass::Button, "OK", 166, 7, 50, 14, DEFPUSH, 0},
    {IDCANCEL, CtlClass::Button, "ｷｬﾝｾﾙ", 166, 24, 50, 14, PUSH, 0},
    {IDC_FUNCTIONS, CtlClass::Button, "関数(&F) ▼", 167, 42, 49, 14, PUSH, 0},
};

// Without LBS_SORT the list box keeps its items in the order they are added. The template brings
// no init items, so the list starts empty, and there is no English table to compare this one with.
constexpr DialogControl s_funcList[] = {
    {IDC_FUNCS, CtlClass::ListBox, "", 7, 7, 108, 96,
     CHILD | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 0},
    {IDOK, CtlClass::Button, "決定(&O)", 7, 113, 50, 14, DEFPUSH, 0},
    {IDCANCEL, CtlClass::Button, "閉じる(&C)", 65, 113, 50, 14, PUSH, 0},
};

constexpr const char* MS_SANS_SERIF = "MS Sans Serif";
// The letters are full-width characters, as in the font's Japanese family name; replacing them
// with ASCII letters gives a different string for the font lookup.
constexpr const char* MS_PGOTHIC = "ＭＳ Ｐゴシック";
// Without the Ｐ this is the fixed-width face, a different font from the proportional one above.
constexpr const char* MS_GOTHIC = "ＭＳ ゴシック";

// One row for each id and language. Where both languages exist the English row comes first, which
// also makes it the fallback in FindDialogTemplate. The arrays turn into spans that carry their
// lengths, so adding a control needs no count here, and {} means no init items. Face and point
// size count only with DS_SETFONT, which both style sets include. The main dialog is 294 wide, so
// its hidden Exit button at x 370 lies outside the client area.
constexpr DialogTemplate s_templates[] = {
    {IDD_ABOUTBOX, ResLanguage::English, "About Marlu32", MS_SANS_SERIF, 8, 235, 60, MODAL_STYLE,
     0, s_aboutEnglish, {}},
    {IDD_ABOUTBOX, ResLanguage::Japanese, "Marlu参拾弐号について", MS_GOTHIC, 9, 235, 60,
     MODAL_STYLE, 0, s_aboutJapanese, {}},
    {IDD_MARLU32_DIALOG, ResLanguage::English, "Marlu No.32", MS_SANS_SERIF, 8, 294, 158,
     MAIN_STYLE, WS_EX_APPWINDOW, s_mainEnglish, s_mainInit},
    {IDD_MARLU32_DIALOG, ResLanguage::Japanese, "Marlu参拾弐号", MS_PGOTHIC, 9, 294, 158,
     MAIN_STYLE, WS_EX_APPWINDOW, s_mainJapanese, s_mainInit},
    {IDD_DEFEXPR, ResLanguage::English, "Expression Definition", MS_SANS_SERIF, 8, 223, 84,
     MODAL_STYLE, 0, s_defExprEnglish, {}},
    {IDD_DEFEXPR, ResLanguage::Japanese, "式の定義", MS_GOTHIC, 9, 223, 84, MODAL_STYLE, 0,
     s_defExprJapanese, {}},
    {IDD_FUNCLIST, ResLanguage::Japanese, "Dialog", MS_PGOTHIC, 9, 122, 134, MODAL_STYLE,
     WS_EX_TOOLWINDOW, s_funcList, {}},
};

// clang-format on

template <std::size_t N, std::size_t M>
constexpr bool SameIds(const DialogControl (&a)[N], const DialogControl (&b)[M])
{
    // N and M are separate parameters so that arrays of different lengths still compile as
    // arguments and fail with the assertion's own message. Returning here also keeps b[i] within
    // bounds in the loop.
    if (N != M) return false;
    for (std::size_t i = 0; i < N; ++i) {
        // Rows are compared by position, so a swapped pair fails even when both tables hold the
        // same ids. The class is needed as well because IDC_STATIC (-1) repeats and does not
        // identify a row.
        if (a[i].nID != b[i].nID || a[i].nClass != b[i].nClass) return false;
        // Styles have to agree, so a control cannot be a tab stop or start disabled in one
        // language only. Text and geometry are left out because they differ on purpose:
        // IDC_DEFINE_EXPR is 67 wide in English and 46 in Japanese.
        if (a[i].dwStyle != b[i].dwStyle || a[i].dwExStyle != b[i].dwExStyle) return false;
    }
    return true;
}
// A row added to, removed from or moved in one language only stops the build here. As row order is
// tab order, this also keeps the tab order the same in both.
static_assert(SameIds(s_mainEnglish, s_mainJapanese),
              "the main dialogs must list the same controls");
static_assert(SameIds(s_aboutEnglish, s_aboutJapanese),
              "the About boxes must list the same controls");
static_assert(SameIds(s_defExprEnglish, s_defExprJapanese),
              "the definition dialogs must list the same controls");

} // namespace

// One pass looks for the exact language and remembers a substitute on the way. For IDD_DEFEXPR in
// Japanese the English row is noted first, then the Japanese row is returned; for IDD_FUNCLIST in
// English only the Japanese row matches the id, so the loop ends and that row is returned.
const DialogTemplate* FindDialogTemplate(unsigned nID, ResLanguage language)
{
    const DialogTemplate* pAny = nullptr;
    // The loop variable must stay a reference: the function returns its address, and a copy would
    // be gone after the return.
    for (const DialogTemplate& t : s_templates) {
        if (t.nID != nID) continue;
        if (t.language == language) return &t;
        // Keeps the first row with this id, so the order of s_templates decides the substitute.
        // The search goes on, since an exact match may still follow.
        if (pAny == nullptr) pAny = &t;
    }
    // Still null when no row has this id, so callers must check before using the result.
    return pAny;
}

// The view covers both languages, so an id can appear twice: seven rows for four ids. It refers to
// static storage and stays valid for the whole run.
std::span<const DialogTemplate> GetDialogTemplates()
{
    return s_templates;
}
