#include "ui/screen_primitives.h"

#include <algorithm>

#include "data/area_record.h"
#include "platform/screen.h"
#include "ui/window_stack.h"

uint8_t* screenBuffer = screenMemory;
uint8_t* colorBuffer = screenMemory;
uint8_t screenColumns = kScreenCols;
bool insertMode = true;

namespace {

constexpr int kCells = kScreenRows * kScreenCols;

// Callers keep inside the grid; a cell that would fall outside is dropped
// rather than written over whatever lies beyond the screen.
void PutCell(uint8_t* buffer, long cell, uint8_t ch, uint8_t attr) {
    if (cell < 0 || cell >= kCells) return;
    buffer[cell * 2] = ch;
    buffer[cell * 2 + 1] = attr;
}

void PutRun(uint8_t* buffer, long firstCell, std::string_view text, uint8_t attr) {
    for (size_t i = 0; i < text.size(); ++i) {
        PutCell(buffer, firstCell + static_cast<long>(i), static_cast<uint8_t>(text[i]), attr);
    }
}

}  // namespace

void PutText(std::string_view text, int row, int col, uint8_t attr) {
    PutRun(colorBuffer, static_cast<long>(row - 1) * kScreenCols + (col - 1), text, attr);
}

void PutCentered(std::string_view text, int row, uint8_t attr) {
    // The centre is column 40.5 of an 80-column line whatever the mode says.
    long col = 41 - static_cast<long>(text.size() / 2);
    PutRun(screenBuffer, static_cast<long>(row - 1) * screenColumns + (col - 1), text, attr);
}

void PutTextAt(std::string_view text, int row, int col, uint8_t attr) {
    PutRun(screenBuffer, static_cast<long>(row - 1) * screenColumns + (col - 1), text, attr);
}

void DrawBox(int left, int top, int right, int bottom, uint8_t topLeftAttr, uint8_t bottomRightAttr,
             bool shadow) {
    const char horizontal = static_cast<char>(0xC4);
    const char vertical = static_cast<char>(0xB3);
    PutText("\xDA", top, left, topLeftAttr);
    for (int c = left + 1; c <= right - 1; ++c) PutText(std::string_view(&horizontal, 1), top, c, topLeftAttr);
    PutText("\xBF", top, right, bottomRightAttr);
    for (int r = top + 1; r <= bottom - 1; ++r) {
        PutText(std::string_view(&vertical, 1), r, left, topLeftAttr);
        for (int c = left + 1; c <= right - 1; ++c) PutText(" ", r, c, topLeftAttr);
        PutText(std::string_view(&vertical, 1), r, right, bottomRightAttr);
    }
    PutText("\xC0", bottom, left, topLeftAttr);
    for (int c = left + 1; c <= right - 1; ++c) PutText(std::string_view(&horizontal, 1), bottom, c, bottomRightAttr);
    PutText("\xD9", bottom, right, bottomRightAttr);
    if (shadow) DrawShadow(left, top, right - left + 1, bottom - top);
}

void DrawShadow(int left, int top, int width, int height) {
    const int right = left + width - 1;
    const int bottom = top + height;
    auto shade = [](int row, int col) {
        if (row < 1 || row > kScreenRows || col < 1 || col > kScreenCols) return;
        colorBuffer[((row - 1) * kScreenCols + (col - 1)) * 2 + 1] = shadowAttr;
    };
    for (int c = left + 2; c <= right + 2; ++c) shade(bottom + 1, c);
    for (int r = top + 1; r <= bottom; ++r) {
        shade(r, right + 1);
        shade(r, right + 2);
    }
}

void WriteColored(std::string_view text, size_t blanks) {
    const uint8_t saved = textAttr;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '`') {
            const ColorCode code = ReadColorCode(text, i);
            if (code.valid) textAttr = code.attr;
            for (size_t k = 0; k < code.shown; ++k) WriteChar(static_cast<uint8_t>(text[i + k]));
            i += code.length;
        } else {
            WriteChar(static_cast<uint8_t>(text[i]));
            ++i;
        }
    }
    for (size_t k = 0; k < blanks; ++k) WriteChar(' ');
    textAttr = saved;
}

std::string ColorCodeText(uint8_t attr) {
    constexpr char kHexDigits[] = "0123456789ABCDEF";
    return {'`', kHexDigits[attr >> 4], kHexDigits[attr & 0x0F]};
}

void SetCursorShape(int mode) {
    if (mode == 0) SetCursorLines(0x28, 0);
    else if (mode == 1) SetCursorLines(3, 4);
}

void SetCursorLines(uint8_t start, uint8_t end) { SetHardwareCursorLines(start, end); }

// A terminal is always a colour screen with an 8-line cell; the monochrome
// adapter's 14-line cell (block 1..12, underline 11..12) never occurs.
void BlockCursor() { SetCursorLines(1, 7); }

void UnderlineCursor() { SetCursorLines(6, 7); }

void SetOverwriteMode(bool overwrite) {
    insertMode = !overwrite;
    if (overwrite) BlockCursor();
    else UnderlineCursor();
}

void InitScreen() {
    EmptyWindowStack();
    // A terminal is always taken as an 80 x 25 colour screen; the back end
    // renders monochrome itself when the terminal has no colours.
    screenColumns = kScreenCols;
    // Both PC buffers are the one grid here; the choice is kept so that the
    // program reads the same as on a machine with two.
    screenBuffer = screenMemory;
    colorBuffer = screenMemory;
}
