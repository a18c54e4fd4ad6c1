// The main window, driven through its real widgets offscreen: the keypad and
// editing, Calculate and the history, the bases, closing, the settings and
// placement, the anchored layout and the variable list.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "engine/settings.h"
#include "hive/profile.h"
#include "platform/gui/dlgbuild.h"
#include "platform/resload.h"
#include "res/resource.h"
#include "store/persist/appprofile.h"
#include "support/files.h"
#include "support/fixtures.h"
#include "support/recorder.h"
#include "support/window.h"
#include "ui/MyLCtrl.h"
#include "ui/marluApp.h"
#include "ui/marluDlg.h"

namespace {

const std::string kSettings = "Settings";

class MainWindowTest : public WindowTest {
protected:
    // The radius type is a global that outlives a dialog, so it is put back to 0 before each test.
    // The profile key and name are set here, before a test writes settings or opens the window.
    void SetUp() override
    {
        WindowTest::SetUp();
        g_nRadiusType = 0;
        CProfile& profile = AfxGetProfile();
        profile.SetRegistryKey("Sorvane");
        profile.SetProfileName("Marlu\\2.0");
    }
    // The dialog goes first, so that its destructor runs while whatever the base fixture tears
    // down still exists.
    void TearDown() override
    {
        m_pDlg.reset();
        WindowTest::TearDown();
    }

