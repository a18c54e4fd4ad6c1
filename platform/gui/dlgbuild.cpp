#include "platform/gui/dlgbuild.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProxyStyle>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QTreeView>
#include <QVariant>
#include <QWidget>

#include "platform/gui/dlgunits.h"
#include "platform/gui/fonts.h"
#include "platform/gui/modal.h"
#include "platform/gui/resimage.h"
#include "platform/resload.h"
#include "res/styles.h"

namespace {

constexpr const char* PROP_CTL_ID = "marluCtlId";
constexpr const char* PROP_STYLE = "marluStyle";
constexpr const char* PROP_EX_STYLE = "marluExStyle";
constexpr const char* PROP_BASE_UNITS = "marluBaseUnits";
constexpr const char* PROP_TEMPLATE_ID = "marluTemplateID";
constexpr int ICON_SIZE = 32; // a static icon shows the icon at its standard size

bool Has(unsigned long dwStyle, unsigned long dwBits)
{
    return (dwStyle & dwBits) == dwBits;
}

unsigned long StyleOf(const QWidget* pControl)
{
    return static_cast<unsigned long>(pControl->property(PROP_STYLE).toULongLong());
}

// The frame of a top-level dialog.  WS_EX_APPWINDOW asks for a window of
// its own (a taskbar entry); WS_EX_TOOLWINDOW for a tool window's small
// caption.
void ApplyWindowStyles(QWidget* pDialog, const DialogTemplate& tmpl, const QSize& client)
{
    if (!pDialog->isWindow()) {
        pDialog->resize(client);
        return;
    }
    Qt::WindowFlags flags = Qt::Dialog;
    if (tmpl.dwExStyle & WS_EX_TOOLWINDOW)
        flags = Qt::Tool;
    else if (tmpl.dwExStyle & WS_EX_APPWINDOW)
        flags = Qt::Window;
    flags |= Qt::CustomizeWindowHint;
    if (Has(tmpl.dwStyle, WS_CAPTION)) flags |= Qt::WindowTitleHint;
    if (tmpl.dwStyle & WS_SYSMENU) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (tmpl.dwStyle & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
        if (tmpl.dwStyle & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
    }
    pDialog->setWindowFlags(flags);
    TieModalToOwner(pDialog);
    if (tmpl.dwStyle & WS_THICKFRAME)
        pDialog->resize(client);
    else
        pDialog->setFixedSize(client);
}

// Statics never take the focus; other controls take it from the Tab key when
// they are tab stops.  Buttons take no focus from a click: a QLineEdit drops
// its selection when it loses the focus (a Windows edit keeps it), and the
// keypad and editing buttons work on that selection.
Qt::FocusPolicy FocusPolicyFor(const DialogControl& control)
{
    const bool bTabStop = (control.dwStyle & WS_TABSTOP) != 0;
    switch (control.nClass) {
    case CtlClass::Static: return Qt::NoFocus;
    case CtlClass::Button: return bTabStop ? Qt::TabFocus : Qt::NoFocus;
    default: return bTabStop ? Qt::StrongFocus : Qt::ClickFocus;
    }
}

QWidget* CreateStatic(QWidget* pDialog, const DialogControl& control, const QRect& rc)
{
    auto* pLabel = new QLabel(pDialog);
    const QString text = QString::fromUtf8(control.pszText);
    if ((control.dwStyle & SS_TYPEMASK) == SS_ICON) {
        const unsigned nIcon = text.startsWith(QLatin1Char('#')) ? text.mid(1).toUInt() : 0;
        pLabel->setPixmap(LoadIconResource(nIcon).pixmap(QSize(ICON_SIZE, ICON_SIZE)));
        pLabel->setGeometry(QRect(rc.topLeft(), QSize(ICON_SIZE, ICON_SIZE)));
        return pLabel;
    }
    pLabel->setTextFormat(Qt::PlainText);
    pLabel->setText(text);
    // SS_LEFT, SS_CENTER and SS_RIGHT break lines at words.  A label one line
    // high clips instead: our fonts run a little wider than the faces the
    // templates were laid out for, and a wrapped tail would vanish below.
    const int cyLine = QFontMetrics(pLabel->font()).height();
    pLabel->setWordWrap(rc.height() >= 2 * cyLine);
    Qt::Alignment align = Qt::AlignLeft;
    if ((control.dwStyle & SS_TYPEMASK) == SS_CENTER)
        align = Qt::AlignHCenter;
    else if ((control.dwStyle & SS_TYPEMASK) == SS_RIGHT)
        align = Qt::AlignRight;
    pLabel->setAlignment(align | Qt::AlignTop);
    pLabel->setGeometry(rc);
    return pLabel;
}

// A push button whose mnemonic clicks it at once.  QPushButton's own
// mnemonic animates the click and sends it some 100 ms later, so that keys
// typed after the mnemonic took effect before it.
class CDialogButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    bool event(QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Shortcut && isEnabled()) {
            click();
            return true;
        }
        return QPushButton::event(pEvent);
    }
};

