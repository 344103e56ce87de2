// The frame of the commands that write the board (WriteBoardEdit), through
// daxor sort and through builders of the test's own: it holds the board
// as a session does and writes nothing while another holds it or an
// update in place is unfinished; it refuses an edit a board cannot hold;
// the write-back's failures are told as a session tells them with
// nothing changed; it writes the board in place where its directory takes
// no new file and in the names a board copied in lower case has; and it
// never touches the work copy FAREAS.DAX.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/cli_write.h"
#include "data/area_file.h"
#include "data/area_record.h"
#include "data/tag_set.h"
#include "platform/backend.h"
#include "platform/file_faults.h"
#include "platform/session_lock.h"
#include "support/board_test.h"
#include "support/cli_run.h"
#include "support/kill_harness.h"

namespace fs = std::filesystem;

namespace {

ino_t InodeOf(const fs::path& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The names in dir that are name in some case.
std::vector<std::string> NamesLike(const fs::path& dir, const std::string& name) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir))
        if (Lower(e.path().filename().string()) == Lower(name)) found.push_back(e.path().filename().string());
    return found;
}

const std::vector<std::string> kReverseSort = {"sort", "--by=description", "--reverse"};

class FrameTest : public WritingCommandTest {
protected:
    // The edits of an earlier session, which no writing command touches.
    std::vector<AreaRecord> earlierEdits = {MakeArea(50, "Earlier edit", "EDIT50")};
    std::vector<AreaRecord> reversed;  // the board's areas the other way round

    void SetUp() override {
        WritingCommandTest::SetUp();
        reversed.assign(board.areas.rbegin(), board.areas.rend());
        Afresh();
    }

    // The board of eight areas, in order by description, with an older
    // backup beside it, and the earlier session's work copy.
    void Afresh() {
        WriteTheBoardAfresh();
        PutBytes(board.dataDir / "FAREAS.BAK", BytesOf({MakeArea(60, "Older board", "OLD60")}));
        PutBytes(work / "FAREAS.DAX", BytesOf(earlierEdits));
    }

    CliRun Edit(const EditBuilder& build, const WriteOptions& options = {}) {
        CwdGuard cwd;
        fs::current_path(work);
        std::ostringstream out, err;
        CliRun r;
        r.code = WriteBoardEdit(options, build, out, err);
        r.out = out.str();
        r.err = err.str();
        return r;
    }

    void ExpectWorkCopyUntouched() { EXPECT_EQ(ReadAll(work / "FAREAS.DAX"), BytesOf(earlierEdits)); }
};

// A session holding the board or this directory's work copy (the test's
// process, as another DAXOR would): 206 with the session's line, for a
// dry run too, and not a file of the board or the work directory changed.
TEST_F(FrameTest, ASessionHoldingTheBoardOrTheWorkCopyStopsIt) {
    ASSERT_TRUE(fs::exists(DaxorBinary())) << DaxorBinary();
    struct Case {
        const char* name;
        bool workCopy;
        std::string line;
    };
    const Case cases[] = {
        {"the board", false,
         "daxor: " + Dat().string() + ": in use by another DAXOR session, which holds a lock on it until it ends\n"},
        {"the work copy", true,
         "daxor: " + (work / "FAREAS.DAX").string() + ": in use by another DAXOR session, which holds a lock on it until it ends\n"},
    };
    ScratchDir outputs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Afresh();
        DataFile held;
        if (c.workCopy) {
            ASSERT_TRUE(OpenWorkFile(held, (work / "FAREAS.DAX").string()));
            ASSERT_EQ(LockWorkFile(held), LockOutcome::Taken);
        } else {
            ASSERT_EQ(LockBoard(Dat().string()), LockOutcome::Taken);
        }
        const SeenTree before = SnapshotOf(scratch.path);
        for (std::vector<std::string> args : {kReverseSort, std::vector<std::string>{"sort", "--by=path", "--dry-run"}}) {
            const CliRun r = RunBinaryIn(work, outputs.path, args);
            EXPECT_EQ(r.code, 206) << r.err;
            EXPECT_EQ(r.err, c.line);
            EXPECT_EQ(r.out, "");
            EXPECT_TRUE(SnapshotOf(scratch.path) == before) << ChangedNames(before, SnapshotOf(scratch.path));
        }
        ReleaseSessionLocks();
        CloseFile(held);
    }
}

