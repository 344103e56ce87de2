#include "app/key_help.h"

#include <string>

#include "ui/colors.h"
#include "ui/dialogs.h"
#include "ui/screen_primitives.h"
#include "ui/window_stack.h"

namespace {

// The window over the whole screen but the status line: on a terminal of
// 24 rows the screen's row 24 is not shown, so the window and its shadow
// end on row 23.
constexpr int kLeft = 3;
constexpr int kTop = 2;
constexpr int kRight = 76;
constexpr int kBottom = 22;

// Two columns of keys, each a key's name and its words, as in the help box.
constexpr int kFirstKeyRow = kTop + 2;
constexpr int kKeyWidth = 9;
constexpr int kColumnCols[2] = {kLeft + 3, kLeft + 39};
// The longest words end a blank before the right-hand frame.
constexpr int kWordsWidth = 24;

constexpr size_t kAllKeys = kHelpBoxKeys.size() + kMoreBrowserKeys.size();
// The left column takes the odd one out.
constexpr int kLinesPerColumn = static_cast<int>((kAllKeys + 1) / 2);
constexpr int kStandInRow = kFirstKeyRow + kLinesPerColumn + 1;
constexpr int kCloseRow = kBottom - 1;
static_assert(kStandInRow + 1 < kCloseRow, "the keys run into the window's last lines");

const KeyLine& KeyAt(size_t i) {
    return i < kHelpBoxKeys.size() ? kHelpBoxKeys[i] : kMoreBrowserKeys[i - kHelpBoxKeys.size()];
}

void PutKeyLine(const KeyLine& line, int row, int col) {
    PutText(std::string(line.key.substr(0, kKeyWidth - 1)), row, col, color::KeyWindowKey);
    PutText(std::string(line.words.substr(0, kWordsWidth)), row, col + kKeyWidth, color::KeyWindowWords);
}

int CentredCol(std::string_view text) {
    return kLeft + 1 + (kRight - kLeft - 1 - static_cast<int>(text.size())) / 2;
}

void DrawKeyHelp() {
    DrawBox(kLeft, kTop, kRight, kBottom, color::KeyWindowFrame, color::KeyWindowEdge, true);
    PutText(std::string(kKeyHelpTitle), kTop, kLeft + 2, color::KeyWindowKey);
    for (size_t i = 0; i < kAllKeys; ++i) {
        const int column = static_cast<int>(i) / kLinesPerColumn;
        PutKeyLine(KeyAt(i), kFirstKeyRow + static_cast<int>(i) % kLinesPerColumn, kColumnCols[column]);
    }
    for (size_t i = 0; i < kFunctionKeyStandIns.size(); ++i) PutKeyLine(kFunctionKeyStandIns[i], kStandInRow, kColumnCols[i]);
    PutText(std::string(kStandInsWhy), kStandInRow + 1, CentredCol(kStandInsWhy), color::KeyWindowWords);
    PutText(std::string(kKeyHelpClose), kCloseRow, CentredCol(kKeyHelpClose), color::KeyWindowWords);
}

}  // namespace

void ShowKeyHelp() {
    // The rows and the columns of the shadow too.
    SaveWindow(kLeft, kTop, kBottom - kTop + 2, kRight - kLeft + 1);
    DrawKeyHelp();
    SetCursorShape(0);
    ReadKeyCode();
    RestoreWindow();
}
