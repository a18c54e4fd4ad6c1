// The dialog builder: dialog units, the widgets a template becomes, ids,
// focus, notifications, accelerators and pop-up menus.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "platform/gui/accel.h"
#include "platform/gui/dlgbuild.h"
#include "platform/gui/dlgunits.h"
#include "platform/gui/fonts.h"
#include "platform/gui/menubuild.h"
#include "platform/resload.h"
#include "res/resource.h"
#include "res/styles.h"

namespace {

constexpr ResLanguage EN = ResLanguage::English;
constexpr ResLanguage JA = ResLanguage::Japanese;

// What a dialog's router sent, in order.
struct CRecorder {
    std::vector<int> commands;
    std::vector<std::pair<int, int>> notifications;

    // Connects both router signals to lambdas that hold this recorder's address. No context object
    // is given, so the connections last as long as the router does, and the recorder must not be
    // copied or moved once it listens.
    void Listen(CCommandRouter* pRouter)
    {
        // Commands and notifications go to separate vectors, so a test can check the order within
        // each list but not how the two interleave.
        QObject::connect(pRouter, &CCommandRouter::command,
                         [this](int nID) { commands.push_back(nID); });
        QObject::connect(pRouter, &CCommandRouter::notify,
                         [this](int nID, int nCode) { notifications.emplace_back(nID, nCode); });
    }
};

// A dialog built from one template, with a recorder on its router.
class BuiltDialog : public ::testing::Test {
protected:
    // Looks the template up, builds it into m_dialog and starts recording at once, so whatever the
    // router sends after this call is kept. It returns void because a failing ASSERT leaves by a
    // plain return. Call it once, before the helpers below.
    void Build(unsigned nID, ResLanguage language)
    {
        const DialogTemplate* pTemplate = FindDialogTemplate(nID, language);
        ASSERT_NE(pTemplate, nullptr);
        // Kept so that TemplateRect can read the same rows the dialog was built from.
        m_pTemplate = pTemplate;
        m_pRouter = BuildDialog(&m_dialog, *pTemplate);
        ASSERT_NE(m_pRouter, nullptr);
        m_recorder.Listen(m_pRouter);
    }
    // Shows the dialog and makes it the active window, for keyboard tests.
    void Activate()
    {
        // The order counts: a window has to be shown before it can become active. The wait then
        // runs the event loop until the window system has caught up. Without an active window
        // there is no focus widget and shortcuts do not fire.
        m_dialog.show();
        QApplication::setActiveWindow(&m_dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_dialog));
    }
    template <class T> T* Control(int nID)
    {
        // The cast gives null both for an id that is not there and for a control of another class,
        // so one check covers both. The failure is reported without ending the test.
        auto* pControl = qobject_cast<T*>(FindControl(&m_dialog, nID));
        EXPECT_NE(pControl, nullptr) << "control " << nID;
        return pControl;
    }
    QLabel* Label(const QString& text)
    {
        // Compares the raw text, so the caller includes the ampersand, as in "&Input:". Labels are
        // found this way because statics can share the id IDC_STATIC.
        for (QLabel* pLabel : m_dialog.findChildren<QLabel*>())
            if (pLabel->text() == text) return pLabel;
        ADD_FAILURE() << "no label " << text.toStdString();
        return nullptr;
    }
    QRect TemplateRect(int nID) const
    {
        // Returns the rectangle in dialog units, not pixels; pass it through MapDialogRect before
        // comparing it with a widget. The first row with the id wins, so use it for ids that occur
        // once. An unknown id gives an empty rectangle.
        for (const DialogControl& row : m_pTemplate->controls)
            if (row.nID == nID) return QRect(row.x, row.y, row.cx, row.cy);
        return {};
    }

    // GoogleTest makes a new fixture object for each test, so every test starts with an empty
    // dialog and an empty recorder.
    QDialog m_dialog;
    const DialogTemplate* m_pTemplate = nullptr;
    CCommandRouter* m_pRouter = nullptr;
    CRecorder m_recorder;
};

