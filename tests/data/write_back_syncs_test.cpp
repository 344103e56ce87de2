// The order of the flushes and renames of a session's write-back, as the
// file layer noted them happening: a power cut keeps a renamed file's bytes
// only if they were flushed before the rename, and the rename only once
// its directory is flushed; the index never describes another FAREAS.DAT
// only if both new files are on the disk before either takes its name,
// and the old index is empty on the disk before the new FAREAS.DAT appears.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_faults.h"
#include "platform/keyboard.h"
#include "support/board_test.h"
#include "support/program_runner.h"

namespace fs = std::filesystem;

namespace {

struct Identity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const Identity&) const = default;
};

Identity IdentityOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
    return {st.st_dev, st.st_ino};
}

Identity IdentityOf(const SyncNote& n) { return {n.device, n.inode}; }

const char* StepName(SyncStep s) {
    switch (s) {
        case SyncStep::FileSync: return "sync";
        case SyncStep::Rename: return "rename to";
        case SyncStep::DirectorySync: return "sync of directory";
    }
    return "?";
}

std::string Described(const std::vector<SyncNote>& log) {
    std::string s;
    for (const SyncNote& n : log) s += std::string(StepName(n.step)) + " " + n.name + " (inode " + std::to_string(n.inode) + ")\n";
    return s;
}

// The position of the one rename into a file of this name; none when
// there is no such rename, or more than one.
std::optional<size_t> RenameInto(const std::vector<SyncNote>& log, const std::string& fileName) {
    std::optional<size_t> found;
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].step != SyncStep::Rename || fs::path(log[i].name).filename() != fileName) continue;
        if (found) return std::nullopt;
        found = i;
    }
    return found;
}

// Whether the file `who` was synced at some step before `before`.
bool SyncedBefore(const std::vector<SyncNote>& log, Identity who, size_t before) {
    for (size_t i = 0; i < before; ++i)
        if (log[i].step == SyncStep::FileSync && IdentityOf(log[i]) == who) return true;
    return false;
}

// Whether the directory the rename at `at` put its file in was synced
// after it and before any later rename.
bool DirectorySyncedAfter(const std::vector<SyncNote>& log, size_t at) {
    const Identity dir = IdentityOf(fs::path(log[at].name).parent_path());
    for (size_t i = at + 1; i < log.size() && log[i].step != SyncStep::Rename; ++i)
        if (log[i].step == SyncStep::DirectorySync && IdentityOf(log[i]) == dir) return true;
    return false;
}

enum class Backup { SecondName, Copy };

struct SyncCase {
    const char* name;
    Backup backup;
    bool datIsALink;  // FAREAS.DAT a symbolic link to a file in another directory
};

void PrintTo(const SyncCase& c, std::ostream* os) { *os << c.name; }

class WriteBackSyncs : public BoardTest, public ::testing::WithParamInterface<SyncCase> {};

