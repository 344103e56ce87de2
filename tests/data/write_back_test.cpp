// The write-back at the end of a session: how FAREAS.DAT, its backup
// FAREAS.BAK and FAREAS.IDX come out of every way it can go, and that it
// reads the work copy the session has open rather than whatever file the
// name stands for by then.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/area_file.h"
#include "data/area_index.h"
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

}  // namespace
