#include "ui/marluDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMoveEvent>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTreeView>

#include "engine/settings.h"
#include "hive/profile.h"
#include "platform/gui/accel.h"
#include "platform/gui/dlgbuild.h"
#include "platform/gui/fonts.h"
#include "platform/gui/menubuild.h"
#include "platform/gui/resimage.h"
#include "platform/msgbox.h"
#include "platform/resload.h"
#include "res/resource.h"
#include "store/calculate.h"
#include "store/var.h"
#include "ui/aboutDlg.h"
#include "ui/defExpr.h"
#include "ui/funcList.h"

namespace {

const std::string SETTINGS = "Settings";
const QString HISTORY_SEPARATOR_TEXT =
    QString::fromUtf8(HISTORY_SEPARATOR.data(), HISTORY_SEPARATOR.size());

void ProfileInt(int& value, const std::string& section, const std::string& entry, int nDefault, bool bLoad)
{
    if (bLoad) value = static_cast<int>(AfxGetProfile().GetProfileInt(section, entry, nDefault));
    else AfxGetProfile().WriteProfileInt(section, entry, value);
}

template <class T> T* Control(QWidget* pDialog, int nID) { return qobject_cast<T*>(FindControl(pDialog, nID)); }

} // namespace

// The input box drops its selection when it loses the focus; Windows' edit
// control keeps it, and the list and history insert over it.  This keeps the
// last selection of the box while another control has the focus.
class CSelectionKeeper final : public QObject {
public:
    explicit CSelectionKeeper(QLineEdit* pEdit) : QObject(pEdit), m_pEdit(pEdit) { pEdit->installEventFilter(this); }

    // Start and length of the selection that an insertion replaces.
    std::pair<int, int> Get() const
    {
        if (m_bSaved && !m_pEdit->hasFocus()) return {m_nStart, m_nLength};
        if (m_pEdit->hasSelectedText()) return {m_pEdit->selectionStart(), static_cast<int>(m_pEdit->selectedText().size())};
        return {m_pEdit->cursorPosition(), 0};
    }
    void Forget() { m_bSaved = false; }
    // Puts the kept selection back into the box while it has no focus, so
    // that what is typed into it next replaces that selection; nothing is
    // kept afterwards (the focus-in that follows must not undo the typing).
    void Restore()
    {
        if (!m_bSaved) return;
        if (m_nLength > 0)
            m_pEdit->setSelection(m_nStart, m_nLength);
        else
            m_pEdit->setCursorPosition(m_nStart);
        m_bSaved = false;
    }

protected:
    bool eventFilter(QObject*, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::FocusOut) {
            auto [start, length] = Get();
            m_nStart = start;
            m_nLength = length;
            m_bSaved = true;
        } else if (pEvent->type() == QEvent::FocusIn) {
            // Coming back, the box shows the selection it had; tabbing into
            // it selects everything, as usual.
            auto reason = static_cast<QFocusEvent*>(pEvent)->reason();
            if (m_bSaved && reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason &&
                reason != Qt::ShortcutFocusReason && !m_pEdit->hasSelectedText()) {
                if (m_nLength > 0) m_pEdit->setSelection(m_nStart, m_nLength);
                else m_pEdit->setCursorPosition(m_nStart);
            }
            m_bSaved = false;
        }
        return false;
    }

private:
    QLineEdit* m_pEdit;
    bool m_bSaved = false;
    int m_nStart = 0, m_nLength = 0;
};

CMarluDlg::CMarluDlg(QWidget* pParent, const CLoadWaits& waits)
    : QDialog(pParent), m_fnTrackMenu(TrackPopupMenuReturnCmd), m_placer(this)
{
    m_hIcon = LoadIconResource(IDR_MAINFRAME);
    m_imageList = CreateImageList(LoadBitmapResource(IDB_VARKINDS), 8, QColor(255, 0, 0));
    OnInitDialog(waits);
}

