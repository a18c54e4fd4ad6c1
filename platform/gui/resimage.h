// The program's pictures: icon 128 and bitmap 130, compiled into the
// executable as Qt resources.
#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPixmap>

// Icon nID with its 32 x 32 and 16 x 16 forms; a null icon when there is none.
QIcon LoadIconResource(unsigned nID);

// Bitmap nID as drawn, mask colour included; a null pixmap when there is none.
QPixmap LoadBitmapResource(unsigned nID);

// Cuts a strip into images cx pixels wide, from the left, as an image list
// made from a bitmap does; pixels of colour crMask become transparent.  A
// strip whose width is not a multiple of cx loses the remainder.
QList<QPixmap> CreateImageList(const QPixmap& strip, int cx, QColor crMask);
