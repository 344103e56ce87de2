// The standard pop-ups (the yes/no question, the error box, the progress
// boxes) and the small keyboard and sound helpers the program shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "ui/colors.h"

// The questions of the red box.
enum class Question {
    CopyTagged = 1,    // copy the tagged areas
    MoveTagged = 2,    // move the tagged areas
    DeleteTagged = 3,  // delete the tagged areas
    WriteBack = 4,     // update FAREAS.DAT from the work copy
};

// Asks the question in the red box; false for N, n or Esc.
bool Confirm(Question kind);

// The red box of every question, over rows 10 to 12, the question on row
// 11: centred, or from column col. The key that answers it is returned (one
// typed ahead answers at once); the rows the box and its shadow covered are
// put back first.
uint16_t AskInQuestionBox(std::string_view question, std::optional<int> col = std::nullopt);

// The messages of the red error box. ArchiveWarning alone lets work go on;
// every other one ends the program with its own exit code.
enum class Fatal {
    Config = 1,          // CONFIG.VP cannot be opened
    AreaFile = 2,        // FAREAS.DAT cannot be opened
    WorkCopy = 3,        // FAREAS.DAX cannot be opened
    ArchiveWarning = 4,  // ARCHIVE.DAT cannot be opened: a warning only
    UpdateError = 5,     // FAREAS.DAT or FAREAS.DAX could not be updated
    Index = 6,           // FAREAS.IDX cannot be opened
    TooManyAreas = 7,    // more areas than the tag set and the 16-bit index hold
    BoardInUse = 8,      // another session holds the board
    WorkCopyInUse = 9,   // another session holds the work copy
};

// Shows the message; ArchiveWarning returns after a key, every other kind
// ends the program with its exit code.
void FatalError(Fatal kind);

// The exit code of a fatal error kind (0 for the warning).
int FatalExitCode(Fatal kind);

// The two progress boxes: the upper (red) one and the lower (magenta) one.
enum class ProgressBox {
    Upper = 1,
    Lower = 2,
};

void OpenProgress(ProgressBox box);

// Where a progress bar runs and in which colours: the 50 cells after col on
// row, the percentage after them in the colours of its box.
struct ProgressBar {
    int col;
    int row;
    uint8_t filledAttr;
    uint8_t emptyAttr;
    ProgressBox box;
};
constexpr ProgressBar kUpperBar{17, 11, color::UpperBarDone, color::UpperBarToDo, ProgressBox::Upper};
constexpr ProgressBar kLowerBar{17, 16, color::LowerBarDone, color::LowerBarToDo, ProgressBox::Lower};

void ShowProgress(int32_t done, int32_t total, const ProgressBar& bar);

// The bar for each of the steps first .. end - 1 of total, as ShowProgress
// would show them one by one, drawing only the steps whose picture differs
// from the step before (and step 0): work done a block at a time draws the
// same pictures in the same order, a few dozen frames for any total.
void ShowProgressSteps(int32_t first, int32_t end, int32_t total, const ProgressBar& bar);

uint16_t ReadKeyCode();
void FlushKeys();
void WaitAnyKey();
void Beep();

// The widest message the red box shows with a blank on either side.
constexpr size_t kMessageWidth = 66;

// A message in the red box of the fatal errors, after which work goes on:
// it waits for a key (one typed ahead does not count, as in WaitAnyKey) and
// puts back what the box covered. A longer text is cut to kMessageWidth.
void ShowMessage(std::string_view text);
