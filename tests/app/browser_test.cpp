// The browser driven by scripted keys on small work copies, through the
// whole program: each frame is what the screen showed when the browser
// waited for the next key.
#include "app/browser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/keyboard.h"
#include "support/board_test.h"
#include "support/decoded_keys.h"
#include "support/key_script.h"
#include "support/program_runner.h"

namespace fs = std::filesystem;

namespace {

uint8_t FrameAttr(const std::vector<uint8_t>& f, int row, int col) { return f[((row - 1) * 80 + col - 1) * 2 + 1]; }

std::string Trim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// What one frame of the browser shows.
struct View {
    std::vector<std::string> upper;  // the six descriptions as stored
    std::vector<bool> tagged;
    int cursorRow = 0;               // 0: no highlighted row
    std::string areas, current, tags;  // the status line's three fields
};

View Read(const std::vector<uint8_t>& f) {
    View v;
    for (int r = 1; r <= 6; ++r) {
        v.upper.push_back(Trim(FrameText(f, r + 7, 37, 76)));
        v.tagged.push_back(FrameText(f, r + 7, 36, 36) == "\xFE");
        if (FrameAttr(f, r + 7, 37) == 0x3B) v.cursorRow = r;
    }
    v.areas = FrameText(f, 25, 27, 32);
    v.current = FrameText(f, 25, 50, 54);
    v.tags = FrameText(f, 25, 72, 77);
    return v;
}

// The keys, then Esc and No: the session ends with the board untouched.
std::vector<KeyBatch> ThenLeave(const std::vector<uint16_t>& keys) {
    return Joined({Typed(keys), Typed({key::Esc, key::LowerN})});
}

class Browser : public BoardTest {
protected:
    void Make(int areas) {
        board = SmallBoard(scratch.path, areas);
        WriteTheBoard();
    }
    // Runs keys, then Esc and No; returns the frames seen before each key.
    RunResult Run(std::initializer_list<uint16_t> keys) {
        RunResult r = RunProgramWith(work, ThenLeave(keys));
        EXPECT_FALSE(r.scriptExhausted) << r.failure;
        EXPECT_EQ(r.exitCode, 0);
        return r;
    }
    // The view after all keys (the frame at the Esc).
    View After(std::initializer_list<uint16_t> keys) {
        RunResult r = Run(keys);
        return Read(r.frames.at(keys.size()));
    }
    std::vector<uint8_t> WorkCopy() const { return ReadAll(work / "FAREAS.DAX"); }
};

TEST_F(Browser, StartsOnTheFirstAreaWithTheCountsShown) {
    Make(20);
    const View v = After({});
    EXPECT_EQ(v.upper[0], "Area 0");
    EXPECT_EQ(v.upper[5], "Area 5");
    EXPECT_EQ(v.cursorRow, 1);
    EXPECT_EQ(v.areas, "19    ");
    EXPECT_EQ(v.current, "0    ");
    EXPECT_EQ(v.tags, "0     ");
}

struct MoveCase {
    const char* name;
    int areas;
    std::vector<uint16_t> keys;
    std::string firstRow;  // description in row 1
    int cursorRow;
    int current;
};

TEST_F(Browser, MovementAndClamping) {
    const MoveCase cases[] = {
        {"UpAtTop", 20, {key::Up}, "Area 0", 1, 0},
        {"ThreeDown", 20, {key::Down, key::Down, key::Down}, "Area 0", 4, 3},
        {"DownScrolls", 20, {key::Down, key::Down, key::Down, key::Down, key::Down, key::Down}, "Area 1", 6, 6},
        {"End", 20, {key::End}, "Area 14", 6, 19},
        {"DownAtEnd", 20, {key::End, key::Down}, "Area 14", 6, 19},
        {"Home", 20, {key::End, key::Home}, "Area 0", 1, 0},
        {"PgDnKeepsRow", 20, {key::Down, key::PgDn}, "Area 6", 2, 7},
        {"PgDnPastTheEnd", 20, {key::PgDn, key::PgDn, key::PgDn}, "Area 14", 6, 19},
        {"PgUpOnFirstPage", 20, {key::Down, key::Down, key::PgUp}, "Area 0", 1, 0},
        {"PgUpFromEnd", 20, {key::End, key::PgUp}, "Area 8", 6, 13},
        {"ExactlySix", 6, {key::PgDn}, "Area 0", 6, 5},
        {"FewDownPastLast", 3, {key::Down, key::Down, key::Down, key::Down}, "Area 0", 3, 2},
        {"FewEnd", 3, {key::End}, "Area 0", 3, 2},
        {"FewPgDn", 3, {key::PgDn}, "Area 0", 3, 2},
        {"FewPgUp", 3, {key::End, key::PgUp}, "Area 0", 1, 0},
        {"FewHome", 3, {key::End, key::Home}, "Area 0", 1, 0},
        {"FewSpaceOnLast", 3, {key::End, key::Space}, "Area 0", 3, 2},
        {"KeysThatDoNothing", 20, {key::Down, key::Left, key::Right, key::F1, key::F2, 0x3100, 'x', '7'}, "Area 0", 2, 1},
    };
    for (const auto& c : cases) {
        Make(c.areas);
        RunResult r = RunProgramWith(work, ThenLeave(c.keys));
        ASSERT_FALSE(r.scriptExhausted) << c.name << r.failure;
        const View v = Read(r.frames.at(c.keys.size()));
        EXPECT_EQ(v.upper[0], c.firstRow) << c.name;
        EXPECT_EQ(v.cursorRow, c.cursorRow) << c.name;
        EXPECT_EQ(v.current, std::to_string(c.current) + std::string(5 - std::to_string(c.current).size(), ' '))
            << c.name;
        EXPECT_EQ(r.bells, 0) << c.name;
        fs::remove_all(scratch.path / "bbs");
    }
}

// The mouse moves the cursor as the arrow keys would: a click onto the row
// (upper or lower box), the wheel by three rows a notch with the view rules
// of Up and Down. A click anywhere else, or with another button, does
// nothing.
TEST_F(Browser, ClicksAndTheWheelMoveTheCursorAsTheArrowsWould) {
    struct MouseMove {
        const char* name;
        int areas;
        std::vector<KeyBatch> script;
        const char* firstRow;
        int cursorRow;
        int current;
    };
    const MouseMove cases[] = {
        {"click on the upper box", 20, {Click(50, UpperListRow(4))}, "Area 0", 4, 3},
        {"on its tag mark", 20, {Click(36, UpperListRow(6))}, "Area 0", 6, 5},
        {"on the lower box's arrow column", 20, {Click(77, LowerListRow(5))}, "Area 0", 5, 4},
        {"after scrolling", 20, {Typed({key::End})[0], Click(40, LowerListRow(1))}, "Area 14", 1, 14},
        {"off the boxes' right edge", 20, {Click(78, UpperListRow(4))}, "Area 0", 1, 0},
        {"on the frame above", 20, {Click(50, UpperListRow(1) - 1)}, "Area 0", 1, 0},
        {"on the status line", 20, {Click(50, 25)}, "Area 0", 1, 0},
        {"on a row with no area", 3, {Click(50, UpperListRow(5))}, "Area 0", 1, 0},
        {"the right button", 20, {MouseBatch(MouseKind::Press, 50, UpperListRow(4), MouseButton::Right)}, "Area 0", 1, 0},
        {"a release alone", 20, {MouseBatch(MouseKind::Release, 50, UpperListRow(4))}, "Area 0", 1, 0},
        {"wheel down a notch", 20, {Wheel(true, 50, 12)}, "Area 0", 4, 3},
        {"two notches scroll", 20, {Wheel(true, 50, 12), Wheel(true, 50, 12)}, "Area 1", 6, 6},
        {"wheel up at the top", 20, {Wheel(false, 50, 12)}, "Area 0", 1, 0},
        {"wheel up from row 2", 20, {Typed({key::Down})[0], Wheel(false, 1, 1)}, "Area 0", 1, 0},
        {"wheel down at the end", 20, {Typed({key::End})[0], Wheel(true, 50, 12)}, "Area 14", 6, 19},
        {"wheel past the last of few", 3, {Wheel(true, 50, 12), Wheel(true, 50, 12)}, "Area 0", 3, 2},
    };
    for (const auto& c : cases) {
        Make(c.areas);
        RunResult r = RunProgramWith(work, Joined({c.script, Typed({key::Esc, key::LowerN})}));
        ASSERT_FALSE(r.scriptExhausted) << c.name << r.failure;
        const View v = Read(r.frames.at(c.script.size()));
        EXPECT_EQ(v.upper[0], c.firstRow) << c.name;
        EXPECT_EQ(v.cursorRow, c.cursorRow) << c.name;
        EXPECT_EQ(Trim(v.current), std::to_string(c.current)) << c.name;
        EXPECT_EQ(r.bells, 0) << c.name;
        fs::remove_all(scratch.path / "bbs");
    }
}

// The second click of a double-click opens the area under it as Enter does;
// two single clicks (the terminal marks no double-click) do not.
TEST_F(Browser, ADoubleClickOpensTheAreaEditor) {
    Make(8);
    RunResult r = RunProgramWith(work, {DoubleClick(50, UpperListRow(3)), {'X'}, {key::F10}, {key::Esc}, {key::LowerN}});
    ASSERT_FALSE(r.scriptExhausted) << r.failure;
    AreaRecord rec;
    std::memcpy(&rec, WorkCopy().data() + 2 * 411, sizeof rec);
    EXPECT_EQ(Text(rec.description), "X");

    fs::remove_all(scratch.path / "bbs");
    Make(8);
    const auto before = ReadAll(board.dataDir / "FAREAS.DAT");
    r = RunProgramWith(work, {Click(50, UpperListRow(2)), Click(50, UpperListRow(2)), {key::Esc}, {key::LowerN}});
    EXPECT_FALSE(r.scriptExhausted) << r.failure;
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(Read(r.frames.at(2)).cursorRow, 2);
    EXPECT_EQ(WorkCopy(), before);
}

TEST_F(Browser, FewerThanSixRecordsLeaveTheOtherRowsBlank) {
    Make(2);
    const RunResult r = Run({});
    const auto& f = r.frames.at(0);
    const View v = Read(f);
    EXPECT_EQ(v.upper[1], "Area 1");
    for (int row : {3, 4, 5, 6}) {
        EXPECT_EQ(v.upper[row - 1], "") << row;
        EXPECT_EQ(FrameText(f, row + 15, 36, 77), std::string(42, ' ')) << row;
    }
    EXPECT_EQ(v.areas, "1     ");
}

TEST_F(Browser, AnEmptyWorkCopyShowsNothingAndKeysNeedingAnAreaDoNothing) {
    Make(0);
    const RunResult r = Run({key::Enter, 'e', key::Space, key::Del, 'd', 'm', 'c', key::End, key::PgDn});
    // No question was asked: one frame per key, the Esc, and the question at the end.
    EXPECT_EQ(r.frames.size(), 11u);
    const View v = Read(r.frames.at(9));
    for (const auto& d : v.upper) EXPECT_EQ(d, "");
    EXPECT_EQ(v.cursorRow, 0);
    EXPECT_EQ(v.areas, "0     ");
    EXPECT_EQ(v.current, "0    ");
    EXPECT_TRUE(WorkCopy().empty());
}

TEST_F(Browser, SpaceTagsAndMovesDownAndUntagsAgain) {
    Make(10);
    View v = After({key::Space, key::Space, key::Up, key::Space});
    EXPECT_TRUE(v.tagged[0]);
    EXPECT_FALSE(v.tagged[1]);
    EXPECT_EQ(v.cursorRow, 3);
    EXPECT_EQ(v.tags, "1     ");
}

TEST_F(Browser, PlusTagsEveryRecordAndCountsThemMinusClears) {
    Make(120);
    RunResult r = Run({'+', key::Space, '-'});
    View plus = Read(r.frames.at(1));
    EXPECT_EQ(plus.tags, "120   ");
    for (bool t : plus.tagged) EXPECT_TRUE(t);
    EXPECT_EQ(Read(r.frames.at(2)).tags, "119   ");
    const View minus = Read(r.frames.at(3));
    EXPECT_EQ(minus.tags, "0     ");  // no digit of 119 is left behind
    for (bool t : minus.tagged) EXPECT_FALSE(t);
}

TEST_F(Browser, EditDescriptionWithEscChangesNothing) {
    Make(8);
    const auto before = ReadAll(board.dataDir / "FAREAS.DAT");
    Run({key::Down, 'e', 'X', key::Esc});
    EXPECT_EQ(WorkCopy(), before);
}

TEST_F(Browser, EditDescriptionWithEnterWritesOnlyTheDescription) {
    Make(8);
    const auto before = ReadAll(board.dataDir / "FAREAS.DAT");
    RunResult r = Run({key::Down, 'E', key::End, '!', key::Enter});
    const auto after = WorkCopy();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        const bool inDescriptionOf1 = i >= 411 && i < 411 + 41;
        if (!inDescriptionOf1) {
            ASSERT_EQ(after[i], before[i]) << "byte " << i;
        }
    }
    AreaRecord rec;
    std::memcpy(&rec, after.data() + 411, sizeof rec);
    EXPECT_EQ(Text(rec.description), "Area 1!");
    EXPECT_EQ(Read(r.frames.at(5)).upper[1], "Area 1!");
}