CMarluDlg::~CMarluDlg() = default;

void CMarluDlg::OnInitDialog(const CLoadWaits& waits)
{
    m_pRouter = BuildDialog(this, IDD_MARLU32_DIALOG);
    connect(m_pRouter, &CCommandRouter::command, this, &CMarluDlg::OnCommand);
    connect(m_pRouter, &CCommandRouter::notify, this, &CMarluDlg::OnNotify);
    m_btnCalc = Control<QPushButton>(this, IDOK);
    m_cbBaseOut = Control<QComboBox>(this, IDC_BASE_OUT);
    m_cbRadius = Control<QComboBox>(this, IDC_RADIUS);
    m_cbBaseIn = Control<QComboBox>(this, IDC_BASE_IN);
    m_edInput = Control<QLineEdit>(this, IDC_INPUT);
    m_lbHistory = Control<QListWidget>(this, IDC_HISTORY);
    m_btnToInput = Control<QPushButton>(this, IDC_TO_INPUT);
    auto* pVars = Control<QTreeView>(this, IDC_VARS);
    m_pKeeper = new CSelectionKeeper(m_edInput);

    // The system menu: a Linux window menu cannot take items of ours, so the
    // dialog has its own, on Alt+Space and on a right click on its background.
    bool bJapanese = GetResourceLanguage() == ResLanguage::Japanese;
    m_pSystemMenu = new QMenu(this);
    m_pSystemMenu->addAction(QString::fromUtf8(bJapanese ? "最小化(&N)" : "Mi&nimize"))->setData(SC_MINIMIZE);
    m_pSystemMenu->addAction(QString::fromUtf8(bJapanese ? "閉じる(&C)\tAlt+F4" : "&Close\tAlt+F4"))->setData(SC_CLOSE);
    std::string about = LoadString(IDS_ABOUTBOX);
    if (!about.empty()) {
        m_pSystemMenu->addSeparator();
        m_pSystemMenu->addAction(QString::fromStdString(about))->setData(IDM_ABOUTBOX);
    }
    connect(new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this), &QShortcut::activated, this,
            [this] { ShowSystemMenu(mapToGlobal(QPoint(0, 0))); });
    connect(new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this), &QShortcut::activated, this,
            [this] { OnSysCommand(SC_CLOSE); });

    setWindowIcon(m_hIcon);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);

    // The template's size is the smallest the window may become.
    m_nMinWidth = width();
    m_nMinHeight = height();
    setMinimumSize(m_nMinWidth, m_nMinHeight);
    m_nMargin = height() - (pVars->y() + pVars->height());

    m_lcVars.Attach(pVars);
    m_lcVars.GetModel().SetImages(m_imageList);
    int nListWidth = pVars->contentsRect().width();
    m_lcVars.SetColumnWidth(0, nListWidth / 3 - style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    connect(pVars->header(), &QHeaderView::sectionClicked, this, &CMarluDlg::OnColumnClickVars);
    connect(pVars, &QTreeView::doubleClicked, this, [this] { OnDblClkVars(); });
    for (QWidget* list : {static_cast<QWidget*>(pVars), static_cast<QWidget*>(m_lbHistory)}) {
        auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), list, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(menuKey, &QShortcut::activated, this, [this, list] { OnContextMenu(list, QPoint(-1, -1), true); });
    }
    // The window is made (not shown) and styled while the variables may
    // still be loading.
    create();
    ensurePolished();
    if (waits.fnTable) waits.fnTable();
    RefreshVariableList();
    // The view lays its rows out now rather than when it is shown: while the
    // load, if any, finishes.
    m_lcVars.GetView()->doItemsLayout();

    m_fontKeys = MapTemplateFont("Courier New", font().pointSize());
    m_fontKeys.setWeight(QFont::ExtraBold);
    m_edInput->setFont(m_fontKeys);
    for (int nID : {1100, 1101, 1102, 1103, 1104, 1105, 1106, 1107, 1108, 1109, IDC_KEY_DIVIDE, IDC_KEY_MINUS,
                    IDC_KEY_PLUS, IDC_KEY_POINT})
        if (QWidget* key = FindControl(this, nID)) key->setFont(m_fontKeys);

    m_edInput->setAttribute(Qt::WA_InputMethodEnabled, false);

    RECT margin{0, 0, m_nMargin, 0};
    if (m_layout.SetAnchor(m_edInput, margin, ANCHOR_RIGHT) &&
        m_layout.SetAnchor(m_lbHistory, RECT{0, 0, m_nMargin, m_nMargin}, ANCHOR_RIGHT | ANCHOR_BOTTOM) &&
        m_layout.SetAnchor(pVars, RECT{0, 0, 0, m_nMargin}, ANCHOR_BOTTOM))
        m_layout.SetAnchor(m_btnToInput, margin, ANCHOR_RIGHT | ANCHOR_KEEPWIDTH);

    InstallAccelerators(this, IDR_ACCELERATOR, m_pRouter);

    if (waits.fnAll) waits.fnAll();
    LoadSaveSettings(true);
    m_cbBaseIn->setCurrentIndex(BaseToIndex(g_nBaseIn));
    m_cbBaseOut->setCurrentIndex(BaseToIndex(g_nBaseOut));

    WINDOWPLACEMENT wp;
    if (LoadWindowPos(wp)) m_placer.SetWindowPlacement(wp);
    m_edInput->setFocus();
}

