#pragma once

#include <cstdint>

// Gathers the tagged areas in front of the area p.
void MoveTagged(int32_t p);
