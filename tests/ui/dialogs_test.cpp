/*
 * Checks the question boxes, the fatal error box, the progress bars and the bell by feeding them
 * scripted keys and comparing screen cells with literal characters and attributes. A test that
 * needs keys hands them to the headless backend before it calls the dialog. A box is gone again
 * when its call returns, so its look is read from the recorded frames, while Snapshot shows
 * whether the screen beneath came back. Screen memory, the window stack and the text attribute are
 * global, so the fixture sets up the screen and clears up after each test.
 */
#include "ui/dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/backend.h"
#include "platform/keyboard.h"
#include "support/screen_support.h"
#include "ui/screen_primitives.h"
#include "ui/window_stack.h"

namespace {

// Copies characters and attributes alike, so a restore that loses only the colours is noticed too.
std::vector<uint8_t> Snapshot() { return {screenMemory, screenMemory + kScreenBytes}; }

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        InitScreen();
        for (int i = 0; i < kScreenRows * kScreenCols; ++i) {
            // Letters repeat every 26 cells and attributes every 200, so rows put back in the
            // wrong place do not match: cell 0 is 'a' with attribute 0, cell 80 is 'c' with
            // attribute 80.
            screenMemory[i * 2] = static_cast<uint8_t>('a' + i % 26);
            screenMemory[i * 2 + 1] = static_cast<uint8_t>(i % 200);
        }
    }
    // Runs after a failed assertion as well, so a box left open does not reach the next test.
    void TearDown() override {
        StopHeadlessBackend();
        EmptyWindowStack();
    }
};

TEST_F(Dialogs, ConfirmAnswersAndPutsTheRowsBack) {
    struct Case {
        uint16_t key;
        bool yes;
    };
    // A key code has the scan code in its high byte and the character in its low one: 0x1579 is
    // 'y'. 0x3100 has the scan code of the N key but no character, and it counts as yes.
    const Case cases[] = {{0x1579, true},  {0x1559, true},  {key::Enter, true}, {key::Space, true},
                          {key::LowerN, false}, {key::UpperN, false}, {key::Esc, false},  {0x3100, true}};
    for (const auto& c : cases) {
        const auto before = Snapshot();
        StartHeadlessBackend({{c.key}});
        EXPECT_EQ(Confirm(Question::MoveTagged), c.yes) << std::hex << c.key;
        // The rows are back and the stack is empty, so Confirm closed its own window whichever way
        // it was answered.
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(windowStackTop, nullptr);
        ASSERT_EQ(HeadlessFrames().size(), 1u);
        const auto& shown = HeadlessFrames()[0];
        const std::string q = "Do you really wish to move the taged area(s)? (Y,n)";
        std::string row11;
        // Row 11 begins at cell 10 * 80, and each cell is two bytes with the character first.
        for (int col = 1; col <= 80; ++col) row11 += static_cast<char>(shown[(10 * 80 + col - 1) * 2]);
        // The question has 51 characters, so it starts at column 41 - 25 = 16, which is index 15
        // in the string.
        EXPECT_EQ(row11.substr(41 - q.size() / 2 - 1, q.size()), q);
    }
}

TEST_F(Dialogs, ConfirmQuestionsByKind) {
    const struct {
        Question kind;
        const char* text;
    } questions[] = {{Question::CopyTagged, "Do you really wish to copy the taged area(s)? (Y,n)"},
                     {Question::MoveTagged, "Do you really wish to move the taged area(s)? (Y,n)"},
                     {Question::DeleteTagged, "Do you really wish to delete the taged area(s)? (Y,n)"},
                     {Question::WriteBack, "Should changes be updated to FAREAS.DAT? (Y/n)"}};
    for (const auto& [kind, text] : questions) {
        // Esc is there only to close the box; the answer does not matter here.
        StartHeadlessBackend({{key::Esc}});
        Confirm(kind);
        const std::string q = text;
        const auto& f = HeadlessFrames()[0];
        const int first = 41 - static_cast<int>(q.size() / 2);
        for (size_t i = 0; i < q.size(); ++i) {
            ASSERT_EQ(f[(10 * 80 + first - 1 + static_cast<int>(i)) * 2], static_cast<uint8_t>(q[i])) << q;
            ASSERT_EQ(f[(10 * 80 + first - 1 + static_cast<int>(i)) * 2 + 1], 0x4F) << q;
        }
    }
}