void CMarluDlg::OnCommand(int nID)
{
    if (nID >= 1100 && nID <= 1109) {
        InsertText(QString::number(nID - 1100));
        return;
    }
    switch (nID) {
    case IDOK: OnOK(); break;
    case IDC_KEY_POINT: InsertText("."); break;
    case IDC_KEY_DIVIDE: InsertText("/"); break;
    case IDC_KEY_MULTIPLY: InsertText("*"); break;
    case IDC_KEY_PLUS: InsertText("+"); break;
    case IDC_KEY_MINUS: InsertText("-"); break;
    case IDC_KEY_OPEN: InsertText("("); break;
    case IDC_KEY_CLOSE: InsertText(")"); break;
    case IDC_KEY_POWER: InsertText("**"); break;
    case IDC_KEY_SHIFT_LEFT: InsertText("<<"); break;
    case IDC_KEY_SHIFT_RIGHT: InsertText(">>"); break;
    case IDC_CLEAR: OnClear(); break;
    case IDC_BACKSPACE: OnBackSpace(); break;
    case IDC_TO_INPUT: CopyHistoryToInput(); break;
    case IDC_EXIT: OnExit(); break;
    case IDC_DEFINE_EXPR: OnDefineExpression(); break;
    case IDC_EDIT_EXPR: OnEditExpression(); break;
    case IDC_FUNCTIONS: OnFunctions(); break;
    case ID_BASE_BINARY:
    case ID_BASE_DECIMAL:
    case ID_BASE_HEX: OnBaseKey(nID); break;
    default: break;
    }
}

void CMarluDlg::OnNotify(int nID, int nCode)
{
    if (nID == IDC_HISTORY && nCode == LBN_DBLCLK) CopyHistoryToInput();
    else if (nID == IDC_BASE_IN && nCode == CBN_SELCHANGE) OnBaseInChange();
    else if (nID == IDC_BASE_OUT && nCode == CBN_SELCHANGE) OnBaseOutChange();
}

void CMarluDlg::OnSysCommand(unsigned nID)
{
    switch (nID & 0xFFF0) {
    case IDM_ABOUTBOX: {
        CAboutDlg about(this);
        about.exec();
        break;
    }
    case SC_MINIMIZE: showMinimized(); break;
    case SC_CLOSE:
        EndNestedModalWindows();
        m_bCanClose = true;
        OnCancel();
        break;
    default: break;
    }
}

