// The standard pop-ups (the yes/no question, the error box, the progress
// boxes) and the small keyboard and sound helpers the program shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Asks question kind 1-4 in the red box; false for N, n or Esc.
bool Confirm(int kind);

// Shows message kind 1-9; kind 4 returns after a key, every other kind ends
// the program with its exit code. Kind 7 refuses an area file larger than
// the tag set and the index's 16-bit numbers can hold; kinds 8 and 9 find
// the board or the work copy held by another session.
void FatalError(int kind);

// The exit code of a fatal error kind (0 for the warning kind 4).
int FatalExitCode(int kind);

// Kind 1: the upper (red) box; kind 2: the lower (magenta) one.
void OpenProgress(int kind);
void ShowProgress(int32_t done, int32_t total, int col, int row, uint8_t filledAttr, uint8_t emptyAttr,
                  int boxKind);

// Where ShowProgress also notes each call, when set: the bar's arguments
// and the cells it filled. Tests read it; the program leaves it unset.
struct ProgressCall {
    int32_t done;
    int32_t total;
    int row;
    int cells;
};
extern std::vector<ProgressCall>* progressLog;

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
