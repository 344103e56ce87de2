// Copies of the tagged areas in front of the area under the cursor.
#pragma once

#include <cstdint>

// Writes record from as record to, with an empty file name.
void CopyAreaTo(int32_t from, int32_t to);

// Puts a copy of every tagged area, in file order, in front of record c.
void CopyTagged(int32_t c);
