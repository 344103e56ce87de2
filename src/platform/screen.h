// The text screen as memory: an 80 x 25 grid of cells, each a code-page-437
// character byte followed by an attribute byte, row-major, exactly like PC
// text memory. Everything above the platform writes here; the back end turns
// the grid into whatever the real terminal needs.
#pragma once

#include <cstdint>

#include "terminal/grid.h"

// The one grid. The PC's colour and monochrome buffers both map onto it.
extern uint8_t screenMemory[kScreenBytes];

// The hardware cursor's shape, as the scan lines a PC would take. Start line
// with bit 5 set hides the cursor.
void SetHardwareCursorLines(uint8_t startLine, uint8_t endLine);
uint8_t HardwareCursorStart();
uint8_t HardwareCursorEnd();

// What the scan lines mean on a terminal.
CursorLook CurrentCursorLook();
