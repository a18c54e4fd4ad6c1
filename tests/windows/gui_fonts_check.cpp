// Prints the family that the window's English dialogs get for their template
// face "MS Sans Serif" at 8 points, as the Windows font database resolves it.
// Run under Wine by gui_window_test.sh, which checks that it is a sans-serif
// face as on Linux.
#include <cstdio>

#include <QApplication>
#include <QFontInfo>

#include "platform/gui/fonts.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QFontInfo info(MapTemplateFont("MS Sans Serif", 8));
    std::printf("%s\n", info.family().toUtf8().constData());
    return 0;
}
