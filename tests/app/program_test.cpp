// The whole program from start to end on boards in temporary directories,
// through the headless back end: every way it can end, and what it leaves
// on disk.
#include <gtest/gtest.h>

#include <filesystem>

#include "data/area_file.h"
#include "platform/console.h"
#include "platform/file_faults.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "support/board_test.h"
#include "support/program_runner.h"
#include "support/screen_support.h"
#include "ui/dialogs.h"
#include "ui/progress_log.h"

namespace fs = std::filesystem;

namespace {

class Program : public BoardTest {
protected:
    fs::path Dat() const { return board.dataDir / "FAREAS.DAT"; }
    fs::path Idx() const { return board.dataDir / "FAREAS.IDX"; }

    // The message the error box showed, read from the last frame.
    static std::string BoxMessage(const RunResult& r) { return FrameText(r.frames.back(), 11, 6, 74); }

    // Files in the data directory other than the board's own (and the
    // backup a write-back keeps).
    std::vector<std::string> StrayFiles() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(board.dataDir)) {
            const std::string n = e.path().filename().string();
            if (n != "FAREAS.DAT" && n != "FAREAS.IDX" && n != "ARCHIVE.DAT" && n != "FAREAS.BAK") out.push_back(n);
        }
        return out;
    }
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void ExpectEndedCleanly() {
    EXPECT_EQ(CurrentCursorLook(), CursorLook::Normal);
    EXPECT_EQ(textAttr, 0x07);
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) ASSERT_TRUE(CellChar(r, c) == ' ' && CellAttr(r, c) == 0x07) << r << "," << c;
}

TEST_F(Program, NoConfigAnywhereHaltsWith250) {
    const RunResult r = RunProgramWith(work, Typed({'x'}));
    ASSERT_FALSE(r.scriptExhausted) << r.failure;
    EXPECT_EQ(r.exitCode, 250);
    EXPECT_TRUE(Contains(BoxMessage(r), "This program was unable to open CONFIG.VP. Halting..."));
    EXPECT_FALSE(fs::exists(work / "FAREAS.DAX"));
    ExpectEndedCleanly();
}

TEST_F(Program, ShortConfigIsAReadError100) {
    WriteTheBoard();
    fs::resize_file(board.configDir / "CONFIG.VP", 7075);
    const RunResult r = RunProgramWith(work, {});
    ASSERT_FALSE(r.scriptExhausted) << r.failure;
    EXPECT_EQ(r.exitCode, 100);
    EXPECT_TRUE(Contains(r.ioReport, "CONFIG.VP")) << r.ioReport;
    EXPECT_FALSE(fs::exists(work / "FAREAS.DAX"));
}

TEST_F(Program, MissingOrReadOnlyAreaFileHaltsWith201) {
    WriteTheBoard();
    fs::remove(Dat());
    RunResult r = RunProgramWith(work, Typed({'x'}));
    EXPECT_EQ(r.exitCode, 201);
    EXPECT_TRUE(Contains(BoxMessage(r), "This program was unable to open FAREAS.DAT. Halting..."));

    WriteTheBoard();
    fileFaults.refuseOpen = board.dataPath + "FAREAS.DAT";
    r = RunProgramWith(work, Typed({'x'}));
    EXPECT_EQ(r.exitCode, 201);
    ExpectEndedCleanly();
}

TEST_F(Program, UncreatableWorkCopyHaltsWith202) {
    WriteTheBoard();
    fs::create_directory(work / "FAREAS.DAX");
    const RunResult r = RunProgramWith(work, Typed({'x'}));
    EXPECT_EQ(r.exitCode, 202);
    EXPECT_TRUE(Contains(BoxMessage(r), "This program was unable to open FAREAS.DAX. Halting..."));
}

TEST_F(Program, FullDiskWhileCopyingInHaltsWith203) {
    WriteTheBoard();
    fileFaults.writeBudget = 1000;
    const RunResult r = RunProgramWith(work, Typed({'x'}));
    EXPECT_EQ(r.exitCode, 203);
    EXPECT_TRUE(Contains(BoxMessage(r), "Error while updating FAREAS.DAT or FAREAS.DAX. Halting..."));
}

TEST_F(Program, FullDiskWhileWritingBackKeepsTheOldAreaFile) {
    WriteTheBoard();
    const auto before = ReadAll(Dat());
    // The disk is full for the new FAREAS.DAT alone; Ins gives the
    // write-back one to write (a FAREAS.DAT left as it was is not written).
    fileFaults.fullDiskFile = "FAREAS.DAT";
    const RunResult r = RunProgramWith(work, Typed({key::Ins, key::Esc, 'y', 'x'}));
    ASSERT_FALSE(r.scriptExhausted) << r.failure;
    EXPECT_EQ(r.exitCode, 203);
    EXPECT_EQ(ReadAll(Dat()), before);
    EXPECT_TRUE(StrayFiles().empty());
    EXPECT_EQ(ReadAll(work / "FAREAS.DAX").size(), before.size() + sizeof(AreaRecord));  // the work copy stays complete
}

TEST_F(Program, UncreatableIndexHaltsWith204) {
    WriteTheBoard();
    fs::remove(Idx());
    fs::create_directory(Idx());
    const RunResult r = RunProgramWith(work, Typed({key::Esc, 'y', 'x'}));
    EXPECT_EQ(r.exitCode, 204);
    EXPECT_TRUE(Contains(BoxMessage(r), "This program was unable to open FAREAS.IDX. Halting..."));
    EXPECT_TRUE(StrayFiles().empty());
}

