// Dialog templates as data: what a resource script's DIALOGEX blocks hold,
// in plain structs that any front end can turn into windows.  Positions and
// sizes are in dialog units; texts are UTF-8.
#pragma once

#include <span>

#include "res/strings.h"

enum class CtlClass : unsigned char { Button, Edit, Static, ListBox, ComboBox, ListView };

// One control row.  A static icon (SS_ICON) names its icon as "#128".
struct DialogControl {
    int nID;
    CtlClass nClass;
    const char* pszText;
    short x, y, cx, cy;
    unsigned long dwStyle; // WS_CHILD and WS_VISIBLE included where the control has them
    unsigned long dwExStyle;
};

// An item that the dialog's initialisation data adds to a combo box, in the
// order the data holds them (a sorted combo box sorts them as they come).
struct DialogInitItem {
    int nCtlID;
    const char* pszText;
};

struct DialogTemplate {
    unsigned nID;
    ResLanguage language;
    const char* pszCaption;
    const char* pszFace;
    int nPointSize;
    short cx, cy;
    unsigned long dwStyle;
    unsigned long dwExStyle;
    std::span<const DialogControl> controls; // tab order
    std::span<const DialogInitItem> initItems;
};

// Template nID in the given language; a template that exists in one language
// only serves every language.  Null when there is no template nID.
const DialogTemplate* FindDialogTemplate(unsigned nID, ResLanguage language);

// Every template of the program, for checks over all of them.
std::span<const DialogTemplate> GetDialogTemplates();