// A note of an update in place that did not finish: the board's areas
// are where it says, so nothing may write over them; exit 1, the line
// says what finishes it, and nothing is written (a dry run neither).
TEST_F(FrameTest, AnUnfinishedUpdateInPlaceStopsIt) {
    const std::string note = (work / "FAREAS.DAX.unfinished").string();
    const std::string dat = Dat().string();
    const std::string b01 = (work / "FAREAS.B01").string();
    struct Case {
        const char* name;
        std::string text;
        std::string line;
    };
    const Case cases[] = {
        {"a session's",
         "DAXOR was writing the board back in place and did not finish.\nboard: " + dat + "\nold FAREAS.DAT: " +
             (work / "FAREAS.BAK").string() + "\nedited areas: " + (work / "FAREAS.DAX").string() + "\n",
         "daxor: " + note + ": the update in place of " + dat +
             " did not finish; start DAXOR here and leave with Yes to finish it first; nothing written\n"},
        {"a restore's",
         "DAXOR was restoring the board in place and did not finish: run `daxor restore " + b01 + "` here to finish it.\nboard: " +
             dat + "\nold FAREAS.DAT: none\nrestoring: " + b01 + "\n",
         "daxor: " + note + ": the restore of " + b01 + " in place did not finish; `daxor restore " + b01 +
             "` finishes it first; nothing written\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Afresh();
        std::ofstream(note) << c.text;
        const SeenTree before = SnapshotOf(scratch.path);
        for (const bool dryRun : {false, true}) {
            std::vector<std::string> args = kReverseSort;
            if (dryRun) args.push_back("--dry-run");
            const CliRun r = RunCommandIn(work, args);
            EXPECT_EQ(r.code, kInputRefused);
            EXPECT_EQ(r.err, c.line);
            EXPECT_EQ(r.out, "");
            EXPECT_TRUE(SnapshotOf(scratch.path) == before) << ChangedNames(before, SnapshotOf(scratch.path));
        }
    }
}

// An edit of more areas than a board holds is refused with 205 and
// nothing written, whether the builder made them or FAREAS.DAT held them;
// as many as a board holds are written.
TEST_F(FrameTest, AnEditOfMoreAreasThanABoardHoldsIsRefused) {
    const auto growTo = [](size_t count) {
        return [count](const std::vector<AreaRecord>& present, BoardEdit& edit, std::ostream&) {
            edit.areas = present;
            while (edit.areas.size() < count) edit.areas.push_back(present[edit.areas.size() % present.size()]);
            edit.summary = std::to_string(count) + " areas";
            return 0;
        };
    };
    const std::string refused = "daxor: 32001 areas, more than the 32000 a board holds; nothing written\n";
    {
        SCOPED_TRACE("one area more than a board holds");
        const SeenTree before = SnapshotOf(scratch.path);
        const CliRun r = Edit(growTo(kMaxAreas + 1));
        EXPECT_EQ(r.code, 205);
        EXPECT_EQ(r.err, refused);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(SnapshotOf(scratch.path) == before) << ChangedNames(before, SnapshotOf(scratch.path));
    }
    {
        SCOPED_TRACE("a FAREAS.DAT of one area more, sorted");
        std::vector<AreaRecord> many;
        for (int i = 0; i <= kMaxAreas; ++i) many.push_back(board.areas[static_cast<size_t>(i % 8)]);
        PutBytes(Dat(), BytesOf(many));
        const SeenTree before = SnapshotOf(scratch.path);
        const CliRun r = RunCommandIn(work, kReverseSort);
        EXPECT_EQ(r.code, 205);
        EXPECT_EQ(r.err, refused);
        EXPECT_TRUE(SnapshotOf(scratch.path) == before) << ChangedNames(before, SnapshotOf(scratch.path));
    }
    {
        SCOPED_TRACE("as many as a board holds");
        Afresh();
        const CliRun r = Edit(growTo(kMaxAreas));
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "32000 areas\n");
        EXPECT_EQ(fs::file_size(Dat()), static_cast<uintmax_t>(kMaxAreas) * kAreaRecordSize);
        ExpectWorkCopyUntouched();
    }
}