TEST_F(Browser, ColourCodesShowRawAboveAndRenderedBelow) {
    board = SmallBoard(scratch.path, 6);
    Assign(board.areas[1].description, "`0EYellow `1Fon blue");
    WriteTheBoard();
    const RunResult r = Run({key::Down});
    const auto& f = r.frames.at(1);
    EXPECT_EQ(Trim(FrameText(f, 9, 37, 76)), "`0EYellow `1Fon blue");
    // Lower box, cursor row 2: the pointer, then the rendered text, filled
    // to exactly 40 cells, then the closing pointer at 77.
    EXPECT_EQ(FrameText(f, 17, 36, 36), "\x10");
    EXPECT_EQ(FrameAttr(f, 17, 36), 0x0B);
    EXPECT_EQ(FrameText(f, 17, 37, 50), "Yellow on blue");
    EXPECT_EQ(FrameAttr(f, 17, 37), 0x0E);
    EXPECT_EQ(FrameAttr(f, 17, 44), 0x1F);
    EXPECT_EQ(FrameText(f, 17, 51, 76), std::string(26, ' '));
    EXPECT_EQ(FrameAttr(f, 17, 76), 0x1F);  // the blanks take the colour after the text
    EXPECT_EQ(FrameText(f, 17, 77, 77), "\x11");
    EXPECT_EQ(FrameAttr(f, 17, 78), 0x19);  // the frame is untouched
    // Another row: no pointers.
    EXPECT_EQ(FrameText(f, 16, 36, 36), " ");
    EXPECT_EQ(FrameText(f, 16, 77, 77), " ");
}

