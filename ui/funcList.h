// The function picker (dialog 138): the language's operators and built-in
// functions in one list; the chosen row's template is typed into an input
// box by InsertTemplate.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QListWidget;

class CFuncListDlg : public QDialog {
    Q_OBJECT
public:
    explicit CFuncListDlg(QWidget* pParent = nullptr);

    // After OK: the text the chosen row inserts; empty when no row was chosen.
    QString GetTemplate() const { return m_strTemplate; }

    QListWidget* m_lbFuncs = nullptr;
    static int s_nLastSel; // the row chosen at the last OK, -1 at start; never saved

public slots:
    void accept() override; // OK and a double click: take the selection

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    QString m_strTemplate;
};

// Types text into pEdit at its caret, replacing its selection with the first
// character.  Control characters move the caret instead of being typed:
// backspace to the selection's start - 1, form feed to its end + 1, line
// feed to position 9999 (the end of a shorter text), carriage return to 0.
void InsertTemplate(QLineEdit* pEdit, const QString& text);
