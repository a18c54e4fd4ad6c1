#include "ui/funcList.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QShowEvent>

#include "engine/functab.h"
#include "platform/gui/dlgbuild.h"
#include "platform/msgbox.h"
#include "res/resource.h"

namespace {

// The operators offered before the functions, each shown and typed as it stands.
const char* const s_operatorTemplates[] = {
    "++", "--", "!",  "~",  "**", "<<", ">>", "%", "&", "^",  "|",  "==", "!=", "<=", ">=",
    "&&", "||", "?",  ":",  "=",  "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", ",",
};
static_assert(std::size(s_operatorTemplates) == 29);

constexpr int ROLE_TEMPLATE = Qt::UserRole; // the item data: the text a row inserts

} // namespace

int CFuncListDlg::s_nLastSel = -1;

CFuncListDlg::CFuncListDlg(QWidget* pParent) : QDialog(pParent)
{
    CCommandRouter* router = BuildDialog(this, IDD_FUNCLIST);
    m_lbFuncs = qobject_cast<QListWidget*>(FindControl(this, IDC_FUNCS));
    connect(router, &CCommandRouter::command, this, [this](int nID) {
        if (nID == IDOK) accept();
        else if (nID == IDCANCEL) reject();
    });
    connect(router, &CCommandRouter::notify, this, [this](int nID, int nCode) {
        if (nID == IDC_FUNCS && nCode == LBN_DBLCLK) accept(); // as OK
    });
    for (const char* op : s_operatorTemplates) {
        int row = ListAddString(m_lbFuncs, QString::fromLatin1(op));
        m_lbFuncs->item(row)->setData(ROLE_TEMPLATE, QString::fromLatin1(op));
    }
    // The table ends at the entry with a null name. The list shows the name, while the template is
    // what gets inserted.
    for (const FunctionEntry* entry = g_functionTable; entry->pszName != nullptr; ++entry) {
        int row = ListAddString(m_lbFuncs, QString::fromLatin1(entry->pszName));
        m_lbFuncs->item(row)->setData(ROLE_TEMPLATE, QString::fromLatin1(entry->pszTemplate));
    }
    // Only after the rows exist can one be selected.
    if (s_nLastSel != -1) m_lbFuncs->setCurrentRow(s_nLastSel);
    // Translucent where the window system can show it; opaque elsewhere.
    setWindowOpacity(204.0 / 255.0);
}

// A tool window is shown without being activated on Windows (Qt shows it
// as a palette would be); the picker is a modal dialog and takes the
// keyboard once it is on the screen, as the window manager gives it on
// Linux.
void CFuncListDlg::showEvent(QShowEvent* pEvent)
{
    QDialog::showEvent(pEvent);
    QMetaObject::invokeMethod(this, &QWidget::activateWindow, Qt::QueuedConnection);
}

void CFuncListDlg::accept()
{
    QList<QListWidgetItem*> selected = m_lbFuncs->selectedItems();
    s_nLastSel = selected.isEmpty() ? -1 : m_lbFuncs->row(selected.front());
    m_strTemplate = selected.isEmpty() ? QString() : selected.front()->data(ROLE_TEMPLATE).toString();
    QDialog::accept();
}

void InsertTemplate(QLineEdit* pEdit, const QString& text)
{
    auto selection = [pEdit] {
        int start = pEdit->hasSelectedText() ? pEdit->selectionStart() : pEdit->cursorPosition();
        return std::pair<int, int>(start, start + static_cast<int>(pEdit->selectedText().size()));
    };
    auto caretTo = [pEdit](int position) {
        // A backspace with the caret at 0 asks for -1.
        if (position < 0) { // only clears the selection
            int caret = pEdit->cursorPosition();
            pEdit->deselect();
            pEdit->setCursorPosition(caret);
            return;
        }
        pEdit->setCursorPosition(std::min(position, static_cast<int>(pEdit->text().size())));
    };
    // Each step rereads the selection the last one left. Typing sin() and a backspace code into an
    // empty box puts the caret at 5, then at 4, between the brackets.
    for (QChar c : text) {
        switch (c.unicode()) {
        case 0x08: caretTo(selection().first - 1); break;
        case 0x0C: caretTo(selection().second + 1); break;
        case 0x0A: caretTo(9999); break;
        case 0x0D: caretTo(0); break;
        default: {
            auto [start, end] = selection();
            QString current = pEdit->text();
            pEdit->setText(current.left(start) + c + current.mid(end)); // no undo record
            // setText leaves the caret at the end, so it is set back behind the typed character:
            // with the 2 of 1+2*3 selected, x gives 1+x*3 and caret 3, not 5.
            pEdit->setCursorPosition(start + 1);
        }
        }
    }
}