// Each lower row holds exactly 40 cells of text and blanks, whatever codes
// the description ends in: PgDn from a page of full rows leaves no cell of
// the areas that stood there before.
TEST_F(Browser, LowerRowsHoldFortyCellsWhateverCodesEndTheDescription) {
    struct Case {
        std::string description;
        std::string shown;  // the cells before the blanks
    };
    const Case cases[] = {
        {"end`", "end`"},
        {"ab`X", "ab`X"},
        {"`1Fx`", "x`"},
        {"`G1ab", "`Gab"},
        {std::string(38, 'v') + "`7", std::string(38, 'v')},
        {std::string(39, 'v') + "`", std::string(39, 'v') + "`"},
    };
    board = SmallBoard(scratch.path, 12);
    for (int i = 0; i < 6; ++i) Assign(board.areas[i].description, std::string(40, 'w'));
    for (int i = 0; i < 6; ++i) Assign(board.areas[6 + i].description, cases[i].description);
    WriteTheBoard();
    const RunResult r = Run({key::PgDn});
    const auto& before = r.frames.at(0);
    const auto& f = r.frames.at(1);
    ASSERT_EQ(FrameText(before, 16, 37, 76), std::string(40, 'w'));
    for (int row = 1; row <= 6; ++row) {
        const Case& c = cases[row - 1];
        std::string expected = c.shown;
        expected.resize(40, ' ');
        EXPECT_EQ(FrameText(f, row + 15, 37, 76), expected) << c.description;
        EXPECT_EQ(FrameText(f, row + 15, 77, 77), row == 1 ? "\x11" : " ") << c.description;
        EXPECT_EQ(FrameText(f, row + 15, 78, 78), "\xB3") << c.description;
    }
    EXPECT_EQ(FrameAttr(f, 18, 76), 0x1F);  // "`1Fx`": the blanks in the colour after the text
}

