// Counting the tags that belong to records of the work copy.
#pragma once

#include <cstdint>

#include "data/tag_set.h"

// The number of tagged areas among the records 0 .. count - 1.
int32_t CountTagged(int32_t count);
