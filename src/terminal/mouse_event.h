// A mouse report as the rest of the program sees it: which cell, which
// button, what happened. The decoder makes one from the terminal's bytes,
// the terminal moves it onto the screen's cells, and the keyboard queue
// carries it among the keys, in order, as key::Mouse followed by words that
// only the keyboard reads (MouseWords, MouseFromWords).
#pragma once

#include <array>
#include <cstdint>

enum class MouseKind : uint8_t { Press, Release, Drag, WheelUp, WheelDown };
enum class MouseButton : uint8_t { Left, Middle, Right, None };

// Modifier bits of a mouse event.
inline constexpr int kMouseShift = 1;
inline constexpr int kMouseAlt = 2;
inline constexpr int kMouseCtrl = 4;

struct MouseEvent {
    MouseKind kind = MouseKind::Press;
    MouseButton button = MouseButton::None;
    int mods = 0;
    bool doubleClick = false;  // a press on the cell of the press just before it, soon after
    int col = 0;               // 1-based; from the decoder the terminal's cell, after that the screen's
    int row = 0;
};

namespace key {
// The key code that stands for a mouse event in the keyboard queue: an
// extended key from the range DOS leaves unused, so that a reader that has
// no use for the mouse never takes it for one of its keys.
constexpr uint16_t Mouse = 0xFC00;
}  // namespace key

// key::Mouse and the words after it. Every word is tagged so that none of
// them can be taken for a key of its own; a cell past 255 is given as 255,
// off every screen the program draws.
inline constexpr int kMouseWords = 5;
std::array<uint16_t, kMouseWords> MouseWords(const MouseEvent& e);
// words[0] is key::Mouse; the other kMouseWords - 1 follow it.
MouseEvent MouseFromWords(const uint16_t* words);

// When a press counts as the second of a double-click: on the same cell as
// the press before it, within this many milliseconds.
inline constexpr int64_t kDoubleClickMs = 400;

struct ClickTracker {
    bool havePress = false;
    int col = 0, row = 0;
    int64_t atMs = 0;
};

// Sets doubleClick on a left press that follows a left press on its cell
// within kDoubleClickMs; a third press starts again as a single click.
void MarkDoubleClick(ClickTracker& t, MouseEvent& e, int64_t nowMs);
