// Tags belong to record positions: a record that moves takes its tag along.
#pragma once

#include <cstdint>

#include "data/tag_set.h"

// Record `to` takes the tag of record `from`.
inline void CarryTag(int32_t from, int32_t to) {
    if (IsTagged(from)) SetTag(to);
    else ClearTag(to);
}

// The number of tagged areas among the records 0 .. count - 1.
int32_t CountTagged(int32_t count);