TEST_F(Browser, HostCodesNeverPushARowOverTheFrame) {
    board = SmallBoard(scratch.path, 6);
    Assign(board.areas[0].description, std::string("\x03" "5") + std::string(38, 'w'));
    WriteTheBoard();
    const RunResult r = Run({});
    const auto& f = r.frames.at(0);
    EXPECT_EQ(FrameText(f, 16, 78, 78), "\xB3");
    EXPECT_EQ(FrameText(f, 16, 77, 77), "\x11");
}

TEST_F(Browser, CopyAndMoveWithoutTagsAskNothing) {
    Make(8);
    const RunResult r = Run({'c', 'M'});
    EXPECT_EQ(r.frames.size(), 4u);
}

TEST_F(Browser, DeleteAsksFirst) {
    Make(8);
    // "D" asks; the answer n keeps everything.
    const RunResult r = Run({'d', key::LowerN});
    EXPECT_EQ(r.frames.size(), 4u);
    EXPECT_EQ(FrameText(r.frames.at(1), 11, 15, 67), "Do you really wish to delete the taged area(s)? (Y,n)");
}

// A click or a notch of the wheel while a question is up answers nothing
// (any key but N would be a yes and delete the area); N then keeps it. The
// click typed ahead with the key that asks is no answer either.
TEST_F(Browser, AClickNeverAnswersAQuestion) {
    Make(8);
    const auto before = ReadAll(board.dataDir / "FAREAS.DAT");
    KeyBatch dThenClick = {KeyCodeForChar('d')};
    const KeyBatch click = Click(40, 11);
    dThenClick.insert(dThenClick.end(), click.begin(), click.end());
    const RunResult r = RunProgramWith(
        work, {dThenClick, Click(20, 11), Wheel(true, 40, 11), {key::LowerN}, {key::Esc}, {key::LowerN}});
    EXPECT_FALSE(r.scriptExhausted) << r.failure;
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(FrameText(r.frames.at(3), 11, 15, 67), "Do you really wish to delete the taged area(s)? (Y,n)");
    EXPECT_EQ(WorkCopy(), before);
}