TEST(DialogUnits, MulDivRoundsHalfAwayFromZero)
{
    // The cases cover ties, signs and failures. A tie moves away from zero whatever the signs:
    // -3*1/2 is -1.5 and gives -2, while -7*3/-2 is 10.5 and gives 11. A failure is reported as
    // -1. The last row needs a product wider than int, since only the quotient fits.
    struct {
        int a, b, c, expected;
    } const cases[] = {
        {143, 6, 4, 215}, // 214.5
        {18, 13, 8, 29},  // 29.25
        {14, 13, 8, 23},  // 22.75
        {-3, 1, 2, -2},   // -1.5
        {3, 1, -2, -2},
        {-7, 3, -2, 11}, // 10.5
        {0, 5, 3, 0},
        {5, 7, 0, -1},       // no denominator
        {INT_MAX, 2, 1, -1}, // does not fit
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(DialogUnits, RectanglesForKnownBaseUnits)
{
    // Horizontal values are scaled by base width / 4 and vertical ones by base height / 8. For the
    // first row, 143*6/4 = 214.5 gives 215 and 18*13/8 = 29.25 gives 29. Width and height are
    // scaled on their own, not taken from the mapped right and bottom edges: in the second row
    // 49*6/4 = 73.5 gives 74, though the edge at 136 would map to 204 and leave 73.
    struct {
        QSize base;
        QRect units, pixels;
    } const cases[] = {
        {{6, 13}, {143, 18, 144, 14}, {215, 29, 216, 23}}, // the input box
        {{6, 13}, {87, 50, 49, 28}, {131, 81, 74, 46}},    // Calculate
        {{6, 13}, {0, 0, 294, 158}, {0, 0, 441, 257}},     // the main dialog
        {{7, 16}, {143, 18, 144, 14}, {250, 36, 252, 28}},
        {{12, 26}, {143, 18, 144, 14}, {429, 59, 432, 46}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MapDialogRect(c.units, c.base), c.pixels) << c.base.width();
}

TEST(DialogUnits, BaseUnitsOfAFixedPitchFont)
{
    // Every letter of Liberation Mono is 0.6 em wide, so at 20 pixels the
    // average of the 52 letters is exactly 12.
    QFont font(QStringLiteral("Liberation Mono"));
    font.setPixelSize(20);
    // If the font is not installed, Qt silently substitutes another one and the widths below would
    // mean nothing, so the test stops here.
    ASSERT_EQ(QFontInfo(font).family(), QStringLiteral("Liberation Mono"));
    const QSize base = GetDialogBaseUnits(font);
    EXPECT_EQ(base.width(), 12);
    EXPECT_EQ(base.height(), QFontMetrics(font).height());
    // Twice the pixel size must give twice the width: 40 * 0.6 = 24.
    font.setPixelSize(40);
    EXPECT_EQ(GetDialogBaseUnits(font).width(), 24);
}

TEST_F(BuiltDialog, ControlsArePlacedInDialogUnitsOfTheTemplateFont)
{
    Build(IDD_MARLU32_DIALOG, EN);
    // The expected base units are worked out from the font the template's face name and size map
    // to, independently of the dialog. The next check ties the dialog to them, so the later
    // rectangles can use this one value.
    const QSize base = GetDialogBaseUnits(MapTemplateFont("MS Sans Serif", 8));
    EXPECT_EQ(GetDialogBaseUnits(&m_dialog), base);
    EXPECT_EQ(m_dialog.size(), MapDialogRect(QRect(0, 0, 294, 158), base).size());
    for (int nID : {IDC_INPUT, IDC_HISTORY, IDC_VARS, IDOK, IDC_KEY_PLUS, IDC_KEY_0, IDC_EXIT}) {
        SCOPED_TRACE(nID);
        EXPECT_EQ(FindControl(&m_dialog, nID)->geometry(), MapDialogRect(TemplateRect(nID), base));
    }
    // A combo box's template height includes the dropped list.
    auto* pCombo = Control<QComboBox>(IDC_BASE_IN);
    // Position and width follow the template, but the height is the combo box's own size hint,
    // because a Qt combo box's geometry covers only the closed box.
    const QRect rc = MapDialogRect(TemplateRect(IDC_BASE_IN), base);
    EXPECT_EQ(pCombo->geometry(), QRect(rc.x(), rc.y(), rc.width(), pCombo->sizeHint().height()));
    // A static icon shows the icon at its own size.
    QLabel* pIcon = nullptr;
    // The icon is recognised by its pixmap, as text labels have none.
    for (QLabel* pLabel : m_dialog.findChildren<QLabel*>())
        if (!pLabel->pixmap().isNull()) pIcon = pLabel;
    ASSERT_NE(pIcon, nullptr);
    // Only the top left corner comes from the mapped rectangle. The 20 by 20 units of the template
    // are ignored in favour of 32 by 32 pixels, whatever the font.
    EXPECT_EQ(pIcon->geometry(),
              QRect(MapDialogRect(QRect(64, 53, 20, 20), base).topLeft(), QSize(32, 32)));
}

TEST_F(BuiltDialog, ALargerFontScalesTheLayout)
{
    // Works on a copy, so the shared template keeps its size for other tests. Build is bypassed
    // because it can only look up stored templates. Only the point size changes; the rectangles
    // stay the same in dialog units.
    DialogTemplate large = *FindDialogTemplate(IDD_MARLU32_DIALOG, EN);
    large.nPointSize = 16;
    m_pTemplate = &large;
    BuildDialog(&m_dialog, large);
    const QSize small = GetDialogBaseUnits(MapTemplateFont("MS Sans Serif", 8));
    const QSize base = GetDialogBaseUnits(&m_dialog);
    EXPECT_EQ(base, GetDialogBaseUnits(MapTemplateFont("MS Sans Serif", 16)));
    // Doubling the point size need not double the base units exactly, since font metrics are
    // rounded to whole pixels. The test therefore asks only for more than one and a half times.
    EXPECT_GT(base.width(), small.width() * 3 / 2);
    EXPECT_GT(base.height(), small.height() * 3 / 2);
    EXPECT_EQ(m_dialog.size(), MapDialogRect(QRect(0, 0, 294, 158), base).size());
    EXPECT_EQ(FindControl(&m_dialog, IDC_INPUT)->geometry(),
              MapDialogRect(QRect(143, 18, 144, 14), base));
    EXPECT_EQ(FindControl(&m_dialog, IDC_VARS)->geometry(),
              MapDialogRect(QRect(7, 103, 129, 48), base));
}

// Every id of every template finds its control, once, of the right class.
TEST(DialogBuilder, EveryControlIsFoundByItsId)
{
    for (const DialogTemplate& tmpl : GetDialogTemplates()) {
        SCOPED_TRACE(tmpl.pszCaption);
        QDialog dialog;
        BuildDialog(&dialog, tmpl);
        for (const DialogControl& row : tmpl.controls) {
            // IDC_STATIC does not identify a single control, so the lookups below would be
            // ambiguous for it.
            if (row.nID == IDC_STATIC) continue;
            QWidget* pControl = FindControl(&dialog, row.nID);
            ASSERT_NE(pControl, nullptr) << row.nID;
            // The builder stores the id as the widget's object name in decimal. The search goes
            // through all descendants, so a count of 1 also rules out an inner widget, such as a
            // combo box's line edit, carrying the same name.
            EXPECT_EQ(dialog.findChildren<QWidget*>(QString::number(row.nID)).size(), 1) << row.nID;
            EXPECT_EQ(dialog.findChild<QWidget*>(QString::number(row.nID)), pControl);
            EXPECT_EQ(GetControlID(pControl), row.nID);
            EXPECT_EQ(pControl->parentWidget(), &dialog);
            // Stays empty if a row's class matches no case, which makes the comparison below fail
            // rather than pass unnoticed.
            const char* pszClass = "";
            switch (row.nClass) {
            case CtlClass::Button: pszClass = "QPushButton"; break;
            case CtlClass::Edit: pszClass = "QLineEdit"; break;
            case CtlClass::Static: pszClass = "QLabel"; break;
            case CtlClass::ListBox: pszClass = "QListWidget"; break;
            case CtlClass::ComboBox: pszClass = "QComboBox"; break;
            case CtlClass::ListView: pszClass = "QTreeView"; break;
            }
            // Compares the exact class name. A qobject_cast would also accept a subclass, which
            // this check is meant to rule out.
            EXPECT_STREQ(pControl->metaObject()->className(), pszClass) << row.nID;
        }
        EXPECT_EQ(FindControl(&dialog, 4242), nullptr);
    }
}

TEST_F(BuiltDialog, MainDialogWidgets)
{
    Build(IDD_MARLU32_DIALOG, EN);
    EXPECT_EQ(m_dialog.windowTitle(), QStringLiteral("Marlu No.32"));
    // Checks every button, not just IDOK, so that a second default button would be noticed.
    for (QPushButton* pButton : m_dialog.findChildren<QPushButton*>())
        EXPECT_EQ(pButton->isDefault(), GetControlID(pButton) == IDOK) << GetControlID(pButton);
    EXPECT_EQ(Control<QPushButton>(IDOK)->text(), QStringLiteral("Calculate\n(Enter)"));
    EXPECT_EQ(Control<QPushButton>(IDC_TO_INPUT)->text(), QStringLiteral("↑"));
    EXPECT_FALSE(Control<QComboBox>(IDC_BASE_IN)->isEditable());
    auto* pView = Control<QTreeView>(IDC_VARS);
    EXPECT_FALSE(pView->isHeaderHidden());
    EXPECT_FALSE(pView->rootIsDecorated());
    EXPECT_FALSE(
        pView->isSortingEnabled()); // a header click switches the value column, never sorts
    EXPECT_TRUE(pView->header()->sectionsClickable());
    EXPECT_EQ(pView->selectionMode(), QAbstractItemView::SingleSelection);
    // The builder leaves the view without a model; whoever uses the dialog has to set one.
    EXPECT_EQ(pView->model(), nullptr);
    EXPECT_EQ(Control<QListWidget>(IDC_HISTORY)->horizontalScrollBarPolicy(),
              Qt::ScrollBarAsNeeded);
    EXPECT_EQ(Control<QLineEdit>(IDC_INPUT)->text(), QString());
}

TEST_F(BuiltDialog, HiddenDisabledAndFocusPolicies)
{
    Build(IDD_MARLU32_DIALOG, EN);
    for (int nID : {IDC_EXIT, IDC_RADIUS}) {
        // isHidden reads the widget's own flag. isVisible would be no use here, because it is
        // false for every control until the dialog itself is shown.
        EXPECT_TRUE(FindControl(&m_dialog, nID)->isHidden()) << nID;
        EXPECT_FALSE(FindControl(&m_dialog, nID)->isEnabled()) << nID;
    }
    // A control that is only disabled must stay on display, so the two styles have to be handled
    // separately.
    EXPECT_FALSE(FindControl(&m_dialog, IDC_TO_INPUT)->isHidden());
    EXPECT_FALSE(FindControl(&m_dialog, IDC_TO_INPUT)->isEnabled());
    EXPECT_TRUE(FindControl(&m_dialog, IDC_INPUT)->isEnabled());
    // StrongFocus takes the focus by Tab and by click, TabFocus by Tab only, ClickFocus by click
    // only and NoFocus by neither. Push buttons thus never take the focus from a click. The digit
    // keys have consecutive ids, so IDC_KEY_0 + 7 is the key for 7.
    struct {
        int nID;
        Qt::FocusPolicy policy;
    } const policies[] = {
        {IDC_INPUT, Qt::StrongFocus},   {IDC_BASE_IN, Qt::StrongFocus},
        {IDC_HISTORY, Qt::StrongFocus}, {IDC_VARS, Qt::StrongFocus},
        {IDC_BACKSPACE, Qt::TabFocus},  {IDOK, Qt::TabFocus},
        {IDC_KEY_0 + 7, Qt::NoFocus},   {IDC_CLEAR, Qt::NoFocus},
        {IDC_KEY_OPEN, Qt::NoFocus},    {IDC_RADIUS, Qt::ClickFocus},
    };
    for (const auto& p : policies)
        EXPECT_EQ(FindControl(&m_dialog, p.nID)->focusPolicy(), p.policy) << p.nID;
    for (QLabel* pLabel : m_dialog.findChildren<QLabel*>())
        EXPECT_EQ(pLabel->focusPolicy(), Qt::NoFocus);
}

// A click on a keypad button leaves the input box's selection alone.
TEST_F(BuiltDialog, KeypadClicksKeepTheInputSelection)
{
    Build(IDD_MARLU32_DIALOG, EN);
    Activate();
    auto* pInput = Control<QLineEdit>(IDC_INPUT);
    pInput->setText(QStringLiteral("123"));
    pInput->setFocus();
    pInput->selectAll();
    // The two buttons cover both policies: the digit has NoFocus, backspace has TabFocus. Nothing
    // but the recorder listens to the router, so the clicks send commands without editing the
    // text.
    QTest::mouseClick(Control<QPushButton>(IDC_KEY_0 + 5), Qt::LeftButton);
    QTest::mouseClick(Control<QPushButton>(IDC_BACKSPACE), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), pInput);
    EXPECT_EQ(pInput->selectedText(), QStringLiteral("123"));
    EXPECT_EQ(m_recorder.commands, (std::vector<int>{IDC_KEY_0 + 5, IDC_BACKSPACE}));
}

TEST_F(BuiltDialog, TabOrderFollowsTheTemplate)
{
    Build(IDD_MARLU32_DIALOG, EN);
    Activate();
    FindControl(&m_dialog, IDC_INPUT)->setFocus();
    std::vector<int> visited;
    // Ten tab stops and one more step, so the last entry shows that the order wraps round to the
    // input box. Each Tab goes to whichever widget has the focus at that moment.
    for (int i = 0; i < 11; ++i) {
        visited.push_back(GetControlID(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // 1021 is disabled, 1014 and 1024 hidden, the keypad has no tab stops.
    EXPECT_EQ(visited, (std::vector<int>{IDC_INPUT, IDC_BASE_IN, IDC_BASE_OUT, IDC_HISTORY,
                                         IDC_BACKSPACE, IDC_FUNCTIONS, IDOK, IDC_DEFINE_EXPR,
                                         IDC_EDIT_EXPR, IDC_VARS, IDC_INPUT}));
}

TEST_F(BuiltDialog, LabelMnemonicsMoveTheFocusToTheNextTabStop)
{
    Build(IDD_MARLU32_DIALOG, EN);
    EXPECT_EQ(Label(QStringLiteral("&Input:"))->buddy(), FindControl(&m_dialog, IDC_INPUT));
    EXPECT_EQ(Label(QStringLiteral("In&put:"))->buddy(), FindControl(&m_dialog, IDC_BASE_IN));
    EXPECT_EQ(Label(QStringLiteral("&Output:"))->buddy(), FindControl(&m_dialog, IDC_BASE_OUT));
    Activate();
    // Starts from a control that neither mnemonic leads to, so that a key press which did nothing
    // would show up as a failure.
    FindControl(&m_dialog, IDC_HISTORY)->setFocus();
    QTest::keyClick(&m_dialog, Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), FindControl(&m_dialog, IDC_BASE_IN));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), FindControl(&m_dialog, IDC_INPUT));
    // Moving the focus by mnemonic is no click and must not reach the router as a command.
    EXPECT_TRUE(m_recorder.commands.empty());
}

TEST(DialogBuilder, JapaneseLabelsAndTheDefinitionDialog)
{
    QDialog dialog;
    BuildDialog(&dialog, *FindDialogTemplate(IDD_DEFEXPR, JA));
    QLabel* pName = nullptr;
    QLabel* pExpression = nullptr;
    for (QLabel* pLabel : dialog.findChildren<QLabel*>()) {
        if (pLabel->text() == QStringLiteral("変数名(&N):")) pName = pLabel;
        if (pLabel->text() == QStringLiteral("式(&E):")) pExpression = pLabel;
    }
    ASSERT_TRUE(pName && pExpression);
    EXPECT_EQ(pName->buddy(), FindControl(&dialog, IDC_NAME));
    EXPECT_EQ(pExpression->buddy(), FindControl(&dialog, IDC_EXPRESSION));
    auto* pCombo = qobject_cast<QComboBox*>(FindControl(&dialog, IDC_NAME));
    ASSERT_NE(pCombo, nullptr);
    EXPECT_TRUE(pCombo->isEditable());
    // Qt gives an editable combo box a completer by default, which would finish a typed name with
    // an existing one. The builder has to take it away.
    EXPECT_EQ(pCombo->completer(), nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("式の定義"));
}

TEST_F(BuiltDialog, BaseCombosListTheBasesSorted)
{
    Build(IDD_MARLU32_DIALOG, JA);
    // Collects the rows in display order and checks on the way that none is selected. Qt selects
    // the first row added to an empty combo box by itself, so -1 holds only if the builder deals
    // with that.
    auto items = [this](int nID) {
        QStringList texts;
        auto* pCombo = Control<QComboBox>(nID);
        for (int i = 0; i < pCombo->count(); ++i)
            texts << pCombo->itemText(i);
        EXPECT_EQ(pCombo->currentIndex(), -1) << nID; // no selection until the window makes one
        return texts;
    };
    // The leading space in " 2進" is what puts it first: a space sorts before the digit 1, whereas
    // a plain "2進" would come after "16進".
    const QStringList bases = {QStringLiteral(" 2進"), QStringLiteral("10進"),
                               QStringLiteral("16進")};
    EXPECT_EQ(items(IDC_BASE_IN), bases);
    EXPECT_EQ(items(IDC_BASE_OUT), bases);
    EXPECT_EQ(items(IDC_RADIUS), (QStringList{QStringLiteral("Degree"), QStringLiteral("Radius")}));
}

TEST(DialogBuilder, AddStringKeepsSortedControlsSorted)
{
    QDialog dialog;
    BuildDialog(&dialog, *FindDialogTemplate(IDD_DEFEXPR, EN));
    auto* pNames = qobject_cast<QComboBox*>(FindControl(&dialog, IDC_NAME));
    ASSERT_NE(pNames, nullptr);
    // The returned index is where the string landed at that moment. Later insertions shift it:
    // "zeta" goes in at 0 and ends up at 3. Callers must not keep an index across further
    // additions.
    EXPECT_EQ(ComboAddString(pNames, QStringLiteral("zeta")), 0);
    EXPECT_EQ(ComboAddString(pNames, QStringLiteral("Alpha")), 0);
    EXPECT_EQ(ComboAddString(pNames, QStringLiteral("beta")), 1);
    EXPECT_EQ(ComboAddString(pNames, QStringLiteral("x1")), 2);
    QStringList texts;
    for (int i = 0; i < pNames->count(); ++i)
        texts << pNames->itemText(i);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"),
                                  QStringLiteral("x1"), QStringLiteral("zeta")}));
    EXPECT_EQ(pNames->currentText(), QString()); // adding does not fill the name box
    // The function picker's list is not sorted: strings go to the end.
    QDialog picker;
    BuildDialog(&picker, *FindDialogTemplate(IDD_FUNCLIST, EN));
    auto* pFuncs = qobject_cast<QListWidget*>(FindControl(&picker, IDC_FUNCS));
    ASSERT_NE(pFuncs, nullptr);
    // "acos" would come out at 0 in a sorted list, so index 1 shows that it was appended.
    EXPECT_EQ(ListAddString(pFuncs, QStringLiteral("sin")), 0);
    EXPECT_EQ(ListAddString(pFuncs, QStringLiteral("acos")), 1);
}

