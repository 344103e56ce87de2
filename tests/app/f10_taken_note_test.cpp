// The first screen in a terminal that keeps F10 for its menu says that
// Alt+0 does the same, for one key; elsewhere it says nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/keyboard.h"
#include "support/board_test.h"
#include "support/browser_frames.h"
#include "support/key_script.h"
#include "support/program_runner.h"

namespace {

class F10TakenNote : public BoardTest {
protected:
    ~F10TakenNote() override { SetHeadlessF10Taken(false); }
    RunResult Run(bool taken) {
        SetHeadlessF10Taken(taken);
        board = SmallBoard(scratch.path, 20);
        WriteTheBoard();
        RunResult r = RunProgramWith(work, Joined({Typed({key::Down, key::Down}), Typed({key::Esc, key::LowerN})}));
        EXPECT_FALSE(r.scriptExhausted) << r.failure;
        EXPECT_EQ(r.exitCode, 0);
        return r;
    }
};

TEST_F(F10TakenNote, ShownOnceWhereTheTerminalMayKeepF10) {
    const RunResult taken = Run(true);
    EXPECT_EQ(HeadlessBellCount(), 0);
    const RunResult plain = Run(false);
    EXPECT_EQ(NoteOf(taken.frames.at(0)), "Terminal may keep F10: use Alt+0 instead");
    // The key that follows acts as usual and the box shows the areas again.
    EXPECT_EQ(CursorAreaOf(taken.frames.at(1)), CursorAreaOf(plain.frames.at(1)));
    EXPECT_EQ(taken.frames.at(1), plain.frames.at(1));
    EXPECT_EQ(taken.frames.at(2), plain.frames.at(2));
    EXPECT_NE(NoteOf(plain.frames.at(0)), NoteOf(taken.frames.at(0)));
}

}  // namespace
