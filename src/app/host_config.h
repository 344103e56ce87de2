// The board's configuration CONFIG.VP: where it is found, and its reading
// into configRecord (data/board_config.h), from which the rest of the
// program takes the two values it needs.
#pragma once

#include <string>

#include "data/board_config.h"

extern std::string configPath;

// The full path of CONFIG.VP, or "" when none is found.
std::string LocateConfig();

// Reads the first 7076 bytes of configPath into configRecord; a missing or
// short file is an unexpected I/O failure.
void ReadConfig();
