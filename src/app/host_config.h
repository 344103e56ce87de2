// The board's configuration CONFIG.VP: where it is found, and its reading
// into configRecord (data/board_config.h), from which the rest of the
// program takes the two values it needs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "data/board_config.h"

extern std::string configPath;

// One place LocateConfig looked for CONFIG.VP.
struct ConfigLook {
    // The variable whose list was searched ("BBS", "VP", "PATH"), or "" for
    // the last look, in the current directory alone.
    std::string variable;
    // The look at the name alone, in the current directory, with which
    // every variable's search begins.
    bool inCurrentDirectory = false;
    std::string candidate;  // absolute
    std::string found;      // absolute, the name's case as on disk; "" when nothing was there
};

// The full path of CONFIG.VP, or "" when none is found. With looks, every
// place tried is added to it, in order, so that the sysop can be shown the
// search that start-up makes.
std::string LocateConfig(std::vector<ConfigLook>* looks = nullptr);

// How reading configPath into configRecord went: a file that did not
// open (openError tells why), or bytesRead bytes of it, fewer than a record
// when it is too short.
struct ConfigReading {
    bool opened = false;
    int openError = 0;
    size_t bytesRead = 0;
};

// Reads the first 7076 bytes of configPath into configRecord, touching
// nothing else.
ConfigReading ReadConfigRecord();

// The same at start-up: a missing or short file is an unexpected I/O
// failure that ends the program.
void ReadConfig();
