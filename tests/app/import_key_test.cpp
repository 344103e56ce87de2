// I (import) in the browser, through the whole program: each kind of list,
// the fields and their Esc, duplicates, a line that cannot be taken, the
// limit of the board, and the step of the history.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "data/area_record.h"
#include "data/tag_set.h"
#include "platform/keyboard.h"
#include "support/board_test.h"
#include "support/browser_frames.h"
#include "support/key_script.h"
#include "support/program_runner.h"

namespace {

namespace fs = std::filesystem;

// Runs the import on a board of four areas and compares the work copy, FAREAS.DAX, with what was
// written. The tests choose the record to import at and the keys for the prompts; Run adds the way
// in and out.
class ImportKeyTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        board = SmallBoard(scratch.path, 4);
        for (size_t i = 0; i < board.areas.size(); ++i) {
            Assign(board.areas[i].filesPath, "C:\\CD\\OLD" + std::to_string(i) + "\\");
            Assign(board.areas[i].fileName, "OLD" + std::to_string(i));
        }
        WriteTheBoard();
    }

    fs::path WriteList(const std::string& name, const std::string& text) {
        const fs::path p = scratch.path / name;
        // Binary keeps the line ends as the test spells them, and the temporary stream closes at
        // the end of the statement, so the file is complete before the program reads it.
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

    // I typed on the area at record `at`, then the rest; Esc and N leave.
    RunResult Run(int at, const std::vector<KeyBatch>& rest) {
        // The cursor starts on record 0, so `at` presses of Down bring it to record `at`.
        std::vector<uint16_t> down(static_cast<size_t>(at), key::Down);
        RunResult r = RunProgramWith(work, Joined({Typed(down), Typed({'i'}), rest, Typed({key::Esc, key::LowerN})}));
        EXPECT_FALSE(r.scriptExhausted) << r.failure;
        EXPECT_EQ(r.exitCode, 0);
        return r;
    }

    std::vector<AreaRecord> WorkAreas() const {
        // The file is read as bare records without a header; the division gives their number, and
        // 4 areas plus 2 imported give 6.
        const std::vector<uint8_t> bytes = ReadAll(work / "FAREAS.DAX");
        std::vector<AreaRecord> areas(bytes.size() / sizeof(AreaRecord));
        std::memcpy(areas.data(), bytes.data(), areas.size() * sizeof(AreaRecord));
        return areas;
    }
    bool WorkCopyIsTheBoard() const { return ReadAll(work / "FAREAS.DAX") == ReadAll(board.dataDir / "FAREAS.DAT"); }
};

// Answers one prompt: the text arrives in one batch and Enter in a batch of its own.
std::vector<KeyBatch> Field(const std::string& text) { return {AtOnce(text), {key::Enter}}; }

// The red box's text row.
std::string RedBoxOf(const std::vector<uint8_t>& frame) { return TrimBlanks(FrameText(frame, 11, 6, 74)); }

