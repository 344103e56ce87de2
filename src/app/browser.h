// The area browser: the program's main loop over the work copy, six areas
// at a time.
#pragma once

#include <cstdint>
#include <string>

#include "data/session_state.h"

// The view's state the browser keeps to itself; what the operations and
// editors share with it is in data/session_state.h.
extern std::string rowDescriptions[6];
extern uint8_t browserKey;

// Runs until the operator presses Esc.
void RunBrowser();

// Keeps the view on existing records after a key, with the count as it was
// before the key acted.
void ClampView(int32_t countBefore);

// The record under the cursor.
int32_t CursorArea();
