// The session locks among themselves: a second session of this program,
// taking the same locks, finds them taken (flock locks of two opens of one
// file conflict even inside one process), and gives them back at the end.
#include "platform/session_lock.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/backend.h"
#include "platform/file_replace.h"
#include "platform/files.h"
#include "platform/pending_files.h"
#include "support/program_runner.h"

namespace fs = std::filesystem;

namespace {

class SessionLock : public testing::Test {
protected:
    ScratchDir scratch;
    fs::path board;
    fs::path other;
    DataFile work;
    DataFile secondWork;

    void SetUp() override {
        StartHeadlessBackend({});
        board = scratch.path / "data";
        other = scratch.path / "other";
        fs::create_directories(board);
        fs::create_directories(other);
        std::ofstream(board / "FAREAS.DAT") << "areas";
        std::ofstream(other / "FAREAS.DAT") << "areas";
    }
    void TearDown() override {
        CloseFile(work);
        CloseFile(secondWork);
        StopHeadlessBackend();
    }
};

TEST_F(SessionLock, ASecondSessionFindsTheBoardAndTheWorkCopyTaken) {
    const std::string dat = (board / "FAREAS.DAT").string();
    const std::string dax = (scratch.path / "FAREAS.DAX").string();
    ASSERT_EQ(LockBoard(dat), LockOutcome::Taken);
    ASSERT_TRUE(OpenWorkFile(work, dax));
    ASSERT_EQ(LockWorkFile(work), LockOutcome::Taken);

    struct Case {
        const char* name;
        fs::path path;
        LockOutcome outcome;
    };
    const Case boards[] = {
        {"the same board", board / "FAREAS.DAT", LockOutcome::InUse},
        {"the same board by another way", board / ".." / "data" / "FAREAS.DAT", LockOutcome::InUse},
        {"another board", other / "FAREAS.DAT", LockOutcome::Taken},
        {"no board at all", other / "FAREAS.XXX", LockOutcome::NotLocked},
        {"a directory of the name", other, LockOutcome::NotLocked},
    };
    for (const Case& c : boards) EXPECT_EQ(LockBoard(c.path.string()), c.outcome) << c.name;

    ASSERT_TRUE(OpenWorkFile(secondWork, dax));
    EXPECT_EQ(LockWorkFile(secondWork), LockOutcome::InUse);

    // The way out gives everything back, though the AreaFile's open file
    // stays open until the program is gone.
    ReleaseSessionLocks();
    EXPECT_EQ(LockBoard(dat), LockOutcome::Taken);
    EXPECT_EQ(LockWorkFile(secondWork), LockOutcome::Taken);
    EXPECT_EQ(LockWorkFile(work), LockOutcome::InUse);
    ReleaseSessionLocks();
}

// Another tool's write-back (or this program's own) puts a new file under
// the board's name during a session; the old file's lock then guards the
// name no longer, and the directory's lock has to refuse a second session.
TEST_F(SessionLock, ANewFileUnderTheBoardsNameStillFindsTheBoardTaken) {
    const fs::path dat = board / "FAREAS.DAT";
    ASSERT_EQ(LockBoard(dat.string()), LockOutcome::Taken);
    std::ofstream(board / "written-back") << "new areas";
    fs::rename(board / "written-back", dat);

    // Nobody holds the new file itself.
    const int fd = open(dat.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    close(fd);

    EXPECT_EQ(LockBoard(dat.string()), LockOutcome::InUse);
    EXPECT_EQ(LockBoard((board / ".." / "data" / "FAREAS.DAT").string()), LockOutcome::InUse);
    ReleaseSessionLocks();
    EXPECT_EQ(LockBoard(dat.string()), LockOutcome::Taken);
    ReleaseSessionLocks();
}

TEST_F(SessionLock, TheWayOutRemovesTemporaryFilesStillPending) {
    // A replacement in progress, and one committed, whose name must be
    // forgotten: another file may have that name by the time of the way out.
    const std::string dat = (board / "FAREAS.DAT").string();
    DataFile pending;
    ASSERT_TRUE(CreateReplacement(pending, dat));
    const std::string temp = pending.tempPath;
    DataFile done;
    ASSERT_TRUE(CreateReplacement(done, (other / "FAREAS.DAT").string()));
    const std::string committed = done.tempPath;
    ASSERT_TRUE(CommitReplacement(done));
    std::ofstream(committed) << "someone else's";

    EXPECT_TRUE(fs::exists(temp));
    RemovePendingReplacements();
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_TRUE(fs::exists(committed));
    EXPECT_TRUE(fs::exists(dat));
    close(pending.fd);
}

}  // namespace