QWidget* CreateButton(QWidget* pDialog, const DialogControl& control, const QRect& rc,
                      CCommandRouter* pRouter)
{
    auto* pButton = new CDialogButton(QString::fromUtf8(control.pszText), pDialog);
    pButton->setDefault((control.dwStyle & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
    pButton->setGeometry(rc);
    const int nID = control.nID;
    QObject::connect(pButton, &QPushButton::clicked, pRouter,
                     [pRouter, nID] { pRouter->SendCommand(nID); });
    return pButton;
}

// The longest text an edit box takes: far beyond any line a user types or
// pastes (QLineEdit's own limit, 32767, cut long pastes silently).
constexpr int EDIT_TEXT_LIMIT = 1 << 24;

bool IsLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) ||
           c == QChar(0x2029);
}

// A one-line box holds no line break.  What the user pastes (or drops) is
// kept up to its first line break, as a one-line edit box on Windows does:
// a line copied from a terminal with its line end gives that line.
void KeepFirstLineOfInsertions(QLineEdit* pEdit)
{
    QObject::connect(pEdit, &QLineEdit::textEdited, pEdit, [pEdit](const QString& text) {
        qsizetype first = -1, last = -1;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (!IsLineBreak(text[i])) continue;
            if (first < 0) first = i;
            last = i;
        }
        if (first < 0) return;
        // The inserted text ends at the caret; the line breaks lie in it.
        qsizetype end = std::max<qsizetype>(pEdit->cursorPosition(), last + 1);
        pEdit->setSelection(static_cast<int>(first), static_cast<int>(end - first));
        pEdit->del(); // emits textEdited again, now without a line break
    });
}

QWidget* CreateEdit(QWidget* pDialog, const DialogControl& control, const QRect& rc)
{
    auto* pEdit = new QLineEdit(QString::fromUtf8(control.pszText), pDialog);
    pEdit->setMaxLength(EDIT_TEXT_LIMIT);
    KeepFirstLineOfInsertions(pEdit);
    pEdit->setFrame((control.dwStyle & WS_BORDER) != 0);
    pEdit->setReadOnly((control.dwStyle & ES_READONLY) != 0);
    pEdit->setGeometry(rc);
    return pEdit;
}

// The template height of a combo box includes its drop-down list; the
// closed box is as high as its font needs.
QWidget* CreateCombo(QWidget* pDialog, const DialogControl& control, const QRect& rc,
                     CCommandRouter* pRouter)
{
    auto* pCombo = new QComboBox(pDialog);
    if ((control.dwStyle & CBS_TYPEMASK) == CBS_DROPDOWN) {
        pCombo->setEditable(true);
        pCombo->setInsertPolicy(QComboBox::NoInsert);
        pCombo->setCompleter(nullptr); // a Windows combo box does not complete what is typed
    }
    const int cyClosed = pCombo->sizeHint().height();
    const int cyItem = std::max(1, QFontMetrics(pCombo->font()).height());
    pCombo->setMaxVisibleItems(std::max(1, (rc.height() - cyClosed) / cyItem));
    pCombo->setGeometry(rc.x(), rc.y(), rc.width(), cyClosed);
    // The user's choice is a change only when it gives the box another item.
    // QComboBox reports every choice, the item already shown included, and a
    // key that an assistive technology's relay delivers again after the list
    // has closed chooses once more.  A choice that changes the item changes
    // it first, in the same call; a change made by the program, which raises
    // no notification, is over when control returns to the event loop.
    const int nID = control.nID;
    auto pChanged = std::make_shared<bool>(false);
    QObject::connect(pCombo, &QComboBox::currentIndexChanged, pCombo, [pCombo, pChanged] {
        *pChanged = true;
        QTimer::singleShot(0, pCombo, [pChanged] { *pChanged = false; });
    });
    QObject::connect(pCombo, &QComboBox::activated, pRouter, [pRouter, nID, pChanged] {
        if (!*pChanged) return;
        *pChanged = false;
        pRouter->SendNotify(nID, CBN_SELCHANGE);
    });
    if (QLineEdit* pEdit = pCombo->lineEdit())
        QObject::connect(pEdit, &QLineEdit::textEdited, pRouter,
                         [pRouter, nID] { pRouter->SendNotify(nID, CBN_EDITCHANGE); });
    return pCombo;
}