TEST_F(Browser, APasteDoesNothingHereAndTypesIntoTheDescriptionField) {
    Make(8);
    const auto before = ReadAll(board.dataDir / "FAREAS.DAT");
    // Typed, these would delete the area ("d", then "e" as the answer), open
    // the editor (Enter) and tag (Space).
    RunResult r = RunProgramWith(work, {PastedText("d\r\ne \r"), {key::Esc}, {key::LowerN}});
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.frames.size(), 3u) << "a question or an editor came up";
    EXPECT_EQ(r.frames[1], r.frames[0]);
    EXPECT_EQ(r.bells, 0);
    EXPECT_EQ(WorkCopy(), before);

    r = RunProgramWith(work, {{'e'}, PastedText("ab\r\ncd"), {key::Enter}, {key::Esc}, {key::LowerN}});
    EXPECT_EQ(r.exitCode, 0);
    AreaRecord rec;
    const auto after = WorkCopy();
    ASSERT_GE(after.size(), sizeof rec);
    std::memcpy(&rec, after.data(), sizeof rec);
    EXPECT_EQ(Text(rec.description), "abcd");
}

}  // namespace

namespace {

// Work copies at the limit of what the tags and the index can number.
class AreaLimit : public Browser {
protected:
    void MakeLarge(int areas) {
        board = SmallBoard(scratch.path, 0);
        board.areas.assign(static_cast<size_t>(areas), MakeArea(1, "Same", "SAME"));
        WriteTheBoard();
    }
};

TEST_F(AreaLimit, MoreThan32000AreasAreRefusedBeforeAnythingIsCopied) {
    MakeLarge(32001);
    const RunResult r = RunProgramWith(work, Typed({'x'}));
    EXPECT_EQ(r.exitCode, 205);
    EXPECT_EQ(FrameText(r.frames.back(), 11, 16, 65), "FAREAS.DAT holds more than 32000 areas. Halting...");
    EXPECT_FALSE(fs::exists(work / "FAREAS.DAX"));
}

TEST_F(AreaLimit, AtTheLimitInsertAndCopyBeepAndChangeNothing) {
    MakeLarge(32000);
    const RunResult r = Run({key::End, key::Ins, key::Space, key::Up, 'c'});
    EXPECT_EQ(r.bells, 2);
    EXPECT_EQ(fs::file_size(work / "FAREAS.DAX"), 32000u * 411u);
    const View v = Read(r.frames.at(1));
    EXPECT_EQ(v.current, "31999");
    EXPECT_EQ(v.areas, "31999 ");
}

// At the limit C with two tags and Ins beep and leave the work copy, the
// tags and the screen as they were: no question, no bar.
TEST_F(AreaLimit, AtTheLimitCWithTagsAndInsLeaveTheWorkCopyAndTheScreenAsTheyWere) {
    MakeLarge(32000);
    const RunResult r = Run({key::End, key::Up, key::Space, key::Space, 'c', key::Ins});
    EXPECT_EQ(r.bells, 2);
    EXPECT_EQ(WorkCopy(), ReadAll(board.dataDir / "FAREAS.DAT"));
    ASSERT_GE(r.frames.size(), 7u);
    EXPECT_EQ(r.frames[5], r.frames[4]) << "C";
    EXPECT_EQ(r.frames[6], r.frames[4]) << "Ins";
    const View v = Read(r.frames[6]);
    EXPECT_EQ(v.tags, "2     ");
    EXPECT_EQ(v.areas, "31999 ");
}

// One area below it: C of two would pass it and is refused as above; Ins
// takes the last place, and the next Ins is refused; C of one takes it.
TEST_F(AreaLimit, OneBelowTheLimitInsAndCOfOneFillItAndCOfTwoIsRefused) {
    MakeLarge(31999);
    constexpr uintmax_t kFullBytes = 32000u * 411u;
    {
        const RunResult r = Run({key::End, key::Up, key::Space, key::Space, 'c', key::Ins, key::Ins});
        EXPECT_EQ(r.bells, 2) << "C of two, the second Ins";
        ASSERT_GE(r.frames.size(), 8u);
        EXPECT_EQ(r.frames[5], r.frames[4]) << "C of two";
        EXPECT_EQ(Read(r.frames[6]).areas, "31999 ") << "after the first Ins";
        EXPECT_EQ(Read(r.frames[7]).areas, "31999 ") << "after the second";
        EXPECT_EQ(WorkCopy().size(), kFullBytes);
    }
    {
        // N: the full work copy the session above left is not continued,
        // and this one starts again from the board's 31999 areas.
        const RunResult r = Run({key::UpperN, key::End, key::Space, 'c', 'y'});
        EXPECT_EQ(r.bells, 0);
        EXPECT_EQ(Read(r.frames.back()).areas, "31999 ");
        EXPECT_EQ(WorkCopy().size(), kFullBytes);
    }
}

}  // namespace

