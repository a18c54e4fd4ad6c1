// The floor of the window's start-up: an empty Qt dialog with a line edit,
// a list and 25 buttons, nothing loaded and nothing computed.
#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle("floor");
    auto* layout = new QGridLayout(&dialog);
    layout->addWidget(new QLineEdit, 0, 0, 1, 5);
    for (int i = 0; i < 25; ++i) layout->addWidget(new QPushButton(QString::number(i)), 1 + i / 5, i % 5);
    layout->addWidget(new QListWidget, 6, 0, 1, 5);
    dialog.show();
    return app.exec();
}