// The one box of every question: the key comes back as typed (the caller
// decides what answers no), the question stands centred or from its own
// column in the same frame, and the rows come back.
TEST_F(Dialogs, TheQuestionBoxGivesTheKeyItWasAnswered) {
    const std::string q = "Keep it? (Y,n)";
    const int centred = 41 - static_cast<int>(q.size() / 2);
    const struct {
        // No value means centred; otherwise the text starts at this 1-based column.
        std::optional<int> col;
        int first;
        uint16_t key;
    } cases[] = {{std::nullopt, centred, key::Esc}, {8, 8, key::LowerN}, {3, 3, 0x3100}};
    std::vector<uint8_t> frameOutsideText;
    for (const auto& c : cases) {
        const auto before = Snapshot();
        StartHeadlessBackend({{c.key}});
        // The code comes back unchanged, even 0x3100, which has no character.
        EXPECT_EQ(AskInQuestionBox(q, c.col), c.key);
        EXPECT_EQ(Snapshot(), before);
        ASSERT_EQ(HeadlessFrames().size(), 1u);
        std::vector<uint8_t> shown = HeadlessFrames()[0];
        for (size_t i = 0; i < q.size(); ++i) {
            const size_t cell = 10 * 80 + static_cast<size_t>(c.first - 1) + i;
            EXPECT_EQ(shown[cell * 2], static_cast<uint8_t>(q[i]));
            EXPECT_EQ(shown[cell * 2 + 1], 0x4F);
        }
        // Apart from the text row the box is the same wherever the text is.
        std::fill(shown.begin() + 10 * 80 * 2, shown.begin() + 11 * 80 * 2, 0);
        // The first case supplies the reference and the later ones, with their text elsewhere, are
        // compared with it.
        if (frameOutsideText.empty()) frameOutsideText = shown;
        EXPECT_EQ(shown, frameOutsideText);
    }
    // Row 10, column 5 is the top left corner. The frame has two shades on red: 0x48 here and 0x4C
    // at the lower right, row 12, column 75.
    EXPECT_EQ(frameOutsideText[(9 * 80 + 4) * 2], 0xDA);
    EXPECT_EQ(frameOutsideText[(9 * 80 + 4) * 2 + 1], 0x48);
    EXPECT_EQ(frameOutsideText[(11 * 80 + 74) * 2 + 1], 0x4C);
}

TEST_F(Dialogs, AKeyTypedAheadAnswersConfirmButNotTheErrorBox) {
    // Two keys arrive together; the first is read, the second waits.
    StartHeadlessBackend({{'a', key::LowerN}, {'z'}});
    EXPECT_EQ(ReadKeyCode(), 'a');
    EXPECT_FALSE(Confirm(Question::CopyTagged));  // the waiting N answers at once
    // 'a' and 'b' arrive together, so 'b' is still waiting when the error box opens.
    StartHeadlessBackend({{'a', 'b'}, {'c'}, {'d'}});
    EXPECT_EQ(ReadKeyCode(), 'a');
    const auto before = Snapshot();
    FatalError(Fatal::ArchiveWarning);  // 'b' was typed before the box: it is discarded, 'c' dismisses
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(windowStackTop, nullptr);
    // Getting 'd' shows that the box took 'c' and nothing after it.
    EXPECT_EQ(ReadKeyCode(), 'd');
}

// These kinds end the program by throwing ProgramExit, unlike ArchiveWarning above, which returns
// to its caller.
TEST_F(Dialogs, FatalErrorEndsWithItsCodeOnAClearedScreen) {
    const struct {
        Fatal kind;
        int code;
    } halts[] = {{Fatal::Config, 250}, {Fatal::AreaFile, 201}, {Fatal::WorkCopy, 202}, {Fatal::UpdateError, 203},
                 {Fatal::Index, 204}};
    for (const auto& [kind, expected] : halts) {
        StartHeadlessBackend({{'x'}});
        SetCursorShape(0);
        // Stays -1 if nothing is thrown, which matches no expected code.
        int code = -1;
        try {
            FatalError(kind);
        } catch (const ProgramExit& e) {
            code = e.code;
        }
        EXPECT_EQ(code, expected);
        EXPECT_EQ(CurrentCursorLook(), CursorLook::Normal);
        EXPECT_EQ(textAttr, 0x07);
        EXPECT_EQ(CellChar(11, 40), ' ');
        EXPECT_EQ(CellAttr(11, 40), 0x07);
        EXPECT_EQ(WhereX(), 1);
        EXPECT_EQ(WhereY(), 1);
        EXPECT_EQ(windowStackTop, nullptr);
    }
    StartHeadlessBackend({{'x'}});
    try {
        FatalError(Fatal::AreaFile);
    } catch (const ProgramExit&) {
    }
    // The message is gone from the cleared screen, so it is read from the frame recorded while the
    // box was up. Its 54 characters start at column 41 - 27 = 14, index 13.
    const auto& f = HeadlessFrames()[0];
    const std::string m = "This program was unable to open FAREAS.DAT. Halting...";
    for (size_t i = 0; i < m.size(); ++i) EXPECT_EQ(f[(10 * 80 + 13 + i) * 2], static_cast<uint8_t>(m[i]));
}