// A close request that arrives while a pop-up menu, a dialog or a message
// box of ours is open (a signal, the session's end) ends each of them as its
// Cancel, innermost first; their loops return once this handler has.
void CMarluDlg::EndNestedModalWindows()
{
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    for (int guard = 0; guard < 16; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == this) break;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        if (modal->isVisible()) modal->hide();
    }
}

void CMarluDlg::ShowSystemMenu(const QPoint& ptScreen)
{
    if (QAction* chosen = m_pSystemMenu->exec(ptScreen)) OnSysCommand(chosen->data().toUInt());
}

void CMarluDlg::contextMenuEvent(QContextMenuEvent* pEvent)
{
    // The lists and the buttons pass their requests up to the dialog.
    QWidget* pWnd = childAt(mapFromGlobal(pEvent->globalPos()));
    if (pEvent->reason() == QContextMenuEvent::Keyboard) pWnd = QApplication::focusWidget();
    for (QWidget* w = pWnd; w != nullptr && w != this; w = w->parentWidget()) {
        if (w == m_lcVars.GetView() || w == m_lbHistory) {
            OnContextMenu(w, pEvent->globalPos(), pEvent->reason() == QContextMenuEvent::Keyboard);
            return;
        }
    }
    if (pWnd == nullptr || pWnd == this) ShowSystemMenu(pEvent->globalPos()); // the free background
}

void CMarluDlg::OnContextMenu(QWidget* pWnd, const QPoint& ptScreen, bool bKeyboard)
{
    QTreeView* vars = m_lcVars.GetView();
    if (pWnd == vars) {
        std::unique_ptr<QMenu> menu(LoadPopupMenu(IDR_MENU_VARS, this));
        if (!menu) return;
        CheckMenuCommand(menu.get(), ID_FORMAT_DECIMAL + static_cast<unsigned>(m_nValueFormat), true);
        int nRow = m_lcVars.GetSelectedIndex();
        if (nRow < 0)
            for (unsigned nID : {ID_VARS_INSERT_NAME, ID_VARS_INSERT_VALUE, ID_VARS_EDIT_EXPR, ID_VARS_DELETE})
                EnableMenuCommand(menu.get(), nID, false);
        QPoint point = ptScreen;
        if (bKeyboard) {
            point = nRow >= 0 ? vars->viewport()->mapToGlobal(vars->visualRect(vars->model()->index(nRow, 0)).topLeft()) +
                                    QPoint(10, 0)
                              : vars->mapToGlobal(QPoint(0, 0)) + QPoint(10, 5);
        }
        if (unsigned nCommand = m_fnTrackMenu(menu.get(), point)) OnVarsCommand(nCommand, nRow);
    } else if (pWnd == m_lbHistory) {
        std::unique_ptr<QMenu> menu(LoadPopupMenu(IDR_MENU_HISTORY, this));
        if (!menu) return;
        QList<QListWidgetItem*> selected = m_lbHistory->selectedItems();
        if (selected.isEmpty()) EnableMenuCommand(menu.get(), ID_HISTORY_COPY, false);
        QPoint point = ptScreen;
        if (bKeyboard) {
            point = !selected.isEmpty()
                        ? m_lbHistory->viewport()->mapToGlobal(m_lbHistory->visualItemRect(selected.front()).topLeft()) +
                              QPoint(10, 0)
                        : m_lbHistory->mapToGlobal(QPoint(0, 0)) + QPoint(10, 5);
        }
        unsigned nCommand = m_fnTrackMenu(menu.get(), point);
        if (nCommand == ID_HISTORY_COPY) CopyHistoryToInput();
        else if (nCommand == ID_HISTORY_CLEAR) m_lbHistory->clear();
    }
}

