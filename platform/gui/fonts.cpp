#include "platform/gui/fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace {

struct FaceMapping {
    std::string_view face;
    const char* pszFamilies; // comma-separated, best first
    QFont::StyleHint hint;
};

constexpr FaceMapping s_faces[] = {
    {"ＭＳ Ｐゴシック", "IPAPGothic,Monapo", QFont::SansSerif},
    {"ＭＳ ゴシック", "IPAGothic", QFont::TypeWriter},
    {"Courier New", "Liberation Mono", QFont::TypeWriter},
};

} // namespace

QFont MapTemplateFont(std::string_view face, int nPointSize)
{
    if (face == "MS Sans Serif") {
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setPointSize(nPointSize);
        return font;
    }
    for (const FaceMapping& mapping : s_faces) {
        if (mapping.face != face) continue;
        QFont font(QString::fromLatin1(mapping.pszFamilies).split(QLatin1Char(',')), nPointSize);
        font.setStyleHint(mapping.hint);
        return font;
    }
    return QFont(QString::fromUtf8(face.data(), static_cast<qsizetype>(face.size())), nPointSize);
}
