// marlu32-screenshots: renders the calculator window, after a few
// calculations and with variables in the list, into PNG files for the
// documentation.  Runs on any Qt platform, offscreen included.
//
//   marlu32-screenshots OUTPUT-FOLDER
#include <cstdio>
#include <string>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>

#include "engine/settings.h"
#include "platform/gui/guilang.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/resload.h"
#include "res/images.h"
#include "res/resource.h"
#include "store/var.h"
#include "ui/marluDlg.h"

namespace {

class CSilentLayer final : public CMessageLayer {
public:
    int Show(const CMessage&) override { return IDOK; }
    void Beep(unsigned) override {}
};

bool Shoot(ResLanguage language, const QString& path)
{
    SetResourceLanguage(language);
    InstallResourceLanguage();
    theVariables.RemoveAllUserVariables();
    g_nBaseIn = 10;
    g_nBaseOut = 10;
    CMarluDlg dlg;
    dlg.show();
    for (const char* line : {"r = 2.5", "area = pi * r ** 2", "0x1F + 0b1010", "sin(rad(30)) * 100"}) {
        dlg.m_edInput->setText(QString::fromUtf8(line));
        dlg.OnCommand(IDOK);
    }
    if (theVariables.TryDefineExpression("perimeter", "2 * pi * r"))
        theVariables.DefineExpression("perimeter", "2 * pi * r");
    dlg.RefreshVariableList();
    dlg.m_edInput->setText(QString::fromUtf8("area / r"));
    QApplication::processEvents();
    return dlg.grab().save(path, "PNG");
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
    CSilentLayer messages;
    SetMessageLayer(&messages);
    CProfile& profile = AfxGetProfile(); // in memory: nothing of the user's is read or written
    profile.SetRegistryKey("Sorvane");
    profile.SetProfileName("Marlu\\2.0");
    QDir folder(QString::fromLocal8Bit(argv[1]));
    folder.mkpath(".");
    bool bOk = Shoot(ResLanguage::English, folder.filePath("main-window-en.png")) &&
               Shoot(ResLanguage::Japanese, folder.filePath("main-window-ja.png"));
    SetMessageLayer(nullptr);
    return bOk ? 0 : 1;
}
