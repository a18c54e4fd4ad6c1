/*
 * Builds Qt menus from a flat item list in which flags alone mark the nesting, and works on the
 * finished menus by command id. BuildPopupMenu stores each id as its action's data;
 * FindMenuCommand searches by that data, and the check and enable functions go through it.
 * TrackPopupMenuReturnCmd reads the same data from the chosen action.
 */
#include "platform/gui/menubuild.h"

#include <vector>

#include <QAction>
#include <QMenu>
#include <QPoint>

#include "platform/resload.h"
#include "res/styles.h"

namespace {

// One open level of the template: its menu, and whether the pop-up item
// that opened it was the last of its own level (MF_END), so that closing
// this level closes that one too.
struct MenuLevel {
    QMenu* pMenu;
    bool bEndsParent;
};

} // namespace

QMenu* BuildPopupMenu(std::span<const MenuItem> items, QWidget* pParent)
{
    // It lives on the stack, so every pop-up still parented to it when the function returns is
    // destroyed with it.
    QMenu bar; // stands for the menu bar; its first pop-up is the result
    std::vector<MenuLevel> levels{{&bar, false}};
    for (const MenuItem& item : items) {
        if (levels.empty()) break; // items after the bar's last one are not part of it
        QMenu* pMenu = levels.back().pMenu;
        const QString text = QString::fromUtf8(item.pszText);
        if (item.fFlags & MF_POPUP) {
            QMenu* pSub = pMenu->addMenu(text);
            pSub->setEnabled(!(item.fFlags & MF_GRAYED));
            // MF_END on a pop-up item cannot close its level yet, since the items that follow
            // belong to the pop-up; it is kept until that level ends.
            levels.push_back({pSub, (item.fFlags & MF_END) != 0});
            continue;
        }
        if (item.fFlags & MF_SEPARATOR) {
            pMenu->addSeparator();
        } else {
            QAction* pAction = pMenu->addAction(text);
            pAction->setData(item.nID);
            pAction->setObjectName(QString::number(item.nID));
            pAction->setEnabled(!(item.fFlags & MF_GRAYED));
            if (item.fFlags & MF_CHECKED) {
                pAction->setCheckable(true);
                pAction->setChecked(true);
            }
        }
        if (!(item.fFlags & MF_END)) continue;
        bool bClose = true;
        // If the pop-up was its level's last item, ending it ends the parent too. With levels
        // {bar, false} and {pop-up, true}, one MF_END item pops both and the outer loop stops;
        // with {pop-up, false} only the pop-up closes and the next item goes to the bar.
        while (bClose && !levels.empty()) {
            bClose = levels.back().bEndsParent;
            levels.pop_back();
        }
    }
    const QList<QAction*> top = bar.actions();
    if (top.isEmpty() || top.front()->menu() == nullptr) return nullptr;
    QMenu* pPopup = top.front()->menu();
    bar.removeAction(pPopup->menuAction());
    // Moves the menu out of the local bar before that is destroyed. The flags are passed along
    // because setParent without them would make the pop-up an embedded child widget.
    pPopup->setParent(pParent, pPopup->windowFlags());
    return pPopup;
}

QMenu* LoadPopupMenu(unsigned nID, QWidget* pParent)
{
    const auto items = FindMenuTemplate(nID, GetResourceLanguage());
    return items.empty() ? nullptr : BuildPopupMenu(items, pParent);
}

QAction* FindMenuCommand(const QMenu* pMenu, unsigned nID)
{
    std::vector<const QMenu*> pending{pMenu};
    while (!pending.empty()) {
        const QMenu* pCurrent = pending.back();
        pending.pop_back();
        // A menu's own commands are compared before its sub-menus are opened. Separators are
        // skipped because their unset data reads as 0 and would match an nID of 0.
        for (QAction* pAction : pCurrent->actions()) {
            if (pAction->menu())
                pending.push_back(pAction->menu());
            else if (!pAction->isSeparator() && pAction->data().toUInt() == nID)
                return pAction;
        }
    }
    return nullptr;
}

bool CheckMenuCommand(const QMenu* pMenu, unsigned nID, bool bChecked)
{
    QAction* pAction = FindMenuCommand(pMenu, nID);
    if (!pAction) return false;
    // Qt ignores setChecked on an action that is not checkable.
    pAction->setCheckable(true);
    pAction->setChecked(bChecked);
    return true;
}

bool EnableMenuCommand(const QMenu* pMenu, unsigned nID, bool bEnabled)
{
    QAction* pAction = FindMenuCommand(pMenu, nID);
    if (!pAction) return false;
    pAction->setEnabled(bEnabled);
    return true;
}

unsigned TrackPopupMenuReturnCmd(QMenu* pMenu, const QPoint& ptScreen)
{
    QAction* pChosen = pMenu->exec(ptScreen);
    return pChosen ? pChosen->data().toUInt() : 0;
}
