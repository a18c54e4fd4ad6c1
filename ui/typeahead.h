// Keys typed ahead of a dialog.  Opening a dialog from a key (Alt+D) and
// typing on at once, the keys that follow reach the X server before the
// window manager has given the new dialog the keyboard: they are addressed
// to the main window, which the dialog blocks, and Qt drops them.  As on
// Windows, where type-ahead goes to the new focus, this hands them to the
// modal window that is open.
#pragma once

#include <QAbstractNativeEventFilter>

class CTypeAheadFilter final : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* pMessage, qintptr* pResult) override;
};
