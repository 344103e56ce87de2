#pragma once

#include <cstdint>

// Deletes the tagged areas, or the area p when none is tagged.
void DeleteTagged(int32_t p);
