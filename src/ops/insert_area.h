#pragma once

#include <cstdint>

// Puts a new area at position p, moving the areas from p on one place up.
void InsertArea(int32_t p);
