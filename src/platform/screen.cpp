#include "platform/screen.h"

uint8_t screenMemory[kScreenBytes];

namespace {
// The cursor a PC shows after boot: lines 6..7 of an 8-line cell.
uint8_t cursorStart = 6;
uint8_t cursorEnd = 7;
}  // namespace

void SetHardwareCursorLines(uint8_t startLine, uint8_t endLine) {
    cursorStart = startLine;
    cursorEnd = endLine;
}

uint8_t HardwareCursorStart() { return cursorStart; }
uint8_t HardwareCursorEnd() { return cursorEnd; }

// A terminal knows a handful of shapes; the scan lines decide which one is
// meant. Bit 5 of the start line switched the PC cursor off; a cursor that
// begins in the top half of the cell fills it (block); one that begins low
// is an underline; the small stripe of lines 3..4 is the terminal's default.
CursorLook CurrentCursorLook() {
    if (cursorStart & 0x20) return CursorLook::Hidden;
    if (cursorStart > cursorEnd) return CursorLook::Hidden;
    if (cursorStart <= 1 && cursorEnd >= 7) return CursorLook::Block;
    if (cursorStart >= 6) return CursorLook::Underline;
    return CursorLook::Normal;
}
