// The area browser: the program's main loop over the work copy, six areas
// at a time.
#pragma once

#include <cstdint>
#include <string>

#include "data/session_state.h"

// The areas in view at a time. Each stands in both list boxes, on the
// same row of each: the upper box shows it with its tag mark, the lower
// one in its colours. Rows count from 1, as cursorRow does.
constexpr int kBrowserRows = 6;

// The list boxes by the row of their top frame; the lower one begins on
// the row after the upper one's bottom frame.
constexpr int kUpperListTop = 7;
constexpr int kLowerListTop = kUpperListTop + kBrowserRows + 2;
// The screen rows of list row r (1..kBrowserRows) in each box.
constexpr int UpperListRow(int r) { return kUpperListTop + r; }
constexpr int LowerListRow(int r) { return kLowerListTop + r; }

// The topArea whose view ends with the last of count records.
constexpr int32_t LastTopArea(int32_t count) { return count - kBrowserRows + 1; }

// The view's state the browser keeps to itself; what the operations and
// editors share with it is in data/session_state.h.
extern std::string rowDescriptions[kBrowserRows];
extern uint8_t browserKey;

// Runs until the operator presses Esc.
void RunBrowser();

// A word for the sysop in the lower list box, in its colours, in place of
// the areas there, until the next key, which then acts as usual: what an
// undo did, or what the start did with an earlier work copy. With beep, the
// speaker sounds as it is first shown.
void NoteInLowerBox(const std::string& text, bool beep = false);

// Keeps the view on existing records after a key, with the count as it was
// before the key acted.
void ClampView(int32_t countBefore);

// The record under the cursor.
int32_t CursorArea();
