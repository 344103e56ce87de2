// Opens a gap in the work copy and fills it with a new area.
#pragma once

#include <cstdint>

// Puts a new area at record pos; the areas from pos on move one place up
// with their tags, and topArea grows by one so the cursor keeps its area.
void InsertArea(int32_t pos);
