// The main dialog: the input box, the keypad, the base selectors, the
// history and the variable list.  Built from dialog template 102; every
// command and notification arrives by control id.
#pragma once

#include <QDialog>
#include <QFont>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <functional>

#include "ui/MyLCtrl.h"
#include "ui/anchor.h"
#include "ui/winpos.h"

class CCommandRouter;
class CSelectionKeeper;
class QComboBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;

// System commands of the dialog's own system menu, with the Windows values.
constexpr unsigned SC_MINIMIZE = 0xF020;
constexpr unsigned SC_CLOSE = 0xF060;

// What the dialog waits for while the variables load as its controls are
// made (CProfileLoader): fnTable before it first reads the variable table,
// fnAll before it first reads the profile.  Empty when nothing loads.
struct CLoadWaits {
    std::function<void()> fnTable;
    std::function<void()> fnAll;
};

class CMarluDlg : public QDialog {
    Q_OBJECT
public:
    explicit CMarluDlg(QWidget* pParent = nullptr, const CLoadWaits& waits = {});
    ~CMarluDlg() override;

    // WM_COMMAND and the notifications, by control id (also for commands
    // that no control sends, such as 1013, 1119 and 1120).
    void OnCommand(int nID);
    void OnNotify(int nID, int nCode);
    // A command of the system menu: About (IDM_ABOUTBOX), SC_MINIMIZE, and
    // SC_CLOSE, which is the real close request.
    void OnSysCommand(unsigned nID);

    // The Calculate command and the history.
    void OnOK();
    static void StripHistoryLine(QString& line);
    void CopyHistoryToInput();
    void ShowResultInNewBase();

    // The variable list.
    void RefreshVariableList();
    void OnColumnClickVars(int nColumn);
    void OnDblClkVars();
    void InsertVariableName(int nRow);

    // The pop-up menus of the two lists and the commands behind them.  pWnd
    // is the control the menu was asked for in; bKeyboard when it was asked
    // for from the keyboard (the menu then opens beside the selection).
    void OnContextMenu(QWidget* pWnd, const QPoint& ptScreen, bool bKeyboard);
    void OnVarsCommand(unsigned nCommand, int nRow);
    void InsertVariableValue(int nRow);
    void DeleteVariables(int nRow);
    void OpenDefinitionDialog(const QString* pName);
    void OnDefineExpression();
    void OnEditExpression();
    void OnFunctions();
    // How a pop-up menu is shown and a command chosen; tests put their own.
    std::function<unsigned(QMenu*, const QPoint&)> m_fnTrackMenu;

    // Settings in the profile section "Settings".
    void LoadSaveSettings(bool bLoad);

    QMenu* GetSystemMenu() const { return m_pSystemMenu; }
    const CMyListCtrl& GetVarList() const { return m_lcVars; }
    CMyListCtrl& GetVarList() { return m_lcVars; }

    bool m_bCanClose = false; // set by a real close request, never reset

public slots:
    void reject() override; // Esc and every close: OnCancel
    void accept() override; // never ends the dialog: Enter is the Calculate button's

protected:
    void closeEvent(QCloseEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void moveEvent(QMoveEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;
    void contextMenuEvent(QContextMenuEvent* pEvent) override;

private:
    // The placement in "WindowPos", applied and saved through m_placer.
    static bool LoadWindowPos(WINDOWPLACEMENT& wp);
    static void SaveWindowPos(const WINDOWPLACEMENT& wp);

    void OnInitDialog(const CLoadWaits& waits);
    void OnCancel();
    void OnExit();
    void InsertText(const QString& text);
    void ReplaceSelection(const QString& text);
    void OnClear();
    void OnBackSpace();
    void OnBaseInChange();
    void OnBaseOutChange();
    void OnBaseKey(int nID);
    void InsertHistoryLine(const QString& line);
    void ShowSystemMenu(const QPoint& ptScreen);
    void EndNestedModalWindows();

    // Controls, bound as the dialog's data exchange binds them.
    QPushButton* m_btnCalc = nullptr;
    QComboBox* m_cbBaseOut = nullptr;
    QComboBox* m_cbRadius = nullptr;
    QComboBox* m_cbBaseIn = nullptr;
    CMyListCtrl m_lcVars;
    QLineEdit* m_edInput = nullptr;
    QListWidget* m_lbHistory = nullptr;
    QIcon m_hIcon;
    int m_nValueFormat = 0; // display format of the list's value column
    int m_nNumFormat = 0;   // the numeric format it returns to from the expression format
    QList<QPixmap> m_imageList;
    QFont m_fontKeys;
    int m_nMinWidth = 0;
    int m_nMinHeight = 0;
    int m_nMargin = 0;
    CAnchorLayout m_layout;

    CWindowPlacer m_placer;
    CCommandRouter* m_pRouter = nullptr;
    QMenu* m_pSystemMenu = nullptr;
    QPushButton* m_btnToInput = nullptr;
    CSelectionKeeper* m_pKeeper = nullptr; // the input box's selection while it has no focus
    bool m_bHasValueColumn = false;
};
