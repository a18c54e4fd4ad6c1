// Menu templates as Qt pop-up menus.  Each command item is a QAction whose
// data is its command id; a chosen item is returned, not sent, as
// TrackPopupMenu with TPM_RETURNCMD does.
#pragma once

#include <span>

#include "res/menus.h"

class QAction;
class QMenu;
class QPoint;
class QWidget;

// The first pop-up of the menu bar that items describe, as a menu owned by
// pParent; null when the items hold no pop-up.
QMenu* BuildPopupMenu(std::span<const MenuItem> items, QWidget* pParent);

// The context menu of menu resource nID in the resource language; null when
// there is no such menu.  The caller deletes it after use.
QMenu* LoadPopupMenu(unsigned nID, QWidget* pParent);

// The item with command id nID in pMenu or its sub-menus; null when none.
QAction* FindMenuCommand(const QMenu* pMenu, unsigned nID);

// CheckMenuItem and EnableMenuItem by command id; false when there is no such item.
bool CheckMenuCommand(const QMenu* pMenu, unsigned nID, bool bChecked);
bool EnableMenuCommand(const QMenu* pMenu, unsigned nID, bool bEnabled);

// Shows pMenu at ptScreen until the user chooses or dismisses it; returns
// the chosen command id, 0 when dismissed.
unsigned TrackPopupMenuReturnCmd(QMenu* pMenu, const QPoint& ptScreen);
