// A small menu driver: up to ten items, each at its own screen position,
// one of them highlighted, moved with the cursor keys and optional hot keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr int kMaxMenuItems = 10;
constexpr size_t kMenuItemLength = 20;

// Items are numbered 1..itemCount as the callers and the operator count
// them; slot 0 of each array is never used. Positions are 0-based (row r,
// column c is the 1-based cell r + 1, c + 1), unlike the rest of the
// program.
struct MenuRec {
    std::string items[kMaxMenuItems + 1];  // at most kMenuItemLength characters, drawn as stored
    char hotKeys[kMaxMenuItems + 1] = {};  // compared without regard to case
    uint8_t itemCols[kMaxMenuItems + 1] = {};
    uint8_t itemRows[kMaxMenuItems + 1] = {};
    uint8_t itemCount = 0;
    uint8_t highlightAttr = 0;
    uint8_t normalAttr = 0;
    bool hotKeysOn = false;
    bool hotKeySelects = false;
};

// Stores the first kMenuItemLength characters of text as item i.
void SetMenuItem(MenuRec& menu, int i, std::string_view text);

// On entry selection is the item to highlight first (0 or one beyond
// itemCount means 1); on return the chosen item, or 0 when the operator
// cancelled with Esc or Tab (only if allowCancel). The items stay drawn as
// they were; the caller puts the screen back. The text cursor is hidden
// while the list is open and has its shape back on return.
void PickMenu(MenuRec menu, uint8_t& selection, bool allowCancel);

void DrawMenuItem(const MenuRec& menu, int i, bool highlighted);

// The lowest item whose hot key equals key, letters a..z folded to upper
// case on both sides; 0 when none does.
uint8_t FindHotKey(const MenuRec& menu, char key);

// Writes text into consecutive cells from the 0-based (row, col), each in
// attr. Cells beyond the end of the grid are dropped.
void WriteMenuText(int col, int row, uint8_t attr, std::string_view text);