TEST_F(BuiltDialog, ClicksAndNotificationsGoOutByControlId)
{
    Build(IDD_MARLU32_DIALOG, EN);
    Activate();
    QTest::mouseClick(Control<QPushButton>(IDC_KEY_0 + 7), Qt::LeftButton);
    QTest::mouseClick(Control<QPushButton>(IDC_TO_INPUT), Qt::LeftButton); // disabled: nothing
    QTest::mouseClick(Control<QPushButton>(IDOK), Qt::LeftButton);
    // 1107 is the key for 7, IDC_KEY_0 + 7. The click on the disabled button in between leaves no
    // trace.
    EXPECT_EQ(m_recorder.commands, (std::vector<int>{1107, IDOK}));

    auto* pBaseOut = Control<QComboBox>(IDC_BASE_OUT);
    // Index 2 leaves room for the Up key to move to 1. A single CBN_SELCHANGE is expected below,
    // so the router must react to the user's choice and not to every change of the index.
    pBaseOut->setCurrentIndex(2); // by the program: no notification
    pBaseOut->setFocus();
    QTest::keyClick(pBaseOut, Qt::Key_Up); // by the user
    EXPECT_EQ(pBaseOut->currentIndex(), 1);
    auto* pHistory = Control<QListWidget>(IDC_HISTORY);
    pHistory->addItem(QStringLiteral("1+2 → 3"));
    QCoreApplication::processEvents(); // the list lays its items out later
    // Item rectangles are in viewport coordinates, which is why the clicks below go to the
    // viewport and not to the list itself.
    const QRect rcItem = pHistory->visualItemRect(pHistory->item(0));
    // A double click as the mouse makes it: a click, then the double click.
    QTest::mouseClick(pHistory->viewport(), Qt::LeftButton, {}, rcItem.center());
    QTest::mouseDClick(pHistory->viewport(), Qt::LeftButton, {}, rcItem.center());
    // The plain click that comes first sends nothing; only the double click is reported, once.
    EXPECT_EQ(m_recorder.notifications,
              (std::vector<std::pair<int, int>>{{IDC_BASE_OUT, CBN_SELCHANGE},
                                                {IDC_HISTORY, LBN_DBLCLK}}));
    // The router can be fetched again from the dialog alone, and it is the same object BuildDialog
    // returned.
    EXPECT_EQ(GetCommandRouter(&m_dialog), m_pRouter);
}

