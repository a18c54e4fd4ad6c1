// Keeps chosen controls at fixed distances from chosen edges of their
// parent's client area: after each size change the anchored controls are
// moved or stretched.
#pragma once

#include <vector>

#include <QPointer>
#include <QWidget>

#include "ui/winpos.h"

constexpr unsigned ANCHOR_LEFT = 0x01;       // left edge at client left + margin left
constexpr unsigned ANCHOR_RIGHT = 0x02;      // right edge at client right - margin right
constexpr unsigned ANCHOR_TOP = 0x04;        // top edge at client top + margin top
constexpr unsigned ANCHOR_BOTTOM = 0x08;     // bottom edge at client bottom - margin bottom
constexpr unsigned ANCHOR_KEEPWIDTH = 0x10;  // with one of left/right: the other edge follows
constexpr unsigned ANCHOR_KEEPHEIGHT = 0x20; // with one of top/bottom: the other edge follows

struct AnchorEntry {
    QPointer<QWidget> hWnd; // null once the control is gone
    RECT rcMargin;          // pixels; only the anchored edges' members are read
    unsigned nFlags;
};

class CAnchorLayout {
public:
    virtual ~CAnchorLayout() = default;

    // Adds, replaces (in its place) or, with nFlags 0, removes the entry of a
    // control.  False for a control that does not exist, for flags 0 without
    // an entry, and for both edges together with keep-width (keep-height).
    bool SetAnchor(QWidget* hWnd, RECT rcMargin, unsigned nFlags);
    // Moves every anchored control for the parent's current client size.
    void Reposition(QWidget* pParent);

    const std::vector<AnchorEntry>& GetEntries() const { return m_entries; }

private:
    std::vector<AnchorEntry> m_entries; // in the order first added
};
