// The font faces named by the resources, mapped to fonts that a Debian
// desktop has.
#pragma once

#include <string_view>

#include <QFont>

// The font for a template face (UTF-8) at nPointSize points:
// "MS Sans Serif"   -> the desktop's general font (on Windows, a sans-serif
//                      face after it where it is missing),
// "ＭＳ Ｐゴシック" -> IPAPGothic (proportional, metric-compatible), else Monapo,
// "ＭＳ ゴシック"   -> IPAGothic (fixed-width),
// "Courier New"     -> Liberation Mono.
// On Windows each of the last three asks for the face itself first.
// Any other face is asked for by its own name.
QFont MapTemplateFont(std::string_view face, int nPointSize);