void CMarluDlg::OnVarsCommand(unsigned nCommand, int nRow)
{
    switch (nCommand) {
    case ID_VARS_INSERT_NAME: if (nRow >= 0) InsertVariableName(nRow); break;
    case ID_VARS_INSERT_VALUE: if (nRow >= 0) InsertVariableValue(nRow); break;
    case ID_FORMAT_DECIMAL:
    case ID_FORMAT_HEX:
    case ID_FORMAT_BINARY:
        m_nNumFormat = m_nValueFormat = static_cast<int>(nCommand - ID_FORMAT_DECIMAL);
        RefreshVariableList();
        break;
    case ID_FORMAT_EXPRESSION:
        m_nValueFormat = DF_EXPRESSION;
        RefreshVariableList();
        break;
    case ID_VARS_EDIT_EXPR:
        if (nRow >= 0) {
            QString name = m_lcVars.GetItemText(nRow);
            OpenDefinitionDialog(&name);
        }
        break;
    case ID_VARS_NEW_EXPR: OpenDefinitionDialog(nullptr); break;
    case ID_VARS_DELETE: if (nRow >= 0) DeleteVariables(nRow); break;
    case ID_VARS_DELETE_ALL:
        if (AfxMessageBox(IDS_CONFIRM_DELETE_ALL, MB_OKCANCEL) == IDOK) DeleteVariables(-1);
        break;
    default: break;
    }
}

void CMarluDlg::InsertVariableValue(int nRow)
{
    const CVariable* variable = theVariables.Lookup(m_lcVars.GetItemText(nRow).toStdString());
    if (variable == nullptr) return;
    ReplaceSelection(QString::fromStdString(variable->Format(DF_INPUT_BASE)));
    m_edInput->setFocus();
}

void CMarluDlg::DeleteVariables(int nRow)
{
    if (nRow >= 0) {
        std::string name = m_lcVars.GetItemText(nRow).toStdString();
        const CVariable* variable = theVariables.Lookup(name);
        if (variable != nullptr && variable->IsReserved()) {
            AfxMessageBox(IDS_RESERVED_UNDELETABLE, MB_OK | MB_ICONINFORMATION);
            return;
        }
        theVariables.Remove(name);
        m_lcVars.GetModel().RemoveRow(nRow,
                                      theVariables); // nothing is recomputed; the other rows stay
        // The view would select the row that took the deleted one's place;
        // the user chose none of them.
        QTreeView* view = m_lcVars.GetView();
        view->selectionModel()->clear();
        return;
    }
    theVariables.RemoveAllUserVariables();
    RefreshVariableList();
}

void CMarluDlg::OpenDefinitionDialog(const QString* pName)
{
    CDefExprDlg dlg(&theVariables);
    if (pName != nullptr) dlg.m_strFixedName = *pName;
    dlg.m_pFont = &m_fontKeys;
    if (dlg.DoModal() != QDialog::Accepted) return;
    theVariables.DefineExpression(dlg.m_strName.toStdString(), dlg.m_strExpr.toStdString());
    RefreshVariableList();
}

void CMarluDlg::OnDefineExpression() { OpenDefinitionDialog(nullptr); }

void CMarluDlg::OnEditExpression()
{
    int nRow = m_lcVars.GetSelectedIndex();
    if (nRow < 0) return;
    QString name = m_lcVars.GetItemText(nRow);
    OpenDefinitionDialog(&name);
}

void CMarluDlg::OnFunctions()
{
    CFuncListDlg picker;
    if (picker.exec() != QDialog::Accepted) return;
    m_pKeeper->Restore();
    m_edInput->setFocus();
    InsertTemplate(m_edInput, picker.GetTemplate());
    m_pKeeper->Forget();
}


