// Sorting the work copy's areas in place: all of them, or the tagged ones
// among their own positions (the positions stay theirs, their order
// changes; untagged areas do not move). The tags move with their areas.
#pragma once

#include <cstdint>

#include "data/area_sort.h"

// Sorts by key (reversed or not), stable, showing the lower progress bar
// as the records move. Returns where the area that stood at record follow
// stands afterwards, for the cursor.
int32_t SortAreas(SortKey key, bool reverse, int32_t follow);
