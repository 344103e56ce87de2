// The lowest drawing operations: fixed texts, frames, shadows and centred
// messages go straight into the cell grid; colour-coded text goes through
// the cursor-based output with textAttr. Rows and columns count from 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "ui/colors.h"

// The buffer PutCentered, PutTextAt and the window stack address (the
// monochrome one in video mode 7), and the colour buffer that PutText,
// DrawBox and DrawShadow always use. On a terminal both are the one grid.
extern uint8_t* screenBuffer;
extern uint8_t* colorBuffer;
extern uint8_t screenColumns;
extern bool insertMode;

constexpr uint8_t shadowAttr = color::Shadow;

void PutText(std::string_view text, int row, int col, uint8_t attr);
void PutCentered(std::string_view text, int row, uint8_t attr);
void PutTextAt(std::string_view text, int row, int col, uint8_t attr);
void DrawBox(int left, int top, int right, int bottom, uint8_t topLeftAttr, uint8_t bottomRightAttr,
             bool shadow);
void DrawShadow(int left, int top, int width, int height);
// Writes text at the cursor, obeying its colour codes (ReadColorCode), then
// `blanks` spaces in the attribute in force at the text's end. The blanks
// are apart from the text: a code cut short at its end ("end`") never takes
// them as its digits. textAttr is as before afterwards.
void WriteColored(std::string_view text, size_t blanks = 0);
// The colour code that switches WriteColored to attr: a backquote, then
// the background's and the foreground's hexadecimal digit.
std::string ColorCodeText(uint8_t attr);

void SetCursorShape(int mode);
void SetCursorLines(uint8_t start, uint8_t end);
void BlockCursor();
void UnderlineCursor();
void SetOverwriteMode(bool overwrite);

void InitScreen();