TEST_F(ImportKeyTest, ADirectoryListGoesInBeforeTheCursorTaggedWithRootAndLabel) {
    // DOS line ends, a blank line, a path without a description, one the
    // board has already, either separator.
    const fs::path list = WriteList("DIRS.TXT", "\\utils\\disk   Disk utilities\r\n\r\n/games\r\nOLD1  Already here\r\n");
    // The file's name typed in another case: found as the path fields find names.
    std::string typed = list.string();
    // Replaces the last 8 characters, the length of DIRS.TXT, so the directories before the name
    // keep their case.
    typed.replace(typed.size() - 8, 8, "dirs.txt");
    // The answers go in the order of the prompts: the list, the root its paths are put under, the
    // CD label, then Y to the question.
    const RunResult r = Run(2, Joined({Field(typed), Field("C:\\CD\\"), Field("DISC_1"), Typed({'y'})}));

    const std::vector<AreaRecord> areas = WorkAreas();
    // Of the list's four lines the blank one and OLD1 add nothing, so 4 areas become 6.
    ASSERT_EQ(areas.size(), 6u);
    EXPECT_EQ(Text(areas[2].description), "Disk utilities");
    EXPECT_EQ(Text(areas[2].filesPath), "C:\\CD\\utils\\disk\\");
    EXPECT_EQ(Text(areas[2].fileName), "DISK");
    // A line without a description takes the directory's name for it.
    EXPECT_EQ(Text(areas[3].description), "games");
    EXPECT_EQ(Text(areas[3].filesPath), "C:\\CD\\games\\");
    for (const int i : {2, 3}) {
        EXPECT_EQ(Text(areas[static_cast<size_t>(i)].cdLabel), "DISC_1");
        EXPECT_NE(areas[static_cast<size_t>(i)].areaFlags & CdRom, 0) << i;
        EXPECT_EQ(areas[static_cast<size_t>(i)].areaFlags & Visible, 0) << "new areas are hidden, as Ins makes them";
    }
    // Records before the cursor stay where they were, byte for byte.
    for (const int i : {0, 1})
        EXPECT_EQ(std::memcmp(&areas[static_cast<size_t>(i)], &board.areas[static_cast<size_t>(i)], sizeof(AreaRecord)), 0);
    // The old records 2 and 3 move up by the two inserted, to 4 and 5, otherwise unchanged.
    for (const int i : {2, 3})
        EXPECT_EQ(std::memcmp(&areas[static_cast<size_t>(i + 2)], &board.areas[static_cast<size_t>(i)], sizeof(AreaRecord)), 0);

    // The question said what would happen; then the cursor stands on the
    // first new area, the two alone tagged.
    bool asked = false;
    // The whole text is compared, so the counts, the place and the singular "is" are all checked;
    // any frame may hold it.
    for (const auto& f : r.frames)
        asked = asked || RedBoxOf(f) == "Add 2 areas before area 2? 1 already on the board is skipped.";
    EXPECT_TRUE(asked);
    // The frame at the Esc that Run adds, one before the last: the browser as the import left it.
    const auto& after = r.frames.at(r.frames.size() - 2);
    EXPECT_EQ(CursorAreaOf(after), "Disk utilities");
    EXPECT_EQ(TrimBlanks(FrameText(after, 25, 72, 78)), "2");
}