TEST(DialogBuilder, WindowFrameFollowsTheStyles)
{
    QDialog main;
    BuildDialog(&main, *FindDialogTemplate(IDD_MARLU32_DIALOG, EN));
    EXPECT_TRUE(main.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(main.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(main.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(main.windowType(), Qt::Window);          // a window of its own in the taskbar
    EXPECT_NE(main.minimumSize(), main.maximumSize()); // resizing frame

    QDialog about;
    BuildDialog(&about, *FindDialogTemplate(IDD_ABOUTBOX, EN));
    EXPECT_EQ(about.windowType(), Qt::Dialog);
    // Equal minimum and maximum sizes are what makes this dialog's frame fixed; the main dialog
    // above must differ in this.
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
    EXPECT_FALSE(about.windowFlags() & Qt::WindowMinimizeButtonHint);

    QDialog picker;
    BuildDialog(&picker, *FindDialogTemplate(IDD_FUNCLIST, EN));
    // The window type is one value out of several, so it is compared as a whole and not tested bit
    // by bit like the hints.
    EXPECT_EQ(picker.windowType(), Qt::Tool);
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("Dialog"));
}

TEST(DialogBuilder, AboutBoxStaticsShowTheirTextAsWritten)
{
    QDialog about;
    BuildDialog(&about, *FindDialogTemplate(IDD_ABOUTBOX, JA));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("Marlu参拾弐号について"));
    int nTexts = 0;
    for (QLabel* pLabel : about.findChildren<QLabel*>()) {
        if (!pLabel->pixmap().isNull()) continue;
        ++nTexts;
        // A QLabel treats an ampersand as a mnemonic only when it has a buddy, and PlainText stops
        // Qt from guessing that the text is markup. Together they keep every character as written.
        EXPECT_EQ(pLabel->buddy(), nullptr);
        EXPECT_EQ(pLabel->textFormat(), Qt::PlainText);
        EXPECT_EQ(pLabel->alignment(), Qt::AlignLeft | Qt::AlignTop);
        // The notice is three lines high and wraps; a label one line high clips.
        EXPECT_EQ(pLabel->wordWrap(), pLabel->text().contains(QLatin1Char('\n')));
    }
    // Without this count the loop would pass even if the dialog had no text labels at all.
    EXPECT_EQ(nTexts, 2);
    auto* pOK = qobject_cast<QPushButton*>(FindControl(&about, IDOK));
    ASSERT_NE(pOK, nullptr);
    EXPECT_TRUE(pOK->isDefault());
}

TEST(DialogBuilder, StripMnemonic)
{
    // A doubled ampersand stands for one literal character and a single one is dropped. The text
    // is read from left to right: in "&&&x" the first two give "&" and the third marks the x,
    // leaving "&x". One at the very end has nothing to mark and disappears. Brackets around a
    // mnemonic stay.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("&Input:"), QStringLiteral("Input:")},
        {QStringLiteral("a&&b"), QStringLiteral("a&b")},
        {QStringLiteral("&&&x"), QStringLiteral("&x")},
        {QStringLiteral("end&"), QStringLiteral("end")},
        {QStringLiteral("入力(&I)"), QStringLiteral("入力(I)")},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(StripMnemonic(text), expected);
}

TEST(DialogBuilder, UnknownTemplateBuildsNothing)
{
    QDialog dialog;
    // A failed lookup must leave the dialog untouched: no child widgets and no router.
    EXPECT_EQ(BuildDialog(&dialog, 4242u), nullptr);
    EXPECT_TRUE(dialog.findChildren<QWidget*>().isEmpty());
    EXPECT_EQ(GetCommandRouter(&dialog), nullptr);
}

TEST(AcceleratorKeys, EntriesMapToKeySequences)
{
    // Each entry holds flags, key and command. FCONTROL, FSHIFT and FALT become Qt modifiers,
    // while FNOINVERT has no effect on the result. An entry that cannot be mapped gives an empty
    // sequence.
    EXPECT_EQ(AccelKeySequence({FVIRTKEY | FCONTROL | FNOINVERT, 'M', IDOK}),
              QKeySequence(Qt::CTRL | Qt::Key_M));
    EXPECT_EQ(AccelKeySequence({FVIRTKEY, VK_F8, 1}), QKeySequence(Qt::Key_F8));
    EXPECT_EQ(AccelKeySequence({FVIRTKEY | FSHIFT | FALT, '7', 1}),
              QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_7));
    EXPECT_TRUE(AccelKeySequence({FNOINVERT, 'M', 1}).isEmpty()); // not a virtual key
    EXPECT_TRUE(AccelKeySequence({FVIRTKEY, 0x2E, 1}).isEmpty()); // a key this program has none of
}

