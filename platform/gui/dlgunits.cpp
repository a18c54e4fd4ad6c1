/*
 * Turns dialog-unit rectangles into pixels: a font is measured for its base units, and each
 * coordinate is then scaled by them through MulDiv. The widget overload prefers the size stored on
 * the dialog as a property and measures the dialog's own font only when that property is unset.
 */
#include "platform/gui/dlgunits.h"

#include <climits>
#include <cstdint>

#include <QFont>
#include <QFontMetrics>
#include <QVariant>
#include <QWidget>

int MulDiv(int nNumber, int nNumerator, int nDenominator)
{
    if (nDenominator == 0) return -1;
    const std::int64_t product = std::int64_t{nNumber} * nNumerator;
    const bool bNegative = (product < 0) != (nDenominator < 0);
    const std::int64_t magnitude = product < 0 ? -product : product;
    // Widened before the negation, because -INT_MIN does not fit an int.
    const std::int64_t divisor = nDenominator < 0 ? -std::int64_t{nDenominator} : nDenominator;
    // Half the divisor is added to the magnitude, so -5 * 1 / 2 gives (5 + 1) / 2 = 3, then -3.
    const std::int64_t quotient = (magnitude + divisor / 2) / divisor;
    const std::int64_t result = bNegative ? -quotient : quotient;
    if (result > INT_MAX || result < INT_MIN) return -1;
    return static_cast<int>(result);
}

QSize GetDialogBaseUnits(const QFont& font)
{
    static const QString s_alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const QFontMetrics metrics(font);
    const int cxAlphabet = metrics.horizontalAdvance(s_alphabet);
    // An alphabet 364 pixels wide gives 364 / 26 = 14, then (14 + 1) / 2 = 7.
    return QSize((cxAlphabet / 26 + 1) / 2, metrics.ascent() + metrics.descent());
}

QRect MapDialogRect(const QRect& rcUnits, const QSize& baseUnits)
{
    return QRect(MulDiv(rcUnits.x(), baseUnits.width(), 4),
                 MulDiv(rcUnits.y(), baseUnits.height(), 8),
                 MulDiv(rcUnits.width(), baseUnits.width(), 4),
                 MulDiv(rcUnits.height(), baseUnits.height(), 8));
}

QSize GetDialogBaseUnits(const QWidget* pDialog)
{
    const QVariant stored = pDialog->property("marluBaseUnits");
    if (stored.isValid()) return stored.toSize();
    return GetDialogBaseUnits(pDialog->font());
}
