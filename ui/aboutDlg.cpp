/*
 * Builds the dialog from its template and turns the router's OK and Cancel commands into accept
 * and reject.
 */
#include "ui/aboutDlg.h"

#include "platform/gui/dlgbuild.h"
#include "platform/msgbox.h"
#include "res/resource.h"

CAboutDlg::CAboutDlg(QWidget* pParent) : QDialog(pParent)
{
    CCommandRouter* router = BuildDialog(this, IDD_ABOUTBOX);
    connect(router, &CCommandRouter::command, this, [this](int nID) {
        if (nID == IDOK) accept();
        else if (nID == IDCANCEL) reject();
    });
}
