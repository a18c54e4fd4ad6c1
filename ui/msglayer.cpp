#include "ui/msglayer.h"

#include <QApplication>
#include <QMessageBox>

int CQtMessageLayer::Show(const CMessage& message)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QString::fromStdString(message.strCaption));
    box.setText(QString::fromStdString(message.strText));
    switch (message.nType & MB_ICONMASK) {
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    if ((message.nType & MB_TYPEMASK) == MB_RETRYCANCEL) {
        box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Retry);
        box.setEscapeButton(QMessageBox::Cancel);
        return box.exec() == QMessageBox::Retry ? IDRETRY : IDCANCEL;
    }
    if ((message.nType & MB_TYPEMASK) == MB_OKCANCEL) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
    }
    return box.exec() == QMessageBox::Cancel ? IDCANCEL : IDOK;
}

void CQtMessageLayer::Beep(unsigned) { QApplication::beep(); }
