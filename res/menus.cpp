// The two context menus in both languages; the command ids are the same.
#include "res/menus.h"

#include "res/resource.h"
#include "res/styles.h"

namespace {

// ORDER VARS MENU: both languages hold the same items in the same order.
constexpr MenuItem s_varsEnglish[] = {
    {MF_POPUP | MF_END, 0, ""},
    {0, ID_VARS_INSERT_NAME, "Insert &name of variable"},
    {0, ID_VARS_INSERT_VALUE, "Insert &value"},
    {MF_SEPARATOR, 0, ""},
    {MF_POPUP, 0, "Display &format"},
    {0, ID_FORMAT_DECIMAL, "&Decimal"},
    {0, ID_FORMAT_HEX, "&Hex"},
    {0, ID_FORMAT_BINARY, "&Bin"},
    {MF_END, ID_FORMAT_EXPRESSION, "&Expression"},
    {MF_SEPARATOR, 0, ""},
    {0, ID_VARS_EDIT_EXPR, "&Edit expression"},
    {0, ID_VARS_NEW_EXPR, "New e&xpression..."},
    {MF_SEPARATOR, 0, ""},
    {0, ID_VARS_DELETE, "Dele&te"},
    {MF_END, ID_VARS_DELETE_ALL, "Delete &All"},
};

// ORDER VARS MENU
constexpr MenuItem s_varsJapanese[] = {
    {MF_POPUP | MF_END, 0, ""},
    {0, ID_VARS_INSERT_NAME, "変数名を挿入(&N)"},
    {0, ID_VARS_INSERT_VALUE, "値のコピー(&V)"},
    {MF_SEPARATOR, 0, ""},
    {MF_POPUP, 0, "表示フォーマット(&D)"},
    {0, ID_FORMAT_DECIMAL, "10進表示"},
    {0, ID_FORMAT_HEX, "16進表示"},
    {0, ID_FORMAT_BINARY, "2進表示"},
    {MF_END, ID_FORMAT_EXPRESSION, "式の表示"},
    {MF_SEPARATOR, 0, ""},
    {0, ID_VARS_EDIT_EXPR, "式の編集(&E)"},
    {0, ID_VARS_NEW_EXPR, "新規式定義(&X)..."},
    {MF_SEPARATOR, 0, ""},
    {0, ID_VARS_DELETE, "削除(&T)"},
    {MF_END, ID_VARS_DELETE_ALL, "全て削除(&L)"},
};

// ORDER HISTORY MENU
constexpr MenuItem s_historyEnglish[] = {
    {MF_POPUP | MF_END, 0, ""},
    {0, ID_HISTORY_COPY, "&Copy to Input box"},
    {MF_SEPARATOR, 0, ""},
    {MF_END, ID_HISTORY_CLEAR, "C&lear History"},
};

// ORDER HISTORY MENU
constexpr MenuItem s_historyJapanese[] = {
    {MF_POPUP | MF_END, 0, ""},
    {0, ID_HISTORY_COPY, "入力へコピー(&C)"},
    {MF_SEPARATOR, 0, ""},
    {MF_END, ID_HISTORY_CLEAR, "履歴のクリア(&L)"},
};

// Checks that two menus have the same structure and commands in the same order; the texts are free
// to differ.
template <std::size_t N, std::size_t M>
constexpr bool SameItems(const MenuItem (&a)[N], const MenuItem (&b)[M])
{
    if (N != M) return false;
    // Flags are compared as well as ids because they carry the nesting, and because pop-ups and
    // separators share id 0. A missing MF_END in one language would change which level the
    // following items belong to, though every id still matched.
    for (std::size_t i = 0; i < N; ++i)
        if (a[i].fFlags != b[i].fFlags || a[i].nID != b[i].nID) return false;
    return true;
}
// With equal ids and positions, code that handles a command or addresses an item by index works in
// both languages.
static_assert(SameItems(s_varsEnglish, s_varsJapanese), "menu 150 differs between languages");
static_assert(SameItems(s_historyEnglish, s_historyJapanese), "menu 131 differs between languages");

} // namespace

// The result is a view of static rows, so it stays valid and the caller frees nothing.
std::span<const MenuItem> FindMenuTemplate(unsigned nID, ResLanguage language)
{
    // Every value other than Japanese selects the English rows.
    const bool bJapanese = language == ResLanguage::Japanese;
    switch (nID) {
    case IDR_MENU_VARS:
        // The explicit span gives the whole conditional expression the type span; the other array
        // converts to it and brings its own length.
        return bJapanese ? std::span<const MenuItem>(s_varsJapanese) : s_varsEnglish;
    case IDR_MENU_HISTORY:
        return bJapanese ? std::span<const MenuItem>(s_historyJapanese) : s_historyEnglish;
    // An unknown id gives an empty span rather than a null pointer, so looping over the result
    // needs no check.
    default: return {};
    }
}
