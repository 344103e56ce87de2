// The start-up's judgements that `daxor paths` shares: which earlier work
// copy is kept, what a note of an unfinished update means, and the area
// limit.
#include "data/start_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "data/area_record.h"
#include "data/tag_set.h"
#include "platform/files.h"
#include "support/guards.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

void Put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Three areas' worth of bytes that differ from record to record.
std::string Board() {
    std::string bytes;
    for (size_t i = 0; i < 3 * kAreaRecordSize; ++i) bytes += static_cast<char>('A' + i % 23);
    return bytes;
}

TEST(StartChecks, AWorkCopyIsKeptOnlyForEditsOfItsOwn) {
    ScratchDir dir;
    const fs::path dat = dir.path / "FAREAS.DAT";
    const fs::path dax = dir.path / "FAREAS.DAX";
    const std::string board = Board();
    Put(dat, board);
    std::string changed = board;
    changed[kAreaRecordSize + 5] ^= 1;
    const struct {
        const char* name;
        std::string workCopy;
        bool keep;
    } cases[] = {
        {"empty: it may be new", "", false},
        {"the board's own bytes", board, false},
        {"a start-up copy cut off inside a record", board.substr(0, 2048), false},
        {"cut off inside the first record", board.substr(0, 1), false},
        {"the last area deleted: whole records", board.substr(0, 2 * kAreaRecordSize), true},
        {"one byte edited", changed, true},
        {"an area added", board + std::string(kAreaRecordSize, 'x'), true},
        {"cut inside a record, but not the board's start", changed.substr(0, 2048), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Put(dax, c.workCopy);
        DataFile work;
        ASSERT_TRUE(OpenForReading(work, dax.string()));
        EXPECT_EQ(HoldsEditsOfItsOwn(work, dat.string()), c.keep);
        CloseFile(work);
    }
    // An area file that cannot be read keeps nothing: the copy after it
    // reports the failure.
    Put(dax, changed);
    DataFile work;
    ASSERT_TRUE(OpenForReading(work, dax.string()));
    EXPECT_FALSE(HoldsEditsOfItsOwn(work, (dir.path / "GONE.DAT").string()));
    CloseFile(work);
}

TEST(StartChecks, AnUnfinishedUpdateGoesOnOnlyForItsBoardAndAWholeWorkCopy) {
    ScratchDir dir;
    const std::string dat = (dir.path / "FAREAS.DAT").string();
    const auto records = [](int64_t n) { return n * static_cast<int64_t>(kAreaRecordSize); };
    const struct {
        const char* name;
        std::string board;
        int64_t workCopySize;
        UnfinishedUpdateCheck check;
        std::string refusal;
    } cases[] = {
        {"this board, whole records", dat, records(3), UnfinishedUpdateCheck::GoesOn, ""},
        {"this board, no areas", dat, 0, UnfinishedUpdateCheck::GoesOn, ""},
        {"this board, the limit", dat, records(kMaxAreas), UnfinishedUpdateCheck::GoesOn, ""},
        {"this board, a record cut short", dat, records(3) - 1, UnfinishedUpdateCheck::NoWholeWorkCopy,
         "is no whole work copy, and the update in place of " + dat + " did not finish"},
        {"this board, past the limit", dat, records(kMaxAreas + 1), UnfinishedUpdateCheck::NoWholeWorkCopy,
         "is no whole work copy"},
        {"another board", "/srv/other/FAREAS.DAT", records(3), UnfinishedUpdateCheck::OtherBoard,
         "holds the edited areas of /srv/other/FAREAS.DAT, whose update in place did not finish"},
        // Checked before the size: the work copy is not this board's.
        {"another board, a record cut short", "/srv/other/FAREAS.DAT", 5, UnfinishedUpdateCheck::OtherBoard,
         "holds the edited areas of /srv/other/FAREAS.DAT"},
        {"a note that names no board", "", records(3), UnfinishedUpdateCheck::OtherBoard,
         "holds the edited areas of a board,"},
    };
    // No work copy was there: the one the start makes holds no edits, and
    // an unfinished restore's areas are never in one.
    {
        const UnfinishedUpdate note{dat, "/keep/FAREAS.OLD"};
        EXPECT_EQ(CheckUnfinishedUpdate(note, dat, 0, false), UnfinishedUpdateCheck::NoWorkCopy);
        const UnfinishedUpdate restore{"", "", dat, "/keep/FAREAS.B03"};
        EXPECT_EQ(CheckUnfinishedUpdate(restore, dat, records(3), true), UnfinishedUpdateCheck::Restoring);
        EXPECT_NE(UnfinishedUpdateRefusal(UnfinishedUpdateCheck::Restoring, restore).find("`daxor restore /keep/FAREAS.B03`"),
                  std::string::npos);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const UnfinishedUpdate note{c.board, "/keep/FAREAS.OLD"};
        const UnfinishedUpdateCheck check = CheckUnfinishedUpdate(note, dat, c.workCopySize);
        EXPECT_EQ(check, c.check);
        const std::string refusal = UnfinishedUpdateRefusal(check, note);
        if (c.refusal.empty()) {
            EXPECT_EQ(refusal, "");
        } else {
            EXPECT_EQ(refusal.rfind(c.refusal, 0), 0u) << refusal;
        }
    }
    // The note holds the Linux path the area file's path comes to, however
    // that is written.
    const UnfinishedUpdate note{dat, ""};
    EXPECT_EQ(CheckUnfinishedUpdate(note, dir.path.string() + "/data/.././FAREAS.DAT", records(1)),
              UnfinishedUpdateCheck::GoesOn);
}

// Edits not written back are offered for continuing only in whole records
// within the limit, however right the note: a part record at the end would
// go into FAREAS.DAT with the write-back.
TEST(StartChecks, OnlyAWholeWorkCopyIsOffered) {
    ScratchDir dir;
    CwdGuard cwd;
    fs::current_path(dir.path);
    const fs::path dat = dir.path / "FAREAS.DAT";
    const std::string board = Board();
    Put(dat, board);
    DataFile boardFile;
    ASSERT_TRUE(OpenForReading(boardFile, dat.string()));
    const SessionNote note{dat.string(), *StampOfFile(dat.string()), HashOfBytes(boardFile), 0};
    CloseFile(boardFile);
    ASSERT_TRUE(WriteSessionNote(note));
    const std::string changed = board.substr(0, kAreaRecordSize) + std::string(kAreaRecordSize, 'e');
    const struct {
        const char* name;
        std::string workCopy;
        EarlierWorkCopy verdict;
    } cases[] = {
        {"whole records", changed, EarlierWorkCopy::Offered},
        {"part of a record at the end", changed + "part", EarlierWorkCopy::NotWhole},
        {"more areas than the limit", std::string((kMaxAreas + 1) * kAreaRecordSize, 'e'), EarlierWorkCopy::NotWhole},
        {"the limit", std::string(kMaxAreas * kAreaRecordSize, 'e'), EarlierWorkCopy::Offered},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Put(dir.path / "FAREAS.DAX", c.workCopy);
        DataFile work;
        ASSERT_TRUE(OpenForReading(work, (dir.path / "FAREAS.DAX").string()));
        EXPECT_EQ(JudgeEarlierWorkCopy(work, dat.string()).what, c.verdict);
        EXPECT_EQ(KeptAsEarlierWorkCopy(c.verdict), c.verdict != EarlierWorkCopy::Offered);
        CloseFile(work);
    }
}

TEST(StartChecks, TheAreaLimitCountsWholeRecords) {
    const auto record = static_cast<int64_t>(kAreaRecordSize);
    EXPECT_FALSE(HoldsTooManyAreas(0));
    EXPECT_FALSE(HoldsTooManyAreas(kMaxAreas * record));
    EXPECT_FALSE(HoldsTooManyAreas((kMaxAreas + 1) * record - 1));  // a part of a record is no area
    EXPECT_TRUE(HoldsTooManyAreas((kMaxAreas + 1) * record));
}

}  // namespace
