// Gathering the tagged areas in front of the area under the cursor.
#pragma once

#include <cstdint>

// Takes record from out and puts it in front of the record that stood at
// to; the records between shift by one with their tags. The tag at the
// moved record's new place is left to the caller.
void MoveArea(int32_t from, int32_t to);

// Moves every tagged area, in file order, in front of the area at target.
void MoveTagged(int32_t target);
