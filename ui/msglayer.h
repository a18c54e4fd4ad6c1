// The window's message layer: every message of the engine and the store in
// a modal Qt message box over the active window.
#pragma once

#include "platform/msgbox.h"

class CQtMessageLayer final : public CMessageLayer {
public:
    int Show(const CMessage& message) override;
    void Beep(unsigned nType) override;
};

class QString;
class QWidget;
// The width that caption needs in the title bar of window pBox.
int CaptionWidth(const QWidget* pBox, const QString& caption);
