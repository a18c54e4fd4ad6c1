// The expression definition dialog (dialog 131): a name and the expression
// that defines it, checked and tried on the table before the dialog closes
// with OK.  The caller commits the definition.
#pragma once

#include <QDialog>
#include <QFont>
#include <QString>

class CVariableTable;
class QComboBox;
class QLineEdit;
class QPushButton;

class CDefExprDlg : public QDialog {
    Q_OBJECT
public:
    explicit CDefExprDlg(CVariableTable* pTable, QWidget* pParent = nullptr);

    // Runs the dialog: QDialog::Accepted only after the name passed its checks
    // and the store accepted the trial definition.  In edit mode for a
    // reserved name it shows message 105 and ends with Cancel at once.
    int DoModal();

    // Whether the name may stand as a variable's name: a letter or "_" first,
    // then letters, digits or "_".
    static bool IsNameChar(int nPosition, char c);

    QComboBox* m_cbName = nullptr;
    QString m_strName;
    QString m_strExpr;
    CVariableTable* m_pTable;
    QString m_strFixedName; // empty: a new definition; otherwise edit mode for this name
    const QFont* m_pFont = nullptr; // font of 1018 and 1016; null: the dialog's

    // Fills the controls from the members; DoModal calls it when it was not
    // called before.
    void OnInitDialog();

public slots:
    void accept() override; // OK: the validation, then the end with OK

private:
    void OnReferenceExpression();
    void OnFunctions();
    bool DoDataExchange();
    bool Fail(QWidget* pControl);

    QLineEdit* m_edExpr = nullptr;
    QPushButton* m_btnReference = nullptr;
    bool m_bInitialised = false;
    bool m_bEndAtStart = false;
};
