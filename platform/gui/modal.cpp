#include "platform/gui/modal.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

// Without the minimized state, keeping a maximized window maximized.
void Restore(QWidget* pWindow)
{
    if (pWindow->isMinimized())
        pWindow->setWindowState(pWindow->windowState() & ~Qt::WindowMinimized);
}

void Minimize(QWidget* pWindow)
{
    if (!pWindow->isMinimized())
        pWindow->setWindowState(pWindow->windowState() | Qt::WindowMinimized);
}

class CModalTie final : public QObject {
public:
    explicit CModalTie(QWidget* pWindow) : QObject(pWindow), m_pWindow(pWindow)
    {
        pWindow->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        if (pObject == m_pWindow) {
            switch (pEvent->type()) {
            // Minimized and restored, the window is hidden and shown by the
            // window system (spontaneously): that keeps the tie.
            case QEvent::Show:
                if (!pEvent->spontaneous()) Tie();
                break;
            case QEvent::Hide:
                if (!pEvent->spontaneous()) Untie();
                break;
            case QEvent::WindowStateChange:
                if (m_pOwner == nullptr) break;
                if (m_pWindow->isMinimized()) {
                    Minimize(m_pOwner);
                } else {
                    Restore(m_pOwner);
                }
                break;
            default: break;
            }
        } else if (pObject == m_pOwner && pEvent->type() == QEvent::WindowStateChange) {
            if (m_pOwner->isMinimized()) {
                Minimize(m_pWindow);
            } else {
                Restore(m_pWindow);
            }
        }
        return false;
    }

private:
    void Tie()
    {
        if (!m_pWindow->isModal()) return;
        QWidget* owner = m_pWindow->parentWidget() ? m_pWindow->parentWidget()->window() : nullptr;
        // Shown modally, the window is not yet the top of the modal windows.
        if (owner == nullptr) owner = QApplication::activeModalWidget();
        if (owner == nullptr || owner == m_pWindow) owner = QApplication::activeWindow();
        if (owner == nullptr || owner == m_pWindow) return;
        m_pOwner = owner->window();
        QWindow* handle = m_pWindow->windowHandle();
        if (handle != nullptr && handle->transientParent() == nullptr)
            handle->setTransientParent(m_pOwner->windowHandle());
        m_pOwner->installEventFilter(this);
    }

    void Untie()
    {
        if (m_pOwner != nullptr) m_pOwner->removeEventFilter(this);
        m_pOwner = nullptr;
    }

    QPointer<QWidget> m_pWindow;
    QPointer<QWidget> m_pOwner;
};

} // namespace

void TieModalToOwner(QWidget* pWindow)
{
    new CModalTie(pWindow);
}