// The write-back's failures, told as a session tells them: its exit code
// and the line naming the file (for a full disk, the room needed); the
// board's files and the work directory's as they were.
TEST_F(FrameTest, TheWriteBacksFailuresAreToldAsTheSessionTellsThem) {
    struct Case {
        const char* name;
        std::function<void(const BoardSpec&)> spoil;
        int code;
        std::string errPart;
    };
    const Case cases[] = {
        {"a full disk for FAREAS.DAT", [](const BoardSpec&) { fileFaults.fullDiskFile = "FAREAS.DAT"; }, 203,
         ": 3288 bytes needed for the new FAREAS.DAT: No space left on device"},
        {"a full disk for FAREAS.IDX", [](const BoardSpec&) { fileFaults.fullDiskFile = "FAREAS.IDX"; }, 203,
         ": 99 bytes needed for the new FAREAS.IDX: No space left on device"},
        {"a full disk for the new areas", [](const BoardSpec&) { fileFaults.writeBudget = 1000; }, 203,
         "the new areas could not be put together (No space left on device); nothing written"},
        {"in place, a full disk for the copy of the old board",
         [](const BoardSpec& b) {
             fileFaults.noTempDir = b.dataDir.string();
             fileFaults.fullDiskFile = "FAREAS.BAK";
         },
         203, "FAREAS.BAK"},
        {"FAREAS.DAT read-only", [](const BoardSpec& b) { fileFaults.refuseWriteCheck = b.dataPath + "FAREAS.DAT"; }, 201,
         "FAREAS.DAT: Permission denied"},
        {"FAREAS.DAT unreadable", [](const BoardSpec& b) { fileFaults.refuseOpen = b.dataPath + "FAREAS.DAT"; }, 201,
         "FAREAS.DAT: Permission denied"},
        {"FAREAS.DAT missing", [](const BoardSpec& b) { fs::remove(b.dataDir / "FAREAS.DAT"); }, 201, "FAREAS.DAT: No such file or directory"},
        {"FAREAS.IDX read-only", [](const BoardSpec& b) { fileFaults.refuseWriteCheck = b.dataPath + "FAREAS.IDX"; }, 204,
         "FAREAS.IDX: Permission denied"},
        {"FAREAS.IDX a directory",
         [](const BoardSpec& b) {
             fs::remove(b.dataDir / "FAREAS.IDX");
             fs::create_directory(b.dataDir / "FAREAS.IDX");
         },
         204, "FAREAS.IDX: Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Afresh();
        c.spoil(board);
        const SeenTree before = RegularFilesOf(scratch.path);
        const CliRun r = RunCommandIn(work, kReverseSort);
        fileFaults = FileFaults{};
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(r.err.rfind("daxor: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
        EXPECT_EQ(TextLines(r.err).size(), 1u) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(RegularFilesOf(scratch.path) == before) << ChangedNames(before, RegularFilesOf(scratch.path));
        EXPECT_FALSE(fs::exists(work / "FAREAS.DAX.unfinished"));
    }
}

// Where the data directory takes no new file, FAREAS.DAT is rewritten in
// place (the same file), behind the old one kept as the work directory's
// newest generation; the data directory's own FAREAS.BAK, where there is
// one, is rewritten as a copy of it too, and none is made there.
TEST_F(FrameTest, ADataDirectoryThatTakesNoNewFileIsWrittenInPlace) {
    for (const bool bakBeside : {false, true}) {
        SCOPED_TRACE(bakBeside ? "a FAREAS.BAK beside the board" : "none beside it");
        Afresh();
        if (!bakBeside) fs::remove(board.dataDir / "FAREAS.BAK");
        const std::vector<uint8_t> older = BytesOf({MakeArea(70, "Kept in the work directory", "OLD70")});
        PutBytes(work / "FAREAS.BAK", older);
        const std::vector<uint8_t> old = ReadAll(Dat());
        const ino_t inode = InodeOf(Dat());
        fileFaults.noTempDir = board.dataDir.string();
        const CliRun r = RunCommandIn(work, kReverseSort);
        fileFaults = FileFaults{};
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(ReadAll(Dat()), BytesOf(reversed));
        EXPECT_EQ(InodeOf(Dat()), inode) << "rewritten in place";
        EXPECT_EQ(ReadAll(Idx()), IndexBytes(reversed));
        EXPECT_EQ(ReadAll(work / "FAREAS.BAK"), old);
        EXPECT_EQ(ReadAll(work / "FAREAS.B01"), older);
        EXPECT_EQ(fs::exists(board.dataDir / "FAREAS.BAK"), bakBeside);
        if (bakBeside) {
            EXPECT_EQ(ReadAll(board.dataDir / "FAREAS.BAK"), old);
        }
        EXPECT_FALSE(fs::exists(work / "FAREAS.DAX.unfinished"));
        EXPECT_FALSE(fs::exists(work / "FAREAS.NEW"));
        ExpectWorkCopyUntouched();
    }
}

// A board copied in lower case: its own fareas.dat takes the new areas
// and fareas.bak the old ones, with no second, upper-case name beside.
TEST_F(FrameTest, ABoardInLowerCaseKeepsItsNames) {
    const std::vector<uint8_t> olderBak = ReadAll(board.dataDir / "FAREAS.BAK");
    for (const char* name : {"FAREAS.DAT", "FAREAS.IDX", "FAREAS.BAK"}) fs::rename(board.dataDir / name, board.dataDir / Lower(name));
    const std::vector<uint8_t> old = ReadAll(board.dataDir / "fareas.dat");
    const CliRun r = RunCommandIn(work, kReverseSort);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadAll(board.dataDir / "fareas.dat"), BytesOf(reversed));
    EXPECT_EQ(ReadAll(board.dataDir / "fareas.idx"), IndexBytes(reversed));
    EXPECT_EQ(ReadAll(board.dataDir / "fareas.bak"), old);
    EXPECT_EQ(ReadAll(board.dataDir / "fareas.b01"), olderBak);
    for (const char* name : {"FAREAS.DAT", "FAREAS.IDX", "FAREAS.BAK", "FAREAS.B01"})
        EXPECT_EQ(NamesLike(board.dataDir, name), std::vector<std::string>{Lower(name)});
    ExpectWorkCopyUntouched();
}

// What the builder makes of the board: its refusal writes nothing and
// prints only its own line; its lines and summary are printed after the
// write (the summary made fit for a terminal), or not at all with
// --quiet; and an edit that leaves the areas as they are replaces nothing.
TEST_F(FrameTest, TheBuildersEditIsWrittenAndToldOrRefused) {
    const EditBuilder refusing = [](const std::vector<AreaRecord>&, BoardEdit& edit, std::ostream& err) {
        edit.areas = {};
        err << "daxor: list.txt:3: a field too long; nothing written\n";
        return kInputRefused;
    };
    const EditBuilder reversing = [](const std::vector<AreaRecord>& present, BoardEdit& edit, std::ostream&) {
        edit.areas.assign(present.rbegin(), present.rend());
        edit.lines = {"moved\tall of them"};
        edit.summary = "reversed \x1B[2J" + std::to_string(present.size()) + " areas";
        return 0;
    };
    const EditBuilder keeping = [](const std::vector<AreaRecord>& present, BoardEdit& edit, std::ostream&) {
        edit.areas = present;
        edit.summary = "kept";
        return 0;
    };
    {
        SCOPED_TRACE("refused");
        const SeenTree before = SnapshotOf(scratch.path);
        const CliRun r = Edit(refusing);
        EXPECT_EQ(r.code, kInputRefused);
        EXPECT_EQ(r.err, "daxor: list.txt:3: a field too long; nothing written\n");
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(SnapshotOf(scratch.path) == before) << ChangedNames(before, SnapshotOf(scratch.path));
    }
    {
        SCOPED_TRACE("written and told");
        const std::vector<uint8_t> old = ReadAll(Dat());
        const CliRun r = Edit(reversing);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "moved\tall of them\nreversed ←[2J8 areas\n");
        EXPECT_EQ(ReadAll(Dat()), BytesOf(reversed));
        EXPECT_EQ(ReadAll(board.dataDir / "FAREAS.BAK"), old);
    }
    {
        SCOPED_TRACE("quiet");
        Afresh();
        const CliRun r = Edit(reversing, {.quiet = true});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(ReadAll(Dat()), BytesOf(reversed));
    }
    {
        SCOPED_TRACE("the areas as they were");
        Afresh();
        const ino_t inode = InodeOf(Dat());
        const std::vector<uint8_t> bak = ReadAll(board.dataDir / "FAREAS.BAK");
        const CliRun r = Edit(keeping);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "kept\n");
        EXPECT_EQ(InodeOf(Dat()), inode);
        EXPECT_EQ(ReadAll(board.dataDir / "FAREAS.BAK"), bak);
        EXPECT_FALSE(fs::exists(board.dataDir / "FAREAS.B01"));
    }
    ExpectWorkCopyUntouched();
}

