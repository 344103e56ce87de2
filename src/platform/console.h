// Cursor-based text output: a cursor position inside the grid and writes at
// it with the current attribute, in the manner of a DOS console unit.
#pragma once

#include <cstdint>
#include <string_view>

// The attribute of all cursor-based output.
extern uint8_t textAttr;

// Positions are 1-based, column first, as on a DOS console.
void GotoXY(int col, int row);
int WhereX();
int WhereY();

// Writes one character at the cursor with textAttr and moves the cursor on.
// 8 moves the cursor one column left (not past column 1), 13 returns to
// column 1, 10 goes down one row; past the last column output continues on
// the next row, and past the last row the screen scrolls up one row.
void WriteChar(uint8_t ch);
void WriteText(std::string_view text);

// Fills the whole grid with blanks in textAttr and homes the cursor.
void ClearScreen();
