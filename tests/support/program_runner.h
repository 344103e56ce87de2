// Runs the real program from start to end on the headless back end, in a
// scratch directory of its own, with keys from a script.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "board/sample_board.h"
#include "platform/backend.h"
#include "support/guards.h"
#include "support/key_script.h"
#include "support/scratch_dir.h"

struct RunResult {
    int exitCode = -1;
    bool scriptExhausted = false;
    std::string failure;  // the screen when the script ran out
    std::vector<std::vector<uint8_t>> frames;
    int bells = 0;
    std::string ioReport;
    std::string leavingNote;  // the line the way out adds on standard error (LeavingNote)
};

// Sets an environment variable for the life of the object.
struct ScopedEnv : EnvGuard {
    ScopedEnv(const std::string& name, const std::string& value) : EnvGuard(name) {
        setenv(name.c_str(), value.c_str(), 1);
    }
};

// A small board under dir: CONFIG.VP in dir/bbs, data in dir/bbs/data with
// a POSIX dataPath, and `areas` areas named AREA0.. (the file name empty
// where names[i] is "").
BoardSpec SmallBoard(const std::filesystem::path& dir, int areas);

// Runs the program with the working directory set to workDir. Each batch
// of keys arrives when the program next waits for a key.
RunResult RunProgramWith(const std::filesystem::path& workDir, std::vector<KeyBatch> keys);

std::vector<uint8_t> ReadAll(const std::filesystem::path& path);

// Text of columns from..to of a row in a frame.
std::string FrameText(const std::vector<uint8_t>& frame, int row, int fromCol = 1, int toCol = 80);
