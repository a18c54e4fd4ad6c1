// Menu templates as data.  Items are listed in order; an MF_POPUP item opens
// a level whose items follow it, and the item flagged MF_END closes its level,
// as in a resource's menu template.  Each of the program's menus is a bar with
// one pop-up of empty title, which is the context menu.
#pragma once

#include <span>

#include "res/strings.h"

struct MenuItem {
    unsigned short fFlags; // MF_POPUP, MF_SEPARATOR, MF_END, MF_GRAYED, MF_CHECKED
    unsigned nID;          // command id; 0 for pop-ups and separators
    const char* pszText;   // UTF-8, & before the mnemonic
};

// Menu nID in the given language; empty when there is none.
std::span<const MenuItem> FindMenuTemplate(unsigned nID, ResLanguage language);
