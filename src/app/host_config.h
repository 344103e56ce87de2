// The board's configuration CONFIG.VP: where it is found, and the two
// values the program takes from it.
#pragma once

#include <string>

#include "data/host_records.h"

extern std::string configPath;
extern ConfigRecord configRecord;

// The full path of CONFIG.VP, or "" when none is found.
std::string LocateConfig();

// Reads the first 7076 bytes of configPath into configRecord; a missing or
// short file is an unexpected I/O failure.
void ReadConfig();

// The board's data directory, with its trailing separator as the board
// stores it, and the directory given to new areas.
std::string DataPath();
std::string DefaultAreaPath();

// dataPath followed directly by the file name, cut at 255 characters.
std::string HostFileName(const std::string& name);
