// The pictures of the program for its documentation: the sample board,
// the keys that lead to each screen, and the screen they end on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/backend.h"

struct Shot {
    std::string fileName;  // the picture's name, e.g. "main.png"
    std::vector<KeyBatch> keys;
};

// The main screen, the area editor, the global change editor and the
// archive list.
const std::vector<Shot>& Shots();

// Runs the program headless on a fresh copy of the sample board made under
// scratch, with the shot's keys, and gives the screen it shows once the
// keys have run out. The working directory and the environment are put
// back afterwards. False with a message when the program ended before the
// keys did (the script no longer leads where it should).
bool CaptureShot(const Shot& shot, const std::filesystem::path& scratch, std::vector<uint8_t>& grid,
                 std::string& error);