void CMarluDlg::OnOK()
{
    QString text = m_edInput->text();
    if (text.isEmpty()) {
        MessageBeep(1);
        return;
    }
    const CVariable* result = CalculateLine(text.toStdString());
    if (result == nullptr) return; // the engine has shown why; nothing changes
    RefreshVariableList();

    m_edInput->setText(QString::fromStdString(FormatResultForInput(*result)));
    m_edInput->selectAll();
    m_edInput->setFocus();

    QString historyLine =
        text + HISTORY_SEPARATOR_TEXT + QString::fromStdString(FormatResultForHistory(*result));
    QString top = m_lbHistory->count() > 0 ? m_lbHistory->item(0)->text() : QString();
    if (historyLine != top) {
        InsertHistoryLine(historyLine);
        m_btnToInput->setEnabled(true);
    }
}

void CMarluDlg::InsertHistoryLine(const QString& line)
{
    m_lbHistory->insertItem(0, line);
    m_lbHistory->setCurrentRow(0);
}

void CMarluDlg::StripHistoryLine(QString& line)
{
    qsizetype position = line.indexOf(HISTORY_SEPARATOR_TEXT);
    if (position >= 0) line.truncate(position);
}

void CMarluDlg::CopyHistoryToInput()
{
    QList<QListWidgetItem*> selected = m_lbHistory->selectedItems();
    if (selected.isEmpty()) return;
    QString text = selected.front()->text();
    StripHistoryLine(text);
    ReplaceSelection(text);
    m_edInput->setFocus();
}

void CMarluDlg::ShowResultInNewBase()
{
    if (m_lbHistory->count() == 0) return;
    QString expression = m_lbHistory->item(0)->text();
    StripHistoryLine(expression);
    const CVariable* result = theVariables.Lookup("_result");
    InsertHistoryLine(expression + HISTORY_SEPARATOR_TEXT +
                      QString::fromStdString(FormatResultForHistory(*result)));
}


void CMarluDlg::ReplaceSelection(const QString& text)
{
    auto [start, length] = m_pKeeper->Get();
    QString current = m_edInput->text();
    start = std::clamp(start, 0, static_cast<int>(current.size()));
    length = std::clamp(length, 0, static_cast<int>(current.size()) - start);
    // setText leaves no undo record, as the replacement asks.
    m_edInput->setText(current.left(start) + text + current.mid(start + length));
    m_edInput->setCursorPosition(start + static_cast<int>(text.size()));
    m_pKeeper->Forget();
}

void CMarluDlg::InsertText(const QString& text)
{
    m_edInput->setFocus();
    ReplaceSelection(text);
}

void CMarluDlg::OnClear()
{
    m_edInput->setFocus();
    m_edInput->setText(QString());
}

void CMarluDlg::OnBackSpace()
{
    auto [start, length] = m_pKeeper->Get();
    m_edInput->setFocus();
    if (length == 0) {
        if (start == 0) return; // a selection from -1 only removes the selection
        m_edInput->setSelection(start - 1, 1);
        m_pKeeper->Forget();
    }
    ReplaceSelection(QString());
}

void CMarluDlg::OnBaseInChange() { g_nBaseIn = IndexToBase(m_cbBaseIn->currentIndex()); }

void CMarluDlg::OnBaseOutChange()
{
    g_nBaseOut = IndexToBase(m_cbBaseOut->currentIndex());
    ShowResultInNewBase();
}

void CMarluDlg::OnBaseKey(int nID)
{
    int nBase = nID == ID_BASE_BINARY ? 2 : nID == ID_BASE_DECIMAL ? 10 : 16;
    g_nBaseOut = nBase;
    g_nBaseIn = nBase;
    m_cbBaseIn->setCurrentIndex(BaseToIndex(g_nBaseIn)); // no change notification
    m_cbBaseOut->setCurrentIndex(BaseToIndex(g_nBaseOut));
    ShowResultInNewBase();
}


