// marlu32-screenshots: renders the calculator window, after a few
// calculations and with variables in the list, and its dialogs and the
// variable list's menu, into PNG files for the documentation.  Runs on any Qt platform, offscreen included.
//
//   marlu32-screenshots OUTPUT-FOLDER
#include <cstdio>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTreeView>
#include <QPixmap>

#include "engine/settings.h"
#include "platform/gui/dlgbuild.h"
#include "platform/gui/guilang.h"
#include "platform/gui/menubuild.h"
#include "platform/msgbox.h"
#include "platform/resload.h"
#include "res/images.h"
#include "res/resource.h"
#include "store/persist/appprofile.h"
#include "store/var.h"
#include "ui/defExpr.h"
#include "ui/funcList.h"
#include "ui/marluDlg.h"

namespace {

// The picker with "sin" chosen, the definition dialog editing an
// expression, and the variable list's menu, each as its own picture.
bool ShootDialogs(CMarluDlg& dlg, const QDir& folder, const QString& suffix)
{
    CFuncListDlg picker;
    picker.m_lbFuncs->setCurrentRow(29 + 25);
    picker.show();
    QApplication::processEvents();
    bool bOk = picker.grab().save(folder.filePath("function-picker-" + suffix + ".png"), "PNG");

    CDefExprDlg definition(&theVariables);
    QFont fontKeys = FindControl(&dlg, IDC_INPUT)->font(); // the keypad's font
    definition.m_pFont = &fontKeys;
    definition.OnInitDialog();
    definition.m_cbName->setEditText("volume");
    qobject_cast<QLineEdit*>(FindControl(&definition, IDC_EXPRESSION))->setText("area * 3");
    definition.show();
    QApplication::processEvents();
    bOk &= definition.grab().save(folder.filePath("definition-dialog-" + suffix + ".png"), "PNG");

    QMenu* menu = LoadPopupMenu(IDR_MENU_VARS, &dlg);
    CheckMenuCommand(menu, ID_FORMAT_DECIMAL, true);
    menu->popup(dlg.mapToGlobal(QPoint(40, 40)));
    QApplication::processEvents();
    bOk &= menu->grab().save(folder.filePath("variable-menu-" + suffix + ".png"), "PNG");
    delete menu;
    return bOk;
}

bool Shoot(ResLanguage language, const QDir& folder, const QString& suffix)
{
    SetResourceLanguage(language);
    InstallResourceLanguage();
    theVariables.RemoveAllUserVariables();
    g_nBaseIn = 10;
    g_nBaseOut = 10;
    CMarluDlg dlg;
    dlg.show();
    auto* input = qobject_cast<QLineEdit*>(FindControl(&dlg, IDC_INPUT));
    for (const char* line : {"r = 2.5", "area = pi * r ** 2", "0x1F + 0b1010", "sin(rad(30)) * 100"}) {
        input->setText(QString::fromUtf8(line));
        dlg.OnCommand(IDOK);
    }
    if (theVariables.TryDefineExpression("perimeter", "2 * pi * r"))
        theVariables.DefineExpression("perimeter", "2 * pi * r");
    dlg.RefreshVariableList();
    input->setText(QString::fromUtf8("area / r"));
    QApplication::processEvents();
    return dlg.grab().save(folder.filePath("main-window-" + suffix + ".png"), "PNG") &&
           ShootDialogs(dlg, folder, suffix);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: marlu32-screenshots OUTPUT-FOLDER\n");
        return 2;
    }
    QApplication app(argc, argv);
    InitImageResources();
    CSilentMessageLayer messages;
    SetMessageLayer(&messages);
    NameAppProfile(); // in memory: nothing of the user's is read or written
    QDir folder(QString::fromLocal8Bit(argv[1]));
    folder.mkpath(".");
    bool bOk = Shoot(ResLanguage::English, folder, "en") && Shoot(ResLanguage::Japanese, folder, "ja");
    SetMessageLayer(nullptr);
    return bOk ? 0 : 1;
}
