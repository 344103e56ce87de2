// Removing areas from the work copy for good.
#pragma once

#include <cstdint>

// Removes record pos; the records behind it move down one place with their
// tags and the file is one record shorter. topArea drops by one.
void RemoveArea(int32_t pos);

// Deletes every tagged area, or the area at cursorPos when none is tagged.
void DeleteTagged(int32_t cursorPos);
