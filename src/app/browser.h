// The area browser: the program's main loop over the work copy, six areas
// at a time.
#pragma once

#include <cstdint>
#include <string>

#include "data/area_record.h"

extern int16_t topArea;     // the first list row shows record topArea - 1
extern uint8_t cursorRow;   // highlighted list row, 1..6
extern uint16_t areaCount;  // records in the work copy, read every pass
extern uint16_t taggedCount;
extern std::string rowDescriptions[6];
extern uint8_t browserKey;
extern AreaRecord editRecord;

// Runs until the operator presses Esc.
void RunBrowser();

// Keeps the view on existing records after a key, with the count as it was
// before the key acted.
void ClampView(int32_t countBefore);

// The record under the cursor.
int32_t CursorArea();
