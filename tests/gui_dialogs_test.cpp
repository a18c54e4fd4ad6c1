// The function picker, template insertion, the expression definition dialog
// and the two lists' pop-up menus, driven offscreen.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include "engine/functab.h"
#include "engine/settings.h"
#include "hive/profile.h"
#include "platform/gui/dlgbuild.h"
#include "platform/gui/menubuild.h"
#include "platform/msgbox.h"
#include "platform/resload.h"
#include "res/resource.h"
#include "support/fixtures.h"
#include "support/recorder.h"
#include "support/window.h"
#include "ui/defExpr.h"
#include "ui/funcList.h"
#include "ui/marluDlg.h"
#include "ui/msglayer.h"

namespace {

// Fixture for tests that open the picker and the definition dialog directly. WindowTest prepares
// the surroundings; this class adds a clean picker memory and two helpers, one to store an
// expression variable and one to act inside a modal dialog.
class DialogTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The remembered row is static and outlives each picker, so a choice made in one test
        // would be preselected in the next. -1 stands for no row.
        CFuncListDlg::s_nLastSel = -1;
    }
    // Trial first, then commit, because a successful trial leaves the table unchanged. ASSERT_TRUE
    // returns only from this helper, so after a failed trial the calling test still runs on.
    static void Define(const char* name, const char* text)
    {
        ASSERT_TRUE(theVariables.TryDefineExpression(name, text));
        theVariables.DefineExpression(name, text);
    }
    // Runs fn on the modal dialog that the next call opens.
    static void OnNextModal(std::function<void(QWidget*)> fn)
    {
        // A zero timer fires only when an event loop runs, which here is the dialog's own modal
        // loop. So this must be called before the blocking call, and fn has to close the dialog or
        // that call does not return. The lambda holds its own copy of fn, since this function has
        // returned by then.
        QTimer::singleShot(0, [fn] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            fn(modal);
        });
    }
};

TEST_F(DialogTest, ThePickerListsTheOperatorsThenTheFunctionTable)
{
    CFuncListDlg picker;
    // 29 operators followed by the 30 rows of the function table. The tests below address a
    // function as 29 plus its table index.
    ASSERT_EQ(picker.m_lbFuncs->count(), 59);
    const char* const operators[] = {"++", "--", "!",  "~",  "**", "<<", ">>", "%",  "&",  "^",
                                     "|",  "==", "!=", "<=", ">=", "&&", "||", "?",  ":",  "=",
                                     "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", ","};
    for (int i = 0; i < 29; ++i) {
        EXPECT_EQ(picker.m_lbFuncs->item(i)->text(), operators[i]);
        // The user role carries the text that gets inserted. For an operator it equals the visible
        // text; for a function it is the template, which may end in caret-moving control
        // characters.
        EXPECT_EQ(picker.m_lbFuncs->item(i)->data(Qt::UserRole).toString(), operators[i]);
    }
    for (int i = 0; i < FUNCTION_COUNT; ++i) {
        EXPECT_EQ(picker.m_lbFuncs->item(29 + i)->text(), g_functionTable[i].pszName);
        EXPECT_EQ(picker.m_lbFuncs->item(29 + i)->data(Qt::UserRole).toString(), g_functionTable[i].pszTemplate);
    }
    EXPECT_TRUE(picker.m_lbFuncs->selectedItems().isEmpty());
    // 204 / 255 is 0.8; the tolerance allows for rounding in the stored opacity.
    EXPECT_NEAR(picker.windowOpacity(), 204.0 / 255.0, 0.01);
}

TEST_F(DialogTest, ThePickerRemembersTheLastChoiceAndOkWithoutARowGivesNothing)
{
    {
        CFuncListDlg picker;
        // Row 54, function table index 25.
        picker.m_lbFuncs->setCurrentRow(29 + 25); // sin
        picker.accept();
        EXPECT_EQ(picker.GetTemplate(), "sin()\b");
        EXPECT_EQ(CFuncListDlg::s_nLastSel, 54);
    }
    {
        CFuncListDlg picker;
        EXPECT_EQ(picker.m_lbFuncs->currentRow(), 54);
        picker.reject(); // Cancel keeps the remembered row
    }
    EXPECT_EQ(CFuncListDlg::s_nLastSel, 54);
    {
        CFuncListDlg picker;
        // Qt's clearSelection leaves the current row where it was, here the remembered 54. The
        // empty template below therefore shows that accept goes by the selection and not by the
        // current row.
        picker.m_lbFuncs->clearSelection();
        picker.accept();
        EXPECT_EQ(picker.GetTemplate(), "");
        EXPECT_EQ(CFuncListDlg::s_nLastSel, -1);
    }
}

