#include "ui/msglayer.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStyle>

#include "platform/gui/modal.h"

// The width a window's caption needs in its title bar: the text, in a bold
// title font a little larger than the box's own, and the room of the
// window menu's icon and three frame buttons.
int CaptionWidth(const QWidget* pBox, const QString& caption)
{
    QFont font = pBox->font();
    font.setBold(true);
    if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * 1.2);
    int cyTitle = std::max(pBox->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, pBox),
                           QFontMetrics(font).height() + 6);
    return QFontMetrics(font).horizontalAdvance(caption) + 4 * cyTitle + 2 * cyTitle / 2;
}

namespace {

// A message box keeps its size to the text it shows; a short text would cut
// the caption ("Ma… 32").  A spacer across the box's grid widens it.
void FitCaption(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) return;
    grid->addItem(new QSpacerItem(CaptionWidth(&box, box.windowTitle()), 0, QSizePolicy::Minimum,
                                  QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace

int CQtMessageLayer::Show(const CMessage& message)
{
    QMessageBox box(QApplication::activeWindow());
    TieModalToOwner(&box);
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
        FitCaption(box);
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
    FitCaption(box);
    return box.exec() == QMessageBox::Cancel ? IDCANCEL : IDOK;
}

void CQtMessageLayer::Beep(unsigned) { QApplication::beep(); }