TEST_F(ImportKeyTest, EachKindOfListIsRecognised) {
    // Docs holds a file and Empty holds none; only Docs may become an area, or the count of 5
    // below fails.
    fs::create_directories(scratch.path / "tree" / "Docs");
    std::ofstream(scratch.path / "tree" / "Docs" / "a.txt") << "x";
    fs::create_directories(scratch.path / "tree" / "Empty");
    struct Case {
        const char* name;
        std::string list;  // "" for the tree
        // True where the root and the label are asked for after the source; the keys must match,
        // or the Y would land in a text field.
        bool asksPlace;
        const char* description;
    };
    const std::vector<Case> cases = {
        {"FILEBONE.NA", "; a comment\nArea NEWFILES 0 ! New files\n", false, "New files"},
        {"LIST.JSON", "[{\"description\": \"From JSON\", \"fileName\": \"JSON\", \"filesPath\": \"C:\\\\J\\\\\"}]\n", false,
         "From JSON"},
        {"tree", "", true, "Docs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the four areas again, so that one import makes 5.
        WriteTheBoard();
        const fs::path source = c.list.empty() ? scratch.path / c.name : WriteList(c.name, c.list);
        std::vector<KeyBatch> keys = Field(source.string());
        // The lone Enter passes the label field without typing a label.
        if (c.asksPlace) keys = Joined({keys, Field("C:\\T\\"), {{key::Enter}}});
        keys = Joined({keys, Typed({'y'})});
        Run(0, keys);
        const std::vector<AreaRecord> areas = WorkAreas();
        ASSERT_EQ(areas.size(), 5u);
        EXPECT_EQ(Text(areas[0].description), c.description);
    }
}

TEST_F(ImportKeyTest, EscInAnyFieldOrNoAtTheQuestionAddsNothing) {
    const fs::path list = WriteList("DIRS.TXT", "NEW  A new one\n");
    // One way out at each stage: at the file, the root and the label, then N and Esc at the
    // question.
    const std::vector<std::vector<KeyBatch>> ways = {
        Typed({key::Esc}),
        Joined({Field(list.string()), Typed({key::Esc})}),
        Joined({Field(list.string()), Field("C:\\"), Typed({key::Esc})}),
        Joined({Field(list.string()), Field("C:\\"), {{key::Enter}}, Typed({key::LowerN})}),
        Joined({Field(list.string()), Field("C:\\"), {{key::Enter}}, Typed({key::Esc})}),
    };
    for (size_t i = 0; i < ways.size(); ++i) {
        SCOPED_TRACE(i);
        WriteTheBoard();
        // The U after the cancelled import shows that it left no step in the history, which the
        // unchanged work copy alone would not prove.
        const RunResult r = Run(1, Joined({ways[i], Typed({'u'})}));
        EXPECT_TRUE(WorkCopyIsTheBoard());
        EXPECT_EQ(NoteOf(r.frames.at(r.frames.size() - 2)), "Nothing to undo");
    }
}

TEST_F(ImportKeyTest, ALineItCannotTakeOrAMissingFileShowsWhyAndAddsNothing) {
    const std::string longPath(45, 'X');
    struct Case {
        std::string name, list;
        std::vector<KeyBatch> place;
        std::string shown;  // the start of the red box's text
    };
    const std::vector<Case> cases = {
        {"FILEBONE.NA", "Area GOOD 0 ! Good\nArea\n", {}, "FILEBONE.NA:2: "},
        {"DIRS.TXT", "OK  fine\n" + longPath + "  too long\n", Joined({Field("C:\\"), {{key::Enter}}}), "DIRS.TXT:2: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteTheBoard();
        const fs::path list = WriteList(c.name, c.list);
        // The Space is for the red box, which leaves Run's Esc and N to the browser.
        const RunResult r = Run(0, Joined({Field(list.string()), c.place, Typed({key::Space})}));
        bool shown = false;
        for (const auto& f : r.frames) shown = shown || RedBoxOf(f).starts_with(c.shown);
        EXPECT_TRUE(shown) << "no red box starting " << c.shown;
        EXPECT_TRUE(WorkCopyIsTheBoard());
    }
    WriteTheBoard();
    const RunResult r = Run(0, Joined({Field((scratch.path / "NOSUCH.TXT").string()), Typed({key::Space})}));
    bool shown = false;
    // There is no line to name here, so the file's name may stand anywhere in the text.
    for (const auto& f : r.frames) shown = shown || RedBoxOf(f).find("NOSUCH.TXT") != std::string::npos;
    EXPECT_TRUE(shown);
    EXPECT_TRUE(WorkCopyIsTheBoard());
}

TEST_F(ImportKeyTest, ImportIsOneStepOfTheHistory) {
    const fs::path list = WriteList("FILEBONE.NA", "Area ONE 0 ! One\nArea TWO 0 ! Two\n");
    // A single U after the Y has to take back both areas.
    const RunResult r = Run(3, Joined({Field(list.string()), Typed({'y', 'u'})}));
    EXPECT_EQ(NoteOf(r.frames.at(r.frames.size() - 2)), "Undone: import of 2 areas");
    EXPECT_TRUE(WorkCopyIsTheBoard());
}

TEST_F(ImportKeyTest, NoRoomPastTheLimitBeepsAndAddsNothing) {
    // Leaves room for one area while the list holds two, so a partial import would show as one
    // record more.
    board = SmallBoard(scratch.path, kMaxAreas - 1);
    WriteTheBoard();
    const fs::path list = WriteList("FILEBONE.NA", "Area ONE 0 ! One\nArea TWO 0 ! Two\n");
    // No Y is typed: the refusal has to come without an answer to the question.
    const RunResult r = Run(0, Field(list.string()));
    // At least one beep; the exact number is left open.
    EXPECT_GE(r.bells, 1);
    EXPECT_EQ(ReadAll(work / "FAREAS.DAX").size(), static_cast<size_t>(kMaxAreas - 1) * sizeof(AreaRecord));
}

}  // namespace