// The templates' combo boxes were laid out for a narrow Windows arrow; the
// styles of this desktop draw a wider arrow and more padding, and cut the
// text ("10進" became "10" and half a glyph).  A closed box too narrow for
// its longest item draws a narrower arrow button, the rest of the box left
// to the text.
class CNarrowArrowStyle final : public QProxyStyle {
public:
    CNarrowArrowStyle(int cxArrow, QObject* pOwner) : m_cxArrow(cxArrow) { setParent(pOwner); }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* pOption, SubControl sub,
                         const QWidget* pWidget) const override
    {
        QRect rc = QProxyStyle::subControlRect(control, pOption, sub, pWidget);
        if (control != CC_ComboBox) return rc;
        const QRect frame = pOption->rect;
        const int frameWidth = 2;
        if (sub == SC_ComboBoxArrow)
            return QRect(frame.right() - frameWidth - m_cxArrow + 1, frame.top() + frameWidth,
                         m_cxArrow, frame.height() - 2 * frameWidth);
        if (sub == SC_ComboBoxEditField)
            return QRect(frame.left() + frameWidth + 1, frame.top() + frameWidth,
                         frame.width() - 2 * frameWidth - m_cxArrow - 2,
                         frame.height() - 2 * frameWidth);
        return rc;
    }

private:
    int m_cxArrow;
};

void FitComboText(QComboBox* pCombo)
{
    if (pCombo->isEditable() || pCombo->count() == 0) return;
    const QFontMetrics metrics(pCombo->font());
    int cxText = 0;
    for (int i = 0; i < pCombo->count(); ++i)
        cxText = std::max(cxText, metrics.horizontalAdvance(pCombo->itemText(i)));
    QStyleOptionComboBox option;
    option.initFrom(pCombo);
    const QRect field = pCombo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                        QStyle::SC_ComboBoxEditField, pCombo);
    if (field.width() >= cxText + 4) return;
    const int cxArrow = std::clamp(pCombo->width() - cxText - 10, 9, metrics.height());
    pCombo->setStyle(new CNarrowArrowStyle(cxArrow, pCombo));
}

void ApplyScrollAndFrame(QAbstractScrollArea* pArea, unsigned long dwStyle)
{
    pArea->setHorizontalScrollBarPolicy((dwStyle & WS_HSCROLL) ? Qt::ScrollBarAsNeeded
                                                               : Qt::ScrollBarAlwaysOff);
    pArea->setVerticalScrollBarPolicy((dwStyle & WS_VSCROLL) ? Qt::ScrollBarAsNeeded
                                                             : Qt::ScrollBarAlwaysOff);
    if (!(dwStyle & WS_BORDER)) pArea->setFrameShape(QFrame::NoFrame);
}

QWidget* CreateListBox(QWidget* pDialog, const DialogControl& control, const QRect& rc,
                       CCommandRouter* pRouter)
{
    auto* pList = new QListWidget(pDialog);
    pList->setSelectionMode(QAbstractItemView::SingleSelection);
    pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pList->setUniformItemSizes(true);
    ApplyScrollAndFrame(pList, control.dwStyle);
    pList->setGeometry(rc);
    if (control.dwStyle & LBS_NOTIFY) {
        const int nID = control.nID;
        QObject::connect(pList, &QListWidget::itemDoubleClicked, pRouter,
                         [pRouter, nID] { pRouter->SendNotify(nID, LBN_DBLCLK); });
    }
    return pList;
}

