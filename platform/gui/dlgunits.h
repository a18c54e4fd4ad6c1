// Dialog units: positions and sizes of a template measured in quarters of
// the average character width and eighths of the character height of the
// dialog's font, converted to pixels the way the Windows dialog manager does.
#pragma once

#include <QRect>
#include <QSize>

class QFont;
class QWidget;

// nNumber * nNumerator / nDenominator computed in 64 bits and rounded to the
// nearest integer, halves away from zero.  Returns -1 when nDenominator is 0
// or the result does not fit an int.
int MulDiv(int nNumber, int nNumerator, int nDenominator);

// The base units of a font: width = (extent of the 52 letters A-Z a-z / 26
// + 1) / 2, in whole pixels; height = ascent + descent of the font.
QSize GetDialogBaseUnits(const QFont& font);

// A rectangle in dialog units, in pixels for the given base units:
// x and width scaled by base width / 4, y and height by base height / 8.
QRect MapDialogRect(const QRect& rcUnits, const QSize& baseUnits);

// The base units that BuildDialog gave pDialog (from its template's font);
// those of pDialog's own font when it was not built from a template.
QSize GetDialogBaseUnits(const QWidget* pDialog);
