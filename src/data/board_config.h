// The board's configuration as the session holds it, and the names the
// program builds from it. Start-up finds CONFIG.VP and reads it into
// configRecord (app/host_config.h); the layers below only read it.
#pragma once

#include <string>

#include "data/host_records.h"

extern ConfigRecord configRecord;

// The board's data directory, with its trailing separator as the board
// stores it, and the directory given to new areas.
std::string DataPath();
std::string DefaultAreaPath();

// dataPath followed directly by the file name, cut at 255 characters.
std::string HostFileName(const std::string& name);
