// Accelerator tables for a Qt window: one shortcut per entry, which sends the
// entry's command id through the dialog's command router.
#pragma once

#include <QKeySequence>

#include "res/accel.h"

class CCommandRouter;
class QWidget;

// The key of an accelerator entry; empty for an entry that is not a virtual
// key this program knows (letters, digits, F1 to F12).
QKeySequence AccelKeySequence(const AccelEntry& entry);

// Installs accelerator table nID on pWindow: each key, pressed anywhere in
// that window, sends command(wCmd) of pRouter.  Returns the number of
// shortcuts made.
int InstallAccelerators(QWidget* pWindow, unsigned nID, CCommandRouter* pRouter);