    CMarluDlg& Open()
    {
        m_pDlg = std::make_unique<CMarluDlg>();
        m_pDlg->show();
        QApplication::setActiveWindow(m_pDlg.get());
        InputBox()->setFocus();
        return *m_pDlg;
    }
    void Type(const QString& text) { QTest::keyClicks(InputBox(), text); }
    void Press(int nID)
    {
        auto* button = qobject_cast<QPushButton*>(FindControl(m_pDlg.get(), nID));
        ASSERT_NE(button, nullptr) << nID;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void Calculate(const QString& text)
    {
        InputBox()->setText(text);
        m_pDlg->OnCommand(IDOK);
    }
    QString Input() const { return InputBox()->text(); }
    QStringList History() const
    {
        QStringList lines;
        for (int i = 0; i < HistoryBox()->count(); ++i)
            lines << HistoryBox()->item(i)->text();
        return lines;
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
    QPushButton* UpButton() const { return Control<QPushButton>(IDC_TO_INPUT); }

    std::unique_ptr<CMarluDlg> m_pDlg;
};

TEST_F(MainWindowTest, TheKeypadTypesIntoTheInputBox)
{
    Open();
    Press(1107);
    Press(IDC_KEY_PLUS);
    Press(1108);
    EXPECT_EQ(Input(), "7+8");
    EXPECT_EQ(InputBox()->cursorPosition(), 3);
    for (int nID : {IDC_KEY_POWER, IDC_KEY_SHIFT_LEFT, IDC_KEY_SHIFT_RIGHT}) m_pDlg->OnCommand(nID);
    for (int nID : {IDC_KEY_MULTIPLY, IDC_KEY_DIVIDE, IDC_KEY_MINUS, IDC_KEY_OPEN, IDC_KEY_CLOSE, IDC_KEY_POINT, 1100})
        Press(nID);
    EXPECT_EQ(Input(), "7+8**<<>>*/-().0");
    Press(IDC_CLEAR);
    EXPECT_EQ(Input(), "");
}

TEST_F(MainWindowTest, APasteIsTakenWholeUpToItsFirstLineBreak)
{
    Open();
    QString ones = QString("1+").repeated(19999) + "1";
    struct Case {
        QString before, paste, after;
        int selectFrom, selectLength; // the selection the paste replaces
    } cases[] = {
        {"", ones, ones, 0, 0},       {"", "1+2\n", "1+2", 0, 0},
        {"", "1+2\r\n", "1+2", 0, 0}, {"x*()", "3\n4\n5", "x*(3)", 3, 0},
        {"9+9", "7\r8", "7+9", 0, 1}, {"5", "\n", "5", 1, 0},
    };
    for (const Case& c : cases) {
        InputBox()->setText(c.before);
        InputBox()->setSelection(c.selectFrom, c.selectLength);
        if (c.selectLength == 0) InputBox()->setCursorPosition(c.selectFrom);
        QApplication::clipboard()->setText(c.paste);
        QTest::keyClick(InputBox(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_TRUE(Input() == c.after)
            << "pasted " << c.paste.left(20).toStdString() << ", box "
            << Input().left(20).toStdString() << " (" << Input().size() << " characters)";
    }
    InputBox()->setText(ones);
    m_pDlg->OnCommand(IDOK);
    EXPECT_EQ(Input(), "20000");
}

TEST_F(MainWindowTest, TheBaseBoxesShowTheirLongestItemWhole)
{
    for (ResLanguage language : {ResLanguage::English, ResLanguage::Japanese}) {
        SetResourceLanguage(language);
        Open();
        for (QComboBox* box : {BaseInBox(), BaseOutBox()}) {
            QStyleOptionComboBox option;
            option.initFrom(box);
            QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxEditField, box);
            for (int i = 0; i < box->count(); ++i)
                EXPECT_GE(field.width(), box->fontMetrics().horizontalAdvance(box->itemText(i)))
                    << box->itemText(i).toStdString() << " in language "
                    << static_cast<int>(language);
            EXPECT_TRUE(box->geometry().right() <
                            FindControl(m_pDlg.get(), IDC_BASE_OUT)->geometry().left() ||
                        box == BaseOutBox()); // the template's places are kept
        }
    }
}

TEST_F(MainWindowTest, AButtonMnemonicActsBeforeTheNextKey)
{
    Open();
    Type("123");
    QTest::keyClick(InputBox(), Qt::Key_B, Qt::AltModifier); // BackSpace, at once
    Type("4");
    EXPECT_EQ(Input(), "124");
    QTest::keyClick(InputBox(), Qt::Key_C, Qt::AltModifier); // CLR
    Type("5");
    EXPECT_EQ(Input(), "5");
}

TEST_F(MainWindowTest, BackSpaceDeletesTheSelectionOrTheCharacterBeforeTheCaret)
{
    Open();
    struct {
        int nCursor, nSelStart, nSelLength;
        const char* expected;
    } const rows[] = {{3, -1, 0, "12"}, {0, 1, 2, "1"}, {0, -1, 0, "123"}, {1, -1, 0, "23"}};
    for (const auto& row : rows) {
        InputBox()->setText("123");
        if (row.nSelStart >= 0)
            InputBox()->setSelection(row.nSelStart, row.nSelLength);
        else
            InputBox()->setCursorPosition(row.nCursor);
        Press(IDC_BACKSPACE);
        EXPECT_EQ(Input(), row.expected) << row.nCursor << " " << row.nSelStart;
    }
}

TEST_F(MainWindowTest, CalculateLeavesTheResultSelectedInTheInputBase)
{
    Open();
    Type("1/3");
    QTest::keyClick(InputBox(), Qt::Key_Return);
    QTest::qWait(250); // the default button's click is animated
    EXPECT_EQ(Input(), "0.333333333333333");
    EXPECT_EQ(InputBox()->selectedText(), "0.333333333333333");
    EXPECT_EQ(History(), QStringList{QString::fromUtf8("1/3 → 0.333333333333333")});
    EXPECT_EQ(HistoryBox()->currentRow(), 0);
    EXPECT_TRUE(UpButton()->isEnabled());
    // A digit right after a calculation replaces the whole line.
    Press(1105);
    EXPECT_EQ(Input(), "5");
}

TEST_F(MainWindowTest, TheInputBoxGetsTheInputBaseAndTheHistoryTheOutputBase)
{
    Open();
    BaseInBox()->setCurrentIndex(2);
    GetCommandRouter(m_pDlg.get())->SendNotify(IDC_BASE_IN, CBN_SELCHANGE);
    EXPECT_EQ(g_nBaseIn, 16);
    EXPECT_TRUE(History().isEmpty()); // nothing visible changes
    Calculate("10+1");
    EXPECT_EQ(Input(), "0x11");
    EXPECT_EQ(History(), QStringList{QString::fromUtf8("10+1 → 17")});
}

TEST_F(MainWindowTest, TheSameLineTwiceAddsOneHistoryLineButChangingResultsAddMore)
{
    Open();
    Calculate("2*3");
    Calculate("2*3");
    EXPECT_EQ(History().size(), 1);
    // An undefined a counts as 0, so the two runs give 1 and then 2. The expression repeats but
    // the result differs, hence two lines, the newer on top.
    Calculate("a=a+1");
    Calculate("a=a+1");
    EXPECT_EQ(History(), (QStringList{QString::fromUtf8("a=a+1 → 2"), QString::fromUtf8("a=a+1 → 1"),
                                      QString::fromUtf8("2*3 → 6")}));
}

TEST_F(MainWindowTest, AFailedOrEmptyLineChangesNothing)
{
    Open();
    EXPECT_FALSE(UpButton()->isEnabled());
    Calculate("");
    EXPECT_EQ(m_messages.m_beeps, std::vector<unsigned>{1});
    Calculate("b = 4, 1 +");
    EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{"文法が違います"});
    m_messages.Clear();
    EXPECT_EQ(Input(), "b = 4, 1 +");
    EXPECT_TRUE(History().isEmpty());
    EXPECT_FALSE(UpButton()->isEnabled());
    EXPECT_EQ(m_pDlg->GetVarList().GetItemCount(),
              3); // b was assigned, but the list is not refreshed
    EXPECT_EQ(theVariables.Lookup("_result")->GetValue(), 0.0);
}

TEST_F(MainWindowTest, BaseKeysSetBothBasesAndRepeatTheLastResult)
{
    Open();
    Calculate("255");
    m_pDlg->OnCommand(ID_BASE_BINARY);
    EXPECT_EQ(g_nBaseIn, 2);
    EXPECT_EQ(g_nBaseOut, 2);
    EXPECT_EQ(BaseInBox()->currentIndex(), 0);
    EXPECT_EQ(BaseOutBox()->currentIndex(), 0);
    m_pDlg->OnCommand(ID_BASE_BINARY);
    m_pDlg->OnCommand(ID_BASE_HEX);
    EXPECT_EQ(History(), (QStringList{QString::fromUtf8("255 → 0xFF"), QString::fromUtf8("255 → 1111_1111"),
                                      QString::fromUtf8("255 → 1111_1111"), QString::fromUtf8("255 → 255")}));
    m_pDlg->OnCommand(ID_BASE_DECIMAL);
    EXPECT_EQ(BaseInBox()->currentIndex(), 1);
}

TEST_F(MainWindowTest, TheAcceleratorKeysReachTheirCommands)
{
    Open();
    Calculate("12");
    QTest::keyClick(m_pDlg.get(), Qt::Key_F5);
    EXPECT_EQ(g_nBaseIn, 16);
    QTest::keyClick(m_pDlg.get(), Qt::Key_F8);
    EXPECT_EQ(g_nBaseOut, 2);
    QTest::keyClick(m_pDlg.get(), Qt::Key_F6);
    EXPECT_EQ(g_nBaseIn, 10);
    InputBox()->setText("6*7");
    QTest::keyClick(InputBox(), Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(Input(), "42");
}

TEST_F(MainWindowTest, ANewOutputBaseWithAnEmptyHistoryAddsNoLine)
{
    Open();
    BaseOutBox()->setCurrentIndex(2);
    GetCommandRouter(m_pDlg.get())->SendNotify(IDC_BASE_OUT, CBN_SELCHANGE);
    EXPECT_EQ(g_nBaseOut, 16);
    EXPECT_TRUE(History().isEmpty());
}

// A base box notifies the window once per change of its item.  An assistive
// technology's key relay delivers each key once more after the registry has
// seen it: the Enter that closed the list reaches the list a second time.
TEST_F(MainWindowTest, EachBaseBoxNotifiesOncePerChangeOfItsItem)
{
    struct Case {
        const char* how;
        std::function<void(QComboBox*)> choose;
        int nLines; // history lines the choice adds
    };
    auto enterInList = [](QComboBox* box, bool bDown) {
        box->showPopup();
        QAbstractItemView* list = box->view();
        if (bDown) QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_FALSE(list->isVisible());
        QTest::keyClick(list, Qt::Key_Return); // the relayed copy
    };
    const Case cases[] = {
        {"Down and Enter in the open list", [&](QComboBox* box) { enterInList(box, true); }, 1},
        {"Enter on the item shown", [&](QComboBox* box) { enterInList(box, false); }, 0},
        {"Down on the closed box",
         [](QComboBox* box) {
             box->setFocus();
             QTest::keyClick(box, Qt::Key_Down);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Open();
        Calculate("2+3");
        QCoreApplication::processEvents(); // back in the event loop before the user acts
        c.choose(BaseOutBox());
        EXPECT_EQ(g_nBaseOut, c.nLines == 0 ? 10 : 16);
        QStringList expected{QString::fromUtf8("2+3 → 5")};
        if (c.nLines == 1) expected.prepend(QString::fromUtf8("2+3 → 0x5"));
        EXPECT_EQ(History(), expected);

        int nNotes = 0;
        QObject::connect(GetCommandRouter(m_pDlg.get()), &CCommandRouter::notify, m_pDlg.get(),
                         [&nNotes](int nID, int nCode) {
                             nNotes += nID == IDC_BASE_IN && nCode == CBN_SELCHANGE;
                         });
        QCoreApplication::processEvents();
        c.choose(BaseInBox());
        EXPECT_EQ(nNotes, c.nLines);
        EXPECT_EQ(g_nBaseIn, c.nLines == 0 ? 10 : 16);
        g_nBaseIn = g_nBaseOut = 10;
    }
}

TEST_F(MainWindowTest, HistoryLinesCopyTheirExpressionOverTheSelection)
{
    Open();
    Calculate("1+2");
    InputBox()->setText("5*");
    InputBox()->setCursorPosition(2);
    GetCommandRouter(m_pDlg.get())->SendNotify(IDC_HISTORY, LBN_DBLCLK);
    EXPECT_EQ(Input(), "5*1+2");
    // The up button replaces a selection, here the whole line.
    InputBox()->selectAll();
    Press(IDC_TO_INPUT);
    EXPECT_EQ(Input(), "1+2");
    // Nothing selected in the history: nothing happens.
    HistoryBox()->clearSelection();
    Press(IDC_TO_INPUT);
    EXPECT_EQ(Input(), "1+2");

    QString line = QString::fromUtf8("a → b → c");
    CMarluDlg::StripHistoryLine(line);
    EXPECT_EQ(line, "a");
}

TEST_F(MainWindowTest, EscEmptiesTheInputAndARealCloseRequestSavesAndCloses)
{
    Open();
    InputBox()->setText("1+1");
    QTest::keyClick(InputBox(), Qt::Key_Escape);
    EXPECT_EQ(Input(), "");
    EXPECT_TRUE(m_pDlg->isVisible());
    m_pDlg->close(); // a close from inside the program behaves like Esc
    EXPECT_TRUE(m_pDlg->isVisible());

    g_nBaseIn = 16;
    g_nBaseOut = 2;
    g_nRadiusType = 1;
    m_pDlg->OnSysCommand(SC_CLOSE);
    EXPECT_FALSE(m_pDlg->isVisible());
    EXPECT_EQ(m_pDlg->result(), QDialog::Rejected);
    CProfile& profile = AfxGetProfile();
    EXPECT_EQ(profile.GetProfileInt(kSettings, "Base in", 0), 16u);
    EXPECT_EQ(profile.GetProfileInt(kSettings, "Base out", 0), 2u);
    EXPECT_EQ(profile.GetProfileInt(kSettings, "Radius type", 0), 1u);
    auto placement = ParseWindowPos(profile.GetProfileString(kSettings, "WindowPos"));
    ASSERT_TRUE(placement.has_value());
    EXPECT_EQ(placement->showCmd, SW_SHOWNORMAL);
    EXPECT_EQ(placement->rcNormalPosition.right - placement->rcNormalPosition.left,
              m_pDlg->frameGeometry().width());
}

TEST_F(MainWindowTest, SettingsAndPlacementAreLoadedAtStart)
{
    CProfile& profile = AfxGetProfile();
    profile.WriteProfileInt(kSettings, "Base in", 16);
    profile.WriteProfileInt(kSettings, "Base out", 7); // used as stored; the box shows decimal
    profile.WriteProfileInt(kSettings, "Radius type", 1);
    profile.WriteProfileString(kSettings, "WindowPos", "0,1,-1,-1,-1,-1,40,30,700,500");
    Open();
    EXPECT_EQ(g_nBaseIn, 16);
    EXPECT_EQ(g_nBaseOut, 7);
    EXPECT_EQ(g_nRadiusType, 1);
    EXPECT_EQ(BaseInBox()->currentIndex(), 2);
    EXPECT_EQ(BaseOutBox()->currentIndex(), 1);
    QTest::qWait(20);
    QRect frame = m_pDlg->frameGeometry();
    EXPECT_EQ(frame.size(), QSize(660, 470));
}

TEST_F(MainWindowTest, InvalidPlacementsAreIgnored)
{
    for (const char* text : {"", "1,2,3", "0,1,-1,-1,-1,-1,40,x,700,500", "0;1;-1;-1;-1;-1;40;30;700;500",
                             "0,1,-1,-1,-1,-1,40,30,700,99999999999"}) {
        AfxGetProfile().WriteProfileString(kSettings, "WindowPos", text);
        Open();
        EXPECT_EQ(m_pDlg->size(), m_pDlg->minimumSize()) << text;
    }
}

TEST_F(MainWindowTest, ResizingMovesTheFourAnchoredControlsOnly)
{
    Open();
    auto geometry = [&](int nID) { return FindControl(m_pDlg.get(), nID)->geometry(); };
    QRect input = geometry(IDC_INPUT), history = geometry(IDC_HISTORY), vars = geometry(IDC_VARS),
          up = geometry(IDC_TO_INPUT), calc = geometry(IDOK);
    m_pDlg->resize(m_pDlg->width() + 50, m_pDlg->height() + 30);
    EXPECT_EQ(geometry(IDC_INPUT), input.adjusted(0, 0, 50, 0));
    EXPECT_EQ(geometry(IDC_HISTORY), history.adjusted(0, 0, 50, 30));
    EXPECT_EQ(geometry(IDC_VARS), vars.adjusted(0, 0, 0, 30));
    EXPECT_EQ(geometry(IDC_TO_INPUT), up.translated(50, 0));
    EXPECT_EQ(geometry(IDOK), calc);
    // It cannot become smaller than it opened.
    m_pDlg->resize(10, 10);
    EXPECT_EQ(m_pDlg->size(), m_pDlg->minimumSize());
}

TEST_F(MainWindowTest, AnchorEntriesFollowTheirRules)
{
    QWidget parent;
    auto* a = new QWidget(&parent);
    auto* b = new QWidget(&parent);
    CAnchorLayout layout;
    EXPECT_FALSE(layout.SetAnchor(nullptr, RECT{}, ANCHOR_LEFT));
    // Flags of 0 mean "remove the entry", which fails if the widget has none.
    EXPECT_FALSE(layout.SetAnchor(a, RECT{}, 0)); // no entry to remove
    EXPECT_TRUE(layout.SetAnchor(a, RECT{1, 2, 3, 4}, ANCHOR_RIGHT));
    EXPECT_TRUE(layout.SetAnchor(b, RECT{}, ANCHOR_KEEPWIDTH)); // accepted, moves nothing
    // Holding both opposite edges and keeping the size contradict each other, so the call is
    // refused for width here and for height below.
    EXPECT_FALSE(layout.SetAnchor(a, RECT{}, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_KEEPWIDTH));
    EXPECT_FALSE(layout.SetAnchor(a, RECT{}, ANCHOR_TOP | ANCHOR_BOTTOM | ANCHOR_KEEPHEIGHT));
    EXPECT_EQ(layout.GetEntries()[0].nFlags, ANCHOR_RIGHT); // left untouched
    EXPECT_TRUE(layout.SetAnchor(a, RECT{5, 5, 5, 5}, ANCHOR_BOTTOM));
    EXPECT_EQ(layout.GetEntries()[0].hWnd, a); // replaced in its place
    EXPECT_TRUE(layout.SetAnchor(a, RECT{}, 0));
    // Removing a leaves only the entry of b.
    EXPECT_EQ(layout.GetEntries().size(), 1u);

    parent.resize(200, 100);
    b->setGeometry(10, 10, 30, 20);
    // The rectangle holds distances from the parent's edges. In a 200 by 100 parent the right edge
    // goes to 195; the left stays at 10, so the width becomes 185. The bottom goes to 95, and the
    // kept height of 20 puts the top at 75.
    layout.SetAnchor(b, RECT{0, 0, 5, 5}, ANCHOR_RIGHT | ANCHOR_BOTTOM | ANCHOR_KEEPHEIGHT);
    layout.Reposition(&parent);
    EXPECT_EQ(b->geometry(), QRect(10, 75, 185, 20));
}

// The list reads a row's variable only while the table holds the variables
// the rows were made from: one that the table replaced or removed since is
// destroyed.  The delete command's removal of one row keeps the others.
TEST_F(MainWindowTest, TheVariableListReadsNoVariableTheTableDestroyed)
{
    CVariableListModel model;
    theVariables.Assign("a", 5);
    theVariables.Assign("b", 2);
    model.Rebuild(theVariables, DF_DECIMAL);
    auto cell = [&](const char* name) {
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.GetName(row) == name)
                return model.index(row, 1).data().toString().toStdString();
        return std::string("?");
    };
    ASSERT_EQ(cell("a"), "5");
    auto replacement = std::make_unique<CVariable>(false);
    replacement->SetValue(7);
    theVariables.SetAt("a", std::move(replacement));
    EXPECT_EQ(cell("a"), "") << "replaced";
    EXPECT_EQ(cell("b"), "");
    model.Rebuild(theVariables, DF_DECIMAL);
    EXPECT_EQ(cell("a"), "7");

    theVariables.Remove("b");
    EXPECT_EQ(cell("b"), "") << "removed";
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.GetName(row) == "b") model.RemoveRow(row, theVariables);
    EXPECT_EQ(cell("b"), "?");
    EXPECT_EQ(cell("a"), "7");
}

TEST_F(MainWindowTest, HeaderClicksSwitchTheValueColumnAndKeepItsWidth)
{
    Open();
    Calculate("x = 255");
    ASSERT_TRUE(theVariables.TryDefineExpression("y", "x + 1"));
    theVariables.DefineExpression("y", "x + 1");
    m_pDlg->RefreshVariableList();
    QTreeView* view = m_pDlg->GetVarList().GetView();
    auto header = [&] { return view->model()->headerData(1, Qt::Horizontal).toString().toStdString(); };
    auto cell = [&](const char* name) {
        for (int row = 0; row < m_pDlg->GetVarList().GetItemCount(); ++row)
            if (m_pDlg->GetVarList().GetItemText(row) == name)
                return view->model()->index(row, 1).data().toString().toStdString();
        return std::string("?");
    };
    EXPECT_EQ(header(), "値（10進)");
    EXPECT_EQ(cell("pi"), "3.14159265358979");
    view->header()->resizeSection(1, 123);
    m_pDlg->OnColumnClickVars(1);
    EXPECT_EQ(header(), "値（16進）");
    EXPECT_EQ(cell("x"), "0xFF");
    m_pDlg->OnColumnClickVars(1);
    EXPECT_EQ(header(), "値（2進）");
    EXPECT_EQ(cell("x"), "1111_1111");
    m_pDlg->OnColumnClickVars(0);
    EXPECT_EQ(header(), "式");
    EXPECT_EQ(cell("y"), "x + 1");
    EXPECT_EQ(cell("x"), "");
    m_pDlg->OnColumnClickVars(0);
    EXPECT_EQ(header(), "値（2進）"); // back to binary, not decimal
    m_pDlg->OnColumnClickVars(0);
    m_pDlg->OnColumnClickVars(1);
    EXPECT_EQ(header(), "値（2進）");
    m_pDlg->OnColumnClickVars(1);
    EXPECT_EQ(header(), "値（10進)");
    EXPECT_EQ(view->header()->sectionSize(1), 123);
    EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString().toStdString(), "変数名");
}

TEST_F(MainWindowTest, RowsAreSortedWithKindImagesAndADoubleClickTypesTheName)
{
    Open();
    Calculate("X = 1, B = 2, a = 3");
    QStringList names;
    for (int row = 0; row < m_pDlg->GetVarList().GetItemCount(); ++row)
        names << m_pDlg->GetVarList().GetItemText(row);
    EXPECT_EQ(names, (QStringList{"_result", "a", "B", "e", "pi", "X"}));
    EXPECT_EQ(m_pDlg->GetVarList().GetSelectedIndex(), -1);
    QTreeView* view = m_pDlg->GetVarList().GetView();
    EXPECT_FALSE(view->model()->index(0, 0).data(Qt::DecorationRole).isNull());

    m_pDlg->OnDblClkVars(); // nothing selected: nothing happens
    EXPECT_EQ(Input(), "3");
    view->setCurrentIndex(view->model()->index(2, 0));
    InputBox()->setText("2*");
    InputBox()->setCursorPosition(2);
    m_pDlg->OnDblClkVars();
    EXPECT_EQ(Input(), "2*B ");
}

// After each calculation the list shows every variable's value as it is now,
// names that came and went included, and no row is selected, as after a
// refill, also when only values changed.
TEST_F(MainWindowTest, TheListFollowsEachCalculation)
{
    Open();
    Calculate("a = 1, b = 2");
    QTreeView* view = m_pDlg->GetVarList().GetView();
    auto valueOf = [&](const QString& name) {
        for (int row = 0; row < m_pDlg->GetVarList().GetItemCount(); ++row)
            if (m_pDlg->GetVarList().GetItemText(row) == name)
                return view->model()->index(row, 1).data().toString();
        return QString("(none)");
    };
    view->setCurrentIndex(view->model()->index(1, 0)); // "a"
    Calculate("a = 5, b += 1");
    EXPECT_EQ(valueOf("a"), "5");
    EXPECT_EQ(valueOf("b"), "3");
    EXPECT_EQ(valueOf("_result"), "3");
    EXPECT_EQ(m_pDlg->GetVarList().GetSelectedIndex(), -1);

    ASSERT_TRUE(theVariables.TryDefineExpression("c", "a * 2"));
    theVariables.DefineExpression("c", "a * 2");
    Calculate("a = 7");
    EXPECT_EQ(valueOf("c"), "14");
    EXPECT_FALSE(view->model()->index(3, 0).data(Qt::DecorationRole).isNull());
    theVariables.Remove("b");
    Calculate("d = 1");
    QStringList names;
    for (int row = 0; row < m_pDlg->GetVarList().GetItemCount(); ++row)
        names << m_pDlg->GetVarList().GetItemText(row);
    EXPECT_EQ(names, (QStringList{"_result", "a", "c", "d", "e", "pi"}));
}

TEST_F(MainWindowTest, TheSystemMenuOffersAboutAfterASeparatorAndNoMaximize)
{
    Open();
    QList<QAction*> actions = m_pDlg->GetSystemMenu()->actions();
    // An assertion, because the indexes 2 and 3 below need four entries.
    ASSERT_EQ(actions.size(), 4);
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3]->text(), "&About Marlu32...");
    EXPECT_FALSE(m_pDlg->windowFlags() & Qt::WindowMaximizeButtonHint);
    QString title;
    // The About box is modal, so OnSysCommand() does not return until it is closed. The timer must
    // be started first; it fires inside the box's own event loop, reads the title and closes it,
    // without which the test would hang.
    QTimer::singleShot(50, [&] {
        if (QWidget* about = QApplication::activeModalWidget()) {
            title = about->windowTitle();
            about->close();
        }
    });
    m_pDlg->OnSysCommand(IDM_ABOUTBOX);
    EXPECT_EQ(title, "About Marlu32");
}

TEST_F(MainWindowTest, JapaneseResourcesAreUsed)
{
    // Set before Open(), since the dialog takes its texts from the resources while it is built.
    SetResourceLanguage(ResLanguage::Japanese);
    Open();
    EXPECT_EQ(m_pDlg->windowTitle(), QString::fromUtf8("Marlu参拾弐号"));
    EXPECT_EQ(qobject_cast<QPushButton*>(FindControl(m_pDlg.get(), IDC_DEFINE_EXPR))->text(),
              QString::fromUtf8("新規の式(&D)..."));
    EXPECT_EQ(m_pDlg->GetSystemMenu()->actions().back()->text(), QString::fromUtf8("Marlu参拾弐号について (&A)..."));
    SetResourceLanguage(ResLanguage::English);
}

TEST_F(MainWindowTest, TheInputBoxTakesNoInputMethodAndTheKeypadFont)
{
    Open();
    EXPECT_FALSE(InputBox()->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_EQ(InputBox()->font().weight(), QFont::ExtraBold);
    EXPECT_EQ(FindControl(m_pDlg.get(), 1105)->font(), InputBox()->font());
    EXPECT_NE(FindControl(m_pDlg.get(), IDC_KEY_MULTIPLY)->font(), InputBox()->font());
}

// The start: the hive is read and the variables loaded on a thread of their
// own while the dialog is built; the dialog waits for them before it reads
// the table or the settings, and the load's messages come as a load on the
// window's own thread shows them, before the window.
class StartTest : public WindowTest {
protected:
    // Records each box and beep with the thread it came on and whether a
    // window was showing then.
    class CWatchingLayer final : public CMessageLayer {
    public:
        int Show(const CMessage& message) override
        {
            Note("box " + std::to_string(message.nType) + " " + message.strCaption + ": " +
                 message.strText);
            return IDOK;
        }
        void Beep(unsigned nType) override { Note("beep " + std::to_string(nType)); }

        std::vector<std::string> m_events;
        bool m_bOtherThread = false;
        bool m_bWindowShowing = false;

    private:
        void Note(std::string event)
        {
            m_events.push_back(std::move(event));
            m_bOtherThread |= std::this_thread::get_id() != m_thread;
            for (QWidget* window : QApplication::topLevelWidgets())
                m_bWindowShowing |= window->isVisible();
        }
        std::thread::id m_thread = std::this_thread::get_id();
    };

    void TearDown() override
    {
        SetMessageLayer(&m_messages);
        WindowTest::TearDown();
    }
    std::string HivePath() const { return (m_temp.Path() / "marlu32" / "registry.reg").string(); }

    CScratchFolder m_temp;
};

TEST_F(StartTest, TheLoadsMessagesComeInTheirOrderOnTheWindowsThreadBeforeTheWindow)
{
    // A damaged line, a count above the numbers stored, a cycle, an
    // assignment and an expression that does not parse.
    WriteFileBytes(
        HivePath(),
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\Settings]\r\n"
        "\"Base in\"=dword:00000010\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\variables-deafult]\r\n"
        "\"00-summary\"=dword:00000006\r\n"
        "\"name-var-0\"=\"a\"\r\n\"type-var-0\"=dword:00000001\r\n\"var-0\"=\"b + 1\"\r\n"
        "\"name-var-1\"=\"b\"\r\n\"type-var-1\"=dword:00000001\r\n\"var-1\"=\"a + 1\"\r\n"
        "\"name-var-2\"=\"c\"\r\n\"type-var-2\"=dword:00000001\r\n\"var-2\"=\"z = 2\"\r\n"
        "\"name-var-3\"=\"d\"\r\n\"type-var-3\"=dword:00000001\r\n\"var-3\"=\"1 +\"\r\n"
        "\"name-var-4\"=\"x\"\r\n\"var-4\"=hex:00,00,00,00,00,00,f8,3f\r\n"
        "this line is damaged\r\n");
    // What a load on this thread shows.
    CWatchingLayer loadedHere;
    SetMessageLayer(&loadedHere);
    OpenAppProfile(HivePath());
    ASSERT_GE(loadedHere.m_events.size(), 5u);
    const std::size_t nVariables = theVariables.GetCount();
    RemoveUserVariablesForTest();
    AfxGetProfile().SetBackend(nullptr);

    CWatchingLayer shown;
    {
        CProfileLoader loader(HivePath());
        // Until the dialog asks for the table, its list is empty and the
        // load's messages are held back; until it asks for everything, its
        // base boxes are untouched.
        std::vector<std::string> beforeTable;
        int nRowsBeforeTable = -1;
        int nRowsBeforeAll = -1;
        int nBaseInBeforeAll = -2;
        auto baseIn = [](CMarluDlg& d) {
            return qobject_cast<QComboBox*>(FindControl(&d, IDC_BASE_IN));
        };
        CMarluDlg dlg(nullptr, {[&] {
                                    beforeTable = shown.m_events;
                                    nRowsBeforeTable = dlg.GetVarList().GetItemCount();
                                    loader.WaitForTable(&shown);
                                },
                                [&] {
                                    nRowsBeforeAll = dlg.GetVarList().GetItemCount();
                                    nBaseInBeforeAll = baseIn(dlg)->currentIndex();
                                    loader.Join(&shown);
                                }});
        EXPECT_TRUE(beforeTable.empty());
        EXPECT_EQ(nRowsBeforeTable, 0);
        EXPECT_EQ(nRowsBeforeAll, static_cast<int>(nVariables));
        EXPECT_NE(nBaseInBeforeAll, 2);
        EXPECT_EQ(shown.m_events, loadedHere.m_events);
        EXPECT_FALSE(shown.m_bOtherThread);
        EXPECT_FALSE(shown.m_bWindowShowing);
        // The list and the settings are those of the hive.
        EXPECT_EQ(dlg.GetVarList().GetItemCount(), static_cast<int>(nVariables));
        EXPECT_EQ(baseIn(dlg)->currentIndex(), 2);
        EXPECT_EQ(g_nBaseIn, 16);
    }
}

TEST_F(StartTest, ALoadThatWasNotJoinedLeavesTheLayerAsItWas)
{
    WriteFileBytes(HivePath(), "not a hive\r\n");
    CWatchingLayer layer;
    SetMessageLayer(&layer);
    {
        CProfileLoader loader(HivePath());
    }
    MessageBeep(MB_OK);
    EXPECT_EQ(layer.m_events, std::vector<std::string>{"beep 0"});
}

TEST(WindowPos, TextRoundTripsAndScansAsTheFormatDoes)
{
    WINDOWPLACEMENT wp;
    wp.showCmd = SW_SHOWMINIMIZED;
    wp.rcNormalPosition = {-8, 20, 600, 400};
    // The second number is showCmd, 2 for minimized, and the last four are the normal rectangle,
    // where negative coordinates are allowed.
    EXPECT_EQ(FormatWindowPos(wp), "0,2,-1,-1,-1,-1,-8,20,600,400");
    auto back = ParseWindowPos(FormatWindowPos(wp));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->showCmd, 2u);
    EXPECT_EQ(back->rcNormalPosition.left, -8);
    // The text has no length field; parsing fills it with the size of the Win32 structure: 3
    // UINTs, 2 POINTs and a RECT, 12+16+16 = 44 bytes.
    EXPECT_EQ(back->length, 44u);
    // As with scanf, blanks before a number are skipped and text after the tenth number is
    // ignored.
    EXPECT_TRUE(ParseWindowPos(" 0, 1,2,3,4,5,6,7,8,9 trailing").has_value());
    // The first number is unsigned, so -1 wraps to 4294967295 instead of being refused.
    EXPECT_EQ(ParseWindowPos("-1,1,0,0,0,0,0,0,0,0")->flags, 4294967295u);
    // A blank before a comma does not match the format, unlike one after it. Nine numbers are one
    // too few, and 2147483648 is one above the largest int.
    for (const char* bad : {"", "1,2,3", "0,1,2,3,4,5,6,7,8", "0,1,2,3,4,5,6,7,8,x", "0 ,1,2,3,4,5,6,7,8,9",
                            "0,1,2,3,4,5,6,7,8,2147483648"})
        EXPECT_FALSE(ParseWindowPos(bad).has_value()) << bad;
}

TEST(WindowPos, BaseIndexes)
{
    EXPECT_EQ(BaseToIndex(2), 0);
    EXPECT_EQ(BaseToIndex(10), 1);
    EXPECT_EQ(BaseToIndex(16), 2);
    // A base without an entry of its own falls back to the decimal index, as the stored base 7
    // does at start.
    EXPECT_EQ(BaseToIndex(7), 1);
    EXPECT_EQ(IndexToBase(0), 2);
    EXPECT_EQ(IndexToBase(1), 10);
    EXPECT_EQ(IndexToBase(2), 16);
    // -1 is what a combo box reports when nothing is selected; it counts as decimal.
    EXPECT_EQ(IndexToBase(-1), 10);
}

} // namespace
