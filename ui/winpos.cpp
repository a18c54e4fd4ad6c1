#include "ui/winpos.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// One conversion of %d (bUnsigned false) or %u: white space, a sign and
// decimal digits.  Advances pos past it; false when no digit follows.
bool ScanInt(std::string_view text, std::size_t& pos, bool bUnsigned, std::int64_t& value)
{
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    std::size_t digits = pos;
    std::uint64_t magnitude = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        magnitude = magnitude * 10 + static_cast<unsigned>(text[pos] - '0');
        // Tested after each digit, so the 64-bit product cannot overflow however long the run of
        // digits is.
        if (magnitude > 0xFFFFFFFFull) return false; // too large for any 32-bit field
        ++pos;
    }
    if (pos == digits) return false;
    // For "-1" the magnitude 1 becomes 0xFFFFFFFF, that is 4294967295.
    if (bUnsigned) {
        // scanf's %u takes a minus sign and wraps the magnitude.
        value = negative ? static_cast<std::int64_t>(static_cast<std::uint32_t>(0u - magnitude)) : magnitude;
        return true;
    }
    value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    // "-2147483648" passes, "2147483648" is refused.
    return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

} // namespace

std::string FormatWindowPos(const WINDOWPLACEMENT& wp)
{
    std::string text;
    auto add = [&](std::int64_t value, bool bComma) {
        // The longest 64-bit value takes 20 characters, so the conversion cannot run out of room.
        char buffer[24];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        text.append(buffer, result.ptr);
        if (bComma) text += ',';
    };
    add(wp.flags, true);
    add(wp.showCmd, true);
    add(wp.ptMinPosition.x, true);
    add(wp.ptMinPosition.y, true);
    add(wp.ptMaxPosition.x, true);
    add(wp.ptMaxPosition.y, true);
    add(wp.rcNormalPosition.left, true);
    add(wp.rcNormalPosition.top, true);
    add(wp.rcNormalPosition.right, true);
    add(wp.rcNormalPosition.bottom, false);
    return text;
}

std::optional<WINDOWPLACEMENT> ParseWindowPos(std::string_view text)
{
    std::int64_t fields[10];
    std::size_t pos = 0;
    for (int i = 0; i < 10; ++i) {
        if (i > 0) {
            // White space is skipped only before a number: "1, 2" is read on, "1 ,2" is refused.
            if (pos >= text.size() || text[pos] != ',') return std::nullopt;
            ++pos;
        }
        if (!ScanInt(text, pos, i < 2, fields[i])) return std::nullopt;
    }
    // The length field is not in the text and keeps its default. ScanInt has bounded each number,
    // so the casts below lose nothing.
    WINDOWPLACEMENT wp;
    wp.flags = static_cast<unsigned>(fields[0]);
    wp.showCmd = static_cast<unsigned>(fields[1]);
    wp.ptMinPosition = {static_cast<int>(fields[2]), static_cast<int>(fields[3])};
    wp.ptMaxPosition = {static_cast<int>(fields[4]), static_cast<int>(fields[5])};
    wp.rcNormalPosition = {static_cast<int>(fields[6]), static_cast<int>(fields[7]),
                           static_cast<int>(fields[8]), static_cast<int>(fields[9])};
    return wp;
}

// A base of 8 gives 1, which IndexToBase turns into 10: only 2, 10 and 16 survive the round trip.
int BaseToIndex(int nBase)
{
    if (nBase == 2) return 0;
    if (nBase == 16) return 2;
    return 1;
}

int IndexToBase(int nIndex)
{
    if (nIndex == 0) return 2;
    if (nIndex == 2) return 16;
    return 10;
}

CWindowPlacer::CWindowPlacer(QWidget* pWnd) : m_pWnd(pWnd) {}

WINDOWPLACEMENT CWindowPlacer::GetWindowPlacement() const
{
    WINDOWPLACEMENT wp;
    wp.showCmd = m_pWnd->isMinimized()   ? SW_SHOWMINIMIZED
                 : m_pWnd->isMaximized() ? SW_SHOWMAXIMIZED
                                         : SW_SHOWNORMAL;
    if (wp.showCmd != SW_SHOWNORMAL && m_appliedNormal) {
        // Started minimized or maximized and never normal since: the window
        // system may not have taken the normal rectangle before the state.
        wp.rcNormalPosition = *m_appliedNormal;
        return wp;
    }
    // The frame around the client area, as far as the window system tells.
    QRect client = m_pWnd->geometry();
    bool bNormal = !m_pWnd->isMinimized() && !m_pWnd->isMaximized();
    QRect normal = client;
    if (!bNormal)
        normal = m_stateNormal.isValid()              ? m_stateNormal
                 : m_pWnd->normalGeometry().isValid() ? m_pWnd->normalGeometry()
                                                      : client;
    // The frame of the normal state: a maximized window's frame is another.
    QMargins frame = bNormal && !FrameMargins().isNull() ? FrameMargins() : m_normalFrame;
    int left = normal.x() - frame.left();
    int top = normal.y() - frame.top();
    wp.rcNormalPosition = {left, top, left + normal.width() + frame.left() + frame.right(),
                           top + normal.height() + frame.top() + frame.bottom()};
    return wp;
}

QMargins CWindowPlacer::FrameMargins() const
{
    QRect frame = m_pWnd->frameGeometry(), client = m_pWnd->geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                    frame.right() - client.right(), frame.bottom() - client.bottom());
}

