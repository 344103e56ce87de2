// The write-back at the end of a session: how FAREAS.DAT, its backup
// FAREAS.BAK and FAREAS.IDX come out of every way it can go, and that it
// reads the work copy the session has open rather than whatever file the
// name stands for by then.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "data/area_file.h"
#include "data/area_index.h"
#include "data/backup_generations.h"
#include "data/board_config.h"
#include "data/file_copy.h"
#include "data/write_back.h"
#include "platform/file_faults.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "support/board_test.h"
#include "support/program_runner.h"
#include "ui/screen_primitives.h"
#include "ui/window_stack.h"

namespace fs = std::filesystem;

namespace {

std::vector<AreaRecord> AreasOf(const std::vector<uint8_t>& bytes) {
    std::vector<AreaRecord> areas(bytes.size() / sizeof(AreaRecord));
    if (!areas.empty()) std::memcpy(areas.data(), bytes.data(), areas.size() * sizeof(AreaRecord));
    return areas;
}

std::vector<uint8_t> BytesOf(const std::vector<AreaRecord>& areas) {
    std::vector<uint8_t> bytes(areas.size() * sizeof(AreaRecord));
    if (!areas.empty()) std::memcpy(bytes.data(), areas.data(), bytes.size());
    return bytes;
}

void WriteBytesTo(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct stat StatOf(const fs::path& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st;
}

// Temporary files of this program left anywhere the test looks.
std::vector<std::string> LeftoverTemps(const std::vector<fs::path>& dirs) {
    std::vector<std::string> out;
    for (const fs::path& dir : dirs)
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().find(".daxor-") != std::string::npos) out.push_back(e.path().string());
    return out;
}

enum class Dat { Old, WorkCopy };
enum class Bak { Previous, OldDat };
enum class Idx { Old, Rebuilt, Missing, Empty };

struct WriteBackCase {
    const char* name;
    // The situation.
    bool noTempInDataDir = false;
    const char* readOnly = "";       // a board file that cannot be opened for writing
    const char* readOnlyAtEnd = "";  // one made so during the session
    const char* linked = "";         // a board file given a second name before the start
    bool indexMissing = false;
    const char* faultFile = "";  // whose temporary file, sync or rename fails
    int createError = 0;
    const char* fullDiskFile = "";  // whose writes find the disk full
    int syncError = 0;
    int renameError = 0;
    bool noHardLinks = false;
    // The outcome.
    bool endsAtStart = false;  // before the browser, so nothing was edited
    int exitCode = 0;
    const char* box = "";       // the error box's message
    const char* reported = "";  // the file the line on standard error names
    const char* ioText = nullptr;  // the run-time error's text, if not the system's
    const char* spaceFor = "";     // the new file the full-disk line says needs room
    Dat dat = Dat::WorkCopy;
    Bak bak = Bak::OldDat;
    Idx idx = Idx::Rebuilt;
    bool inPlace = false;  // FAREAS.DAT keeps its inode
    bool unfinished = false;  // the note of an unfinished update stays for the next start
};

const char* const kFullDisk = "Error while updating FAREAS.DAT or FAREAS.DAX. Halting...";

const WriteBackCase kCases[] = {
    {.name = "YesKeepsTheReplacedAreaFileAsBackup"},
    {.name = "BackupIsCopiedWhereNoLinkCanBeMade", .noHardLinks = true},
    // FAREAS.BAK is rewritten in place as a copy of the old file, with its
    // bits, before the first byte of FAREAS.DAT is overwritten.
    {.name = "DirectoryTakingNoNewFileRewritesInPlaceBehindTheBackupRewritten", .noTempInDataDir = true, .inPlace = true},
    {.name = "NeitherNewFileNorWritableAreaFileEndsTheStart",
     .noTempInDataDir = true,
     .readOnly = "FAREAS.DAT",
     .endsAtStart = true,
     .exitCode = 201,
     .box = "This program was unable to open FAREAS.DAT. Halting...",
     .reported = "FAREAS.DAT",
     .dat = Dat::Old,
     .bak = Bak::Previous,
     .idx = Idx::Old},
    {.name = "NeitherNewFileNorWritableIndexEndsTheStart",
     .noTempInDataDir = true,
     .readOnly = "FAREAS.IDX",
     .endsAtStart = true,
     .exitCode = 204,
     .box = "This program was unable to open FAREAS.IDX. Halting...",
     .reported = "FAREAS.IDX",
     .dat = Dat::Old,
     .bak = Bak::Previous,
     .idx = Idx::Old},
    {.name = "MissingIndexThatCannotBeCreatedEndsTheStart",
     .noTempInDataDir = true,
     .indexMissing = true,
     .endsAtStart = true,
     .exitCode = 204,
     .box = "This program was unable to open FAREAS.IDX. Halting...",
     .reported = "FAREAS.IDX",
     .dat = Dat::Old,
     .bak = Bak::Previous,
     .idx = Idx::Missing},
    {.name = "EioAtTheSyncIsAnIoFailure",
     .faultFile = "FAREAS.DAT",
     .syncError = EIO,
     .exitCode = EIO,
     .reported = "FAREAS.DAT",
     .dat = Dat::Old,
     .bak = Bak::Previous,
     .idx = Idx::Old},
    // The backup is kept before the new file takes the name, so it holds
    // the old FAREAS.DAT, which is what FAREAS.DAT still holds as well;
    // the old index was emptied just before the rename.
    {.name = "EioAtTheRenameIsAnIoFailure",
     .faultFile = "FAREAS.DAT",
     .renameError = EIO,
     .exitCode = EIO,
     .reported = "FAREAS.DAT",
     .dat = Dat::Old,
     .bak = Bak::OldDat,
     .idx = Idx::Empty},
    {.name = "FullDiskAtTheSyncIsAShortWrite",
     .faultFile = "FAREAS.DAT",
     .syncError = ENOSPC,
     .exitCode = 203,
     .box = kFullDisk,
     .spaceFor = "FAREAS.DAT",
     .dat = Dat::Old,
     .bak = Bak::Previous,
     .idx = Idx::Old},
    {.name = "BackupThatCannotBeRenamedLeavesTheAreaFile",
     .faultFile = "FAREAS.BAK",
     .renameError = EIO,
     .exitCode = EIO,
     .reported = "FAREAS.BAK",
     .dat = Dat::Old,
     .bak = Bak::Previous,
     .idx = Idx::Old},
    {.name = "BackupCopyOnAFullDiskLeavesTheAreaFile",
     .faultFile = "FAREAS.BAK",
     .syncError = EDQUOT,
     .noHardLinks = true,
     .exitCode = 203,
     .box = kFullDisk,
     .spaceFor = "FAREAS.BAK",
     .dat = Dat::Old,
     .bak = Bak::Previous,
     .idx = Idx::Old},
    // The new index is complete beside the old one before FAREAS.DAT
    // changes; once it has changed, an index that cannot take its place is
    // left empty: the old one maps names to records that have moved.
    {.name = "EioAtTheIndexRenameNamesTheIndex",
     .faultFile = "FAREAS.IDX",
     .renameError = EIO,
     .exitCode = EIO,
     .reported = "FAREAS.IDX",
     .idx = Idx::Empty},
    {.name = "EioAtTheIndexSyncLeavesBothFiles",
     .faultFile = "FAREAS.IDX",
     .syncError = EIO,
     .exitCode = EIO,
     .reported = "FAREAS.IDX",
     .dat = Dat::Old,
     .bak = Bak::Previous,
     .idx = Idx::Old},
    {.name = "IndexOnAFullDiskLeavesBothFilesAndNamesTheRoom",
     .fullDiskFile = "FAREAS.IDX",
     .exitCode = 203,
     .box = kFullDisk,
     .spaceFor = "FAREAS.IDX",
     .dat = Dat::Old,
     .bak = Bak::Previous,
     .idx = Idx::Old},
    // In place, FAREAS.DAT is whole before the index is written: an index
    // that does not fit is left empty, and the next start is told.
    {.name = "IndexOnAFullDiskInPlaceIsEmptied",
     .noTempInDataDir = true,
     .fullDiskFile = "FAREAS.IDX",
     .exitCode = 203,
     .box = kFullDisk,
     .spaceFor = "FAREAS.IDX",
     .idx = Idx::Empty,
     .inPlace = true,
     .unfinished = true},
    {.name = "IndexWithNoRoomForANewFileAtTheEndLeavesBothFiles",
     .faultFile = "FAREAS.IDX",
     .createError = EACCES,
     .exitCode = 204,
     .box = "This program was unable to open FAREAS.IDX. Halting...",
     .reported = "FAREAS.IDX",
     .dat = Dat::Old,
     .bak = Bak::Previous,
     .idx = Idx::Old},
    // Past the first write in place the old file is in FAREAS.BAK, and the
    // next start is told that the update did not finish.
    {.name = "EioAtTheSyncInPlaceIsAnIoFailure",
     .noTempInDataDir = true,
     .faultFile = "FAREAS.DAT",
     .syncError = EIO,
     .exitCode = EIO,
     .reported = "FAREAS.DAT",
     .idx = Idx::Empty,
     .inPlace = true,
     .unfinished = true},
    // A rename would ignore the protection a sysop set meanwhile.
    {.name = "AreaFileMadeReadOnlyDuringTheSessionIsRefused",
     .readOnlyAtEnd = "FAREAS.DAT",
     .exitCode = 201,
     .box = "This program was unable to open FAREAS.DAT. Halting...",
     .reported = "FAREAS.DAT",
     .dat = Dat::Old,
     .bak = Bak::Previous,
     .idx = Idx::Old},
    {.name = "IndexMadeReadOnlyDuringTheSessionIsRefused",
     .readOnlyAtEnd = "FAREAS.IDX",
     .exitCode = 204,
     .box = "This program was unable to open FAREAS.IDX. Halting...",
     .reported = "FAREAS.IDX",
     .dat = Dat::Old,
     .bak = Bak::Previous,
     .idx = Idx::Old},
    // Every name of a file with hard links sees the new contents; the
    // backup is a copy, which the rewrite in place leaves alone.
    {.name = "LinkedAreaFileIsRewrittenInPlaceBehindABackupCopy", .linked = "FAREAS.DAT", .inPlace = true},
    {.name = "LinkedIndexIsRewrittenInPlace", .linked = "FAREAS.IDX"},
    {.name = "BackupThatIsASecondNameOfTheAreaFileIsMadeACopy", .linked = "FAREAS.BAK", .inPlace = true},
};

// The case's name in failure messages and, in place of its index, in
// ctest's test name (a name generator as well would put it there twice).
void PrintTo(const WriteBackCase& c, std::ostream* os) { *os << c.name; }

class WriteBackRun : public BoardTest, public ::testing::WithParamInterface<WriteBackCase> {};

TEST_P(WriteBackRun, LeavesTheBoardsFilesAsExpected) {
    const WriteBackCase& c = GetParam();
    WriteTheBoard();
    const fs::path dat = board.dataDir / "FAREAS.DAT";
    const fs::path idx = board.dataDir / "FAREAS.IDX";
    const fs::path bak = board.dataDir / "FAREAS.BAK";
    fs::permissions(dat, fs::perms(0640));
    WriteBytesTo(bak, {'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'});
    fs::permissions(bak, fs::perms(0604));
    if (c.indexMissing) fs::remove(idx);
    // A second name in another directory, or FAREAS.BAK as one of FAREAS.DAT.
    const fs::path otherName = scratch.path / "other-name";
    if (std::string(c.linked) == "FAREAS.BAK") {
        fs::remove(bak);
        fs::create_hard_link(dat, bak);
    } else if (*c.linked) {
        fs::create_hard_link(board.dataDir / c.linked, otherName);
    }
    const auto oldDat = ReadAll(dat);
    const auto oldIdx = ReadAll(idx);
    const auto previousBak = ReadAll(bak);
    const ino_t oldInode = StatOf(dat).st_ino;

    if (c.noTempInDataDir) fileFaults.noTempDir = board.dataDir.string();
    if (*c.readOnly) fileFaults.refuseOpen = board.dataPath + c.readOnly;
    if (*c.readOnlyAtEnd) fileFaults.refuseWriteCheck = board.dataPath + c.readOnlyAtEnd;
    fileFaults.fullDiskFile = c.fullDiskFile;
    fileFaults.commitFaultFile = c.faultFile;
    fileFaults.createError = c.createError;
    fileFaults.syncError = c.syncError;
    fileFaults.renameError = c.renameError;
    fileFaults.noHardLinks = c.noHardLinks;
    // Ins at the first area changes every record number; then Esc and Yes.
    // A key for a box that ends the program follows.
    const RunResult r = RunProgramWith(work, c.endsAtStart ? Typed({'x'}) : Typed({key::Ins, key::Esc, 'y', 'x'}));
    const std::string fatalReport = LastFatalReport();
    fileFaults = FileFaults{};

    ASSERT_FALSE(r.scriptExhausted) << r.failure;
    EXPECT_EQ(r.exitCode, c.exitCode);
    if (*c.box) {
        ASSERT_FALSE(r.frames.empty());
        EXPECT_NE(FrameText(r.frames.back(), 11, 6, 74).find(c.box), std::string::npos);
    }
    // A box names no file: the line after it does. An unexpected I/O
    // failure has no box, and its line names the error as well.
    if (*c.box && *c.reported) {
        EXPECT_NE(fatalReport.find(board.dataPath + c.reported), std::string::npos) << fatalReport;
    }
    if (!*c.box && *c.reported) {
        EXPECT_NE(r.ioReport.find(board.dataPath + c.reported), std::string::npos) << r.ioReport;
        EXPECT_NE(r.ioReport.find(c.ioText ? c.ioText : std::strerror(c.exitCode)), std::string::npos) << r.ioReport;
    } else {
        EXPECT_EQ(r.ioReport, "");
    }

    const auto workCopy = ReadAll(work / "FAREAS.DAX");
    if (c.endsAtStart) {
        EXPECT_TRUE(workCopy.empty() || workCopy == oldDat) << "nothing was edited";
    } else {
        EXPECT_EQ(workCopy.size(), oldDat.size() + sizeof(AreaRecord)) << "the session's edit is kept";
    }
    if (*c.spaceFor) {
        const std::string file = c.spaceFor;
        const size_t needed = file == "FAREAS.DAT"   ? workCopy.size()
                              : file == "FAREAS.IDX" ? IndexBytes(AreasOf(workCopy)).size()
                                                     : oldDat.size();
        const std::string line = fs::absolute(board.dataDir).string() + ": " + std::to_string(needed) +
                                 " bytes needed for the new " + file + ": " + std::strerror(c.syncError ? c.syncError : ENOSPC);
        EXPECT_NE(fatalReport.find(line), std::string::npos) << fatalReport;
    }
    EXPECT_EQ(ReadAll(dat), c.dat == Dat::Old ? oldDat : workCopy);
    EXPECT_EQ(StatOf(dat).st_mode & 07777, 0640u);
    EXPECT_EQ(StatOf(dat).st_ino == oldInode, c.dat == Dat::Old || c.inPlace);
    EXPECT_EQ(ReadAll(bak), c.bak == Bak::Previous ? previousBak : oldDat);
    EXPECT_EQ(StatOf(bak).st_mode & 07777, c.bak == Bak::Previous ? 0604u : 0640u);
    switch (c.idx) {
        case Idx::Old: EXPECT_EQ(ReadAll(idx), oldIdx); break;
        case Idx::Rebuilt: EXPECT_EQ(ReadAll(idx), IndexBytes(AreasOf(workCopy))); break;
        case Idx::Missing: EXPECT_FALSE(fs::exists(idx)); break;
        case Idx::Empty: EXPECT_EQ(ReadAll(idx), std::vector<uint8_t>{}); break;
    }
    if (fs::exists(otherName)) {
        EXPECT_EQ(ReadAll(otherName), ReadAll(board.dataDir / c.linked)) << "every name sees the update";
    }
    EXPECT_EQ(LeftoverTemps({board.dataDir, work}), std::vector<std::string>{});
    EXPECT_EQ(fs::exists(work / "FAREAS.DAX.unfinished"), c.unfinished);
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteBackRun, ::testing::ValuesIn(kCases));

// A commit may block for seconds in fsync or rename: what the sysop sees
// meanwhile is the finished bar of the step, not a frame the rate limit
// held back.
class WriteBackScreen : public BoardTest {};

TEST_F(WriteBackScreen, EachCommitFollowsTheFrameOfItsFinishedBar) {
    for (const bool inPlace : {false, true}) {
        WriteTheBoard();
        if (inPlace) fileFaults.noTempDir = board.dataDir.string();
        const RunResult r = RunProgramWith(work, Typed({key::Esc, 'y'}));
        fileFaults = FileFaults{};
        ASSERT_FALSE(r.scriptExhausted) << r.failure;
        ASSERT_EQ(r.exitCode, 0);
        std::vector<std::string> steps;  // the update box's text at each full bar shown
        for (const auto& frame : HeadlessPresentedFrames()) {
            const std::string box = FrameText(frame, 13, 7, 33);
            if (box.starts_with("Updating") && FrameText(frame, 16, 67, 73) == "  100% ") steps.push_back(box);
        }
        const std::vector<std::string> expected = {"Updating area records . . .", "Updating index . . .       "};
        EXPECT_EQ(steps, expected) << (inPlace ? "in place" : "replaced");
    }
}

// An update in place that fails part-way: FAREAS.DAT is damaged, but a
// whole copy of the old one was kept first (FAREAS.BAK beside it
// rewritten, or one in the work directory where there is none), the line
// on standard error says where everything is, and the next start goes on
// from the work copy, so that leaving with Yes finishes the update without
// taking the damaged file for a backup.
class UnfinishedUpdate : public BoardTest {};

TEST_F(UnfinishedUpdate, TheOldFileIsKeptAndTheNextSessionFinishesTheUpdate) {
    // FAREAS.BAK beside it, none, or a link to someone else's file (which is
    // never written: the copy then goes to the work directory).
    enum class Bak { File, None, Link };
    const fs::path outside = scratch.path / "outside";
    for (const Bak was : {Bak::File, Bak::None, Bak::Link}) {
        SCOPED_TRACE(static_cast<int>(was));
        const bool bakThere = was == Bak::File;
        fs::remove_all(work);
        fs::create_directories(work);
        WriteTheBoard();
        const fs::path dat = board.dataDir / "FAREAS.DAT";
        const fs::path idx = board.dataDir / "FAREAS.IDX";
        const fs::path bak = board.dataDir / "FAREAS.BAK";
        fs::remove(bak);
        WriteBytesTo(outside, {'m', 'i', 'n', 'e'});
        if (was == Bak::File) WriteBytesTo(bak, {'p', 'r', 'e', 'v'});
        if (was == Bak::Link) fs::create_symlink(outside, bak);
        const auto oldDat = ReadAll(dat);
        fileFaults.noTempDir = board.dataDir.string();
        fileFaults.commitFaultFile = "FAREAS.DAT";
        fileFaults.syncError = EIO;
        const RunResult first = RunProgramWith(work, Typed({key::Ins, key::Esc, 'y'}));
        const std::string line = UnfinishedWriteNote();
        fileFaults.commitFaultFile.clear();
        fileFaults.syncError = 0;
        EXPECT_EQ(first.exitCode, EIO);
        const fs::path kept = bakThere ? bak : work / "FAREAS.BAK";
        EXPECT_EQ(ReadAll(kept), oldDat);
        for (const fs::path& named : {dat, kept, work / "FAREAS.DAX"}) {
            EXPECT_NE(line.find(fs::absolute(named).lexically_normal().string()), std::string::npos) << line;
        }
        EXPECT_NE(line.find("may be damaged"), std::string::npos) << line;
        ASSERT_TRUE(fs::exists(work / "FAREAS.DAX.unfinished"));
        const auto edited = ReadAll(work / "FAREAS.DAX");
        ASSERT_EQ(edited.size(), oldDat.size() + sizeof(AreaRecord));

        // A key for the message, then Esc and Yes; the directory still
        // takes no new file.
        const RunResult second = RunProgramWith(work, Typed({'x', key::Esc, 'y'}));
        fileFaults = FileFaults{};
        ASSERT_FALSE(second.scriptExhausted) << second.failure;
        EXPECT_EQ(second.exitCode, 0);
        ASSERT_FALSE(second.frames.empty());
        EXPECT_NE(FrameText(second.frames[0], 11).find("The last update did not finish: work goes on from FAREAS.DAX"),
                  std::string::npos);
        EXPECT_EQ(ReadAll(dat), edited);
        EXPECT_EQ(ReadAll(idx), IndexBytes(AreasOf(edited)));
        EXPECT_EQ(ReadAll(kept), oldDat) << "the damaged file is no backup";
        EXPECT_FALSE(fs::exists(work / "FAREAS.DAX.unfinished"));
        EXPECT_EQ(UnfinishedWriteNote(), "");
        EXPECT_EQ(ReadAll(outside), (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
    }
}

// Whatever the name FAREAS.DAX stands for by the end, the board gets the
// records the session has open: another program (or a second session) may
// have put a different file under that name.
class OpenWorkCopy : public BoardSessionTest {};

TEST_F(OpenWorkCopy, CopyBackAndIndexReadTheOpenFile) {
    // The session's work copy: the board's areas in reverse order.
    const auto sessionBytes = BytesOf({board.areas.rbegin(), board.areas.rend()});
    WriteBytesTo(work / "FAREAS.DAX", sessionBytes);
    ASSERT_TRUE(OpenAreaFile());
    // Someone puts another file under the name: three areas, other names.
    WriteBytesTo(work / "planted", BytesOf({MakeArea(70, "x", "PLANT0"), MakeArea(71, "y", ""), MakeArea(72, "z", "PLANT2")}));
    fs::rename(work / "planted", work / "FAREAS.DAX");

    AreaRecord rec;
    ReadAreaAt(3, rec);  // wherever the session left the file position, the copy starts at 0
    SaveWindow(5, 12, 4, 72);  // the update box the write-back writes into
    EXPECT_EQ(WriteBackBoard(WriteBackPlan{}, AreaFile).result, WriteBackResult::Done);
    EXPECT_EQ(ReadAll(board.dataDir / "FAREAS.DAT"), sessionBytes);
    EXPECT_EQ(ReadAll(board.dataDir / "FAREAS.IDX"), IndexBytes(AreasOf(sessionBytes)));
}


// A FAREAS.DAT that holds the work copy's bytes already is not copied, but
// its bar tells the very notes the copy would: the sysop sees the same
// pictures either way.
class UnchangedWriteBackProgress : public BoardSessionTest {};

TEST_F(UnchangedWriteBackProgress, TellsTheNotesOfTheCopyItDoesNotMake) {
    // Two of the copy's blocks and part of a third.
    std::vector<AreaRecord> areas;
    for (int i = 0; i < 1500; ++i) areas.push_back(MakeArea(i, "Area " + std::to_string(i), "A" + std::to_string(i)));
    const std::vector<uint8_t> bytes = BytesOf(areas);
    WriteBytesTo(work / "FAREAS.DAX", bytes);
    ASSERT_TRUE(OpenAreaFile());
    const fs::path dat = board.dataDir / "FAREAS.DAT";
    using Note = std::tuple<ProgressNote::Stage, int64_t, int64_t, int64_t, int64_t>;
    // The notes of a write-back over a FAREAS.DAT of these bytes, and
    // whether it wrote FAREAS.DAT.
    const auto notesOf = [&](const std::vector<uint8_t>& onBoard, bool written) {
        WriteBytesTo(dat, onBoard);
        std::vector<Note> notes;
        const ProgressReport report = [&notes](const ProgressNote& n) {
            if (n.part == ProgressNote::Part::Copy) notes.emplace_back(n.stage, n.position, n.count, n.written, n.total);
        };
        const WriteBackOutcome outcome = WriteBackBoard(WriteBackPlan{}, AreaFile, report);
        EXPECT_EQ(outcome.result, WriteBackResult::Done);
        EXPECT_EQ(outcome.areaFileWritten, written);
        return notes;
    };
    std::vector<uint8_t> edited = bytes;
    edited.back() ^= 1;
    const std::vector<Note> copied = notesOf(edited, true);
    const std::vector<Note> told = notesOf(bytes, false);
    EXPECT_EQ(copied.size(), 6u) << "a begin, three blocks, the end and done";
    EXPECT_EQ(told, copied);
}

// ---- backups by generation ----

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// What a generation's name is to hold after the write-back: the bytes of
// its own name as some name had them before, the old FAREAS.DAT, or
// nothing at all.
struct Held {
    const char* name;
    const char* bytes;  // nullptr: no file of that name
};
constexpr const char* kOldBoard = "the old FAREAS.DAT";

class BackupGenerations : public BoardTest {
protected:
    fs::path Data(const char* name) const { return board.dataDir / name; }

    // The board written afresh, an empty work directory beside it, and
    // these generations kept beside FAREAS.DAT.
    void Afresh(std::initializer_list<const char*> generations) {
        fs::remove_all(work);
        fs::create_directories(work);
        fs::remove_all(board.dataDir);
        WriteTheBoard();
        KeepAs(board.dataDir, generations);
    }

    // Each name given holds its own name in lower case as its bytes.
    static void KeepAs(const fs::path& dir, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            std::string text = name;
            for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            WriteBytesTo(dir / name, Bytes(text));
        }
    }

    static void ExpectHeld(const fs::path& dir, const std::vector<Held>& held, const std::vector<uint8_t>& oldDat) {
        for (const Held& h : held) {
            SCOPED_TRACE(h.name);
            const fs::path p = dir / h.name;
            if (h.bytes == nullptr) {
                EXPECT_FALSE(fs::exists(fs::symlink_status(p))) << p;
                continue;
            }
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(p))) << p << " is to be a file of its own";
            EXPECT_EQ(ReadAll(p), std::string(h.bytes) == kOldBoard ? oldDat : Bytes(h.bytes));
        }
    }
};

