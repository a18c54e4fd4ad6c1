/*
 * Collects a name and an expression and hands them back in m_strName and m_strExpr. DoModal fills
 * the controls through OnInitDialog, then runs the event loop; OK arrives through the router at
 * accept, which closes the dialog only if DoDataExchange passes. The table supplies the name list
 * and the existing expressions, so m_pTable must stay valid while the dialog runs.
 */
#include "ui/defExpr.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "platform/gui/dlgbuild.h"
#include "platform/msgbox.h"
#include "res/resource.h"
#include "store/checkdef.h"
#include "store/names.h"
#include "store/var.h"
#include "ui/funcList.h"

CDefExprDlg::CDefExprDlg(CVariableTable* pTable, QWidget* pParent) : QDialog(pParent), m_pTable(pTable)
{
    CCommandRouter* router = BuildDialog(this, IDD_DEFEXPR);
    m_cbName = qobject_cast<QComboBox*>(FindControl(this, IDC_NAME));
    m_edExpr = qobject_cast<QLineEdit*>(FindControl(this, IDC_EXPRESSION));
    m_btnReference = qobject_cast<QPushButton*>(FindControl(this, IDC_REFERENCE));
    connect(router, &CCommandRouter::command, this, [this](int nID) {
        switch (nID) {
        case IDOK: accept(); break;
        case IDCANCEL: reject(); break;
        case IDC_REFERENCE: OnReferenceExpression(); break;
        case IDC_FUNCTIONS: OnFunctions(); break;
        default: break;
        }
    });
}

// The :: picks the global function; without it this member would call itself.
bool CDefExprDlg::IsNameChar(int nPosition, char c) { return ::IsNameChar(static_cast<std::size_t>(nPosition), c); }

void CDefExprDlg::OnInitDialog()
{
    m_bInitialised = true;
    m_cbName->setEditText(m_strName);
    m_edExpr->setText(m_strExpr);
    auto position = m_pTable->GetStartPosition();
    while (position) {
        std::string name;
        CVariable* variable = nullptr;
        m_pTable->GetNextAssoc(position, name, variable);
        if (!variable->IsReserved()) ComboAddString(m_cbName, QString::fromStdString(name));
    }
    // Clears the name set above, so a new definition starts with an empty name even if m_strName
    // was filled; the expression text stays.
    m_cbName->setCurrentIndex(-1);
    m_cbName->setEditText(QString());
    if (!m_strFixedName.isEmpty()) {
        m_cbName->setEditText(m_strFixedName);
        if (QLineEdit* edit = m_cbName->lineEdit()) edit->deselect();
        m_cbName->setEnabled(false);
        m_btnReference->hide();
        const CVariable* variable = m_pTable->Lookup(m_strFixedName.toStdString());
        if (variable != nullptr && variable->IsReserved()) {
            AfxMessageBox(IDS_RESERVED_NO_EXPRESSION, MB_OK);
            // The event loop has not started yet, so DoModal reads this flag and returns Rejected
            // without calling exec.
            m_bEndAtStart = true;
            return;
        }
        if (variable != nullptr) m_edExpr->setText(QString::fromStdString(variable->GetExpression()));
    }
    if (m_pFont != nullptr) {
        m_cbName->setFont(*m_pFont);
        m_edExpr->setFont(*m_pFont);
    }
}

int CDefExprDlg::DoModal()
{
    // A second OnInitDialog would walk the table again and add the names once more.
    if (!m_bInitialised) OnInitDialog();
    if (m_bEndAtStart) {
        setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    return exec();
}

// Puts the focus on the rejected control with its text selected, so typing replaces it; returns
// false for DoDataExchange to pass on.
bool CDefExprDlg::Fail(QWidget* pControl)
{
    pControl->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(pControl)) edit->selectAll();
    else if (auto* combo = qobject_cast<QComboBox*>(pControl); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
    return false;
}

// The checks in their order; a failure keeps the dialog open with
// everything the user typed.
bool CDefExprDlg::DoDataExchange()
{
    QString name = m_cbName->currentText();
    QString expression = m_edExpr->text();
    switch (CheckDefinition(*m_pTable, name.toStdString(), expression.toStdString(), false)) {
    case DefinitionField::NAME: return Fail(m_cbName);
    case DefinitionField::EXPRESSION: return Fail(m_edExpr);
    case DefinitionField::NONE: break;
    }
    // Set only after the check passes, so a refused OK leaves both strings unchanged.
    m_strName = name;
    m_strExpr = expression;
    return true;
}

void CDefExprDlg::accept()
{
    if (DoDataExchange()) QDialog::accept();
}

void CDefExprDlg::OnReferenceExpression()
{
    std::string name = m_cbName->currentText().toStdString();
    // Reserved variables are left out of the list but can still be looked up by a typed name; an
    // empty or unknown name leaves the expression alone.
    const CVariable* variable = name.empty() ? nullptr : m_pTable->Lookup(name);
    if (variable == nullptr) {
        MessageBeep(1);
        return;
    }
    m_edExpr->setText(QString::fromStdString(variable->GetExpression()));
}

void CDefExprDlg::OnFunctions()
{
    CFuncListDlg picker;
    if (picker.exec() != QDialog::Accepted) return;
    m_edExpr->setFocus();
    InsertTemplate(m_edExpr, picker.GetTemplate());
}
