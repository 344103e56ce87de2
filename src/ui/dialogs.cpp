#include "ui/dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "platform/backend.h"
#include "platform/keyboard.h"
#include "platform/sound.h"
#include "ui/colors.h"
#include "ui/progress_log.h"
#include "ui/screen_primitives.h"
#include "ui/window_stack.h"

namespace {

const char* QuestionText(Question kind) {
    switch (kind) {
        case Question::CopyTagged: return "Do you really wish to copy the taged area(s)? (Y,n)";
        case Question::MoveTagged: return "Do you really wish to move the taged area(s)? (Y,n)";
        case Question::DeleteTagged: return "Do you really wish to delete the taged area(s)? (Y,n)";
        case Question::WriteBack: return "Should changes be updated to FAREAS.DAT? (Y/n)";
    }
    return "";
}

const char* FatalText(Fatal kind) {
    switch (kind) {
        case Fatal::Config: return "This program was unable to open CONFIG.VP. Halting...";
        case Fatal::AreaFile: return "This program was unable to open FAREAS.DAT. Halting...";
        case Fatal::WorkCopy: return "This program was unable to open FAREAS.DAX. Halting...";
        case Fatal::ArchiveWarning: return "Warning: This program is unable to open ARCHIVE.DAT.";
        case Fatal::UpdateError: return "Error while updating FAREAS.DAT or FAREAS.DAX. Halting...";
        case Fatal::Index: return "This program was unable to open FAREAS.IDX. Halting...";
        case Fatal::TooManyAreas: return "FAREAS.DAT holds more than 32000 areas. Halting...";
        case Fatal::BoardInUse: return "FAREAS.DAT is in use by another DAXOR session. Halting...";
        case Fatal::WorkCopyInUse: return "FAREAS.DAX is in use by another DAXOR session. Halting...";
    }
    return "";
}

// The red box of the messages and questions, its text on the middle row:
// centred, unless it has a column of its own.
void DrawMessageBox(std::string_view message, std::optional<int> col = std::nullopt) {
    DrawBox(5, 10, 75, 12, color::RedBoxFrame, color::RedBoxEdge, true);
    if (col) {
        PutTextAt(message, 11, *col, color::RedBoxText);
    } else {
        PutCentered(message, 11, color::RedBoxText);
    }
}

// Rows 10-13, all 80 columns: the box, its shadow row and its shadow columns.
constexpr int kQuestionBoxFirstRow = 10;
constexpr int kQuestionBoxRows = 4;
constexpr size_t kQuestionBoxBytes = kQuestionBoxRows * 80 * 2;

}  // namespace


int FatalExitCode(Fatal kind) {
    switch (kind) {
        case Fatal::Config: return 250;
        case Fatal::AreaFile: return 201;
        case Fatal::WorkCopy: return 202;
        case Fatal::ArchiveWarning: return 0;
        case Fatal::UpdateError: return 203;
        case Fatal::Index: return 204;
        case Fatal::TooManyAreas: return 205;
        case Fatal::BoardInUse:
        case Fatal::WorkCopyInUse: return 206;
    }
    return 0;
}

uint16_t AskInQuestionBox(std::string_view question, std::optional<int> col) {
    uint8_t saved[kQuestionBoxBytes];
    uint8_t* rows = colorBuffer + (kQuestionBoxFirstRow - 1) * 80 * 2;
    std::memcpy(saved, rows, kQuestionBoxBytes);
    DrawMessageBox(question, col);
    // A key typed ahead answers at once: nothing is discarded first.
    const uint16_t code = ReadKeyCode();
    std::memcpy(rows, saved, kQuestionBoxBytes);
    return code;
}

bool Confirm(Question kind) {
    const uint16_t code = AskInQuestionBox(QuestionText(kind));
    return !(code == key::LowerN || code == key::UpperN || code == key::Esc);
}

void FatalError(Fatal kind) {
    SaveWindow(5, 10, 4, 72);
    DrawMessageBox(FatalText(kind));
    WaitAnyKey();
    RestoreWindow();
    if (kind == Fatal::ArchiveWarning) return;
    SetCursorShape(1);
    textAttr = color::Console;
    ClearScreen();
    ExitProgram(FatalExitCode(kind));
}

void OpenProgress(ProgressBox box) {
    if (box == ProgressBox::Upper) {
        SaveWindow(5, 10, 4, 72);
        DrawBox(5, 10, 75, 12, color::UpperProgressFrame, color::UpperProgressEdge, true);
        PutText("PROGRESS:", 11, 7, color::UpperProgressLabel);
    } else if (box == ProgressBox::Lower) {
        SaveWindow(5, 15, 4, 72);
        DrawBox(5, 15, 75, 17, color::LowerProgressFrame, color::LowerProgressEdge, true);
        PutText("PROGRESS:", 16, 7, color::LowerProgressLabel);
    }
}

namespace {

// The filled cells of 50 for done of total. Counts that do not describe a
// share (nothing to do, or more done than there was) show a finished bar
// rather than dividing by zero.
int ProgressCells(int32_t done, int32_t total) {
    if (total <= 0 || done > total) return 50;
    const int cells = static_cast<int>(std::round(static_cast<double>(done) / total * 100.0 / 2.0));
    return cells < 0 ? 0 : cells;
}

}  // namespace

void ShowProgress(int32_t done, int32_t total, const ProgressBar& bar) {
    const int col = bar.col;
    const int row = bar.row;
    const int cells = ProgressCells(done, total);
    for (int i = 1; i <= cells; ++i) PutText("\xDB", row, col + i, bar.filledAttr);
    for (int i = 1; i <= 50 - cells; ++i) PutText("\xB1", row, col + cells + i, bar.emptyAttr);
    textAttr = bar.box == ProgressBox::Upper ? color::UpperPercent : color::LowerPercent;
    GotoXY(col + 50, row);
    WriteText("  " + std::to_string(2 * cells) + "% ");
    NoteProgress(done, total, row, cells);
    PresentScreenIfDue();
}

void ShowProgressSteps(int32_t first, int32_t end, int32_t total, const ProgressBar& bar) {
    int shown = first == 0 ? -1 : ProgressCells(first - 1, total);
    for (int32_t done = first; done < end;) {
        const int cells = ProgressCells(done, total);
        if (cells != shown) ShowProgress(done, total, bar);
        shown = cells;
        // The picture stays while done / total * 50 is below cells + 0.5, so
        // the steps up to just short of that point need no look; the one
        // step of margin absorbs the rounding of the division.
        const auto change = static_cast<int32_t>(std::floor((cells + 0.5) * total / 50.0)) - 1;
        done = std::max(done + 1, change);
    }
}

// A question or a message takes no mouse event, whoever asks: a stray
// click must never be a yes, nor the key that closes a box.
uint16_t ReadKeyCode() {
    const MouseSetting noMouse(false);
    return WaitKeyCode();
}

void FlushKeys() {
    while (KeyPressed()) ReadKey();
}

void WaitAnyKey() {
    const MouseSetting noMouse(false);
    FlushKeys();
    WaitUntilKeyAvailable();
    FlushKeys();
}

void Beep() {
    StartTone(300);
    DelayMicroseconds(30000);
    StopTone();
}

void ShowMessage(std::string_view text) {
    SaveWindow(5, 10, 4, 72);
    DrawMessageBox(text.substr(0, kMessageWidth));
    WaitAnyKey();
    RestoreWindow();
}