TEST_F(DialogTest, ADoubleClickInThePickerActsAsOk)
{
    CFuncListDlg picker;
    picker.show();
    QListWidgetItem* item = picker.m_lbFuncs->item(5); // "<<"
    QRect rect = picker.m_lbFuncs->visualItemRect(item);
    // The rectangle is in viewport coordinates, and an item view takes its mouse events there, so
    // both clicks go to the viewport. The single click comes first, as in a real double click.
    QTest::mouseClick(picker.m_lbFuncs->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(picker.m_lbFuncs->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.GetTemplate(), "<<");
}

TEST_F(DialogTest, TemplatesMoveTheCaretWithTheirControlCharacters)
{
    // A selStart of -1 means no selection, and only then is cursor used. First row: "pow(,)" typed
    // at 2 leaves the caret at 8, and two backspaces bring it to 6, between "(" and the comma. The
    // control characters move the caret without deleting or adding text.
    struct {
        const char* text;
        int selStart, selLength, cursor;
        const char* tmpl;
        const char* result;
        int caret;
    } const rows[] = {
        {"2+", -1, 0, 2, "pow(,)\b\b", "2+pow(,)", 6},
        {"", -1, 0, 0, "sin()\b", "sin()", 4},
        {"1+2+3", 2, 1, 0, "<<", "1+<<+3", 4},
        {"abc", 0, 3, 0, "sin()\b", "sin()", 4}, // the selection is replaced
        {"ab", -1, 0, 1, "x\ny", "axby", 4},     // line feed: to the end
        {"ab", -1, 0, 2, "\rz", "zab", 1},       // carriage return: to the start
        {"abcd", -1, 0, 1, "\f!", "ab!cd", 3},   // form feed: one past
        {"ab", -1, 0, 0, "\b!", "!ab", 1},       // a backspace at 0 stays
    };
    for (const auto& row : rows) {
        QLineEdit edit;
        edit.setText(row.text);
        if (row.selStart >= 0) edit.setSelection(row.selStart, row.selLength);
        else edit.setCursorPosition(row.cursor);
        // Latin-1 maps each byte to one character, so the control characters reach InsertTemplate
        // unchanged. They act in the order they stand: "x\ny" at 1 in "ab" gives "axb", jumps to
        // 3, then types "y" for "axby" with the caret at 4.
        InsertTemplate(&edit, QString::fromLatin1(row.tmpl));
        EXPECT_EQ(edit.text().toStdString(), row.result) << row.text << " + " << row.tmpl;
        EXPECT_EQ(edit.cursorPosition(), row.caret) << row.text << " + " << row.tmpl;
    }
}

// The definition dialog, opened but not run, as the framework leaves it
// after initialisation.
struct CDefinition {
    // The fixed name has to be in place before OnInitDialog, which chooses between edit mode and
    // free entry by it.
    explicit CDefinition(const char* fixedName = nullptr) : dlg(&theVariables)
    {
        if (fixedName != nullptr) dlg.m_strFixedName = fixedName;
        // Calling the initialisation directly avoids a modal loop, so the test keeps control and
        // can inspect the dialog after accept.
        dlg.OnInitDialog();
        dlg.show();
        // Focus is reported only for the active window, and the refusal test checks which control
        // has it.
        QApplication::setActiveWindow(&dlg);
    }
    QLineEdit* Expression() const { return qobject_cast<QLineEdit*>(FindControl(&dlg, IDC_EXPRESSION)); }
    void Enter(const char* name, const char* expression)
    {
        dlg.m_cbName->setEditText(QString::fromUtf8(name));
        Expression()->setText(QString::fromUtf8(expression));
    }
    CDefExprDlg dlg;
};

TEST_F(DialogTest, TheDefinitionDialogRefusesBadNamesAndKeepsWhatWasTyped)
{
    // Each row gives a name and an expression, the message they must raise and the control that
    // must get the focus: the name box for a bad name, the expression box for a failed trial. The
    // last row shows the engine's own syntax message coming through.
    struct {
        const char* name;
        const char* expression;
        const char* message;
        int focusID;
    } const rows[] = {
        {"", "1", "Name of variable must be specified", IDC_NAME},
        {"pi", "1", "Cannot define expression to reserved variable", IDC_NAME},
        {"_result", "1", "Cannot define expression to reserved variable", IDC_NAME},
        {"1x", "1", "Name of variable is somewhat illegal", IDC_NAME},
        {"x-1", "1", "Name of variable is somewhat illegal", IDC_NAME},
        {"a b", "1", "Name of variable is somewhat illegal", IDC_NAME},
        {" a", "1", "Name of variable is somewhat illegal", IDC_NAME},
        {"c", "c + 1", "Expression is cyclic", IDC_EXPRESSION},
        {"d", "d = 1", "Cannot execute assignment within expression definition", IDC_EXPRESSION},
        {"f", "1 +", "文法が違います", IDC_EXPRESSION},
    };
    for (const auto& row : rows) {
        // A new dialog for each row, so that focus, selection and text left by one refusal cannot
        // satisfy the checks of the next.
        CDefinition definition;
        definition.Enter(row.name, row.expression);
        definition.dlg.accept();
        EXPECT_TRUE(definition.dlg.isVisible()) << row.name;
        // Taking the messages also empties the recorder, so each row is compared with its own
        // message alone and none is left for TearDown to fail on.
        EXPECT_EQ(TakeMessages(), std::vector<std::string>{row.message}) << row.name;
        // Qt passes the focus on to a control's focus proxy where it has one, so the expected
        // widget is the proxy if set and otherwise the control itself.
        EXPECT_EQ(QApplication::focusWidget(), FindControl(&definition.dlg, row.focusID)->focusProxy()
                                                   ? FindControl(&definition.dlg, row.focusID)->focusProxy()
                                                   : FindControl(&definition.dlg, row.focusID))
            << row.name;
        EXPECT_EQ(definition.dlg.m_cbName->currentText().toStdString(), row.name);
        EXPECT_EQ(definition.Expression()->text().toStdString(), row.expression);
        // After a failed trial the whole expression is selected, so that typing replaces it.
        if (row.focusID == IDC_EXPRESSION) {
            EXPECT_EQ(definition.Expression()->selectedText(), row.expression);
        }
    }
    // The three that remain are the reserved variables pi, e and _result.
    EXPECT_EQ(theVariables.GetCount(), 3u); // every trial put the table back
}

TEST_F(DialogTest, TheDefinitionDialogAcceptsGoodNamesAndEmptyExpressions)
{
    // "PI" passes although "pi" is reserved: the comparison minds case.
    for (const char* name : {"x1", "_tmp", "PI", "sinx"}) {
        CDefinition definition;
        definition.Enter(name, "2 * 3");
        definition.dlg.accept();
        EXPECT_EQ(definition.dlg.result(), QDialog::Accepted) << name;
        EXPECT_EQ(definition.dlg.m_strName.toStdString(), name);
        // On OK the dialog only hands back the name and the expression in these two members;
        // storing them is left to the code that opened it.
        EXPECT_EQ(definition.dlg.m_strExpr, "2 * 3");
    }
    CDefinition empty;
    empty.Enter("blank", "");
    empty.dlg.accept();
    EXPECT_EQ(empty.dlg.result(), QDialog::Accepted);
    EXPECT_EQ(theVariables.Lookup("blank"), nullptr); // committing is the caller's
}

TEST_F(DialogTest, TheNameListHoldsTheUserVariablesSortedAndTheReferenceButtonFetches)
{
    theVariables.Assign("zeta", 1);
    theVariables.Assign("Alpha", 2);
    Define("mid", "zeta * 2");
    CDefinition definition;
    QStringList names;
    for (int i = 0; i < definition.dlg.m_cbName->count(); ++i) names << definition.dlg.m_cbName->itemText(i);
    // The variables were made in another order, so the list has to sort them. The reserved ones
    // are left out.
    EXPECT_EQ(names, (QStringList{"Alpha", "mid", "zeta"}));

    definition.Enter("nothing", "keep");
    GetCommandRouter(&definition.dlg)->SendCommand(IDC_REFERENCE);
    // An unknown name gives one beep and leaves the typed expression alone.
    EXPECT_EQ(m_messages.m_beeps, std::vector<unsigned>{1});
    EXPECT_EQ(definition.Expression()->text(), "keep");
    definition.Enter("mid", "keep");
    GetCommandRouter(&definition.dlg)->SendCommand(IDC_REFERENCE);
    EXPECT_EQ(definition.Expression()->text(), "zeta * 2");
    definition.Enter("zeta", "keep");
    GetCommandRouter(&definition.dlg)->SendCommand(IDC_REFERENCE);
    // A known variable with a plain value has no expression, so the field is emptied, unlike the
    // case of an unknown name.
    EXPECT_EQ(definition.Expression()->text(), "");
}

TEST_F(DialogTest, EditModeFixesTheNameAndStartsWithTheExpression)
{
    theVariables.Assign("plain", 1);
    Define("expr", "plain + 1");
    {
        CDefinition definition("plain");
        EXPECT_FALSE(definition.dlg.m_cbName->isEnabled());
        EXPECT_FALSE(FindControl(&definition.dlg, IDC_REFERENCE)->isVisible());
        EXPECT_EQ(definition.dlg.m_cbName->currentText(), "plain");
        EXPECT_EQ(definition.Expression()->text(), "");
    }
    {
        CDefinition definition("expr");
        EXPECT_EQ(definition.Expression()->text(), "plain + 1");
    }
    CDefExprDlg reserved(&theVariables);
    reserved.m_strFixedName = "e";
    // No action was queued with OnNextModal, so a dialog that waited for the user would stall the
    // test here.
    EXPECT_EQ(reserved.DoModal(), QDialog::Rejected); // ends before the user can work in it
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Cannot define expression to reserved variable"});
}

class MenuTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        m_pDlg = std::make_unique<CMarluDlg>();
        m_pDlg->show();
        QApplication::setActiveWindow(m_pDlg.get());
        m_pDlg->m_fnTrackMenu = [this](QMenu* menu, const QPoint& point) {
            m_point = point;
            m_states.clear();
            for (unsigned nID : {ID_VARS_INSERT_NAME, ID_VARS_INSERT_VALUE, ID_VARS_EDIT_EXPR, ID_VARS_DELETE,
                                 ID_VARS_NEW_EXPR, ID_VARS_DELETE_ALL, ID_FORMAT_DECIMAL, ID_FORMAT_HEX,
                                 ID_FORMAT_BINARY, ID_FORMAT_EXPRESSION, ID_HISTORY_COPY, ID_HISTORY_CLEAR})
                if (QAction* action = FindMenuCommand(menu, nID))
                    m_states[nID] = std::string(action->isEnabled() ? "on" : "off") + (action->isChecked() ? "+check" : "");
            return m_nChoice;
        };
    }
    void TearDown() override
    {
        m_pDlg.reset();
        DialogTest::TearDown();
    }
    void Calculate(const char* text)
    {
        InputBox()->setText(text);
        m_pDlg->OnCommand(IDOK);
    }
    int RowOf(const char* name) const
    {
        for (int row = 0; row < m_pDlg->GetVarList().GetItemCount(); ++row)
            if (m_pDlg->GetVarList().GetItemText(row) == name) return row;
        return -1;
    }
    void Select(const char* name)
    {
        QTreeView* view = m_pDlg->GetVarList().GetView();
        view->setCurrentIndex(view->model()->index(RowOf(name), 0));
    }
    // Opens the variable list's menu as a right click does and chooses nChoice.
    void VarsMenu(unsigned nChoice, bool bKeyboard = false)
    {
        m_nChoice = nChoice;
        m_pDlg->OnContextMenu(m_pDlg->GetVarList().GetView(), QPoint(100, 100), bKeyboard);
    }
    void HistoryMenu(unsigned nChoice, bool bKeyboard = false)
    {
        m_nChoice = nChoice;
        m_pDlg->OnContextMenu(HistoryBox(), QPoint(100, 100), bKeyboard);
    }
    // The dialog's controls, found by control id.
    template <class T> T* Control(int nID) const
    {
        return qobject_cast<T*>(FindControl(m_pDlg.get(), nID));
    }
    QLineEdit* InputBox() const { return Control<QLineEdit>(IDC_INPUT); }
    QListWidget* HistoryBox() const { return Control<QListWidget>(IDC_HISTORY); }
    QComboBox* BaseInBox() const { return Control<QComboBox>(IDC_BASE_IN); }
    QComboBox* BaseOutBox() const { return Control<QComboBox>(IDC_BASE_OUT); }
    QString Input() const { return InputBox()->text(); }

    std::unique_ptr<CMarluDlg> m_pDlg;
    unsigned m_nChoice = 0;
    QPoint m_point;
    std::map<unsigned, std::string> m_states;
};