// Until the window manager has framed the window, Qt knows no frame; the
// frame noted is the last one known in the normal state.
void CWindowPlacer::NoteNormalFrame()
{
    if (m_pWnd->isMinimized() || m_pWnd->isMaximized() || !m_pWnd->isVisible()) return;
    if (m_pWnd->geometry() != m_normalRects[0]) {
        m_normalRects[1] = m_normalRects[0];
        m_normalRects[0] = m_pWnd->geometry();
    }
    QMargins frame = FrameMargins();
    if (frame.isNull()) return;
    m_normalFrame = frame;
    // Seen in its normal state, placed: its own rectangle from now on.
    if (!m_pendingPlacement && m_nMinimizeTries == 0) m_appliedNormal.reset();
}

void CWindowPlacer::SetWindowPlacement(const WINDOWPLACEMENT& wp)
{
    m_pendingPlacement = wp;
    m_appliedNormal = wp.rcNormalPosition;
    ApplyPendingPlacement();
    if (m_bShown) FinishPlacement();
}

// The stored rectangle is the outer one.  Until the window manager has put
// its frame around the window its size is not known, so the rectangle is
// met again each time the frame changes, until the frame is there.
void CWindowPlacer::ApplyPendingPlacement()
{
    if (!m_pendingPlacement) return;
    const RECT& rc = m_pendingPlacement->rcNormalPosition;
    QSize frameExtra = m_pWnd->frameGeometry().size() - m_pWnd->size();
    QSize minimum = m_pWnd->minimumSize();
    QSize client(std::max(rc.right - rc.left - frameExtra.width(), minimum.width()),
                 std::max(rc.bottom - rc.top - frameExtra.height(), minimum.height()));
    if (m_pWnd->isMinimized() || m_pWnd->isMaximized()) {
        // The normal rectangle is what the window returns to.
        m_pWnd->setGeometry(
            QRect(QPoint(rc.left + (m_pWnd->geometry().x() - m_pWnd->frameGeometry().x()),
                         rc.top + (m_pWnd->geometry().y() - m_pWnd->frameGeometry().y())),
                  client));
    } else {
        if (m_pWnd->size() != client) m_pWnd->resize(client);
        if (m_pWnd->frameGeometry().topLeft() != QPoint(rc.left, rc.top))
            m_pWnd->move(rc.left, rc.top);
    }
    if (m_bShown && !frameExtra.isNull()) FinishPlacement();
}

// The window is framed: the stored state now is a request to the window
// manager.  (Set before the first show, it would be lost: a dialog run
// modally is shown in the normal state.)
void CWindowPlacer::FinishPlacement()
{
    if (!m_pendingPlacement) return;
    unsigned showCmd = m_pendingPlacement->showCmd;
    m_pendingPlacement.reset();
    if (showCmd == SW_SHOWMINIMIZED) {
        m_nMinimizeTries = 2;
        m_pWnd->showMinimized();
        // Later activations are the user's.
        QTimer::singleShot(3000, this, [this] { m_nMinimizeTries = 0; });
    } else if (showCmd == SW_SHOWMAXIMIZED && !m_pWnd->isMaximized())
        m_pWnd->showMaximized();
}

void CWindowPlacer::OnShow()
{
    if (m_bShown) return;
    m_bShown = true;
    if (!m_pendingPlacement) return;
    ApplyPendingPlacement();
    // The frame comes with no event of its own: it is looked for until it is
    // there, and a window manager that draws none is given ten seconds.
    auto* pTimer = new QTimer(this);
    pTimer->setInterval(50);
    connect(pTimer, &QTimer::timeout, this, [this, pTimer, nTicks = 0]() mutable {
        ApplyPendingPlacement();
        if (m_pendingPlacement && ++nTicks < 200) return;
        FinishPlacement();
        pTimer->deleteLater();
    });
    pTimer->start();
}

void CWindowPlacer::OnChange(QEvent* pEvent)
{
    if (pEvent->type() == QEvent::ActivationChange && m_pWnd->isActiveWindow()) NoteNormalFrame();
    if (pEvent->type() == QEvent::WindowStateChange) {
        // The window manager's new size may come before its new state, and
        // be taken for a normal one: the normal rectangle is then the one
        // before it.
        if (m_pWnd->isMaximized())
            m_stateNormal = m_normalRects[0] == m_pWnd->geometry() && m_normalRects[1].isValid()
                                ? m_normalRects[1]
                                : m_normalRects[0];
        else if (m_pWnd->isMinimized())
            m_stateNormal = m_normalRects[0];
        if (m_bShown) ApplyPendingPlacement();
    }
    // A window manager activates the window it has just mapped and may drop
    // a minimize asked for while it was mapping it: an activation then
    // means the window is not minimized, and the request goes again.
    if (pEvent->type() == QEvent::ActivationChange && m_pWnd->isActiveWindow() &&
        m_nMinimizeTries > 0) {
        --m_nMinimizeTries;
        QTimer::singleShot(0, this, [this] {
            m_pWnd->setWindowState(m_pWnd->windowState() & ~Qt::WindowMinimized);
            m_pWnd->showMinimized();
        });
    }
}

void CWindowPlacer::OnMoveOrResize()
{
    NoteNormalFrame();
    if (m_bShown) ApplyPendingPlacement();
}
