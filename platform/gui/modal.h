// A modal window and the window it blocks act as one, as on Windows, where
// the owner of a modal dialog goes and comes back with it: minimizing either
// minimizes both, and restoring either restores both with the modal window
// on top and active.  The window system learns whose window the modal one is
// (the X window manager from its transient-for hint), so that it keeps them
// together itself where it can.
#pragma once

class QWidget;

// Ties pWindow, whenever it is shown modally, to its owner: its parent's
// window, else the modal window it is shown over, else the active window.
// The tie ends when pWindow is hidden.
void TieModalToOwner(QWidget* pWindow);