TEST_F(MenuTest, WithoutASelectedRowTheRowCommandsAreGrayedAndTheFormatIsChecked)
{
    VarsMenu(0);
    EXPECT_EQ(m_states, (std::map<unsigned, std::string>{
                            {ID_VARS_INSERT_NAME, "off"}, {ID_VARS_INSERT_VALUE, "off"}, {ID_VARS_EDIT_EXPR, "off"},
                            {ID_VARS_DELETE, "off"}, {ID_VARS_NEW_EXPR, "on"}, {ID_VARS_DELETE_ALL, "on"},
                            {ID_FORMAT_DECIMAL, "on+check"}, {ID_FORMAT_HEX, "on"}, {ID_FORMAT_BINARY, "on"},
                            {ID_FORMAT_EXPRESSION, "on"}}));
    EXPECT_EQ(m_point, QPoint(100, 100));
    QTreeView* view = m_pDlg->GetVarList().GetView();
    VarsMenu(0, true);
    EXPECT_EQ(m_point, view->mapToGlobal(QPoint(0, 0)) + QPoint(10, 5));

    Select("pi"); // offered for reserved variables too
    VarsMenu(ID_FORMAT_HEX, true);
    EXPECT_EQ(m_states[ID_VARS_DELETE], "on");
    EXPECT_EQ(m_point, view->viewport()->mapToGlobal(view->visualRect(view->model()->index(RowOf("pi"), 0)).topLeft()) +
                           QPoint(10, 0));
    VarsMenu(0);
    EXPECT_EQ(m_states[ID_FORMAT_HEX], "on+check");
}

