#pragma once

#include <cstdint>

// Puts copies of the tagged areas in front of the area p.
void CopyTagged(int32_t p);