TEST_F(BuiltDialog, AcceleratorsSendTheirCommands)
{
    Build(IDD_MARLU32_DIALOG, EN);
    // The return value is the number of shortcuts installed. They become children of the dialog,
    // so findChildren lists them in the order they were created.
    EXPECT_EQ(InstallAccelerators(&m_dialog, IDR_ACCELERATOR, m_pRouter), 4);
    QList<QKeySequence> keys;
    for (QShortcut* pShortcut : m_dialog.findChildren<QShortcut*>())
        keys << pShortcut->key();
    EXPECT_EQ(keys,
              (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_M), QKeySequence(Qt::Key_F5),
                                   QKeySequence(Qt::Key_F6), QKeySequence(Qt::Key_F8)}));
    Activate();
    auto* pInput = Control<QLineEdit>(IDC_INPUT);
    pInput->setFocus();
    // The keys are pressed in a different order from the one they were installed in, so the
    // recorded commands show which key sends which: F8 sends 33011, F6 33012 and F5 33013.
    for (Qt::Key key : {Qt::Key_F8, Qt::Key_F6, Qt::Key_F5})
        QTest::keyClick(pInput, key);
    QTest::keyClick(pInput, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(m_recorder.commands, (std::vector<int>{33011, 33012, 33013, IDOK}));
    EXPECT_EQ(pInput->text(), QString()); // Ctrl+M typed nothing
    // An id without an accelerator table installs nothing and reports 0.
    EXPECT_EQ(InstallAccelerators(&m_dialog, 999, m_pRouter), 0);
}

