#include "platform/gui/fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace {

struct FaceMapping {
    std::string_view face;
    const char* pszFamilies; // comma-separated, best first
    QFont::StyleHint hint;
};

#ifdef _WIN32
// Windows has the faces themselves (the Japanese ones under their Japanese
// and their English names); the Debian fonts stand in where it has not.
constexpr FaceMapping s_faces[] = {
    {"ＭＳ Ｐゴシック", "ＭＳ Ｐゴシック,MS PGothic,IPAPGothic,Monapo", QFont::SansSerif},
    {"ＭＳ ゴシック", "ＭＳ ゴシック,MS Gothic,IPAGothic", QFont::TypeWriter},
    {"Courier New", "Courier New,Liberation Mono", QFont::TypeWriter},
};
#else
constexpr FaceMapping s_faces[] = {
    {"ＭＳ Ｐゴシック", "IPAPGothic,Monapo", QFont::SansSerif},
    {"ＭＳ ゴシック", "IPAGothic", QFont::TypeWriter},
    {"Courier New", "Liberation Mono", QFont::TypeWriter},
};
#endif

} // namespace

QFont MapTemplateFont(std::string_view face, int nPointSize)
{
    if (face == "MS Sans Serif") {
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
#ifdef _WIN32
        // The system's message font (Segoe UI, or Tahoma under Wine) where it
        // is there; Wine without its own fonts has no Tahoma, and Qt's
        // fallback for a missing face is a serif one.
        font.setFamilies({font.family(), QStringLiteral("Segoe UI"), QStringLiteral("Tahoma"),
                          QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                          QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
        font.setStyleHint(QFont::SansSerif);
#endif
        font.setPointSize(nPointSize);
        return font;
    }
    for (const FaceMapping& mapping : s_faces) {
        if (mapping.face != face) continue;
        QFont font(QString::fromUtf8(mapping.pszFamilies).split(QLatin1Char(',')), nPointSize);
        font.setStyleHint(mapping.hint);
        return font;
    }
    return QFont(QString::fromUtf8(face.data(), static_cast<qsizetype>(face.size())), nPointSize);
}
