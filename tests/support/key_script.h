// Key scripts for the headless back end. Each batch arrives when the
// program next waits for a key.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/keyboard.h"

// One batch per key, as a person types them one after the other.
inline std::vector<KeyBatch> Typed(const std::vector<uint16_t>& keys) {
    std::vector<KeyBatch> out;
    for (uint16_t k : keys) out.push_back({k});
    return out;
}
inline std::vector<KeyBatch> Typed(std::initializer_list<uint16_t> keys) { return Typed(std::vector<uint16_t>(keys)); }

// The keys of a text typed faster than the program takes them: one batch.
inline KeyBatch AtOnce(const std::string& text) {
    KeyBatch keys;
    for (char ch : text) keys.push_back(KeyCodeForChar(static_cast<uint8_t>(ch)));
    return keys;
}

// Scripts played one after the other.
inline std::vector<KeyBatch> Joined(std::initializer_list<std::vector<KeyBatch>> parts) {
    std::vector<KeyBatch> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A mouse event as the keyboard queue carries it, on the screen's cells
// (column and row 1-based, row 25 the status line), to put into a batch.
inline KeyBatch MouseBatch(MouseKind kind, int col, int row, MouseButton button = MouseButton::Left,
                           bool doubleClick = false) {
    MouseEvent e;
    e.kind = kind;
    e.button = button;
    e.doubleClick = doubleClick;
    e.col = col;
    e.row = row;
    const auto words = MouseWords(e);
    return KeyBatch(words.begin(), words.end());
}

// A left click (press and release in one batch), a double-click (the
// second press as the terminal marks it) and a notch of the wheel.
inline KeyBatch Click(int col, int row) {
    KeyBatch b = MouseBatch(MouseKind::Press, col, row);
    const KeyBatch up = MouseBatch(MouseKind::Release, col, row);
    b.insert(b.end(), up.begin(), up.end());
    return b;
}
inline KeyBatch DoubleClick(int col, int row) {
    KeyBatch b = Click(col, row);
    const KeyBatch second = MouseBatch(MouseKind::Press, col, row, MouseButton::Left, true);
    const KeyBatch up = MouseBatch(MouseKind::Release, col, row);
    b.insert(b.end(), second.begin(), second.end());
    b.insert(b.end(), up.begin(), up.end());
    return b;
}
inline KeyBatch Wheel(bool down, int col, int row) {
    return MouseBatch(down ? MouseKind::WheelDown : MouseKind::WheelUp, col, row, MouseButton::None);
}
