// S (sort) in the browser, through the whole program: every key of the
// pick list, tagged and untagged, the question, Esc, and the undo step.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "data/area_record.h"
#include "platform/keyboard.h"
#include "support/board_test.h"
#include "support/browser_frames.h"
#include "support/key_script.h"
#include "support/program_runner.h"

namespace {

class SortKeyTest : public BoardTest {
protected:
    // Five areas whose four keys each give another order; two share a CD
    // label, so that the sort shows it is stable.
    void SetUp() override {
        BoardTest::SetUp();
        struct Texts {
            const char* description;
            const char* fileName;
            const char* path;
            const char* cdLabel;
        };
        const std::array<Texts, 5> texts{{{"Delta", "ECHO", "C:\\B\\", "CD3"},
                                          {"alpha", "BRAVO", "C:\\E\\", "CD1"},
                                          {"Charlie", "ALPHA", "C:\\A\\", "CD2"},
                                          {"bravo", "DELTA", "C:\\D\\", ""},
                                          {"Echo", "CHAR", "C:\\C\\", "CD1"}}};
        board = SmallBoard(scratch.path, 5);
        for (size_t i = 0; i < texts.size(); ++i) {
            AreaRecord& a = board.areas[i];
            Assign(a.description, texts[i].description);
            Assign(a.fileName, texts[i].fileName);
            Assign(a.filesPath, texts[i].path);
            Assign(a.cdLabel, texts[i].cdLabel);
        }
        WriteTheBoard();
    }

    RunResult Run(const std::vector<uint16_t>& keys) {
        RunResult r = RunProgramWith(work, Joined({Typed(keys), Typed({key::Esc, key::LowerN})}));
        EXPECT_FALSE(r.scriptExhausted) << r.failure;
        EXPECT_EQ(r.exitCode, 0);
        return r;
    }

    // The board's records in the given order, byte for byte.
    std::vector<uint8_t> InOrder(const std::vector<int>& order) const {
        std::vector<uint8_t> bytes;
        for (const int i : order) {
            const auto* p = reinterpret_cast<const uint8_t*>(&board.areas[static_cast<size_t>(i)]);
            bytes.insert(bytes.end(), p, p + sizeof(AreaRecord));
        }
        return bytes;
    }

    std::vector<uint8_t> WorkCopy() const { return ReadAll(work / "FAREAS.DAX"); }
};

// Keys that choose item n of the list (the first is highlighted).
std::vector<uint16_t> Pick(int n) {
    std::vector<uint16_t> keys(static_cast<size_t>(n - 1), key::Down);
    keys.push_back(key::Enter);
    return keys;
}

TEST_F(SortKeyTest, EveryItemOfTheListSortsAllAreasByItsKey) {
    struct Case {
        int item;
        std::vector<int> order;
        const char* step;
    };
    const std::vector<Case> cases = {
        {1, {1, 3, 2, 0, 4}, "sort by description"},
        {2, {4, 0, 2, 3, 1}, "sort by description, reversed"},
        {3, {2, 1, 4, 3, 0}, "sort by file name"},
        {4, {0, 3, 4, 1, 2}, "sort by file name, reversed"},
        {5, {2, 0, 4, 3, 1}, "sort by files path"},
        {6, {1, 3, 4, 0, 2}, "sort by files path, reversed"},
        // Equal labels keep their order, reversed or not.
        {7, {3, 1, 4, 2, 0}, "sort by CD label"},
        {8, {0, 2, 1, 4, 3}, "sort by CD label, reversed"},
    };
    for (const Case& c : cases) {
        WriteTheBoard();
        std::vector<uint16_t> keys = {key::Down, 'S', 'y'};
        const std::vector<uint16_t> pick = Pick(c.item);
        keys.insert(keys.end(), pick.begin(), pick.end());
        keys.push_back('u');
        const size_t sorted = keys.size() - 1;
        keys.push_back('r');
        const RunResult r = Run(keys);
        EXPECT_NE(FrameText(r.frames.at(2), 11).find(" Sort all 5 areas? (Y,n) "), std::string::npos) << c.item;
        // The cursor stays on area 1 ("alpha") wherever it went.
        const auto& afterSort = r.frames.at(sorted);
        EXPECT_EQ(CursorAreaOf(afterSort), "alpha") << c.item;
        int where = 0;
        while (c.order[static_cast<size_t>(where)] != 1) ++where;
        EXPECT_EQ(TrimBlanks(FrameText(afterSort, 25, 50, 54)), std::to_string(where)) << c.item;
        EXPECT_EQ(NoteOf(r.frames.at(sorted + 1)), std::string("Undone: ") + c.step) << c.item;
        EXPECT_EQ(NoteOf(r.frames.at(sorted + 2)), std::string("Redone: ") + c.step) << c.item;
        EXPECT_EQ(WorkCopy(), InOrder(c.order)) << c.item;
    }
}

// With tags, only the tagged areas change places, among the positions they
// held; they stay tagged, and no question comes first.
TEST_F(SortKeyTest, TaggedAreasSortAmongTheirOwnPositions) {
    // Areas 0, 2 and 4 tagged: Delta, Charlie, Echo.
    const RunResult r = Run({key::Space, key::Down, key::Space, key::Down, key::Space, 's', key::Enter});
    EXPECT_EQ(WorkCopy(), InOrder({2, 1, 0, 3, 4}));
    const auto& after = r.frames.at(7);
    for (const int row : {8, 10, 12}) EXPECT_EQ(FrameText(after, row, 36, 36), "\xFE") << row;
    for (const int row : {9, 11}) EXPECT_EQ(FrameText(after, row, 36, 36), " ") << row;
    EXPECT_EQ(FrameText(after, 25, 72, 73), "3 ");
}

// N or Esc at the question, and Esc in the list, change nothing and leave
// no step.
TEST_F(SortKeyTest, NoAtTheQuestionOrEscInTheListChangesNothing) {
    for (const std::vector<uint16_t>& keys : std::vector<std::vector<uint16_t>>{
             {'S', key::LowerN, 'u'}, {'S', key::Esc, 'u'}, {'S', 'y', key::Down, key::Esc, 'u'}}) {
        WriteTheBoard();
        const RunResult r = Run(keys);
        EXPECT_EQ(NoteOf(r.frames.at(keys.size())), "Nothing to undo") << keys.size();
        EXPECT_EQ(WorkCopy(), ReadAll(board.dataDir / "FAREAS.DAT"));
    }
}

}  // namespace