// A session opened to look and left with Yes: yesterday's board stays in
// FAREAS.BAK, FAREAS.DAT is not written at all, and the index, stale
// here, is written afresh all the same, whether FAREAS.DAT would have been
// replaced or rewritten in place.
TEST_F(BackupGenerations, AnUnchangedBoardReplacesNothingAndMovesNoBackup) {
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "rewritten in place" : "replaced");
        Afresh({"FAREAS.BAK", "FAREAS.B01"});
        WriteBytesTo(Data("FAREAS.IDX"), {});
        const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
        for (const char* name : {"FAREAS.DAT", "FAREAS.BAK", "FAREAS.B01"}) fs::last_write_time(Data(name), past);
        const auto oldDat = ReadAll(Data("FAREAS.DAT"));
        const ino_t inodes[] = {StatOf(Data("FAREAS.DAT")).st_ino, StatOf(Data("FAREAS.BAK")).st_ino, StatOf(Data("FAREAS.B01")).st_ino};

        if (inPlace) fileFaults.noTempDir = board.dataDir.string();
        const RunResult r = RunProgramWith(work, Typed({key::Esc, 'y'}));
        fileFaults = FileFaults{};
        ASSERT_FALSE(r.scriptExhausted) << r.failure;
        EXPECT_EQ(r.exitCode, 0) << r.ioReport;

        EXPECT_EQ(ReadAll(Data("FAREAS.DAT")), oldDat);
        const char* names[] = {"FAREAS.DAT", "FAREAS.BAK", "FAREAS.B01"};
        for (size_t i = 0; i < std::size(names); ++i) {
            EXPECT_EQ(StatOf(Data(names[i])).st_ino, inodes[i]) << names[i];
            EXPECT_EQ(fs::last_write_time(Data(names[i])), past) << names[i] << " was written";
        }
        ExpectHeld(board.dataDir, {{"FAREAS.BAK", "fareas.bak"}, {"FAREAS.B01", "fareas.b01"}, {"FAREAS.B02", nullptr}}, oldDat);
        EXPECT_FALSE(fs::exists(work / "FAREAS.BAK"));
        EXPECT_EQ(ReadAll(Data("FAREAS.IDX")), IndexBytes(board.areas));
        EXPECT_EQ(LeftoverTemps({board.dataDir, work}), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(work / "FAREAS.DAX.unfinished"));
    }
}

