// The dialog builder: turns a dialog template into Qt widgets inside a given
// window, and routes what the controls report by control id, as the Windows
// dialog manager's WM_COMMAND does.  Labels are translated; ids are not, so
// the window dispatches on ids only.
#pragma once

#include <QObject>
#include <QString>

#include "res/dialogs.h"

class QComboBox;
class QListWidget;
class QWidget;

// Notification codes that come with notify(), with their Windows values.
constexpr int LBN_SELCHANGE = 1;  // list box with LBS_NOTIFY: the user changed the selection
constexpr int LBN_DBLCLK = 2;     // list box with LBS_NOTIFY: a row was double-clicked
constexpr int CBN_SELCHANGE = 1;  // combo box: the user chose an item (not sent for a
                                  // selection made by the program)
constexpr int CBN_EDITCHANGE = 5; // combo box with edit field: the user changed its text

// One per built dialog, a child of it.  command(nID) is sent for a click on a
// push button and for an accelerator key (InstallAccelerators); notify(nID,
// nCode) for the other notifications above.
class CCommandRouter : public QObject {
    Q_OBJECT
public:
    explicit CCommandRouter(QObject* pParent) : QObject(pParent) {}

    void SendCommand(int nID) { emit command(nID); }
    void SendNotify(int nID, int nCode) { emit notify(nID, nCode); }

signals:
    void command(int nID);
    void notify(int nID, int nCode);
};

// Builds the controls of tmpl as children of pDialog, in template (tab)
// order, and gives pDialog the template's caption, font, size and, when it
// is a window, the frame its styles ask for.  Controls are placed by dialog
// units of the template font (see dlgunits.h); each carries its id as
// objectName (decimal) and in the property "marluCtlId", its styles in
// "marluStyle" and "marluExStyle".  Returns the dialog's router.
//
// Classes: static -> QLabel (SS_ICON: the icon "#N" at its own size), edit ->
// QLineEdit, button -> QPushButton, combo box -> QComboBox (editable with
// CBS_DROPDOWN), list box -> QListWidget, list view -> QTreeView without a
// model (a report view; the window supplies the model).
CCommandRouter* BuildDialog(QWidget* pDialog, const DialogTemplate& tmpl);

// Template nID in the resource language; null (and nothing built) when the
// program has no such template.
CCommandRouter* BuildDialog(QWidget* pDialog, unsigned nID);

// The router of a built dialog; null for a widget that BuildDialog did not build.
CCommandRouter* GetCommandRouter(const QWidget* pDialog);

// The control of pDialog with id nID; null when there is none.  For the
// shared id IDC_STATIC the first such control.
QWidget* FindControl(const QWidget* pDialog, int nID);

// The template id of a control (the "marluCtlId" property); 0 for a widget
// the builder did not make.
int GetControlID(const QWidget* pControl);

// Adds a string as CB_ADDSTRING and LB_ADDSTRING do: at its sorted place
// (case-insensitive) when the control has the sort style, otherwise at the
// end.  Returns the index the string got.
int ComboAddString(QComboBox* pCombo, const QString& text);
int ListAddString(QListWidget* pList, const QString& text);

// A control text with its mnemonic marks removed ("&&" stands for "&"), as a
// static control shows it when it has no control to pass the mnemonic to.
QString StripMnemonic(const QString& text);
