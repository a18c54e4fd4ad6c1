// The window's message layer: every message of the engine and the store in
// a modal Qt message box over the active window.
#pragma once

#include "platform/msgbox.h"

class CQtMessageLayer final : public CMessageLayer {
public:
    int Show(const CMessage& message) override;
    void Beep(unsigned nType) override;
};