struct BarCase {
    int32_t done, total;
    int cells;
    std::string percent;
};

TEST_F(Dialogs, ProgressBarCellsAndPercentage) {
    // The bar counts in steps of 2 percent, and the percentage follows the rounded steps: 1 of 3
    // is 16.7 steps, so 17 and 34%; 1 of 4 is 12.5, so 13 and 26%. A total of 0 or a count above
    // the total shows as full.
    const BarCase cases[] = {{0, 10, 0, "  0% "},  {10, 10, 50, "  100% "}, {1, 3, 17, "  34% "},
                             {1, 4, 13, "  26% "}, {1, 2, 25, "  50% "},    {5, 0, 50, "  100% "},
                             {0, 0, 50, "  100% "}, {7, 3, 50, "  100% "}};
    for (const auto& c : cases) {
        ShowProgress(c.done, c.total, kLowerBar);
        // Only 49 cells are compared, columns 18 to 66, because the percentage starts at column
        // 67.
        for (int i = 1; i <= 49; ++i) {
            const bool filled = i <= c.cells;
            ASSERT_EQ(CellChar(16, 17 + i), filled ? 0xDB : 0xB1) << c.done << "/" << c.total << " cell " << i;
            ASSERT_EQ(CellAttr(16, 17 + i), filled ? 0x5B : 0x53);
        }
        EXPECT_EQ(RowBytes(16, 67, 66 + static_cast<int>(c.percent.size())), c.percent) << c.done << "/" << c.total;
        EXPECT_EQ(CellAttr(16, 67), 0x57);
        EXPECT_EQ(textAttr, 0x57);
    }
    ShowProgress(1, 2, kUpperBar);
    // Half is 25 cells, columns 18 to 42, so column 43 is the first unfilled one.
    EXPECT_EQ(CellAttr(11, 18), 0x0B);
    EXPECT_EQ(CellAttr(11, 42), 0x0B);
    EXPECT_EQ(CellAttr(11, 43), 0x43);
    EXPECT_EQ(CellAttr(11, 67), 0x47);
}

TEST_F(Dialogs, ProgressBoxesNestAndKindThreeDoesNothing) {
    const auto before = Snapshot();
    // A value outside the named boxes must open no window and draw nothing.
    OpenProgress(static_cast<ProgressBox>(3));
    EXPECT_EQ(windowStackTop, nullptr);
    EXPECT_EQ(Snapshot(), before);

    OpenProgress(ProgressBox::Upper);
    EXPECT_EQ(RowBytes(11, 7, 15), "PROGRESS:");
    EXPECT_EQ(CellAttr(11, 7), 0x4F);
    const auto withUpper = Snapshot();
    OpenProgress(ProgressBox::Lower);
    EXPECT_EQ(CellChar(15, 5), 0xDA);
    EXPECT_EQ(CellAttr(15, 5), 0x58);
    EXPECT_EQ(CellAttr(17, 75), 0x5D);
    EXPECT_EQ(RowBytes(16, 7, 15), "PROGRESS:");
    // Windows close in reverse order: the first call uncovers the upper box unchanged, the second
    // the original screen.
    RestoreWindow();
    EXPECT_EQ(Snapshot(), withUpper);
    RestoreWindow();
    EXPECT_EQ(Snapshot(), before);
}

// 'b' is already waiting when the bell rings, and it must still be there to read afterwards.
TEST_F(Dialogs, BeepRingsTheBellAndLeavesKeysAlone) {
    StartHeadlessBackend({{'a', 'b'}});
    EXPECT_EQ(ReadKeyCode(), 'a');
    Beep();
    EXPECT_EQ(HeadlessBellCount(), 1);
    EXPECT_TRUE(KeyPressed());
    EXPECT_EQ(ReadKeyCode(), 'b');
}

}  // namespace