namespace {

// The operations from the browser's keys, through to the board's files.
class BrowserOperations : public Browser {};

TEST_F(BrowserOperations, InsKeepsTheHighlightOnTheAreaThatWasUnderTheCursor) {
    Make(20);
    View v = After({key::Down, key::Down, key::Ins});
    EXPECT_EQ(v.cursorRow, 3);
    EXPECT_EQ(v.upper[2], "Area 2");
    EXPECT_EQ(v.upper[1], "`0E<< New added area >>");  // in the row above it
    EXPECT_EQ(v.current, "3    ");
    EXPECT_EQ(v.areas, "20    ");
}

TEST_F(BrowserOperations, InsOnTheLastRecordLeavesTheHighlightOnTheNewArea) {
    Make(20);
    View v = After({key::End, key::Ins});
    EXPECT_EQ(v.cursorRow, 6);
    EXPECT_EQ(v.upper[5], "`0E<< New added area >>");
    EXPECT_EQ(v.upper[4], "Area 18");
    EXPECT_EQ(v.current, "19   ");
}

TEST_F(BrowserOperations, DelWithoutTagsRemovesTheHighlightedArea) {
    Make(20);
    View v = After({key::PgDn, key::Down, key::Del, 'y'});  // area 7 goes
    EXPECT_EQ(v.cursorRow, 2);
    EXPECT_EQ(v.upper[1], "Area 6");  // the highlight is on the area that preceded it
    EXPECT_EQ(v.upper[2], "Area 8");
    EXPECT_EQ(v.areas, "18    ");
    // On the first page it goes to record 0.
    v = After({key::Down, key::Down, 'd', 'y'});
    EXPECT_EQ(v.cursorRow, 1);
    EXPECT_EQ(v.upper[0], "Area 0");
}

TEST_F(BrowserOperations, MoveAndCopyAskThenActAndTheBoardGetsTheNewOrder) {
    Make(8);
    // Tag areas 1 and 2, go to 5, move them in front of it; tag 0, copy it
    // in front of the cursor's area; leave and write back.
    std::vector<KeyBatch> keys = Typed({key::Down, key::Space, key::Space, key::Down, key::Down, 'm', 'y', key::Home,
                                        key::Space, key::End, 'c', 'y', key::Esc, 'y'});
    const RunResult r = RunProgramWith(work, keys);
    ASSERT_FALSE(r.scriptExhausted) << r.failure;
    EXPECT_EQ(r.exitCode, 0);
    const auto dat = ReadAll(board.dataDir / "FAREAS.DAT");
    ASSERT_EQ(dat.size(), 9u * 411u);
    std::string order;
    for (size_t i = 0; i < 9; ++i) {
        AreaRecord rec;
        std::memcpy(&rec, dat.data() + i * 411, sizeof rec);
        order += Text(rec.description).substr(5) + (IsEmpty(rec.fileName) ? "' " : " ");
    }
    EXPECT_EQ(order, "0 3 4 1 2 5 6 0' 7 ");
    // The index names every area with a file name at its new number.
    const auto idx = ReadAll(board.dataDir / "FAREAS.IDX");
    ASSERT_EQ(idx.size(), 9u * 11u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(idx.data() + 4 * 11 + 1), idx[4 * 11]), "AREA1");
    EXPECT_EQ(idx[4 * 11 + 9], 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(idx.data() + 8 * 11 + 1), idx[8 * 11]), "AREA7");
    EXPECT_EQ(idx[8 * 11 + 9], 8);
}