// The items of a pop-up menu as "id text" lines, a separator as "-", a
// sub-menu as "> title" followed by its items, indented.
QString ItemLine(const QAction* pAction)
{
    // Separators and sub-menus are dealt with first because they have no command to print. For an
    // ordinary item the command id is kept in the action's data.
    if (pAction->isSeparator()) return QStringLiteral("-");
    if (pAction->menu()) return QStringLiteral("> ") + pAction->text();
    return pAction->data().toString() + QLatin1Char(' ') + pAction->text();
}

QStringList Outline(const QMenu* pMenu)
{
    // Goes one level down only. A sub-menu inside a sub-menu would show its title but not its
    // items.
    QStringList lines;
    for (const QAction* pAction : pMenu->actions()) {
        lines << ItemLine(pAction);
        if (pAction->menu())
            for (const QAction* pSub : pAction->menu()->actions())
                lines << QStringLiteral("  ") + ItemLine(pSub);
    }
    return lines;
}

// Sets the resource language for one test and puts the earlier one back.
class LanguageScope {
public:
    // The current language is saved in the initialiser, before the body replaces it. The
    // destructor also runs when an ASSERT leaves the test early, so a failure does not change the
    // language for later tests.
    explicit LanguageScope(ResLanguage language) : m_saved(GetResourceLanguage())
    {
        SetResourceLanguage(language);
    }
    ~LanguageScope() { SetResourceLanguage(m_saved); }

private:
    ResLanguage m_saved;
};

