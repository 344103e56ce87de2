// "I" in the browser: areas from a list file or a directory tree, asked
// for in a prompt box, read as `daxor import` reads them, and put before
// the cursor's area after a question.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "data/area_record.h"

struct ImportChoice {
    std::vector<AreaRecord> areas;  // the new areas, in the list's order
    int32_t skipped = 0;            // areas of the list the board has already
};

// Asks where to import from and, for a directory list or a tree, the DOS
// root and the CD label; reads the list and makes its areas as they would
// stand before record at. Nothing when the sysop leaves a field with Esc or
// answers N, when the list cannot be taken (a red box says why: the file,
// the line, the reason) or brings no new area, and, with a beep, when the
// new areas would pass the limit of the board.
std::optional<ImportChoice> AskImport(int32_t at, int32_t count);

// "import of 214 areas": the step's name.
std::string ImportStepName(int32_t added);