// The temporary files a killed write-back left beside the board's go
// before the next one writes; a dry run leaves them, as it writes nothing.
TEST_F(FrameTest, WhatAKilledWriteBackLeftGoes) {
    const std::vector<std::string> left = {".FAREAS.DAT.daxor-Ab12Cd", ".FAREAS.IDX.daxor-x9Y8z7", ".FAREAS.BAK.daxor-000000"};
    for (const std::string& name : left) PutBytes(board.dataDir / name, {'t'});
    CliRun r = RunCommandIn(work, {"sort", "--by=path", "--dry-run"});
    EXPECT_EQ(r.code, 0) << r.err;
    for (const std::string& name : left) EXPECT_TRUE(fs::exists(board.dataDir / name)) << name;
    r = RunCommandIn(work, {"sort", "--by=path"});
    EXPECT_EQ(r.code, 0) << r.err;
    for (const std::string& name : left) EXPECT_FALSE(fs::exists(board.dataDir / name)) << name;
}

// A rewrite in place that stops half way (an I/O error at its flush)
// leaves FAREAS.DAT perhaps damaged. The new areas are nowhere but in
// what the command kept of them: no session may go on from this
// directory's work copy, which holds an earlier session's edits, and the
// lines and the note name where the new areas and the old board are.
TEST_F(FrameTest, ARewriteInPlaceThatStopsSendsNoSessionToAnotherWorkCopy) {
    const std::vector<uint8_t> old = ReadAll(Dat());
    fileFaults.noTempDir = board.dataDir.string();
    fileFaults.commitFaultFile = "FAREAS.DAT";
    fileFaults.syncError = EIO;
    StartHeadlessBackend({});
    int code = 0;
    try {
        RunCommandIn(work, kReverseSort);
    } catch (const ProgramExit& e) {
        code = e.code;
    }
    StopHeadlessBackend();
    fileFaults = FileFaults{};
    EXPECT_EQ(code, EIO);
    EXPECT_EQ(ReadAll(work / "FAREAS.BAK"), old);
    ExpectWorkCopyUntouched();
    const std::vector<uint8_t> note = ReadAll(work / "FAREAS.DAX.unfinished");
    const std::string noteText(note.begin(), note.end());
    const fs::path kept = work / "FAREAS.NEW";
    EXPECT_EQ(ReadAll(kept), BytesOf(reversed)) << "the new areas are kept nowhere";
    EXPECT_NE(noteText.find(kept.string()), std::string::npos) << noteText;

    const RunResult start = RunProgramWith(work, Typed({'x'}));
    EXPECT_EQ(start.exitCode, 202) << "a session went on from the earlier session's work copy";
    ExpectWorkCopyUntouched();
    const CliRun again = RunCommandIn(work, kReverseSort);
    EXPECT_EQ(again.code, kInputRefused);
    EXPECT_NE(again.err.find(kept.string()), std::string::npos) << again.err;
}

}  // namespace