// A report view: rows without tree decoration, a header whose sections can
// be clicked (the window decides what a click does; the view never sorts by
// itself, LVS_SORTASCENDING is the model's business).
QWidget* CreateListView(QWidget* pDialog, const DialogControl& control, const QRect& rc)
{
    auto* pView = new QTreeView(pDialog);
    pView->setRootIsDecorated(false);
    pView->setItemsExpandable(false);
    pView->setUniformRowHeights(true);
    pView->setAllColumnsShowFocus(true);
    pView->setSortingEnabled(false);
    pView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pView->setSelectionBehavior(QAbstractItemView::SelectRows);
    pView->setSelectionMode((control.dwStyle & LVS_SINGLESEL)
                                ? QAbstractItemView::SingleSelection
                                : QAbstractItemView::ExtendedSelection);
    pView->header()->setSectionsClickable(true);
    pView->header()->setSectionsMovable(false);
    pView->header()->setStretchLastSection(false);
    if (!(control.dwStyle & WS_BORDER)) pView->setFrameShape(QFrame::NoFrame);
    pView->setGeometry(rc);
    return pView;
}

QWidget* CreateControl(QWidget* pDialog, const DialogControl& control, const QRect& rc,
                       CCommandRouter* pRouter)
{
    switch (control.nClass) {
    case CtlClass::Static: return CreateStatic(pDialog, control, rc);
    case CtlClass::Button: return CreateButton(pDialog, control, rc, pRouter);
    case CtlClass::Edit: return CreateEdit(pDialog, control, rc);
    case CtlClass::ComboBox: return CreateCombo(pDialog, control, rc, pRouter);
    case CtlClass::ListBox: return CreateListBox(pDialog, control, rc, pRouter);
    case CtlClass::ListView: return CreateListView(pDialog, control, rc);
    }
    return new QWidget(pDialog);
}

// A static's mnemonic moves the focus to the next tab stop after it, as the
// dialog manager does; without one the marks are only removed.
void ConnectMnemonics(const DialogTemplate& tmpl, const std::vector<QWidget*>& controls)
{
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const DialogControl& control = tmpl.controls[i];
        if (control.nClass != CtlClass::Static) continue;
        const unsigned long type = control.dwStyle & SS_TYPEMASK;
        if (type == SS_ICON || (control.dwStyle & SS_NOPREFIX)) continue;
        auto* pLabel = static_cast<QLabel*>(controls[i]);
        QWidget* pBuddy = nullptr;
        for (std::size_t j = i + 1; j < controls.size() && !pBuddy; ++j)
            if (tmpl.controls[j].dwStyle & WS_TABSTOP) pBuddy = controls[j];
        if (pBuddy)
            pLabel->setBuddy(pBuddy);
        else
            pLabel->setText(StripMnemonic(pLabel->text()));
    }
}

int SortedIndex(int nCount, const QString& text, const auto& itemText)
{
    int nIndex = 0;
    while (nIndex < nCount && QString::compare(itemText(nIndex), text, Qt::CaseInsensitive) <= 0)
        ++nIndex;
    return nIndex;
}

} // namespace