// A board that changed moves every generation on by exactly one step: the
// old FAREAS.DAT becomes FAREAS.BAK, the one that would go past the count
// is dropped, and names past the count are left alone.
TEST_F(BackupGenerations, AChangedBoardMovesEachGenerationOneStep) {
    struct Case {
        const char* name;
        const char* backups;  // DAXOR_BACKUPS, nullptr for none
        std::vector<Held> held;
    };
    const Case cases[] = {
        {"the default, nine",
         nullptr,
         {{"FAREAS.BAK", kOldBoard}, {"FAREAS.B01", "fareas.bak"}, {"FAREAS.B02", "fareas.b01"}, {"FAREAS.B03", "fareas.b02"},
          {"FAREAS.B04", "fareas.b03"}, {"FAREAS.B05", nullptr}}},
        {"FAREAS.BAK alone",
         "0",
         {{"FAREAS.BAK", kOldBoard}, {"FAREAS.B01", "fareas.b01"}, {"FAREAS.B02", "fareas.b02"}, {"FAREAS.B03", "fareas.b03"},
          {"FAREAS.B04", nullptr}}},
        {"two, with one past them",
         "2",
         {{"FAREAS.BAK", kOldBoard}, {"FAREAS.B01", "fareas.bak"}, {"FAREAS.B02", "fareas.b01"}, {"FAREAS.B03", "fareas.b03"},
          {"FAREAS.B04", nullptr}}},
        {"three, all of them there",
         "3",
         {{"FAREAS.BAK", kOldBoard}, {"FAREAS.B01", "fareas.bak"}, {"FAREAS.B02", "fareas.b01"}, {"FAREAS.B03", "fareas.b02"},
          {"FAREAS.B04", nullptr}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnvGuard restore("DAXOR_BACKUPS");
        if (c.backups) setenv("DAXOR_BACKUPS", c.backups, 1);
        Afresh({"FAREAS.BAK", "FAREAS.B01", "FAREAS.B02", "FAREAS.B03"});
        const auto oldDat = ReadAll(Data("FAREAS.DAT"));
        const ino_t bakInode = StatOf(Data("FAREAS.BAK")).st_ino;

        const RunResult r = RunProgramWith(work, Typed({key::Ins, key::Esc, 'y'}));
        ASSERT_FALSE(r.scriptExhausted) << r.failure;
        EXPECT_EQ(r.exitCode, 0) << r.ioReport;
        const auto workCopy = ReadAll(work / "FAREAS.DAX");
        EXPECT_EQ(ReadAll(Data("FAREAS.DAT")), workCopy);
        EXPECT_EQ(ReadAll(Data("FAREAS.IDX")), IndexBytes(AreasOf(workCopy)));
        ExpectHeld(board.dataDir, c.held, oldDat);
        // Moved on by a second name, not a copy: a generation costs no room
        // of its own until FAREAS.BAK is replaced.
        if (std::string(c.held[1].bytes ? c.held[1].bytes : "") == "fareas.bak") {
            EXPECT_EQ(StatOf(Data("FAREAS.B01")).st_ino, bakInode);
        }
        EXPECT_EQ(LeftoverTemps({board.dataDir, work}), std::vector<std::string>{});
    }
}

// A data directory that takes no new file can rename nothing either: the
// generations are the work directory's, and the data directory's own
// FAREAS.BAK is still kept a copy of the old FAREAS.DAT, as before.
TEST_F(BackupGenerations, GoToTheWorkDirectoryWhereTheDataDirectoryTakesNoNewFile) {
    WriteTheBoard();
    KeepAs(work, {"FAREAS.BAK", "FAREAS.B01"});
    WriteBytesTo(Data("FAREAS.BAK"), Bytes("beside the board"));
    const auto oldDat = ReadAll(Data("FAREAS.DAT"));
    const ino_t datInode = StatOf(Data("FAREAS.DAT")).st_ino;
    fileFaults.noTempDir = board.dataDir.string();
    const RunResult r = RunProgramWith(work, Typed({key::Ins, key::Esc, 'y'}));
    fileFaults = FileFaults{};
    ASSERT_FALSE(r.scriptExhausted) << r.failure;
    EXPECT_EQ(r.exitCode, 0) << r.ioReport;
    EXPECT_EQ(ReadAll(Data("FAREAS.DAT")), ReadAll(work / "FAREAS.DAX"));
    EXPECT_EQ(StatOf(Data("FAREAS.DAT")).st_ino, datInode) << "rewritten in place";
    ExpectHeld(work, {{"FAREAS.BAK", kOldBoard}, {"FAREAS.B01", "fareas.bak"}, {"FAREAS.B02", "fareas.b01"}, {"FAREAS.B03", nullptr}},
               oldDat);
    ExpectHeld(board.dataDir, {{"FAREAS.BAK", kOldBoard}, {"FAREAS.B01", nullptr}}, oldDat);
    EXPECT_EQ(LeftoverTemps({board.dataDir, work}), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(work / "FAREAS.DAX.unfinished"));
}

// A link planted at a generation's name is no generation: the one below
// takes the name by a rename that replaces the link, and the file it
// names is never written. A link at FAREAS.BAK is replaced as it always
// was.
TEST_F(BackupGenerations, ALinkAtAGenerationsNameIsReplacedNeverWrittenThrough) {
    struct Case {
        const char* name;
        std::vector<const char*> files, links;
        std::vector<Held> held;
    };
    const Case cases[] = {
        {"links at FAREAS.B01 and FAREAS.B03",
         {"FAREAS.BAK", "FAREAS.B02"},
         {"FAREAS.B01", "FAREAS.B03"},
         {{"FAREAS.BAK", kOldBoard}, {"FAREAS.B01", "fareas.bak"}, {"FAREAS.B02", nullptr}, {"FAREAS.B03", "fareas.b02"}}},
        {"a link at FAREAS.BAK",
         {"FAREAS.B01"},
         {"FAREAS.BAK"},
         {{"FAREAS.BAK", kOldBoard}, {"FAREAS.B01", nullptr}, {"FAREAS.B02", "fareas.b01"}}},
    };
    ScopedEnv three("DAXOR_BACKUPS", "3");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Afresh({});
        for (const char* name : c.files) KeepAs(board.dataDir, {name});
        std::vector<fs::path> outside;
        for (const char* name : c.links) {
            outside.push_back(scratch.path / (std::string("outside-") + name));
            WriteBytesTo(outside.back(), Bytes("someone else's"));
            fs::create_symlink(outside.back(), Data(name));
        }
        const auto oldDat = ReadAll(Data("FAREAS.DAT"));
        const RunResult r = RunProgramWith(work, Typed({key::Ins, key::Esc, 'y'}));
        ASSERT_FALSE(r.scriptExhausted) << r.failure;
        EXPECT_EQ(r.exitCode, 0) << r.ioReport;
        ExpectHeld(board.dataDir, c.held, oldDat);
        for (const fs::path& p : outside) EXPECT_EQ(ReadAll(p), Bytes("someone else's")) << p;
    }
}

// A board copied in lower case: each generation is found in the case it
// has, a name not there yet is made in lower case too, and no second
// name in another case appears beside any of them.
TEST_F(BackupGenerations, KeepTheCaseOfALowerCaseBoard) {
    WriteTheBoard();
    for (const char* name : {"FAREAS.DAT", "FAREAS.IDX"}) {
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        fs::rename(Data(name), board.dataDir / lower);
    }
    WriteBytesTo(Data("fareas.bak"), Bytes("fareas.bak"));
    WriteBytesTo(Data("FAREAS.B01"), Bytes("fareas.b01"));
    const auto oldDat = ReadAll(Data("fareas.dat"));
    const RunResult r = RunProgramWith(work, Typed({key::Ins, key::Esc, 'y'}));
    ASSERT_FALSE(r.scriptExhausted) << r.failure;
    EXPECT_EQ(r.exitCode, 0) << r.ioReport;
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(board.dataDir)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"ARCHIVE.DAT", "fareas.dat", "fareas.idx", "fareas.bak", "fareas.b01", "fareas.b02"}));
    EXPECT_EQ(ReadAll(Data("fareas.dat")), ReadAll(work / "FAREAS.DAX"));
    ExpectHeld(board.dataDir, {{"fareas.bak", kOldBoard}, {"fareas.b01", "fareas.bak"}, {"fareas.b02", "fareas.b01"}}, oldDat);
}