TEST_F(MenuTest, InsertCommandsTypeTheNameOrTheValueInTheInputBase)
{
    Calculate("x = 5");
    Select("x");
    InputBox()->setText("2*");
    InputBox()->setCursorPosition(2);
    VarsMenu(ID_VARS_INSERT_NAME);
    EXPECT_EQ(Input(), "2*x ");
    EXPECT_EQ(InputBox()->cursorPosition(), 4);

    InputBox()->clear();
    Select("pi");
    VarsMenu(ID_VARS_INSERT_VALUE);
    EXPECT_EQ(Input(), "3.14159265358979");
    InputBox()->clear();
    g_nBaseIn = 16;
    Select("pi");
    VarsMenu(ID_VARS_INSERT_VALUE);
    EXPECT_EQ(Input(), "0x3");
}

TEST_F(MenuTest, FormatCommandsSwitchTheValueColumn)
{
    auto header = [&] {
        return m_pDlg->GetVarList()
            .GetView()
            ->model()
            ->headerData(1, Qt::Horizontal)
            .toString()
            .toStdString();
    };
    VarsMenu(ID_FORMAT_BINARY);
    EXPECT_EQ(header(), "値（2進）");
    VarsMenu(ID_FORMAT_EXPRESSION);
    EXPECT_EQ(header(), "式");
    m_pDlg->OnColumnClickVars(1); // back to the numeric format shown before
    EXPECT_EQ(header(), "値（2進）");
}

