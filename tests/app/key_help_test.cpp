// F1 in the browser, through the whole program: the window of every key of
// the main screen, in the help box's colours and within the rows a 24-row
// terminal shows, and any key closing it with the screen as it was and
// nothing else done.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "support/board_test.h"
#include "support/key_script.h"
#include "support/program_runner.h"

namespace {

using Frame = std::vector<uint8_t>;

uint8_t AttrAt(const Frame& f, int row, int col) { return f[((row - 1) * 80 + col - 1) * 2 + 1]; }

// The window's frame, from its top row to its bottom one; the shadow takes
// the two columns right of it and the row below.
constexpr int kLeft = 3, kTop = 2, kRight = 76, kBottom = 22;

bool InWindowOrShadow(int row, int col) {
    if (row < kTop || row > kBottom + 1 || col < kLeft || col > kRight + 2) return false;
    const bool rightOfBox = col > kRight, belowBox = row > kBottom;
    // The shadow starts one row down and two columns in.
    if (rightOfBox && row == kTop) return false;
    if (belowBox && col < kLeft + 2) return false;
    return true;
}

class KeyHelp : public BoardTest {
protected:
    // Area 1 tagged and the cursor on area 2: a state a stray key would change.
    const std::vector<KeyBatch> before = Typed({key::Down, key::Space});

    RunResult Run(const std::vector<KeyBatch>& keys) {
        board = SmallBoard(scratch.path, 20);
        WriteTheBoard();
        RunResult r = RunProgramWith(work, Joined({before, keys, Typed({key::Esc, key::LowerN})}));
        EXPECT_FALSE(r.scriptExhausted) << r.failure;
        EXPECT_EQ(r.exitCode, 0);
        return r;
    }
};

TEST_F(KeyHelp, TheWindowNamesEveryKeyInTheHelpBoxColours) {
    const RunResult r = Run(Typed({key::F1, key::Esc}));
    ASSERT_GE(r.frames.size(), 5u);
    const Frame& browser = r.frames[2];
    const Frame& window = r.frames[3];

    const std::vector<std::string> expected = {
        "\xDA\xC4 Keys of the main screen \xC4",
        "\xB3",
        "\xB3  UP,DOWN  Cursor up / down           ESC      Quit program",
        "\xB3  HOME     First entry                DEL      Delete area(s), as D",
        "\xB3  END      Last entry                 +        Tag all areas",
        "\xB3  PGUP     One page up                -        Untag all areas",
        "\xB3  PGDOWN   One Page down              /        Find an area",
        "\xB3  ENTER    Edit area record           #        Jump to area number",
        "\xB3  SPACE    Tag/Untag area             U        Undo last change",
        "\xB3  E        Edit area desc             R        Redo last undone",
        "\xB3  C        Copy area(s)               S        Sort areas",
        "\xB3  M        Move area(s)               I        Import areas",
        "\xB3  D        Delete area(s)             F1       This list of keys",
        "\xB3  G        Global changes             CTRL+C   Quit, as ESC",
        "\xB3  INS      Insert new area",
        "\xB3",
        "\xB3  ALT+1    As F1                      ALT+0    As F10 (in the editors)",
        "\xB3             Many terminals keep F1 and F10 for themselves.",
        "\xB3",
        "\xB3                       Any key closes this list.",
        "\xC0\xC4\xC4\xC4",
    };
    for (int i = 0; i < static_cast<int>(expected.size()); ++i) {
        const int row = kTop + i;
        const std::string text = FrameText(window, row, kLeft, kRight - 1);
        EXPECT_EQ(text.substr(0, expected[i].size()), expected[i]) << "row " << row;
        // Inside the frame, nothing but blanks after the expected text.
        if (i > 0 && i + 1 < static_cast<int>(expected.size())) {
            EXPECT_EQ(text.find_first_not_of(' ', expected[i].size()), std::string::npos) << "row " << row << ": " << text;
        }
    }

    // The help box's colours: the frame and its lighter edge, a key's name
    // and its words; the shadow dark grey.
    EXPECT_EQ(AttrAt(window, kTop, kLeft), 0x19);
    EXPECT_EQ(AttrAt(window, kTop + 5, kLeft), 0x19);
    EXPECT_EQ(AttrAt(window, kTop + 5, kRight), 0x18);
    EXPECT_EQ(AttrAt(window, kBottom, kLeft + 10), 0x18);
    EXPECT_EQ(AttrAt(window, kTop + 2, 6), 0x1F);   // UP,DOWN
    EXPECT_EQ(AttrAt(window, kTop + 2, 15), 0x17);  // Cursor up / down
    EXPECT_EQ(AttrAt(window, kTop + 3, 42), 0x1F);  // DEL
    EXPECT_EQ(AttrAt(window, kTop + 3, 51), 0x17);
    for (int row = kTop + 1; row <= kBottom + 1; ++row)
        for (int col : {kRight + 1, kRight + 2}) EXPECT_EQ(AttrAt(window, row, col), 0x08) << row << "," << col;
    for (int col = kLeft + 2; col <= kRight + 2; ++col) EXPECT_EQ(AttrAt(window, kBottom + 1, col), 0x08) << col;

    // Nothing outside the window and its shadow changes, and all of it is
    // above the screen's row 24, which a 24-row terminal does not show:
    // the status line stays in view.
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) {
            if (InWindowOrShadow(row, col)) continue;
            const size_t at = static_cast<size_t>(((row - 1) * 80 + col - 1) * 2);
            ASSERT_TRUE(window[at] == browser[at] && window[at + 1] == browser[at + 1]) << row << "," << col;
        }
}

// The window reads one key whatever it is: the browser's own keys, the
// keys that leave it, the editors' F10 and F1 itself. The screen is then
// the browser's as before F1, nothing beeps, the work copy is the board,
// and the key after it acts as usual.
TEST_F(KeyHelp, AnyKeyClosesItAndDoesNothingElse) {
    const uint16_t keys[] = {key::Esc,  key::Enter, key::Space, 'D',     'd',     key::Del, key::Ins,
                             '+',       '-',        'u',        'e',     'g',     'i',      'S',
                             '/',       '#',        key::Down,  key::End, key::F1, key::F10, key::Tab};
    for (const uint16_t closing : keys) {
        SCOPED_TRACE(closing);
        const RunResult r = Run(Typed({key::F1, closing, key::Space}));
        // The frames: the browser at the start and after each key before F1,
        // the window, the browser after the closing key and after Space,
        // then the quit question.
        ASSERT_EQ(r.frames.size(), 7u);
        EXPECT_TRUE(r.frames[4] == r.frames[2]);
        EXPECT_EQ(r.bells, 0);
        // Space tags area 2 beside area 1.
        EXPECT_EQ(FrameText(r.frames[5], 25, 72, 73), "2 ");
        EXPECT_EQ(ReadAll(work / "FAREAS.DAX"), ReadAll(board.dataDir / "FAREAS.DAT"));
    }
}

}  // namespace
