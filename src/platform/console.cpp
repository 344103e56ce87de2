/*
 * Keeps a text cursor and paints characters straight into screenMemory, where each cell is two
 * bytes: the character, then its attribute. WriteText feeds WriteChar byte by byte, and a full row
 * or a line feed goes on through LineFeed, which calls ScrollUp on the last row. The cursor never
 * leaves the grid, so WriteChar can compute a cell's address without a check.
 */
#include "platform/console.h"

#include <cstring>

#include "platform/screen.h"

uint8_t textAttr = 0x07;

namespace {
int cursorCol = 1;
int cursorRow = 1;

void ScrollUp() {
    // The two ranges overlap, which memmove allows and memcpy does not.
    std::memmove(screenMemory, screenMemory + kScreenCols * 2, (kScreenRows - 1) * kScreenCols * 2);
    uint8_t* last = screenMemory + (kScreenRows - 1) * kScreenCols * 2;
    for (int c = 0; c < kScreenCols; ++c) {
        last[c * 2] = ' ';
        last[c * 2 + 1] = textAttr;
    }
}

void LineFeed() {
    if (cursorRow < kScreenRows) {
        ++cursorRow;
    } else {
        ScrollUp();
    }
}
}  // namespace

void GotoXY(int col, int row) {
    // A position off the grid is ignored, not clamped.
    if (col < 1 || col > kScreenCols || row < 1 || row > kScreenRows) return;
    cursorCol = col;
    cursorRow = row;
}

int WhereX() { return cursorCol; }
int WhereY() { return cursorRow; }

void WriteChar(uint8_t ch) {
    switch (ch) {
        case 8:
            if (cursorCol > 1) --cursorCol;
            return;
        case 13:
            cursorCol = 1;
            return;
        case 10:
            LineFeed();
            return;
        case 7:
            return;  // the bell is the speaker's business, not the screen's
        default:
            break;
    }
    uint8_t* cell = screenMemory + ((cursorRow - 1) * kScreenCols + (cursorCol - 1)) * 2;
    cell[0] = ch;
    cell[1] = textAttr;
    if (cursorCol < kScreenCols) {
        ++cursorCol;
    } else {
        cursorCol = 1;
        LineFeed();
    }
}

void WriteText(std::string_view text) {
    for (char c : text) WriteChar(static_cast<uint8_t>(c));
}

void ClearScreen() {
    for (int i = 0; i < kScreenRows * kScreenCols; ++i) {
        screenMemory[i * 2] = ' ';
        screenMemory[i * 2 + 1] = textAttr;
    }
    cursorCol = 1;
    cursorRow = 1;
}