// A rotation that fails leaves FAREAS.DAT and its index as they were, as a
// backup that cannot be kept does, and every generation under some name.
TEST_F(BackupGenerations, ARotationThatFailsLeavesTheBoardAsItWas) {
    struct Case {
        const char* name;
        const char* faultFile;
        int renameError;
        const char* fullDiskFile;
        int exitCode;
        std::string reported;  // in the I/O report, or the line after the box
        std::vector<Held> held;
    };
    const Case cases[] = {
        {"a generation that cannot be moved on", "FAREAS.B02", EIO, "", EIO, "FAREAS.B01",
         {{"FAREAS.BAK", "fareas.bak"}, {"FAREAS.B01", "fareas.b01"}, {"FAREAS.B02", nullptr}}},
        // Without hard links FAREAS.BAK is copied as FAREAS.B01, which finds
        // the disk full.
        {"no room for the copy of FAREAS.BAK", "", 0, "FAREAS.B01", 203, "10 bytes needed for the new FAREAS.B01: No space left on device",
         {{"FAREAS.BAK", "fareas.bak"}, {"FAREAS.B01", nullptr}, {"FAREAS.B02", "fareas.b01"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Afresh({"FAREAS.BAK", "FAREAS.B01"});
        const auto oldDat = ReadAll(Data("FAREAS.DAT"));
        const auto oldIdx = ReadAll(Data("FAREAS.IDX"));
        fileFaults.commitFaultFile = c.faultFile;
        fileFaults.renameError = c.renameError;
        fileFaults.fullDiskFile = c.fullDiskFile;
        fileFaults.noHardLinks = *c.fullDiskFile != '\0';
        const RunResult r = RunProgramWith(work, Typed({key::Ins, key::Esc, 'y', 'x'}));
        const std::string fatalReport = LastFatalReport();
        fileFaults = FileFaults{};
        ASSERT_FALSE(r.scriptExhausted) << r.failure;
        EXPECT_EQ(r.exitCode, c.exitCode);
        const std::string& told = c.exitCode == 203 ? fatalReport : r.ioReport;
        EXPECT_NE(told.find(c.reported), std::string::npos) << told;
        EXPECT_EQ(ReadAll(Data("FAREAS.DAT")), oldDat);
        EXPECT_EQ(ReadAll(Data("FAREAS.IDX")), oldIdx);
        EXPECT_EQ(ReadAll(work / "FAREAS.DAX").size(), oldDat.size() + sizeof(AreaRecord)) << "the session's edit is kept";
        ExpectHeld(board.dataDir, c.held, oldDat);
        EXPECT_EQ(LeftoverTemps({board.dataDir, work}), std::vector<std::string>{});
    }
}

// DAXOR_BACKUPS that is no count is said at the start, in a box (the
// screen hides standard error), and the default is kept.
TEST_F(BackupGenerations, ACountThatIsNoNumberIsSaidAndTheDefaultKept) {
    for (const char* given : {"many", "51", "-1", " 3"}) {
        SCOPED_TRACE(given);
        ScopedEnv bad("DAXOR_BACKUPS", given);
        Afresh({"FAREAS.BAK", "FAREAS.B01"});
        const auto oldDat = ReadAll(Data("FAREAS.DAT"));
        // A key for the box, then Ins, Esc and Yes.
        const RunResult r = RunProgramWith(work, Typed({'x', key::Ins, key::Esc, 'y'}));
        ASSERT_FALSE(r.scriptExhausted) << r.failure;
        EXPECT_EQ(r.exitCode, 0);
        ASSERT_FALSE(r.frames.empty());
        const std::string box = FrameText(r.frames[0], 11);
        EXPECT_NE(box.find(std::string("DAXOR_BACKUPS=") + given + " is not a number from 0 to 50"), std::string::npos) << box;
        ExpectHeld(board.dataDir, {{"FAREAS.BAK", kOldBoard}, {"FAREAS.B01", "fareas.bak"}, {"FAREAS.B02", "fareas.b01"}}, oldDat);
    }
}

TEST(BackupCount, ReadsDigitsUpToTheMost) {
    struct Case {
        const char* text;
        int older;
        bool refused;
    };
    const Case cases[] = {
        {"", kDefaultOlderBackups, false}, {"0", 0, false}, {"7", 7, false},   {"007", 7, false},
        {"50", 50, false},                 {"51", 9, true}, {"-1", 9, true},   {"3 ", 9, true},
        {"x", 9, true},                    {"1e3", 9, true}, {"99999999999999999999999", 9, true},
    };
    for (const Case& c : cases) {
        const BackupCount count = ReadBackupCount(c.text);
        EXPECT_EQ(count.older, c.older) << "'" << c.text << "'";
        EXPECT_EQ(count.isRefused, c.refused) << "'" << c.text << "'";
    }
}

TEST(GenerationNames, AreKnownInAnyCase) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"FAREAS.BAK", 0}, {"fareas.bak", 0},          {"FAREAS.B01", 1},         {"Fareas.b42", 42},
        {"FAREAS.B99", 99}, {"FAREAS.B00", std::nullopt}, {"FAREAS.B1", std::nullopt}, {"FAREAS.B100", std::nullopt},
        {"FAREAS.BX1", std::nullopt}, {"FAREAS.DAT", std::nullopt}, {"FAREAS.BAK.prev", std::nullopt},
    };
    for (const auto& [name, n] : cases) EXPECT_EQ(GenerationOfFileName(name), n) << name;
}

}  // namespace
