// Where the session stands in the work copy, shared by the browser, the
// operations and the editors: an operation that moves records keeps the
// browser's view and tag count in step with them, and the record editor
// works on the record the browser hands it.
#pragma once

#include <cstdint>

#include "data/area_record.h"

extern int16_t topArea;     // the first list row shows record topArea - 1
extern uint8_t cursorRow;   // highlighted list row, 1..6
extern uint16_t areaCount;  // records in the work copy, read every pass
extern uint16_t taggedCount;
// Filled by the browser for the record editor and written back when the
// editor leaves with F10; the global change editor's template.
extern AreaRecord editRecord;
