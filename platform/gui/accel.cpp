/*
 * Turns the entries of an accelerator table into Qt shortcuts that send their command ids to a
 * router; an entry whose key cannot be translated gets no shortcut and is not counted.
 */
#include "platform/gui/accel.h"

#include <QShortcut>
#include <QWidget>

#include "platform/gui/dlgbuild.h"
#include "res/styles.h"

QKeySequence AccelKeySequence(const AccelEntry& entry)
{
    if (!(entry.fVirt & FVIRTKEY)) return {};
    int nKey = 0;
    // Each range maps by offset from its first key: 'C' lies 2 past 'A' and gives Qt::Key_A + 2,
    // which is Qt::Key_C.
    if (entry.wKey >= 'A' && entry.wKey <= 'Z')
        nKey = Qt::Key_A + (entry.wKey - 'A');
    else if (entry.wKey >= '0' && entry.wKey <= '9')
        nKey = Qt::Key_0 + (entry.wKey - '0');
    else if (entry.wKey >= VK_F1 && entry.wKey <= VK_F12)
        nKey = Qt::Key_F1 + (entry.wKey - VK_F1);
    else
        return {};
    Qt::KeyboardModifiers modifiers;
    if (entry.fVirt & FCONTROL) modifiers |= Qt::ControlModifier;
    if (entry.fVirt & FSHIFT) modifiers |= Qt::ShiftModifier;
    if (entry.fVirt & FALT) modifiers |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(nKey)));
}

int InstallAccelerators(QWidget* pWindow, unsigned nID, CCommandRouter* pRouter)
{
    int nMade = 0;
    for (const AccelEntry& entry : FindAccelTable(nID)) {
        const QKeySequence key = AccelKeySequence(entry);
        if (key.isEmpty()) continue;
        // pWindow owns the shortcut as its parent and deletes it on its own destruction.
        auto* pShortcut = new QShortcut(key, pWindow);
        pShortcut->setContext(Qt::WindowShortcut);
        pShortcut->setObjectName(QStringLiteral("accel%1").arg(entry.wCmd));
        const int nCmd = entry.wCmd;
        // With pRouter as context object, the connection ends when the router is destroyed, so the
        // lambda never runs with a dangling pointer.
        QObject::connect(pShortcut, &QShortcut::activated, pRouter,
                         [pRouter, nCmd] { pRouter->SendCommand(nCmd); });
        ++nMade;
    }
    return nMade;
}