TEST_P(WriteBackSyncs, EachRenameComesBetweenTheSyncsThatKeepIt) {
    const SyncCase& c = GetParam();
    WriteTheBoard();
    const fs::path dat = board.dataDir / "FAREAS.DAT";
    if (c.datIsALink) {
        const fs::path elsewhere = scratch.path / "elsewhere";
        fs::create_directories(elsewhere);
        fs::rename(dat, elsewhere / "FAREAS.DAT");
        fs::create_symlink(elsewhere / "FAREAS.DAT", dat);
    }
    const Identity oldDat = IdentityOf(dat);
    const Identity oldIdx = IdentityOf(board.dataDir / "FAREAS.IDX");

    std::vector<SyncNote> log;
    fileFaults.syncLog = &log;
    fileFaults.noHardLinks = c.backup == Backup::Copy;
    // Ins changes every record number; then Esc and Yes.
    const RunResult r = RunProgramWith(work, Typed({key::Ins, key::Esc, 'y'}));
    fileFaults = FileFaults{};
    ASSERT_FALSE(r.scriptExhausted) << r.failure;
    ASSERT_EQ(r.exitCode, 0) << r.ioReport;
    ASSERT_EQ(ReadAll(dat), ReadAll(work / "FAREAS.DAX"));
    ASSERT_EQ(fs::is_symlink(dat), c.datIsALink);
    SCOPED_TRACE("the steps:\n" + Described(log));

    const std::optional<size_t> datRename = RenameInto(log, "FAREAS.DAT");
    const std::optional<size_t> idxRename = RenameInto(log, "FAREAS.IDX");
    const std::optional<size_t> bakRename = RenameInto(log, "FAREAS.BAK");
    ASSERT_TRUE(datRename && idxRename && bakRename) << "one rename into each of FAREAS.DAT, FAREAS.IDX and FAREAS.BAK";
    // The renamed files are the new ones, found under their names now.
    EXPECT_EQ(IdentityOf(log[*datRename]), IdentityOf(dat));
    EXPECT_EQ(IdentityOf(log[*idxRename]), IdentityOf(board.dataDir / "FAREAS.IDX"));

    // FAREAS.DAT first; both new files on the disk before it, and the old
    // index emptied on the disk before it.
    EXPECT_LT(*datRename, *idxRename);
    EXPECT_TRUE(SyncedBefore(log, IdentityOf(log[*datRename]), *datRename)) << "the new FAREAS.DAT";
    EXPECT_TRUE(SyncedBefore(log, IdentityOf(log[*idxRename]), *datRename)) << "the new FAREAS.IDX";
    EXPECT_TRUE(SyncedBefore(log, oldIdx, *datRename)) << "the old FAREAS.IDX, emptied";

    // The backup is the old file under a second name, which holds nothing
    // new to flush, or a copy, flushed before it takes the name.
    if (c.backup == Backup::SecondName) {
        EXPECT_EQ(IdentityOf(log[*bakRename]), oldDat);
    } else {
        EXPECT_NE(IdentityOf(log[*bakRename]), oldDat);
        EXPECT_TRUE(SyncedBefore(log, IdentityOf(log[*bakRename]), *bakRename)) << "the copy kept as FAREAS.BAK";
    }
    EXPECT_LT(*bakRename, *datRename) << "the old FAREAS.DAT is kept before it is replaced";

    // Every rename is on the disk before the next one, and each new file
    // under it was on the disk before it took the name.
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].step != SyncStep::Rename) continue;
        EXPECT_TRUE(DirectorySyncedAfter(log, i)) << "no sync of the directory after the rename to " << log[i].name;
        if (i != *bakRename || c.backup == Backup::Copy) {
            EXPECT_TRUE(SyncedBefore(log, IdentityOf(log[i]), i)) << "no sync before the rename to " << log[i].name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteBackSyncs,
                         ::testing::Values(SyncCase{"BackupAsASecondName", Backup::SecondName, false},
                                           SyncCase{"BackupCopied", Backup::Copy, false},
                                           SyncCase{"AreaFileALinkToAnotherDirectory", Backup::SecondName, true}),
                         [](const ::testing::TestParamInfo<SyncCase>& i) { return std::string(i.param.name); });

class WriteBackSyncsOfGenerations : public BoardTest {};

// The generations move on before the old FAREAS.DAT is kept: the oldest
// first, each rename on the disk before the next, so that a power cut at
// any moment leaves every generation under some name, and FAREAS.BAK
// under its own (it takes FAREAS.B01 as a second name, not by moving).
TEST_F(WriteBackSyncsOfGenerations, EachMoveIsOnTheDiskBeforeTheNext) {
    WriteTheBoard();
    for (const char* name : {"FAREAS.BAK", "FAREAS.B01"}) std::ofstream(board.dataDir / name) << name;
    const Identity oldBak = IdentityOf(board.dataDir / "FAREAS.BAK");
    const Identity oldB01 = IdentityOf(board.dataDir / "FAREAS.B01");
    std::vector<SyncNote> log;
    fileFaults.syncLog = &log;
    const RunResult r = RunProgramWith(work, Typed({key::Ins, key::Esc, 'y'}));
    fileFaults = FileFaults{};
    ASSERT_FALSE(r.scriptExhausted) << r.failure;
    ASSERT_EQ(r.exitCode, 0) << r.ioReport;
    SCOPED_TRACE("the steps:\n" + Described(log));

    const std::optional<size_t> b02 = RenameInto(log, "FAREAS.B02");
    const std::optional<size_t> b01 = RenameInto(log, "FAREAS.B01");
    const std::optional<size_t> bak = RenameInto(log, "FAREAS.BAK");
    const std::optional<size_t> dat = RenameInto(log, "FAREAS.DAT");
    ASSERT_TRUE(b02 && b01 && bak && dat) << "one rename into each of FAREAS.B02, FAREAS.B01, FAREAS.BAK and FAREAS.DAT";
    EXPECT_LT(*b02, *b01);
    EXPECT_LT(*b01, *bak);
    EXPECT_LT(*bak, *dat);
    EXPECT_EQ(IdentityOf(log[*b02]), oldB01);
    EXPECT_EQ(IdentityOf(log[*b01]), oldBak);
    for (const size_t at : {*b02, *b01, *bak}) EXPECT_TRUE(DirectorySyncedAfter(log, at)) << log[at].name;
}
}  // namespace