TEST_F(MenuTest, DeleteRemovesOneRowAndRefusesReservedVariables)
{
    Calculate("x = 4");
    Define("d", "x + 1");
    m_pDlg->RefreshVariableList();
    Select("x");
    VarsMenu(ID_VARS_DELETE);
    EXPECT_EQ(RowOf("x"), -1);
    EXPECT_EQ(theVariables.Lookup("x"), nullptr);
    EXPECT_EQ(m_pDlg->GetVarList().GetView()->model()->index(RowOf("d"), 1).data().toString(), "5");
    Select("e");
    VarsMenu(ID_VARS_DELETE);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Reserved variables cannot be deleted"});
    EXPECT_NE(RowOf("e"), -1);
}

TEST_F(MenuTest, AfterDeleteNoRowIsSelectedAndTheRowCommandsAreGrayed)
{
    Calculate("a1 = 1, a2 = 2, a3 = 3");
    Select("a1");
    VarsMenu(ID_VARS_DELETE);
    EXPECT_EQ(m_pDlg->GetVarList().GetSelectedIndex(), -1);
    VarsMenu(ID_VARS_DELETE, true); // grayed: the chosen command is not carried out
    EXPECT_EQ(m_states[ID_VARS_DELETE], "off");
    EXPECT_NE(RowOf("a2"), -1);
}

