/*
 * Starts the view at the first record, with nothing tagged.
 */
#include "data/session_state.h"

int16_t topArea = 1;
uint8_t cursorRow = 1;
uint16_t areaCount = 0;
uint16_t taggedCount = 0;
AreaRecord editRecord;