void CMarluDlg::RefreshVariableList()
{
    QTreeView* view = m_lcVars.GetView();
    int nNameWidth = m_lcVars.GetColumnWidth(0);
    int nValueWidth = m_bHasValueColumn ? m_lcVars.GetColumnWidth(1) : view->contentsRect().width() * 2 / 3;
    m_lcVars.GetModel().Rebuild(theVariables, m_nValueFormat);
    m_lcVars.SetColumnWidth(0, nNameWidth);
    m_lcVars.SetColumnWidth(1, nValueWidth);
    m_bHasValueColumn = true;
    view->clearSelection();
}

void CMarluDlg::OnColumnClickVars(int nColumn)
{
    if (nColumn == 1) {
        m_nValueFormat = m_nValueFormat == DF_EXPRESSION ? m_nNumFormat : (m_nValueFormat + 1) % 3;
        m_nNumFormat = m_nValueFormat;
    } else if (nColumn == 0) {
        m_nValueFormat = m_nValueFormat == m_nNumFormat ? DF_EXPRESSION : m_nNumFormat;
    } else {
        return;
    }
    RefreshVariableList();
}

void CMarluDlg::OnDblClkVars()
{
    int nRow = m_lcVars.GetSelectedIndex();
    if (nRow >= 0) InsertVariableName(nRow);
}

void CMarluDlg::InsertVariableName(int nRow)
{
    ReplaceSelection(m_lcVars.GetItemText(nRow) + " ");
    m_edInput->setFocus();
}


void CMarluDlg::LoadSaveSettings(bool bLoad)
{
    ProfileInt(g_nBaseIn, SETTINGS, "Base in", 10, bLoad);
    ProfileInt(g_nBaseOut, SETTINGS, "Base out", 10, bLoad);
    ProfileInt(g_nRadiusType, SETTINGS, "Radius type", 0, bLoad);
}

bool CMarluDlg::LoadWindowPos(WINDOWPLACEMENT& wp)
{
    std::string text = AfxGetProfile().GetProfileString(SETTINGS, "WindowPos");
    if (text.empty()) return false;
    auto parsed = ParseWindowPos(text);
    if (!parsed) return false;
    wp = *parsed;
    return true;
}

void CMarluDlg::SaveWindowPos(const WINDOWPLACEMENT& wp)
{
    AfxGetProfile().WriteProfileString(SETTINGS, "WindowPos", FormatWindowPos(wp));
}

void CMarluDlg::showEvent(QShowEvent* pEvent)
{
    QDialog::showEvent(pEvent);
    m_placer.OnShow();
}

void CMarluDlg::changeEvent(QEvent* pEvent)
{
    QDialog::changeEvent(pEvent);
    m_placer.OnChange(pEvent);
}

void CMarluDlg::moveEvent(QMoveEvent* pEvent)
{
    QDialog::moveEvent(pEvent);
    m_placer.OnMoveOrResize();
}

void CMarluDlg::resizeEvent(QResizeEvent* pEvent)
{
    QDialog::resizeEvent(pEvent);
    // Every size change moves the anchored controls, a maximize included:
    // window managers may maximize a window that offers no maximize.
    if (!isMinimized() && m_nMargin != 0) m_layout.Reposition(this);
    m_placer.OnMoveOrResize();
}

void CMarluDlg::closeEvent(QCloseEvent* pEvent)
{
    // A close request of the window system (its close button, Alt+F4) is a
    // real one; a close from inside the program behaves like Esc.
    if (pEvent->spontaneous()) m_bCanClose = true;
    OnCancel();
    if (isVisible()) pEvent->ignore();
    else pEvent->accept();
}

void CMarluDlg::reject() { OnCancel(); }

void CMarluDlg::accept() {}

void CMarluDlg::OnCancel()
{
    if (!m_bCanClose) {
        m_edInput->setText(QString()); // Esc empties the input box; the window stays
        return;
    }
    LoadSaveSettings(false);
    SaveWindowPos(m_placer.GetWindowPlacement());
    QDialog::reject();
}

void CMarluDlg::OnExit()
{
    m_bCanClose = true;
    OnCancel();
}