TEST_F(MenuTest, DeleteAllAsksFirst)
{
    Calculate("x = 4, y = 5");
    Define("d", "x + y");
    m_pDlg->RefreshVariableList();
    m_messages.m_answers = {IDCANCEL};
    VarsMenu(ID_VARS_DELETE_ALL);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Do you wish to delete all expressions?"});
    EXPECT_EQ(m_pDlg->GetVarList().GetItemCount(), 6);
    VarsMenu(ID_VARS_DELETE_ALL);
    TakeMessages();
    EXPECT_EQ(m_pDlg->GetVarList().GetItemCount(), 3);
    EXPECT_EQ(theVariables.GetCount(), 3u);
}

TEST_F(MenuTest, NewAndEditOpenTheDefinitionDialogAndCommitOnOk)
{
    Calculate("r = 2");
    OnNextModal([](QWidget* dialog) {
        auto* dlg = static_cast<CDefExprDlg*>(dialog);
        dlg->m_cbName->setEditText("area");
        qobject_cast<QLineEdit*>(FindControl(dlg, IDC_EXPRESSION))->setText("r * r");
        dlg->accept();
    });
    VarsMenu(ID_VARS_NEW_EXPR);
    ASSERT_NE(RowOf("area"), -1);
    EXPECT_EQ(theVariables.Lookup("area")->GetKind(), VARKIND_EXPRESSION);
    EXPECT_EQ(theVariables.GetValue("area"), 4.0);

    Select("area");
    OnNextModal([](QWidget* dialog) {
        auto* dlg = static_cast<CDefExprDlg*>(dialog);
        EXPECT_EQ(qobject_cast<QLineEdit*>(FindControl(dlg, IDC_EXPRESSION))->text(), "r * r");
        EXPECT_EQ(qobject_cast<QLineEdit*>(FindControl(dlg, IDC_EXPRESSION))->font(), *dlg->m_pFont);
        qobject_cast<QLineEdit*>(FindControl(dlg, IDC_EXPRESSION))->setText("r * 3");
        dlg->accept();
    });
    m_pDlg->OnCommand(IDC_EDIT_EXPR); // button 1017
    EXPECT_EQ(theVariables.GetValue("area"), 6.0);

    OnNextModal([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
    m_pDlg->OnCommand(IDC_DEFINE_EXPR); // button 1016; Cancel changes nothing
    EXPECT_EQ(theVariables.GetCount(), 5u);

    m_pDlg->GetVarList().GetView()->clearSelection();
    m_pDlg->OnCommand(IDC_EDIT_EXPR); // no row: nothing opens
}

// The window commits a definition with the input base its trial was made
// under: later calculations in another base recompute it without a message.
TEST_F(MenuTest, ADefinitionMadeInTheDialogKeepsTheInputBaseOfItsTrial)
{
    BaseInBox()->setCurrentIndex(2);
    GetCommandRouter(m_pDlg.get())->SendNotify(IDC_BASE_IN, CBN_SELCHANGE);
    OnNextModal([](QWidget* dialog) {
        auto* dlg = static_cast<CDefExprDlg*>(dialog);
        dlg->m_cbName->setEditText("h");
        qobject_cast<QLineEdit*>(FindControl(dlg, IDC_EXPRESSION))->setText("1f + 1");
        dlg->accept();
    });
    VarsMenu(ID_VARS_NEW_EXPR);
    ASSERT_NE(theVariables.Lookup("h"), nullptr);
    EXPECT_EQ(theVariables.GetValue("h"), 32.0);
    EXPECT_EQ(theVariables.Lookup("h")->GetBaseIn(), 16);
    BaseInBox()->setCurrentIndex(1);
    GetCommandRouter(m_pDlg.get())->SendNotify(IDC_BASE_IN, CBN_SELCHANGE);
    Calculate("2");
    EXPECT_EQ(theVariables.GetValue("h"), 32.0); // TearDown fails on any message
}

TEST_F(MenuTest, TheHistoryMenuCopiesAndClears)
{
    HistoryMenu(ID_HISTORY_CLEAR); // empty: nothing visible happens
    EXPECT_EQ(m_states[ID_HISTORY_COPY], "off");
    Calculate("1+2");
    Calculate("3*4");
    InputBox()->setText("7-");
    InputBox()->setCursorPosition(2);
    HistoryBox()->setCurrentRow(1);
    HistoryMenu(ID_HISTORY_COPY, true);
    EXPECT_EQ(Input(), "7-1+2");
    QRect line = HistoryBox()->visualItemRect(HistoryBox()->item(1));
    EXPECT_EQ(m_point, HistoryBox()->viewport()->mapToGlobal(line.topLeft()) + QPoint(10, 0));
    HistoryMenu(ID_HISTORY_CLEAR);
    EXPECT_EQ(HistoryBox()->count(), 0);
    EXPECT_EQ(Input(), "7-1+2");
    EXPECT_TRUE(FindControl(m_pDlg.get(), IDC_TO_INPUT)->isEnabled());
}

TEST_F(MenuTest, TheFunctionsButtonTypesTheChosenTemplate)
{
    InputBox()->setText("2+");
    InputBox()->setCursorPosition(2);
    OnNextModal([](QWidget* dialog) {
        auto* picker = static_cast<CFuncListDlg*>(dialog);
        picker->m_lbFuncs->setCurrentRow(29 + 29); // pow
        picker->accept();
    });
    m_pDlg->OnCommand(IDC_FUNCTIONS);
    EXPECT_EQ(Input(), "2+pow(,)");
    EXPECT_EQ(InputBox()->cursorPosition(), 6);
}

} // namespace

namespace {

TEST_F(MenuTest, RightClicksReachTheListsMenusOnlyFromTheLists)
{
    QTreeView* view = m_pDlg->GetVarList().GetView();
    QContextMenuEvent onList(QContextMenuEvent::Mouse, QPoint(5, 5), view->viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(view->viewport(), &onList);
    EXPECT_EQ(m_states.count(ID_FORMAT_DECIMAL), 1u);

    m_states.clear();
    QWidget* key = FindControl(m_pDlg.get(), 1107);
    QContextMenuEvent onKey(QContextMenuEvent::Mouse, QPoint(2, 2), key->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(key, &onKey);
    EXPECT_TRUE(m_states.empty());

    QContextMenuEvent onHistory(QContextMenuEvent::Mouse, QPoint(5, 5),
                                HistoryBox()->viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(HistoryBox()->viewport(), &onHistory);
    EXPECT_EQ(m_states.count(ID_HISTORY_CLEAR), 1u);
}

} // namespace

TEST_F(DialogTest, ARealCloseRequestEndsANestedModalDialogAndSaves)
{
    // The registry key and profile name must be set before the window closes, as the settings are
    // saved under them.
    AfxGetProfile().SetRegistryKey("Sorvane");
    AfxGetProfile().SetProfileName("Marlu\\2.0");
    CMarluDlg dlg;
    dlg.show();
    bool bEnded = false;
    // Runs inside the about box's loop, with the main window's command still waiting below it. The
    // close request has to end that inner dialog as well, or the call that opened it would not
    // return.
    QTimer::singleShot(0, [&] {
        QWidget* about = QApplication::activeModalWidget();
        ASSERT_NE(about, nullptr);
        ASSERT_NE(about, &dlg);
        dlg.OnSysCommand(SC_CLOSE); // as a signal or the session's end sends it
        // Read while the timer's function is still running, so it shows that the close request
        // itself ended the box.
        bEnded = !about->isVisible();
    });
    QTimer::singleShot(5000, [&] { QApplication::exit(1); }); // a guard, never the check
    dlg.OnSysCommand(IDM_ABOUTBOX);
    EXPECT_TRUE(bEnded);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(dlg.m_bCanClose);
    // An empty string would mean that the placement was not saved on the way out.
    EXPECT_FALSE(AfxGetProfile().GetProfileString("Settings", "WindowPos").empty());
}

// A modal window and the window it blocks are minimized and restored as one;
// the definition dialog, the picker and a message box are each tied to the
// window they are shown over.
TEST_F(DialogTest, AModalWindowAndItsOwnerAreMinimizedAndRestoredTogether)
{
    AfxGetProfile().SetRegistryKey("Sorvane");
    AfxGetProfile().SetProfileName("Marlu\\2.0");
    struct Case {
        const char* what;
        std::function<void(CMarluDlg&)> open;
    };
    CQtMessageLayer layer; // a real box, not the recorder
    CMessageLayer* pRecorder = SetMessageLayer(&layer);
    const Case cases[] = {
        {"definition dialog", [](CMarluDlg& dlg) { dlg.OnDefineExpression(); }},
        {"picker", [](CMarluDlg& dlg) { dlg.OnFunctions(); }},
        {"message box", [](CMarluDlg&) { AfxMessageBox(IDS_CONFIRM_DELETE_ALL, MB_OKCANCEL); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMarluDlg dlg;
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        std::vector<std::pair<bool, bool>> states; // (modal, owner) minimized
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            ASSERT_NE(modal, &dlg);
            auto note = [&] { states.emplace_back(modal->isMinimized(), dlg.isMinimized()); };
            EXPECT_EQ(modal->windowHandle()->transientParent(), dlg.windowHandle());
            modal->setWindowState(modal->windowState() | Qt::WindowMinimized);
            note();
            dlg.setWindowState(dlg.windowState() & ~Qt::WindowMinimized);
            note();
            dlg.setWindowState(dlg.windowState() | Qt::WindowMinimized);
            note();
            modal->setWindowState(modal->windowState() & ~Qt::WindowMinimized);
            note();
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        QTimer::singleShot(5000, [&] { QApplication::exit(1); }); // a guard, never the check
        c.open(dlg);
        EXPECT_EQ(states, (std::vector<std::pair<bool, bool>>{
                              {true, true}, {false, false}, {true, true}, {false, false}}));
        // Closed, the modal window no longer takes its owner along.
        dlg.setWindowState(dlg.windowState() | Qt::WindowMinimized);
        dlg.setWindowState(dlg.windowState() & ~Qt::WindowMinimized);
        EXPECT_FALSE(dlg.isMinimized());
    }
    SetMessageLayer(pRecorder);
}

// The window's own message boxes, as the user sees them.
TEST(QtMessageLayer, AShortMessageBoxIsAsWideAsItsCaptionNeeds)
{
    for (const char* caption : {"Marlu32", "Marlu参拾弐号"}) {
        CMessage message;
        message.strCaption = caption;
        message.strText = "Syntax error"; // far narrower than the caption with its frame buttons
        message.nType = MB_OK | MB_ICONINFORMATION;
        int width = 0, need = 0;
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            // Both widths are taken while the box is still open; the Escape below closes it and
            // lets Show return.
            width = box->width();
            need = CaptionWidth(box, QString::fromUtf8(caption));
            QTest::keyClick(box, Qt::Key_Escape);
        });
        CQtMessageLayer layer;
        // The box has only an OK button, so Escape counts as OK.
        EXPECT_EQ(layer.Show(message), IDOK);
        EXPECT_GE(width, need) << caption;
        // The needed width has to exceed the bare caption text, or the check above would pass
        // without leaving room for the frame's buttons.
        EXPECT_GT(need,
                  QFontMetrics(QApplication::font()).horizontalAdvance(QString::fromUtf8(caption)))
            << caption;
    }
}
