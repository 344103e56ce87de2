// U and R in the browser, through the whole program: what comes back, where
// the cursor stands, what the lower box says for one key, and that the key
// after it acts as usual.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "support/board_test.h"
#include "support/browser_frames.h"
#include "support/key_script.h"
#include "support/program_runner.h"

namespace {

int TagMarks(const std::vector<uint8_t>& frame) {
    int marks = 0;
    for (int r = 1; r <= 6; ++r) marks += FrameText(frame, r + 7, 36, 36) == "\xFE";
    return marks;
}

class UndoKeys : public BoardTest {
protected:
    RunResult Run(const std::vector<uint16_t>& keys) {
        board = SmallBoard(scratch.path, 20);
        WriteTheBoard();
        RunResult r = RunProgramWith(work, Joined({Typed(keys), Typed({key::Esc, key::LowerN})}));
        EXPECT_FALSE(r.scriptExhausted) << r.failure;
        EXPECT_EQ(r.exitCode, 0);
        return r;
    }
};

// Five tagged areas deleted by mistake come back, tagged, with the cursor
// on the first of them; redo deletes them again.
TEST_F(UndoKeys, ADeleteOfTaggedAreasComesBackTagged) {
    const std::vector<uint16_t> keys = {key::Down, key::Down, key::Space, key::Space, key::Space, key::Space, key::Space,
                                        key::Home, 'D', 'y', 'u', key::Down, 'r', 'u'};
    const RunResult r = Run(keys);
    const auto frameAfter = [&](size_t k) { return r.frames.at(k + 1); };  // the screen once key k has acted
    const size_t undo = 10, down = 11, redo = 12;
    EXPECT_EQ(NoteOf(frameAfter(undo)), "Undone: delete of 5 areas");
    EXPECT_EQ(CursorAreaOf(frameAfter(undo)), "Area 2");
    EXPECT_EQ(TagMarks(frameAfter(undo)), 5);
    EXPECT_EQ(FrameText(frameAfter(undo), 25, 72, 73), "5 ");
    // The next key acts as usual, and the box shows the areas again (the
    // view starts at Area 2, so its middle row holds Area 4).
    EXPECT_EQ(NoteOf(frameAfter(down)), "Area 4");
    EXPECT_EQ(CursorAreaOf(frameAfter(down)), "Area 3");
    EXPECT_EQ(NoteOf(frameAfter(redo)), "Redone: delete of 5 areas");
    EXPECT_EQ(TagMarks(frameAfter(redo)), 0);
    // The last U: the work copy is the board again, byte for byte.
    EXPECT_EQ(ReadAll(work / "FAREAS.DAX"), ReadAll(board.dataDir / "FAREAS.DAT"));
}

// Nothing to undo beeps; a new change after an undo leaves nothing to
// redo; every change key is a step of its own.
TEST_F(UndoKeys, NothingToUndoBeepsAndANewChangeDropsTheRedo) {
    const RunResult r = Run({'u', key::Ins, 'u', key::Ins, 'r', 'u', 'u'});
    EXPECT_EQ(NoteOf(r.frames.at(1)), "Nothing to undo");
    EXPECT_EQ(NoteOf(r.frames.at(3)), "Undone: insert of a new area");
    EXPECT_EQ(NoteOf(r.frames.at(5)), "Nothing to redo");
    EXPECT_EQ(NoteOf(r.frames.at(6)), "Undone: insert of a new area");
    EXPECT_EQ(NoteOf(r.frames.at(7)), "Nothing to undo");
    EXPECT_EQ(r.bells, 3);
    EXPECT_EQ(ReadAll(work / "FAREAS.DAX"), ReadAll(board.dataDir / "FAREAS.DAT"));
}

// The description edited in place and a record saved from the editor are
// steps; an editor left with Esc is none.
TEST_F(UndoKeys, EditsAreStepsAndAnEditorLeftWithEscIsNone) {
    const RunResult r = Run({'e', 'X', key::Enter, key::Down, key::Enter, key::Esc, 'u', 'u'});
    EXPECT_EQ(NoteOf(r.frames.at(7)), "Undone: description of area 0");
    EXPECT_EQ(NoteOf(r.frames.at(8)), "Nothing to undo");
    EXPECT_EQ(ReadAll(work / "FAREAS.DAX"), ReadAll(board.dataDir / "FAREAS.DAT"));
}

// The history ends with the session: a session left with No, or one
// written back, leaves nothing for the next one to undo, even when the
// next one continues the edits left with No.
TEST_F(UndoKeys, TheHistoryEndsWithTheSession) {
    for (const uint16_t answer : {uint16_t{key::LowerN}, uint16_t{'y'}}) {
        board = SmallBoard(scratch.path, 20);
        WriteTheBoard();
        const RunResult first = RunProgramWith(work, Typed({key::Ins, key::Esc, answer}));
        ASSERT_EQ(first.exitCode, 0) << first.failure;
        std::vector<uint16_t> keys = {'u', key::Esc, key::LowerN};
        // Yes to the question whether to continue the unsaved session.
        if (answer == key::LowerN) keys.insert(keys.begin(), 'y');
        const RunResult next = RunProgramWith(work, Typed(keys));
        ASSERT_FALSE(next.scriptExhausted) << next.failure;
        EXPECT_EQ(NoteOf(next.frames.at(keys.size() - 2)), "Nothing to undo") << "after " << answer;
    }
}

}  // namespace
