// The window's placement: the record and its text in "WindowPos", the base
// combo boxes' indexes (these need no window system), and CWindowPlacer,
// which puts a window where a record says and reads back where it is.
#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <optional>
#include <string>
#include <string_view>

class QEvent;
class QWidget;

struct POINT {
    int x = 0, y = 0;
};
struct RECT {
    int left = 0, top = 0, right = 0, bottom = 0;
};

constexpr unsigned SW_SHOWNORMAL = 1;
constexpr unsigned SW_SHOWMINIMIZED = 2;
constexpr unsigned SW_SHOWMAXIMIZED = 3;

// The placement of a window: its state, and its normal (restored) outer
// frame in screen coordinates.
struct WINDOWPLACEMENT {
    unsigned length = sizeof(unsigned) * 3 + sizeof(POINT) * 2 + sizeof(RECT); // 44
    unsigned flags = 0;
    unsigned showCmd = SW_SHOWNORMAL;
    POINT ptMinPosition{-1, -1};
    POINT ptMaxPosition{-1, -1};
    RECT rcNormalPosition;
};
static_assert(sizeof(WINDOWPLACEMENT) == 44);

// "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d" of flags, showCmd, the two points and the
// normal rectangle.
std::string FormatWindowPos(const WINDOWPLACEMENT& wp);

// Reads the ten numbers as that format scans them: each may follow white
// space and carry a sign ("-1" for an unsigned field wraps as scanf does),
// the fields are joined by single commas, and anything after the tenth is
// ignored.  Nothing when fewer than ten fields can be read, or when a number
// does not fit its 32-bit field.
std::optional<WINDOWPLACEMENT> ParseWindowPos(std::string_view text);

// Base code and index of the base combo boxes (" 2進", "10進", "16進").
int BaseToIndex(int nBase);  // 2 -> 0, 16 -> 2, any other -> 1
int IndexToBase(int nIndex); // 0 -> 2, 2 -> 16, any other (also -1) -> 10

// Applies a stored placement to a window and tells the window's placement
// at any time.  A window manager frames a window only after it is shown, may
// drop a minimize asked for while it maps the window, and may report a new
// size before the new state: the placer follows the window's events for
// that.  The window calls the On... functions from its own event handlers,
// after its base class has handled the event.
class CWindowPlacer final : public QObject {
public:
    explicit CWindowPlacer(QWidget* pWnd);

    // The window's state and its normal outer rectangle.
    WINDOWPLACEMENT GetWindowPlacement() const;
    // Puts the window at the record's normal rectangle (never smaller than
    // the window's minimum size) and, once it is shown and framed, into the
    // record's state.
    void SetWindowPlacement(const WINDOWPLACEMENT& wp);

    void OnShow();
    void OnChange(QEvent* pEvent);
    void OnMoveOrResize(); // a move or a resize of the window

private:
    void ApplyPendingPlacement();
    void FinishPlacement();
    QMargins FrameMargins() const;
    void NoteNormalFrame();

    QWidget* m_pWnd;
    std::optional<WINDOWPLACEMENT> m_pendingPlacement; // applied once the frame is known
    bool m_bShown = false;
    QMargins m_normalFrame; // the frame around the window in its normal state
    QRect m_normalRects[2]; // the last two client rectangles seen in the normal state
    QRect m_stateNormal;    // the normal client rectangle when minimized or maximized
    std::optional<RECT>
        m_appliedNormal;      // the stored normal rectangle, until the window is seen normal
    int m_nMinimizeTries = 0; // a stored minimized state that may yet be undone
};
