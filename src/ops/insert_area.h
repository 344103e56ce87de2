// Opens a gap in the work copy and fills it with a new area.
#pragma once

#include <cstdint>
#include <vector>

#include "data/area_record.h"

// Puts a new area at record pos; the areas from pos on move one place up
// with their tags, and topArea grows by one so the cursor keeps its area.
void InsertArea(int32_t pos);

// Puts the areas at records pos.. in their order, the areas from pos on
// moving up past them with their tags, as one block move and one write.
// The new areas are the only ones tagged afterwards, so that the next key
// for tagged areas acts on them.
void InsertAreas(int32_t pos, const std::vector<AreaRecord>& areas);
