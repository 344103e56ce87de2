// The start-up warning for a disk that writes every change through at once:
// every edit of the program goes straight to the work copy on disk.
#pragma once

#include <cstdint>

// Negative: no cache in front of the disk.
int16_t DetectCache();

// Draws the warning box; the caller waits for a key and redraws the screen.
void ShowCacheWarning();