TEST_F(Program, NoAtTheEndLeavesTheBoardsFilesAsTheyWere) {
    WriteTheBoard();
    const auto dat = ReadAll(Dat());
    const auto idx = ReadAll(Idx());
    for (uint16_t no : {key::LowerN, key::UpperN, key::Esc}) {
        const RunResult r = RunProgramWith(work, Typed({key::Esc, no}));
        ASSERT_FALSE(r.scriptExhausted) << r.failure;
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(ReadAll(Dat()), dat);
        EXPECT_EQ(ReadAll(Idx()), idx);
        EXPECT_EQ(ReadAll(work / "FAREAS.DAX"), dat);
        ExpectEndedCleanly();
    }
}

// Left without writing back, a session that changed the work copy says on
// standard error, once the terminal is back, that FAREAS.DAT is as it was
// and where the edits are; one that changed nothing, or wrote back, says
// nothing.
TEST_F(Program, LeavingWithoutWritingBackTellsWhereTheEditsAre) {
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        const char* noteFault;  // the file whose writes put nothing on disk
        const char* line;       // {data} and {work} stand for the directories
        bool written;           // FAREAS.DAT holds the edits
    };
    const char* offered =
        "{data}/FAREAS.DAT was not changed; this session's edits are in {work}/FAREAS.DAX, and the next start offers to "
        "continue them";
    const Case cases[] = {
        {"an area inserted, N at the end", {key::Ins, key::Esc, key::LowerN}, "", offered, false},
        {"an area inserted, Esc at the end", {key::Ins, key::Esc, key::Esc}, "", offered, false},
        {"areas tagged: the work copy is unchanged", {' ', '+', key::Esc, key::LowerN}, "", "", false},
        {"nothing done", {key::Esc, key::LowerN}, "", "", false},
        {"an area inserted and written back", {key::Ins, key::Esc, 'y'}, "", "", true},
        // Without a note of how FAREAS.DAT was, the next start cannot
        // offer the edits, and the line does not promise it.
        {"the session's note could not be written", {key::Ins, key::Esc, key::LowerN}, "FAREAS.DAX.session",
         "{data}/FAREAS.DAT was not changed; this session's edits are in {work}/FAREAS.DAX, and the next start keeps "
         "them as {work}/FAREAS.DAX.prev",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(work);
        fs::create_directories(work);
        WriteTheBoard();
        const auto dat = ReadAll(Dat());
        fileFaults.fullDiskFile = c.noteFault;
        const RunResult r = RunProgramWith(work, Typed(c.keys));
        fileFaults = FileFaults{};
        ASSERT_FALSE(r.scriptExhausted) << r.failure;
        EXPECT_EQ(r.exitCode, 0);
        std::string line = c.line;
        for (const auto& [mark, dir] : {std::pair{"{data}", board.dataDir}, std::pair{"{work}", work}})
            for (size_t at; (at = line.find(mark)) != std::string::npos;) line.replace(at, 6, dir.string());
        EXPECT_EQ(r.leavingNote, line);
        EXPECT_EQ(ReadAll(Dat()) != dat, c.written);
        EXPECT_EQ(ReadAll(work / "FAREAS.DAX") != dat, c.written || *c.line != '\0');
    }
}

TEST_F(Program, YesWritesTheAreaFileBackAndTheIndexAfresh) {
    // The index example: file names ALPHA, -, BETA, GAMMA, -, DELTA.
    board.areas.clear();
    const char* names[] = {"ALPHA", "", "BETA", "GAMMA", "", "DELTA"};
    for (int i = 0; i < 6; ++i) board.areas.push_back(MakeArea(i, "Area", names[i]));
    WriteTheBoard();
    fs::resize_file(Idx(), 3);  // an old, broken index
    const auto dat = ReadAll(Dat());
    const RunResult r = RunProgramWith(work, Typed({key::Esc, 'y'}));
    ASSERT_FALSE(r.scriptExhausted) << r.failure;
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(ReadAll(Dat()), dat);

    const auto idx = ReadAll(Idx());
    ASSERT_EQ(idx.size(), 55u);
    struct Entry {
        std::string name;
        int number;
    };
    const Entry expected[] = {{"Sorted", 1}, {"ALPHA", 0}, {"BETA", 2}, {"GAMMA", 3}, {"DELTA", 5}};
    for (int i = 0; i < 5; ++i) {
        const uint8_t* rec = idx.data() + i * 11;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec + 1), rec[0]), expected[i].name);
        EXPECT_EQ(rec[9] | (rec[10] << 8), expected[i].number);
    }
    EXPECT_TRUE(StrayFiles().empty());
    ExpectEndedCleanly();
}

TEST_F(Program, TheQuestionAtTheEndAndTheProgressOfTheWriteBack) {
    WriteTheBoard();
    std::vector<ProgressCall> calls;
    progressLog = &calls;
    const RunResult r = RunProgramWith(work, Typed({key::Esc, 'y'}));
    progressLog = nullptr;
    ASSERT_FALSE(r.scriptExhausted) << r.failure;
    EXPECT_EQ(FrameText(r.frames.back(), 11, 18, 63), "Should changes be updated to FAREAS.DAT? (Y/n)");
    // Copy in (8 x 411 = 3288 bytes: 0, 2048, 3288, and once more at the end),
    // copy back the same, then the index: one call per area, 0..7 of 7.
    std::vector<std::pair<int32_t, int32_t>> seen;
    for (const auto& c : calls) seen.push_back({c.done, c.total});
    const std::vector<std::pair<int32_t, int32_t>> copy = {{0, 3288}, {2048, 3288}, {3288, 3288}, {3288, 3288}};
    std::vector<std::pair<int32_t, int32_t>> expected = copy;
    expected.insert(expected.end(), copy.begin(), copy.end());
    for (int i = 0; i < 8; ++i) expected.push_back({i, 7});
    EXPECT_EQ(seen, expected);
}

}  // namespace