// "+" tags the areas there are and no more: once M or C has used the tags,
// D finds none and deletes the area under the cursor.
TEST_F(BrowserOperations, AfterPlusAndAnOperationDeleteTakesTheCursorsArea) {
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        size_t areasLeft;
        std::string gone;  // the area under the cursor at the D, there once before
        bool goneIsCopy;
    };
    const Case cases[] = {
        // The cursor's own area ends behind the others; area 1 comes under the cursor.
        {"MoveAll", {'+', 'm', 'y', 'd', 'y'}, 7, "Area 1", false},
        // The copies stand in front of area 0; the clamping puts the cursor on the last one.
        {"CopyAll", {'+', 'c', 'y', 'd', 'y'}, 15, "Area 7", true},
        // All gathered in front of area 1, which ends last; area 2 comes under the cursor.
        {"MoveAllThenDel", {'+', key::Down, 'm', 'y', key::Del, 'y'}, 7, "Area 2", false},
    };
    for (const auto& c : cases) {
        Make(8);
        const RunResult r = RunProgramWith(work, ThenLeave(c.keys));
        ASSERT_FALSE(r.scriptExhausted) << c.name << r.failure;
        EXPECT_EQ(r.exitCode, 0) << c.name;
        EXPECT_EQ(Read(r.frames.at(1)).tags, "8     ") << c.name;  // after "+"
        const auto dax = WorkCopy();
        ASSERT_EQ(dax.size(), c.areasLeft * 411) << c.name;
        int left = 0;
        for (size_t i = 0; i < c.areasLeft; ++i) {
            AreaRecord rec;
            std::memcpy(&rec, dax.data() + i * 411, sizeof rec);
            if (Text(rec.description) == c.gone && IsEmpty(rec.fileName) == c.goneIsCopy) ++left;
        }
        EXPECT_EQ(left, 0) << c.name;
        const View end = Read(r.frames.at(c.keys.size()));
        EXPECT_EQ(end.tags, "0     ") << c.name;
        for (bool t : end.tagged) EXPECT_FALSE(t) << c.name;
        fs::remove_all(scratch.path / "bbs");
    }
}

}  // namespace

namespace {

class BrowserEditors : public Browser {};

TEST_F(BrowserEditors, EnterEditsTheAreaAndF10WritesItBackEscDoesNot) {
    Make(8);
    const auto before = ReadAll(board.dataDir / "FAREAS.DAT");
    Run({key::Down, key::Enter, 'X', key::Esc});
    EXPECT_EQ(WorkCopy(), before);

    Run({key::Down, key::Enter, 'X', key::F10});
    AreaRecord rec;
    std::memcpy(&rec, WorkCopy().data() + 411, sizeof rec);
    EXPECT_EQ(Text(rec.description), "X");
}

TEST_F(BrowserEditors, GlobalChangeFromTheBrowserClearsTheTags) {
    Make(8);
    const RunResult r = Run({key::Space, key::Space, 'g', 'Z', key::Tab, key::F10});
    const View v = Read(r.frames.at(6));
    EXPECT_EQ(v.upper[0], "Z");
    EXPECT_EQ(v.upper[1], "Z");
    EXPECT_EQ(v.upper[2], "Area 2");
    EXPECT_EQ(v.tags, "0     ");
    for (bool t : v.tagged) EXPECT_FALSE(t);
}

// Paths typed in the area editor: a directory that cannot be made is a
// message, never the end of the session. Record 0's fbPath field is the
// fourth slot of the editor.
class BrowserPaths : public Browser {
protected:
    void SetUp() override {
        Browser::SetUp();
        Make(8);
        // The scratch directory is drive C, so the program runs in C:\WORK.
        drives.emplace("DAXOR_DRIVES", "C=" + scratch.path.string());
    }
    std::optional<ScopedEnv> drives;

