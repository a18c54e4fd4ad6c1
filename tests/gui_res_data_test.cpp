// The resources as data: dialog templates, initialisation items, the
// accelerator table and the menus, in both languages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "res/accel.h"
#include "res/dialogs.h"
#include "res/menus.h"
#include "res/resource.h"
#include "res/styles.h"

namespace {

// Looks up a template for the tests below and always gives back something they can read. A missing
// template is recorded as a failure, and the test then goes on with an empty one, so the checks
// after it fail by themselves instead of crashing on a null pointer.
const DialogTemplate& Template(unsigned nID, ResLanguage language)
{
    // The lookup may answer with a template of another language, as it does for IDD_FUNCLIST in
    // English, so a non-null result does not prove that the language matched.
    const DialogTemplate* pTemplate = FindDialogTemplate(nID, language);
    // An EXPECT and not an ASSERT: GoogleTest's ASSERT macros return without a value and cannot be
    // used in a function that returns a reference.
    EXPECT_NE(pTemplate, nullptr) << "template " << nID;
    // Static, because the function returns a reference: a local object would be gone before the
    // caller reads it.
    static const DialogTemplate s_empty{};
    return pTemplate ? *pTemplate : s_empty;
}

// The row of control nID, or for IDC_STATIC the static whose text is pszText.
const DialogControl* FindRow(const DialogTemplate& tmpl, int nID, const char* pszText = nullptr)
{
    // The first matching row in template order wins. The text takes part only for IDC_STATIC, so
    // for any other id a wrong text does not hide the row; the caller has to compare it.
    for (const DialogControl& row : tmpl.controls) {
        if (row.nID != nID) continue;
        // Several statics share IDC_STATIC, so the id alone cannot tell them apart. With a null
        // pszText this test is skipped and the first static of the template is returned.
        if (nID == IDC_STATIC && pszText && std::string(row.pszText) != pszText) continue;
        return &row;
    }
    // Null means that no such row exists. RowsMatchTheTables checks for it; the style tests read
    // through the result at once and so ask only for rows that must be there.
    return nullptr;
}

// One expected control: the first three fields and, for a static, the text find the row, and the
// rest is compared with it. A static's text thus serves both as key and as expected value.
struct RowCase {
    unsigned nTemplate;
    ResLanguage language;
    int nID;
    CtlClass nClass;
    const char* pszText;
    short x, y, cx, cy;
};

constexpr ResLanguage EN = ResLanguage::English;
constexpr ResLanguage JA = ResLanguage::Japanese;

TEST(DialogTemplates, RowsMatchTheTables)
{
    // A selection of rows, not the whole of each template; the tab order test covers the complete
    // list of ids for the main dialog. Each entry names its own language, so a Japanese row is
    // listed where its text or place is worth checking by itself.
    const RowCase rows[] = {
        {IDD_MARLU32_DIALOG, EN, IDC_STATIC, CtlClass::Static, "&Input:", 143, 7, 29, 8},
        {IDD_MARLU32_DIALOG, EN, IDC_INPUT, CtlClass::Edit, "", 143, 18, 144, 14},
        {IDD_MARLU32_DIALOG, EN, IDC_STATIC, CtlClass::Static, "In&put:", 143, 40, 23, 8},
        {IDD_MARLU32_DIALOG, EN, IDC_BASE_IN, CtlClass::ComboBox, "", 168, 36, 27, 96},
        {IDD_MARLU32_DIALOG, EN, IDC_BASE_OUT, CtlClass::ComboBox, "", 224, 36, 27, 96},
        {IDD_MARLU32_DIALOG, EN, IDC_TO_INPUT, CtlClass::Button, "↑", 272, 36, 15, 14},
        {IDD_MARLU32_DIALOG, EN, IDC_HISTORY, CtlClass::ListBox, "", 143, 56, 144, 95},
        {IDD_MARLU32_DIALOG, EN, IDC_CLEAR, CtlClass::Button, "&CLR", 7, 7, 18, 14},
        {IDD_MARLU32_DIALOG, EN, IDC_KEY_PLUS, CtlClass::Button, "+", 64, 21, 18, 28},
        {IDD_MARLU32_DIALOG, EN, IDC_KEY_0, CtlClass::Button, "0", 7, 63, 38, 14},
        {IDD_MARLU32_DIALOG, EN, IDC_KEY_0 + 7, CtlClass::Button, "7", 7, 21, 18, 14},
        {IDD_MARLU32_DIALOG, EN, IDC_KEY_CLOSE, CtlClass::Button, ")", 112, 22, 24, 14},
        {IDD_MARLU32_DIALOG, EN, IDOK, CtlClass::Button, "Calculate\n(Enter)", 87, 50, 49, 28},
        {IDD_MARLU32_DIALOG, EN, IDC_DEFINE_EXPR, CtlClass::Button, "&Define expression...", 7, 85,
         67, 14},
        {IDD_MARLU32_DIALOG, EN, IDC_EDIT_EXPR, CtlClass::Button, "&Edit expression....", 76, 85,
         60, 14},
        {IDD_MARLU32_DIALOG, EN, IDC_EXIT, CtlClass::Button, "終了(&X)", 370, 137, 27, 14},
        {IDD_MARLU32_DIALOG, EN, IDC_VARS, CtlClass::ListView, "List2", 7, 103, 129, 48},
        {IDD_MARLU32_DIALOG, EN, IDC_RADIUS, CtlClass::ComboBox, "", 167, 7, 25, 59},
        {IDD_MARLU32_DIALOG, EN, IDC_STATIC, CtlClass::Static, "#128", 64, 53, 20, 20},
        {IDD_MARLU32_DIALOG, JA, IDC_STATIC, CtlClass::Static, "入力(&I)", 143, 7, 29, 8},
        {IDD_MARLU32_DIALOG, JA, IDC_STATIC, CtlClass::Static, "入力(&P)", 143, 40, 23, 8},
        {IDD_MARLU32_DIALOG, JA, IDC_STATIC, CtlClass::Static, "出力(&O):", 198, 40, 25, 8},
        {IDD_MARLU32_DIALOG, JA, IDC_BACKSPACE, CtlClass::Button, "1文字削除(&B)", 88, 7, 48, 14},
        {IDD_MARLU32_DIALOG, JA, IDC_FUNCTIONS, CtlClass::Button, "関数(&F) ▼", 88, 36, 48, 14},
        {IDD_MARLU32_DIALOG, JA, IDOK, CtlClass::Button, "計算(Enter)", 87, 50, 49, 28},
        {IDD_MARLU32_DIALOG, JA, IDC_DEFINE_EXPR, CtlClass::Button, "新規の式(&D)...", 7, 85, 46,
         14},
        {IDD_MARLU32_DIALOG, JA, IDC_EDIT_EXPR, CtlClass::Button, "式の編集(&E)...", 66, 85, 45,
         14},
        {IDD_ABOUTBOX, EN, IDC_STATIC, CtlClass::Static, "#128", 11, 17, 20, 20},
        {IDD_ABOUTBOX, EN, IDC_STATIC, CtlClass::Static, "Marlu32 Version 2.1", 40, 10, 119, 8},
        {IDD_ABOUTBOX, EN, IDOK, CtlClass::Button, "OK", 196, 7, 32, 14},
        {IDD_ABOUTBOX, JA, IDC_STATIC, CtlClass::Static, "Marlu参拾弐号 Version 2.1", 40, 10, 119,
         8},
        {IDD_DEFEXPR, EN, IDC_STATIC, CtlClass::Static, "&Name of variable", 7, 7, 57, 8},
        {IDD_DEFEXPR, EN, IDC_NAME, CtlClass::ComboBox, "", 7, 23, 150, 62},
        {IDD_DEFEXPR, EN, IDC_EXPRESSION, CtlClass::Edit, "", 7, 63, 199, 14},
        {IDD_DEFEXPR, EN, IDC_REFERENCE, CtlClass::Button, "&Reference of Expression", 53, 42, 97,
         14},
        {IDD_DEFEXPR, EN, IDCANCEL, CtlClass::Button, "Cancel", 166, 24, 50, 14},
        {IDD_DEFEXPR, EN, IDC_FUNCTIONS, CtlClass::Button, "&Functions...", 167, 42, 49, 13},
        {IDD_DEFEXPR, JA, IDC_STATIC, CtlClass::Static, "式(&E):", 7, 48, 41, 8},
        {IDD_DEFEXPR, JA, IDC_REFERENCE, CtlClass::Button, "式の参照(&R)", 108, 42, 49, 14},
        {IDD_DEFEXPR, JA, IDCANCEL, CtlClass::Button, "ｷｬﾝｾﾙ", 166, 24, 50, 14},
        {IDD_DEFEXPR, JA, IDC_FUNCTIONS, CtlClass::Button, "関数(&F) ▼", 167, 42, 49, 14},
        {IDD_FUNCLIST, JA, IDC_FUNCS, CtlClass::ListBox, "", 7, 7, 108, 96},
        {IDD_FUNCLIST, JA, IDOK, CtlClass::Button, "決定(&O)", 7, 113, 50, 14},
        {IDD_FUNCLIST, JA, IDCANCEL, CtlClass::Button, "閉じる(&C)", 65, 113, 50, 14},
    };
    for (const RowCase& c : rows) {
        // Names the row in every failure below. The text is part of the trace because the id is
        // the same for all statics.
        SCOPED_TRACE(std::to_string(c.nTemplate) + " " + std::to_string(c.nID) + " " + c.pszText);
        const DialogControl* pRow = FindRow(Template(c.nTemplate, c.language), c.nID, c.pszText);
        // Ends the test at the first row not found, since the checks below read through the
        // pointer. A static whose text is wrong fails here, as a missing row, and not at the text
        // comparison.
        ASSERT_NE(pRow, nullptr);
        EXPECT_EQ(pRow->nClass, c.nClass);
        EXPECT_STREQ(pRow->pszText, c.pszText);
        // Compared as one vector, so that a failure prints all four numbers of both sides
        // together. For the English Define button that is 7, 85, 67, 14.
        EXPECT_EQ((std::vector<short>{pRow->x, pRow->y, pRow->cx, pRow->cy}),
                  (std::vector<short>{c.x, c.y, c.cx, c.cy}));
    }
}

TEST(DialogTemplates, HeadersMatchTheTables)
{
    // IDD_FUNCLIST has a Japanese entry only, because there is no English template of it; the
    // lookup test further down shows what English gets.
    struct {
        unsigned nID;
        ResLanguage language;
        const char* pszCaption;
        const char* pszFace;
        int nPointSize;
        short cx, cy;
    } const headers[] = {
        {IDD_MARLU32_DIALOG, EN, "Marlu No.32", "MS Sans Serif", 8, 294, 158},
        {IDD_MARLU32_DIALOG, JA, "Marlu参拾弐号", "ＭＳ Ｐゴシック", 9, 294, 158},
        {IDD_ABOUTBOX, EN, "About Marlu32", "MS Sans Serif", 8, 235, 60},
        {IDD_ABOUTBOX, JA, "Marlu参拾弐号について", "ＭＳ ゴシック", 9, 235, 60},
        {IDD_DEFEXPR, EN, "Expression Definition", "MS Sans Serif", 8, 223, 84},
        {IDD_DEFEXPR, JA, "式の定義", "ＭＳ ゴシック", 9, 223, 84},
        {IDD_FUNCLIST, JA, "Dialog", "ＭＳ Ｐゴシック", 9, 122, 134},
    };
    for (const auto& h : headers) {
        SCOPED_TRACE(h.pszCaption);
        const DialogTemplate& t = Template(h.nID, h.language);
        // Catches a lookup that fell back to the other language, which the non-null check in
        // Template would let pass.
        EXPECT_EQ(t.language, h.language);
        EXPECT_STREQ(t.pszCaption, h.pszCaption);
        EXPECT_STREQ(t.pszFace, h.pszFace);
        EXPECT_EQ(t.nPointSize, h.nPointSize);
        EXPECT_EQ(t.cx, h.cx);
        EXPECT_EQ(t.cy, h.cy);
        // In a Windows dialog template this style says that a font follows in the header; the face
        // and size compared above belong to it.
        EXPECT_TRUE(t.dwStyle & DS_SETFONT);
        // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. A plain test for non-zero
        // would also accept a window with a border and no title bar, so the masked value must
        // equal the whole constant.
        EXPECT_EQ(t.dwStyle & WS_CAPTION, WS_CAPTION);
        EXPECT_TRUE(t.dwStyle & WS_SYSMENU);
    }
    // The window frame must be the same in both languages: the main dialog can be resized and
    // minimised but not maximised, and the two smaller dialogs keep a fixed size.
    for (ResLanguage language : {EN, JA}) {
        const DialogTemplate& main = Template(IDD_MARLU32_DIALOG, language);
        EXPECT_TRUE(main.dwStyle & WS_THICKFRAME);
        EXPECT_TRUE(main.dwStyle & WS_MINIMIZEBOX);
        EXPECT_FALSE(main.dwStyle & WS_MAXIMIZEBOX);
        // Compared for equality and not masked, so any further extended style fails too.
        EXPECT_EQ(main.dwExStyle, WS_EX_APPWINDOW);
        EXPECT_FALSE(Template(IDD_ABOUTBOX, language).dwStyle & WS_THICKFRAME);
        EXPECT_FALSE(Template(IDD_DEFEXPR, language).dwStyle & WS_THICKFRAME);
    }
    EXPECT_EQ(Template(IDD_FUNCLIST, JA).dwExStyle, WS_EX_TOOLWINDOW);
}

TEST(DialogTemplates, MainDialogTabOrder)
{
    // The order of the rows is the order in which Tab walks the controls. It also ties labels to
    // fields: on Windows the mnemonic of a static moves the focus to the control after it, so
    // "&Input:" has to stand right before IDC_INPUT. Putting a row elsewhere, even with the same
    // place on screen, breaks this.
    const std::vector<int> expected = {
        IDC_STATIC,    IDC_INPUT,   IDC_STATIC, IDC_BASE_IN,   IDC_STATIC, IDC_BASE_OUT,
        IDC_TO_INPUT,  IDC_HISTORY, 1118,       1111,          1112,       1114,
        1107,          1108,        1109,       1113,          1104,       1105,
        1106,          1101,        1102,       1103,          1100,       1110,
        IDC_BACKSPACE, 1116,        1117,       IDC_FUNCTIONS, IDOK,       IDC_DEFINE_EXPR,
        IDC_EDIT_EXPR, IDC_EXIT,    IDC_VARS,   IDC_RADIUS,    IDC_STATIC};
    for (ResLanguage language : {EN, JA}) {
        std::vector<int> ids;
        for (const DialogControl& row : Template(IDD_MARLU32_DIALOG, language).controls)
            ids.push_back(row.nID);
        // Comparing whole vectors checks the number of rows as well as their order: an added or
        // dropped control fails in either language.
        EXPECT_EQ(ids, expected);
    }
    // The definition dialog follows the same pattern: each of its two statics stands directly
    // before the field it labels.
    std::vector<int> defExpr;
    for (const DialogControl& row : Template(IDD_DEFEXPR, EN).controls)
        defExpr.push_back(row.nID);
    EXPECT_EQ(defExpr, (std::vector<int>{IDC_STATIC, IDC_NAME, IDC_STATIC, IDC_EXPRESSION,
                                         IDC_REFERENCE, IDOK, IDCANCEL, IDC_FUNCTIONS}));
}

TEST(DialogTemplates, MainDialogStyles)
{
    const DialogTemplate& t = Template(IDD_MARLU32_DIALOG, EN);
    // Reads the style of one control by id. The id must be in the template, as the result of
    // FindRow is used unchecked; IDC_STATIC would give the first static only, so the icon below is
    // looked up by its text.
    auto style = [&](int nID) { return FindRow(t, nID)->dwStyle; };
    // These two are in the template but start out hidden and disabled, so they can be neither seen
    // nor used until code changes their style.
    for (int nID : {IDC_EXIT, IDC_RADIUS}) {
        SCOPED_TRACE(nID);
        EXPECT_FALSE(style(nID) & WS_VISIBLE);
        EXPECT_TRUE(style(nID) & WS_DISABLED);
    }
    // Unlike the two above, this button is visible from the start and merely greyed.
    EXPECT_TRUE(style(IDC_TO_INPUT) & WS_VISIBLE);
    EXPECT_TRUE(style(IDC_TO_INPUT) & WS_DISABLED);
    for (int nID : {IDC_INPUT, IDC_BASE_IN, IDC_BASE_OUT, IDC_TO_INPUT, IDC_HISTORY, IDC_BACKSPACE,
                    IDC_FUNCTIONS, IDC_DEFINE_EXPR, IDC_EDIT_EXPR, IDC_VARS}) {
        SCOPED_TRACE(nID);
        EXPECT_TRUE(style(nID) & WS_TABSTOP);
        // The right side is true for IDC_TO_INPUT alone, so one line demands that this button is
        // disabled and that the other nine are enabled.
        EXPECT_EQ((style(nID) & WS_DISABLED) != 0, nID == IDC_TO_INPUT);
    }
    // Keypad buttons must not be tab stops; otherwise Tab would have to pass through them on its
    // way from the history list to the buttons below.
    for (int nID : {1100, 1105, 1109, 1110, 1111, 1112, 1113, 1114, 1116, 1117, 1118}) {
        SCOPED_TRACE(nID);
        EXPECT_FALSE(style(nID) & WS_TABSTOP);
    }
    // Button types are numbers held in the low bits, not separate flags, so they have to be cut
    // out with the mask and compared as a whole.
    EXPECT_EQ(style(IDOK) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_TRUE(style(IDOK) & BS_MULTILINE);
    // Exact equality: the button has these two edge styles and no other extended style.
    EXPECT_EQ(FindRow(t, IDOK)->dwExStyle, WS_EX_DLGMODALFRAME | WS_EX_CLIENTEDGE);
    // A dialog should have one default button, the one Enter presses. IDOK was checked above;
    // every other button must be of another type.
    for (const DialogControl& row : t.controls) {
        if (row.nClass == CtlClass::Button && row.nID != IDOK) {
            EXPECT_NE(row.dwStyle & BS_TYPEMASK, BS_DEFPUSHBUTTON) << row.nID;
        }
    }
    // The mask keeps the type and the sort bit and ignores the rest. The type must be compared
    // whole: CBS_DROPDOWN is 2 and CBS_DROPDOWNLIST is 3, so testing the bit of the former would
    // accept both.
    EXPECT_EQ(style(IDC_BASE_IN) & (CBS_TYPEMASK | CBS_SORT), CBS_DROPDOWNLIST | CBS_SORT);
    EXPECT_EQ(style(IDC_RADIUS) & (CBS_TYPEMASK | CBS_SORT), CBS_DROPDOWNLIST | CBS_SORT);
    // LBS_SORT is in the mask but not in the expected value, which demands that it is off: a
    // sorted list would lose the order in which the history lines were added.
    EXPECT_EQ(style(IDC_HISTORY) & (LBS_NOTIFY | LBS_SORT | LBS_NOINTEGRALHEIGHT),
              LBS_NOTIFY | LBS_NOINTEGRALHEIGHT);
    // Here sorting is expected, in contrast to the history list. LVS_TYPEMASK is needed for the
    // same reason as the button mask: the view kinds are numbers and not flags.
    EXPECT_EQ(style(IDC_VARS) &
                  (LVS_TYPEMASK | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_SORTASCENDING),
              LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_SORTASCENDING);
    // Without the text the lookup would return the first static, the input label, instead of the
    // icon.
    EXPECT_EQ(FindRow(t, IDC_STATIC, "#128")->dwStyle & SS_TYPEMASK, SS_ICON);
    // The name box is CBS_DROPDOWN, which lets the user type a new name; the base lists above are
    // CBS_DROPDOWNLIST and allow only a choice.
    EXPECT_EQ(FindRow(Template(IDD_DEFEXPR, EN), IDC_NAME)->dwStyle & (CBS_TYPEMASK | CBS_SORT),
              CBS_DROPDOWN | CBS_SORT);
}

// Outside the listed texts and the two expression buttons' places the
// Japanese main dialog is the English one.
TEST(DialogTemplates, JapaneseMainDialogDiffersOnlyWhereListed)
{
    const DialogTemplate& en = Template(IDD_MARLU32_DIALOG, EN);
    const DialogTemplate& ja = Template(IDD_MARLU32_DIALOG, JA);
    // The loop below uses one index for both lists, so unequal lengths must end the test before
    // it.
    ASSERT_EQ(en.controls.size(), ja.controls.size());
    std::vector<std::string> changedTexts;
    std::vector<int> moved;
    for (std::size_t i = 0; i < en.controls.size(); ++i) {
        const DialogControl& e = en.controls[i];
        const DialogControl& j = ja.controls[i];
        // The English text is kept as the name of the changed row. The list therefore comes out in
        // template order, and the expected list has to be written in that order.
        if (std::string(e.pszText) != j.pszText) changedTexts.push_back(e.pszText);
        // One difference among the four numbers is enough. The Define button keeps its x of 7 but
        // shrinks from a width of 67 to 46, and the Edit button goes from x 76 to 66 and from 60
        // to 45.
        if (e.x != j.x || e.y != j.y || e.cx != j.cx || e.cy != j.cy) moved.push_back(e.nID);
    }
    EXPECT_EQ(changedTexts,
              (std::vector<std::string>{"&Input:", "In&put:", "&Output:", "&BackSpace",
                                        "&Functions...", "Calculate\n(Enter)",
                                        "&Define expression...", "&Edit expression...."}));
    // Exactly these two rows may differ in place, so moving any control in one language only fails
    // here.
    EXPECT_EQ(moved, (std::vector<int>{IDC_DEFINE_EXPR, IDC_EDIT_EXPR}));
}

TEST(DialogTemplates, LookupByIdAndLanguage)
{
    // Both languages are asked for the same id, which shows that the language takes part in the
    // lookup and not just the id.
    EXPECT_EQ(FindDialogTemplate(IDD_MARLU32_DIALOG, JA)->language, JA);
    EXPECT_EQ(FindDialogTemplate(IDD_MARLU32_DIALOG, EN)->language, EN);
    // The function picker has Japanese texts only and serves every language.
    const DialogTemplate* pPicker = FindDialogTemplate(IDD_FUNCLIST, EN);
    // An ASSERT, because the next lines read through the pointer.
    ASSERT_NE(pPicker, nullptr);
    EXPECT_EQ(pPicker->language, JA);
    EXPECT_STREQ(pPicker->pszCaption, "Dialog");
    // An id that no dialog has gives null, and so does the id of a menu: the lookup answers for
    // dialogs alone, even when the number belongs to another kind of resource.
    EXPECT_EQ(FindDialogTemplate(101, EN), nullptr);
    EXPECT_EQ(FindDialogTemplate(IDR_MENU_VARS, JA), nullptr);
}

TEST(DialogTemplates, ControlIdsAreUniqueWithinEachTemplate)
{
    // Runs over every template the program has, in all languages, so a new one is covered without
    // a change here.
    for (const DialogTemplate& t : GetDialogTemplates()) {
        SCOPED_TRACE(t.pszCaption);
        std::vector<int> ids;
        for (const DialogControl& row : t.controls) {
            // Statics share one id by design and are left out, both of the uniqueness check and of
            // the child style check below.
            if (row.nID == IDC_STATIC) continue;
            // Counted before the id is added, so the first use gives 0 and a second one gives 1
            // and is reported with its id.
            EXPECT_EQ(std::count(ids.begin(), ids.end(), row.nID), 0) << row.nID;
            ids.push_back(row.nID);
            EXPECT_TRUE(row.dwStyle & WS_CHILD) << row.nID;
        }
    }
}

TEST(DialogTemplates, InitialisationItemsOfTheMainDialog)
{
    // The items are the same in both languages, including the Japanese base names in the English
    // dialog.
    for (ResLanguage language : {EN, JA}) {
        std::vector<std::pair<int, std::string>> items;
        for (const DialogInitItem& item : Template(IDD_MARLU32_DIALOG, language).initItems)
            items.emplace_back(item.nCtlID, item.pszText);
        // The space in " 2進" matters: the base list has CBS_SORT, and a space sorts before a
        // digit, so the order stays 2, 10, 16. Without it "2進" would come after "16進".
        const std::vector<std::pair<int, std::string>> expected = {
            {IDC_BASE_IN, " 2進"},  {IDC_BASE_IN, "10進"},  {IDC_BASE_IN, "16進"},
            {IDC_BASE_OUT, " 2進"}, {IDC_BASE_OUT, "10進"}, {IDC_BASE_OUT, "16進"},
            {IDC_RADIUS, "Radius"}, {IDC_RADIUS, "Degree"}};
        EXPECT_EQ(items, expected);
    }
}

TEST(Accelerators, Table134)
{
    // A local copy of an accelerator row with a defaulted comparison, which lets whole vectors be
    // compared in one check.
    struct Entry {
        unsigned char fVirt;
        unsigned short wKey, wCmd;
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> entries;
    for (const AccelEntry& e : FindAccelTable(IDR_ACCELERATOR))
        entries.push_back({e.fVirt, e.wKey, e.wCmd});
    // With FVIRTKEY the key is a virtual key code and not a character, so the first entry is
    // Ctrl+M in either letter case. Its command is IDOK, the same as the Calculate button. The
    // order of the entries is checked too.
    const std::vector<Entry> expected = {
        {FVIRTKEY | FCONTROL | FNOINVERT, 'M', IDOK},
        {FVIRTKEY | FNOINVERT, VK_F5, 33013},
        {FVIRTKEY | FNOINVERT, VK_F6, 33012},
        {FVIRTKEY | FNOINVERT, VK_F8, 33011},
    };
    EXPECT_EQ(entries, expected);
    // A table that does not exist gives an empty range, so callers can loop over the result
    // without a check.
    EXPECT_TRUE(FindAccelTable(135).empty());
}

// Reduces a menu to what can be chosen, as pairs of command and text. It walks the items it is
// given in their order and does not descend, so the result is one flat list.
std::vector<std::pair<unsigned, std::string>> Commands(std::span<const MenuItem> items)
{
    std::vector<std::pair<unsigned, std::string>> commands;
    for (const MenuItem& item : items)
        if (!(item.fFlags & (MF_POPUP | MF_SEPARATOR)))
            commands.emplace_back(item.nID, item.pszText);
    return commands;
}

TEST(Menus, CommandsAndTextsInBothLanguages)
{
    using Commands_t = std::vector<std::pair<unsigned, std::string>>;
    // The ids and their order are the same in both languages and only the texts differ; code that
    // handles a command thus need not know the language.
    EXPECT_EQ(Commands(FindMenuTemplate(IDR_MENU_VARS, EN)),
              (Commands_t{{32772, "Insert &name of variable"},
                          {32776, "Insert &value"},
                          {33000, "&Decimal"},
                          {33001, "&Hex"},
                          {33002, "&Bin"},
                          {33003, "&Expression"},
                          {32777, "&Edit expression"},
                          {32778, "New e&xpression..."},
                          {32771, "Dele&te"},
                          {32773, "Delete &All"}}));
    EXPECT_EQ(Commands(FindMenuTemplate(IDR_MENU_VARS, JA)),
              (Commands_t{{32772, "変数名を挿入(&N)"},
                          {32776, "値のコピー(&V)"},
                          {33000, "10進表示"},
                          {33001, "16進表示"},
                          {33002, "2進表示"},
                          {33003, "式の表示"},
                          {32777, "式の編集(&E)"},
                          {32778, "新規式定義(&X)..."},
                          {32771, "削除(&T)"},
                          {32773, "全て削除(&L)"}}));
    EXPECT_EQ(Commands(FindMenuTemplate(IDR_MENU_HISTORY, EN)),
              (Commands_t{{32774, "&Copy to Input box"}, {32775, "C&lear History"}}));
    EXPECT_EQ(Commands(FindMenuTemplate(IDR_MENU_HISTORY, JA)),
              (Commands_t{{32774, "入力へコピー(&C)"}, {32775, "履歴のクリア(&L)"}}));
    // A dialog's id is no menu: the result is empty, as with an unknown accelerator table, and not
    // an error.
    EXPECT_TRUE(FindMenuTemplate(IDD_MARLU32_DIALOG, EN).empty());
}

} // namespace