TEST(PopupMenus, VariableListMenu)
{
    LanguageScope english(EN);
    QWidget owner;
    // The menu has both a parent and a unique_ptr. This works because it is declared after the
    // owner and so destroyed first; a dying QObject removes itself from its parent. In the reverse
    // order it would be deleted twice.
    std::unique_ptr<QMenu> pMenu(LoadPopupMenu(IDR_MENU_VARS, &owner));
    ASSERT_NE(pMenu, nullptr);
    EXPECT_EQ(pMenu->parent(), &owner);
    EXPECT_EQ(Outline(pMenu.get()),
              (QStringList{"32772 Insert &name of variable", "32776 Insert &value", "-",
                           "> Display &format", "  33000 &Decimal", "  33001 &Hex", "  33002 &Bin",
                           "  33003 &Expression", "-", "32777 &Edit expression",
                           "32778 New e&xpression...", "-", "32771 Dele&te", "32773 Delete &All"}));
    // Command 33002 lies in the sub-menu, so the search has to go below the top level. The check
    // mark must not spread to its neighbours.
    ASSERT_TRUE(CheckMenuCommand(pMenu.get(), 33002, true));
    EXPECT_TRUE(FindMenuCommand(pMenu.get(), 33002)->isChecked());
    EXPECT_FALSE(FindMenuCommand(pMenu.get(), 33000)->isChecked());
    ASSERT_TRUE(EnableMenuCommand(pMenu.get(), 32771, false));
    EXPECT_FALSE(FindMenuCommand(pMenu.get(), 32771)->isEnabled());
    // An id that is not in the menu is reported as false, with nothing changed. Id 0 finds nothing
    // either, although the menu has separators and a sub-menu title without a command.
    EXPECT_FALSE(CheckMenuCommand(pMenu.get(), 12345, true));
    EXPECT_EQ(FindMenuCommand(pMenu.get(), 0), nullptr);
}