    AreaRecord BoardRecord(int n) const {
        const auto dat = ReadAll(board.dataDir / "FAREAS.DAT");
        AreaRecord rec;
        std::memcpy(&rec, dat.data() + static_cast<size_t>(n) * 411, sizeof rec);
        return rec;
    }
};

// The directory cannot be made: the red box names the path and the reason
// (at once on a drive that is not mapped, else after the yes), a key brings
// the field back, Esc leaves the editor, and the session goes on to write
// back an edit made afterwards.
TEST_F(BrowserPaths, AFailedCreationIsAMessageAndTheSessionGoesOn) {
    std::ofstream(work / "BLOCK") << "a file";
    struct Case {
        std::string typed;
        bool asked;
        std::string message;
    };
    const Case cases[] = {
        {"D:\\NEW", false, "Unable to create D:\\NEW\\: drive D is not mapped"},
        {"BLOCK\\SUB", true, "Unable to create BLOCK\\SUB\\: a file is in the way"},
    };
    for (const auto& c : cases) {
        const auto before = ReadAll(board.dataDir / "FAREAS.DAT");
        std::vector<uint16_t> after = {'q', key::Esc, 'e', 'K', key::Enter, key::Esc, 'y'};
        if (c.asked) after.insert(after.begin(), 'y');
        const RunResult r = RunProgramWith(work, Joined({Typed({key::Enter, key::Down, key::Down, key::Down}),
                                                         {AtOnce(c.typed + "\r")}, Typed(after)}));
        ASSERT_FALSE(r.scriptExhausted) << c.typed << r.failure;
        EXPECT_EQ(r.exitCode, 0) << c.typed << " " << r.ioReport;
        ASSERT_GE(r.frames.size(), 8u);
        const size_t box = c.asked ? 6 : 5;
        const int from = 41 - static_cast<int>(c.message.size() / 2);
        EXPECT_EQ(FrameText(r.frames.at(box), 11, from, from + static_cast<int>(c.message.size()) - 1), c.message);
        std::string field = FrameText(r.frames.at(box + 1), 8, 27, 66);
        field.erase(std::remove(field.begin(), field.end(), '\xB1'), field.end());
        EXPECT_EQ(field, c.typed + "\\");  // back in the field, not accepted
        // The record's path is as before; the later description edit is on the board.
        const AreaRecord rec = BoardRecord(0);
        EXPECT_EQ(Text(rec.description), "K") << c.typed;
        AreaRecord old;
        std::memcpy(&old, before.data(), sizeof old);
        EXPECT_EQ(std::memcmp(&rec.fbPath, &old.fbPath, sizeof rec.fbPath), 0) << Text(rec.fbPath);
        EXPECT_FALSE(fs::exists(work / "BLOCK" / "SUB")) << c.typed;
    }
}

// A path with a backslash and no drive is made at the root of the drive of
// the current directory, where it is tested, in the lower case of the
// names there, and the question comes once.
TEST_F(BrowserPaths, ALeadingBackslashIsMadeAtTheDrivesRoot) {
    fs::create_directories(scratch.path / "bbs" / "files" / "area0");  // record 0's files path exists
    const RunResult r = RunProgramWith(work, Joined({Typed({key::Enter, key::Down, key::Down, key::Down}),
                                                     {AtOnce("\\files\\new2\r")},
                                                     Typed({'y', key::Up, key::F10, key::Esc, 'y'})}));
    ASSERT_FALSE(r.scriptExhausted) << r.failure;
    EXPECT_EQ(r.exitCode, 0) << r.ioReport;
    EXPECT_TRUE(fs::is_directory(scratch.path / "files" / "new2"));
    EXPECT_FALSE(fs::exists(scratch.path / "FILES"));
    EXPECT_FALSE(fs::exists(work / "files"));
    EXPECT_EQ(Text(BoardRecord(0).fbPath), "\\FILES\\NEW2\\");
    int questions = 0;
    for (const auto& f : r.frames) {
        if (FrameText(f, 11, 8, 72) == "The specified directory don't exist. Do you wish to create? (Y,n)") ++questions;
    }
    EXPECT_EQ(questions, 1);
}

}  // namespace
