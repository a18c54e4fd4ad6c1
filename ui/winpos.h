// The window's stored settings that need no window system: the placement
// record and its text in "WindowPos", and the base combo boxes' indexes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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