TEST(PopupMenus, JapaneseHistoryMenu)
{
    LanguageScope japanese(JA);
    std::unique_ptr<QMenu> pMenu(LoadPopupMenu(IDR_MENU_HISTORY, nullptr));
    ASSERT_NE(pMenu, nullptr);
    EXPECT_EQ(Outline(pMenu.get()),
              (QStringList{"32774 入力へコピー(&C)", "-", "32775 履歴のクリア(&L)"}));
    // The id of a dialog names no menu, so the result is null and not an empty menu.
    EXPECT_EQ(LoadPopupMenu(IDD_MARLU32_DIALOG, nullptr), nullptr);
}

// A pop-up that ends its level closes the level above it too; items after
// the bar's last one are not part of the menu.
TEST(PopupMenus, EndFlagsCloseTheirLevels)
{
    // MF_END marks the last entry of a level. "three" ends "more", and since "more" is itself the
    // last entry of the pop-up, that level ends as well. The first row was the last on the bar, so
    // reading stops there and "outside" is never reached.
    const MenuItem items[] = {
        {MF_POPUP | MF_END, 0, ""},       {0, 1, "one"},
        {MF_POPUP | MF_END, 0, "more"},   {0, 2, "two"},
        {MF_END | MF_GRAYED, 3, "three"}, {0, 4, "outside"},
    };
    std::unique_ptr<QMenu> pMenu(BuildPopupMenu(items, nullptr));
    ASSERT_NE(pMenu, nullptr);
    EXPECT_EQ(Outline(pMenu.get()), (QStringList{"1 one", "> more", "  2 two", "  3 three"}));
    EXPECT_FALSE(FindMenuCommand(pMenu.get(), 3)->isEnabled());
    EXPECT_EQ(FindMenuCommand(pMenu.get(), 4), nullptr);
    // The result is the first pop-up of the bar, so a bar that holds only a plain item gives null.
    const MenuItem noPopup[] = {{MF_END, 1, "bar item"}};
    EXPECT_EQ(BuildPopupMenu(noPopup, nullptr), nullptr);
}

TEST(PopupMenus, TrackReturnsTheChosenCommand)
{
    LanguageScope english(EN);
    QWidget owner;
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    std::unique_ptr<QMenu> pMenu(LoadPopupMenu(IDR_MENU_VARS, &owner));
    ASSERT_NE(pMenu, nullptr);
    // Tracking does not return until the menu closes, so the key press has to be queued
    // beforehand. The timer fires once the menu's own event loop runs. The key is captured by
    // value because the inner lambda runs after this one has returned.
    auto pressWhenOpen = [](Qt::Key key) {
        QTimer::singleShot(0, [key] {
            if (QWidget* pPopup = QApplication::activePopupWidget()) QTest::keyClick(pPopup, key);
        });
    };
    pressWhenOpen(Qt::Key_N); // the mnemonic of "Insert &name of variable"
    EXPECT_EQ(TrackPopupMenuReturnCmd(pMenu.get(), owner.mapToGlobal(QPoint(10, 5))), 32772u);
    pressWhenOpen(Qt::Key_Escape);
    // Closing the menu without a choice returns 0, so no real item may use 0 as its command.
    EXPECT_EQ(TrackPopupMenuReturnCmd(pMenu.get(), owner.mapToGlobal(QPoint(10, 5))), 0u);
}

} // namespace
