/*
 * Keeps a list of controls with margins and edge flags, and recomputes their rectangles from the
 * parent's size. SetAnchor only edits the list; nothing moves until Reposition runs. Reposition
 * starts from each control's present geometry, so an edge without a flag stays where it is unless
 * a keep flag moves it.
 */
#include "ui/anchor.h"

#include <algorithm>

bool CAnchorLayout::SetAnchor(QWidget* hWnd, RECT rcMargin, unsigned nFlags)
{
    if (hWnd == nullptr) return false;
    auto found = std::find_if(m_entries.begin(), m_entries.end(),
                              [&](const AnchorEntry& entry) { return entry.hWnd == hWnd; });
    if (nFlags == 0) {
        if (found == m_entries.end()) return false;
        m_entries.erase(found);
        return true;
    }
    bool bBothHorizontal = (nFlags & ANCHOR_LEFT) && (nFlags & ANCHOR_RIGHT);
    bool bBothVertical = (nFlags & ANCHOR_TOP) && (nFlags & ANCHOR_BOTTOM);
    // Rejected before the list is touched, so a refused call leaves an earlier entry as it was.
    if ((bBothHorizontal && (nFlags & ANCHOR_KEEPWIDTH)) || (bBothVertical && (nFlags & ANCHOR_KEEPHEIGHT)))
        return false;
    if (found == m_entries.end()) found = m_entries.insert(m_entries.end(), AnchorEntry{});
    found->hWnd = hWnd;
    found->rcMargin = rcMargin;
    found->nFlags = nFlags;
    return true;
}

void CAnchorLayout::Reposition(QWidget* pParent)
{
    QRect client = pParent->rect();
    for (const AnchorEntry& entry : m_entries) {
        QWidget* control = entry.hWnd;
        if (control == nullptr) continue;
        QRect geometry = control->geometry(); // in the parent's client coordinates
        int left = geometry.x(), top = geometry.y();
        // One past the last pixel, unlike QRect::right(), so that right - left is the width.
        int right = left + geometry.width(), bottom = top + geometry.height();
        int w = right - left, h = bottom - top;
        const RECT& m = entry.rcMargin;
        if (entry.nFlags & ANCHOR_LEFT) {
            left = client.left() + m.left;
            if (entry.nFlags & ANCHOR_KEEPWIDTH) right = left + w;
        }
        if (entry.nFlags & ANCHOR_RIGHT) {
            // In a client 400 wide at 0, a right margin of 10 gives right = 390; with keep-width a
            // control 80 wide then gets left = 310.
            right = client.left() + client.width() - m.right;
            if (entry.nFlags & ANCHOR_KEEPWIDTH) left = right - w;
        }
        if (entry.nFlags & ANCHOR_TOP) {
            top = client.top() + m.top;
            if (entry.nFlags & ANCHOR_KEEPHEIGHT) bottom = top + h;
        }
        if (entry.nFlags & ANCHOR_BOTTOM) {
            bottom = client.top() + client.height() - m.bottom;
            if (entry.nFlags & ANCHOR_KEEPHEIGHT) top = bottom - h;
        }
        control->setGeometry(left, top, right - left, bottom - top);
    }
}