CCommandRouter* BuildDialog(QWidget* pDialog, const DialogTemplate& tmpl)
{
    auto* pRouter = new CCommandRouter(pDialog);
    pRouter->setObjectName(QStringLiteral("marluCommandRouter"));

    if (tmpl.dwStyle & DS_SETFONT) pDialog->setFont(MapTemplateFont(tmpl.pszFace, tmpl.nPointSize));
    const QSize baseUnits = GetDialogBaseUnits(pDialog->font());
    pDialog->setProperty(PROP_BASE_UNITS, baseUnits);
    pDialog->setProperty(PROP_TEMPLATE_ID, tmpl.nID);
    pDialog->setWindowTitle(QString::fromUtf8(tmpl.pszCaption));
    ApplyWindowStyles(pDialog, tmpl,
                      MapDialogRect(QRect(0, 0, tmpl.cx, tmpl.cy), baseUnits).size());

    std::vector<QWidget*> controls;
    controls.reserve(tmpl.controls.size());
    for (const DialogControl& control : tmpl.controls) {
        const QRect rc =
            MapDialogRect(QRect(control.x, control.y, control.cx, control.cy), baseUnits);
        QWidget* pControl = CreateControl(pDialog, control, rc, pRouter);
        pControl->setObjectName(QString::number(control.nID));
        pControl->setProperty(PROP_CTL_ID, control.nID);
        pControl->setProperty(PROP_STYLE, static_cast<qulonglong>(control.dwStyle));
        pControl->setProperty(PROP_EX_STYLE, static_cast<qulonglong>(control.dwExStyle));
        pControl->setFocusPolicy(FocusPolicyFor(control));
        if (control.dwStyle & WS_DISABLED) pControl->setEnabled(false);
        if (!(control.dwStyle & WS_VISIBLE)) pControl->setVisible(false);
        controls.push_back(pControl);
    }
    ConnectMnemonics(tmpl, controls);

    QWidget* pPrevious = nullptr;
    for (QWidget* pControl : controls) {
        if (pControl->focusPolicy() == Qt::NoFocus) continue;
        if (pPrevious) QWidget::setTabOrder(pPrevious, pControl);
        pPrevious = pControl;
    }

    for (const DialogInitItem& item : tmpl.initItems) {
        QWidget* pControl = FindControl(pDialog, item.nCtlID);
        const QString text = QString::fromUtf8(item.pszText);
        if (auto* pCombo = qobject_cast<QComboBox*>(pControl))
            ComboAddString(pCombo, text);
        else if (auto* pList = qobject_cast<QListWidget*>(pControl))
            ListAddString(pList, text);
    }
    for (QComboBox* pCombo : pDialog->findChildren<QComboBox*>(Qt::FindDirectChildrenOnly))
        FitComboText(pCombo);
    return pRouter;
}

CCommandRouter* BuildDialog(QWidget* pDialog, unsigned nID)
{
    const DialogTemplate* pTemplate = FindDialogTemplate(nID, GetResourceLanguage());
    return pTemplate ? BuildDialog(pDialog, *pTemplate) : nullptr;
}

CCommandRouter* GetCommandRouter(const QWidget* pDialog)
{
    return pDialog->findChild<CCommandRouter*>(QStringLiteral("marluCommandRouter"),
                                               Qt::FindDirectChildrenOnly);
}

QWidget* FindControl(const QWidget* pDialog, int nID)
{
    return pDialog->findChild<QWidget*>(QString::number(nID), Qt::FindDirectChildrenOnly);
}

int GetControlID(const QWidget* pControl)
{
    const QVariant id = pControl->property(PROP_CTL_ID);
    return id.isValid() ? id.toInt() : 0;
}

// QComboBox selects the first item added to an empty box (and an editable
// one shows it); a Windows combo box stays without selection, and so does this.
int ComboAddString(QComboBox* pCombo, const QString& text)
{
    int nIndex = pCombo->count();
    if (StyleOf(pCombo) & CBS_SORT)
        nIndex =
            SortedIndex(pCombo->count(), text, [pCombo](int i) { return pCombo->itemText(i); });
    const bool bNoSelection = pCombo->currentIndex() < 0;
    const QString editText = pCombo->currentText();
    const QSignalBlocker blocker(pCombo);
    pCombo->insertItem(nIndex, text);
    if (bNoSelection) {
        pCombo->setCurrentIndex(-1);
        if (pCombo->isEditable()) pCombo->setEditText(editText);
    }
    return nIndex;
}

int ListAddString(QListWidget* pList, const QString& text)
{
    int nIndex = pList->count();
    if (StyleOf(pList) & LBS_SORT)
        nIndex =
            SortedIndex(pList->count(), text, [pList](int i) { return pList->item(i)->text(); });
    pList->insertItem(nIndex, text);
    return nIndex;
}

QString StripMnemonic(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) result += text[++i];
            continue;
        }
        result += text[i];
    }
    return result;
}
