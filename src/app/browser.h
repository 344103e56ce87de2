// The area browser: the program's main loop over the work copy.
#pragma once

#include <cstdint>

extern int16_t topArea;
extern uint8_t cursorRow;
extern uint16_t taggedCount;

// Runs until the operator presses Esc.
void RunBrowser();
