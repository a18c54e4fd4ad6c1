#include "ui/typeahead.h"

#include <QApplication>
#include <QWidget>
#include <xcb/xcb.h>

namespace {

// The control of window pWindow that the keys go to: its focus, or else
// the first control that takes the focus from the Tab key, as activating the
// window would choose.
void EnsureFocus(QWidget* pWindow)
{
    if (pWindow->focusWidget() != nullptr) return;
    for (QWidget* w = pWindow->nextInFocusChain(); w != nullptr && w != pWindow;
         w = w->nextInFocusChain()) {
        if (w->window() == pWindow && w->isVisibleTo(pWindow) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(
                Qt::ActiveWindowFocusReason); // not Tab: that would select what is typed ahead
            return;
        }
    }
}

} // namespace

bool CTypeAheadFilter::nativeEventFilter(const QByteArray& eventType, void* pMessage, qintptr*)
{
    if (eventType != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(pMessage);
    const unsigned kind = event->response_type & 0x7F;
    if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
    if (QApplication::activePopupWidget() != nullptr) return false; // a menu has the keyboard
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible() || !modal->testAttribute(Qt::WA_WState_Created))
        return false;
    modal = modal->window();
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    QWidget* source = QWidget::find(static_cast<WId>(key->event));
    if (source == nullptr) return false;
    // Before the dialog is active it has no focus of its own either: the key
    // would go to the dialog itself and be lost.
    EnsureFocus(modal);
    // A key for a window of ours that the modal one blocks goes to it.
    if (source->window() != modal) key->event = static_cast<xcb_window_t>(modal->winId());
    return false;
}
