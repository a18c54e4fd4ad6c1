// The pictures (icon 128, bitmap 130) as compiled-in Qt resources under
// ":/res/images/"; the drawings themselves are the XPM and SVG files in
// res/images.
#pragma once

// Registers the pictures with Qt's resource system; safe to call more than
// once.
void InitImageResources();
