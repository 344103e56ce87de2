// Helpers for tests that look at the cell grid.
#pragma once

#include <cstdint>
#include <string>

#include "platform/backend.h"
#include "platform/screen.h"

inline uint8_t CellChar(int row, int col) { return screenMemory[((row - 1) * kScreenCols + (col - 1)) * 2]; }
inline uint8_t CellAttr(int row, int col) { return screenMemory[((row - 1) * kScreenCols + (col - 1)) * 2 + 1]; }

// The raw code-page-437 bytes of columns from..to of a row.
inline std::string RowBytes(int row, int fromCol = 1, int toCol = kScreenCols) {
    std::string s;
    for (int c = fromCol; c <= toCol; ++c) s += static_cast<char>(CellChar(row, c));
    return s;
}

// Fills every cell with ch in attr, so that a test sees what it changed.
inline void FillScreen(uint8_t ch, uint8_t attr) {
    for (int i = 0; i < kScreenRows * kScreenCols; ++i) {
        screenMemory[i * 2] = ch;
        screenMemory[i * 2 + 1] = attr;
    }
}

// What a failing assertion prints: the whole screen with attributes.
inline std::string ScreenDump() { return "\n" + GridAsText(screenMemory, true); }
