#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/file_backup.h"
#include "platform/file_faults.h"
#include "platform/file_replace.h"
#include "platform/pending_files.h"
#include "support/guards.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Spill(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Everything in dir, so that a test sees a temporary file left behind.
std::vector<std::string> Listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Write(DataFile& f, const std::string& bytes) {
    return std::to_string(WriteBytes(f, bytes.data(), bytes.size()));
}

std::string ReadAll(DataFile& f, size_t n) {
    std::string buf(n, '\0');
    buf.resize(ReadBytes(f, buf.data(), n));
    return buf;
}

mode_t Permissions(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A board file with bytes a text-mode copy would damage (NUL, CR LF, 0x1A).
const std::string kOldContents("AREA\0\x01\r\n\x1A\xFF" "end", 13);

// Headless, an unexpected I/O failure throws instead of ending the test run.
class Files : public testing::Test {
protected:
    void SetUp() override {
        StartHeadlessBackend({});
        dir = scratch.path.string();
        target = dir + "/files.bbs";
        Spill(target, kOldContents);
    }
    void TearDown() override {
        CloseFile(f);
        fileFaults = FileFaults{};
        StopHeadlessBackend();
    }

    ScratchDir scratch;
    std::string dir;
    std::string target;
    DataFile f;
};

TEST_F(Files, ReadWriteSeekTruncate) {
    ASSERT_TRUE(CreateEmpty(f, dir + "/new.dat"));
    EXPECT_EQ(Write(f, "hello, world"), "12");
    EXPECT_EQ(FileSizeBytes(f), 12);
    EXPECT_EQ(CurrentPosition(f), 12);
    SeekBytes(f, 7);
    EXPECT_EQ(ReadAll(f, 100), "world");  // a read past the end stops there
    EXPECT_EQ(ReadAll(f, 10), "");
    SeekBytes(f, 5);
    TruncateAtPosition(f);
    EXPECT_EQ(FileSizeBytes(f), 5);
    CloseFile(f);
    CloseFile(f);  // twice is harmless
    EXPECT_EQ(f.fd, -1);

    ASSERT_TRUE(OpenExisting(f, dir + "/new.dat"));
    EXPECT_EQ(ReadAll(f, 100), "hello");
    SeekBytes(f, 5);
    EXPECT_EQ(Write(f, "!"), "1");  // opened for writing as well
    CloseFile(f);
    EXPECT_EQ(Slurp(dir + "/new.dat"), "hello!");
}

TEST_F(Files, CreateEmptyTruncatesAndKeepsBinaryBytes) {
    ASSERT_TRUE(CreateEmpty(f, target));
    EXPECT_EQ(FileSizeBytes(f), 0);
    EXPECT_EQ(Write(f, kOldContents + kOldContents), std::to_string(2 * kOldContents.size()));
    CloseFile(f);
    EXPECT_EQ(Slurp(target), kOldContents + kOldContents);
}

// The board names its files in DOS style; the file on disk is lower case.
TEST_F(Files, BoardPathsAreMapped) {
    const EnvGuard drives("DAXOR_DRIVES");
    setenv("DAXOR_DRIVES", ("C=" + dir).c_str(), 1);
    ASSERT_TRUE(OpenExisting(f, "C:\\FILES.BBS"));
    EXPECT_EQ(ReadAll(f, 100), kOldContents);
    EXPECT_EQ(f.name, "C:\\FILES.BBS");
    EXPECT_TRUE(IsExistingFile("c:\\Files.Bbs"));
    EXPECT_TRUE(IsExistingDirectory("C:\\"));
}

TEST_F(Files, OpenExistingRefuses) {
    fs::create_directory(dir + "/sub");
    fileFaults.refuseOpen = dir + "/readonly.dat";
    Spill(dir + "/readonly.dat", "x");
    struct Case {
        std::string path;
        int error;
    };
    const std::vector<Case> cases = {
        {dir + "/missing.dat", ENOENT},
        {dir + "/sub", EISDIR},
        {dir + "/readonly.dat", EACCES},
        {"Q:\\FILES.BBS", ENOENT},  // a drive nobody mapped
        {"/dev/null", EACCES},      // not a data file
    };
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_FALSE(OpenExisting(f, c.path)) << c.path;
        EXPECT_EQ(errno, c.error) << c.path;
        EXPECT_EQ(f.fd, -1) << c.path;
    }
    EXPECT_FALSE(CreateEmpty(f, dir + "/readonly.dat"));
    EXPECT_EQ(Slurp(dir + "/readonly.dat"), "x");
    EXPECT_TRUE(OpenExisting(f, target));  // the fault is aimed at one file only
}

TEST_F(Files, CreateEmptyOnADirectoryFails) {
    fs::create_directory(dir + "/sub");
    EXPECT_FALSE(CreateEmpty(f, dir + "/sub"));
    EXPECT_EQ(f.fd, -1);
    EXPECT_TRUE(fs::is_directory(dir + "/sub"));
}

// Errors nobody plans for end the program with the error and the file's
// board name; a full disk does not (below).
TEST_F(Files, UnexpectedErrorsAreIoFailures) {
    char buf[4];
    f.name = "C:\\BBS\\DIR";
    f.fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    try {
        ReadBytes(f, buf, sizeof buf);
        ADD_FAILURE() << "reading a directory returned";
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.code, EISDIR);
        EXPECT_NE(LastIoReport().find("C:\\BBS\\DIR"), std::string::npos) << LastIoReport();
    }
    close(f.fd);
    f.fd = open(target.c_str(), O_RDONLY);
    try {
        WriteBytes(f, "x", 1);
        ADD_FAILURE() << "writing a read-only descriptor returned";
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.code, EBADF);
    }
    close(f.fd);
    f.fd = -1;
    EXPECT_EQ(Slurp(target), kOldContents);
}

TEST_F(Files, CommittedReplacementTakesThePlaceOfTheOldFile) {
    chmod(target.c_str(), 0640);
    ASSERT_TRUE(CreateReplacement(f, target));
    EXPECT_EQ(Write(f, "new contents"), "12");
    SeekBytes(f, 0);
    EXPECT_EQ(ReadAll(f, 3), "new");
    EXPECT_EQ(Slurp(target), kOldContents) << "the old file must stay whole until the commit";
    ASSERT_TRUE(CommitReplacement(f));
    EXPECT_EQ(f.fd, -1);
    EXPECT_EQ(Slurp(target), "new contents");
    EXPECT_EQ(Permissions(target), 0640u);
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"files.bbs"});
}

TEST_F(Files, ReplacementOfANewFileIsCreatedAsWritten) {
    const mode_t savedMask = umask(022);
    const bool created = CreateReplacement(f, dir + "/NEW.BBS");
    const bool written = created && Write(f, "abc") == "3";
    const bool committed = written && CommitReplacement(f);
    umask(savedMask);
    ASSERT_TRUE(committed);
    EXPECT_EQ(Slurp(dir + "/NEW.BBS"), "abc");
    EXPECT_EQ(Permissions(dir + "/NEW.BBS"), 0644u);
    EXPECT_EQ(Listing(dir), (std::vector<std::string>{"NEW.BBS", "files.bbs"}));
}

// Boards keep shared files behind links; replacing the link by a file
// would cut the other boards off.
TEST_F(Files, ReplacementFollowsASymbolicLink) {
    fs::create_directory(dir + "/real");
    const std::string real = dir + "/real/files.bbs";
    fs::rename(target, real);
    fs::create_symlink("real/files.bbs", target);
    ASSERT_TRUE(CreateReplacement(f, target));
    Write(f, "through the link");
    ASSERT_TRUE(CommitReplacement(f));
    EXPECT_TRUE(fs::is_symlink(target));
    EXPECT_EQ(fs::read_symlink(target), "real/files.bbs");
    EXPECT_EQ(Slurp(real), "through the link");
    EXPECT_EQ(Listing(dir + "/real"), std::vector<std::string>{"files.bbs"});
}

// However a replacement is abandoned (discarded, closed, or committed after
// the disk filled up), the old file stays byte for byte and nothing is left.
TEST_F(Files, AbandonedReplacementLeavesTheOldFile) {
    enum class End { Discard, Close, CommitAfterFullDisk };
    for (End end : {End::Discard, End::Close, End::CommitAfterFullDisk}) {
        fileFaults = FileFaults{};
        if (end == End::CommitAfterFullDisk) fileFaults.writeBudget = 5;
        ASSERT_TRUE(CreateReplacement(f, target));
        const std::string written = Write(f, "0123456789");
        if (end == End::CommitAfterFullDisk) {
            EXPECT_EQ(written, "5") << "a full disk is a short write";
            EXPECT_EQ(Write(f, "x"), "0");
            EXPECT_FALSE(CommitReplacement(f));
        } else if (end == End::Close) {
            CloseFile(f);
        } else {
            DiscardReplacement(f);
        }
        EXPECT_EQ(f.fd, -1);
        EXPECT_EQ(Slurp(target), kOldContents) << static_cast<int>(end);
        EXPECT_EQ(Listing(dir), std::vector<std::string>{"files.bbs"}) << static_cast<int>(end);
    }
}

// Which way a board file can be written afresh, told before any editing.
TEST_F(Files, WriteWayFollowsWhatTheDirectoryAndTheFileAllow) {
    fs::create_directory(dir + "/sub");
    struct Case {
        std::string path;
        bool noTempHere;
        bool refused;
        WriteWay way;
        int error;  // errno for Impossible
    };
    const std::vector<Case> cases = {
        {target, false, false, WriteWay::Replace, 0},
        {dir + "/NEW.BBS", false, false, WriteWay::Replace, 0},  // created by the rename
        {target, true, false, WriteWay::InPlace, 0},
        {target, true, true, WriteWay::Impossible, EACCES},
        {dir + "/NEW.BBS", true, false, WriteWay::Impossible, EACCES},  // the directory's refusal, not ENOENT
        {dir + "/sub", false, false, WriteWay::Impossible, EISDIR},
    };
    for (const Case& c : cases) {
        fileFaults = FileFaults{};
        if (c.noTempHere) fileFaults.noTempDir = dir;
        if (c.refused) fileFaults.refuseOpen = c.path;
        errno = 0;
        const WriteWay way = FindWriteWay(c.path);
        EXPECT_EQ(way, c.way) << c.path << " " << c.noTempHere << c.refused;
        if (c.way == WriteWay::Impossible) {
            EXPECT_EQ(errno, c.error) << c.path;
        }
    }
    EXPECT_EQ(Listing(dir), (std::vector<std::string>{"files.bbs", "sub"})) << "the probes leave nothing";
    EXPECT_EQ(Slurp(target), kOldContents);
}

// The rule behind FindWriteWay, which `daxor paths` applies to what it sees
// of a file: each fact as the write-back needs it.
TEST(WriteWayRule, EachFactDecidesAsTheWriteBackNeedsIt) {
    struct Case {
        const char* name;
        WriteWayFacts facts;
        WriteWay way;
        int error;  // for Impossible
    };
    const Case cases[] = {
        {"a new file can go beside it", {.takesReplacement = true, .opensForWriting = true}, WriteWay::Replace, 0},
        {"a missing file: the rename makes it", {.takesReplacement = true, .openError = ENOENT}, WriteWay::Replace, 0},
        {"a link another user could have made",
         {.linksMayBeFollowed = false, .takesReplacement = true, .opensForWriting = true}, WriteWay::Impossible, EPERM},
        {"further names: it will be rewritten in place",
         {.takesReplacement = true, .furtherNames = true, .opensForWriting = true}, WriteWay::Replace, 0},
        {"further names and read-only", {.takesReplacement = true, .furtherNames = true, .openError = EACCES},
         WriteWay::Impossible, EACCES},
        {"no new file beside it", {.replaceError = EACCES, .opensForWriting = true}, WriteWay::InPlace, 0},
        {"no new file beside it, read-only: the file's refusal", {.replaceError = EACCES, .openError = EROFS},
         WriteWay::Impossible, EROFS},
        {"no new file beside it, none there: the directory's refusal", {.replaceError = EACCES, .openError = ENOENT},
         WriteWay::Impossible, EACCES},
        {"a full disk now may have room by the end", {.replaceError = ENOSPC, .openError = EACCES}, WriteWay::Replace,
         0},
        {"a directory of the name", {.replaceError = EISDIR, .openError = EISDIR}, WriteWay::Impossible, EISDIR},
    };
    for (const Case& c : cases) {
        int error = -1;
        EXPECT_EQ(ChooseWriteWay(c.facts, error), c.way) << c.name;
        if (c.way == WriteWay::Impossible) {
            EXPECT_EQ(error, c.error) << c.name;
        }
    }
}

// Where no file can be created the file itself is rewritten: same inode,
// cut to what was written, synced.
TEST_F(Files, RewriteInPlaceCutsTheFileToTheNewLength) {
    struct stat before;
    ASSERT_EQ(stat(target.c_str(), &before), 0);
    for (const std::string& contents : {std::string("short"), std::string(5000, 'L')}) {
        ASSERT_TRUE(StartRewriteInPlace(f, target, static_cast<int64_t>(contents.size())));
        EXPECT_EQ(Write(f, contents), std::to_string(contents.size()));
        ASSERT_TRUE(CommitReplacement(f));
        EXPECT_EQ(f.fd, -1);
        EXPECT_EQ(Slurp(target), contents);
        struct stat after;
        ASSERT_EQ(stat(target.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(Listing(dir), std::vector<std::string>{"files.bbs"});
    }
}

// The replaced file is kept under the backup name, as a second link where
// one can be made and as a copy where not; an older backup is replaced,
// and a symbolic link in its place is replaced by the backup itself: the
// file it names is never written.
TEST_F(Files, TheReplacedFileIsKeptAsBackupWhateverHasTheName) {
    const std::string backup = dir + "/FILES.BAK";
    ScratchDir elsewhere;
    const std::string outside = elsewhere.path.string() + "/outside";
    enum class Older { None, File, Link };
    for (const bool links : {true, false}) {
        for (const Older older : {Older::None, Older::File, Older::Link}) {
            const auto what = testing::Message() << "links " << links << ", older " << static_cast<int>(older);
            fileFaults = FileFaults{};
            fileFaults.noHardLinks = !links;
            Spill(target, kOldContents);
            chmod(target.c_str(), 0641);
            fs::remove(backup);
            Spill(outside, "someone else's");
            chmod(outside.c_str(), 0600);
            if (older == Older::File) Spill(backup, "older");
            if (older == Older::Link) fs::create_symlink(outside, backup);
            ASSERT_TRUE(CreateReplacement(f, target));
            Write(f, "new contents");
            ASSERT_TRUE(FinishReplacement(f));
            ASSERT_TRUE(KeepBackupOf(target, backup));
            ASSERT_TRUE(InstallReplacement(f));
            EXPECT_EQ(Slurp(target), "new contents");
            EXPECT_EQ(fs::symlink_status(backup).type(), fs::file_type::regular) << what;
            EXPECT_EQ(Slurp(backup), kOldContents) << what;
            EXPECT_EQ(Permissions(backup), 0641u) << what;
            EXPECT_EQ(Slurp(outside), "someone else's") << what;
            EXPECT_EQ(Permissions(outside), 0600u) << what;
            EXPECT_EQ(Listing(dir), (std::vector<std::string>{"FILES.BAK", "files.bbs"}));
        }
    }
}

// A file with a second name is rewritten in place, whichever way was
// planned, so that both names see the new contents; its backup is a copy
// of its own, kept before the first byte is overwritten.
TEST_F(Files, FileWithASecondNameIsRewrittenInPlaceBehindABackupCopy) {
    const std::string backup = dir + "/FILES.BAK";
    const std::string second = dir + "/second.bbs";
    for (const WriteWay way : {WriteWay::Replace, WriteWay::InPlace}) {
        Spill(target, kOldContents);
        fs::remove(second);
        fs::remove(backup);
        fs::create_hard_link(target, second);
        struct stat before;
        ASSERT_EQ(stat(target.c_str(), &before), 0);
        ASSERT_TRUE(KeepBackupOf(target, backup, true));
        ASSERT_TRUE(StartRewrite(f, target, way, 12));
        EXPECT_EQ(Slurp(backup), kOldContents) << "kept before the first write";
        Write(f, "new contents");
        ASSERT_TRUE(CommitReplacement(f));
        EXPECT_EQ(Slurp(second), "new contents");
        EXPECT_EQ(Slurp(backup), kOldContents);
        struct stat after, bak;
        ASSERT_EQ(stat(target.c_str(), &after), 0);
        ASSERT_EQ(stat(backup.c_str(), &bak), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_NE(bak.st_ino, before.st_ino);
        EXPECT_EQ(Listing(dir), (std::vector<std::string>{"FILES.BAK", "files.bbs", "second.bbs"}));
    }
}

// A file rewritten in place that asks for it (an index) is left empty by
// an end of the program before its commit, never half written; after the
// commit, and for a replacement (whose temporary file simply goes), the
// way out leaves it alone.
TEST_F(Files, UnfinishedRewriteInPlaceIsEmptiedByTheWayOut) {
    struct Case {
        WriteWay way;
        bool committed;
        const char* left;
    };
    const Case cases[] = {
        {WriteWay::InPlace, false, ""},
        {WriteWay::InPlace, true, "new index"},
        {WriteWay::Replace, false, "old index"},
        {WriteWay::Replace, true, "new index"},
    };
    for (const Case& c : cases) {
        Spill(target, "old index");
        ASSERT_TRUE(StartRewrite(f, target, c.way, 9, true));
        Write(f, "new ");
        if (c.committed) {
            Write(f, "index");
            ASSERT_TRUE(CommitReplacement(f));
        }
        RemovePendingReplacements();  // the way out
        CloseFile(f);
        EXPECT_EQ(Slurp(target), c.left) << static_cast<int>(c.way) << c.committed;
        EXPECT_EQ(Listing(dir), std::vector<std::string>{"files.bbs"});
    }
}

TEST_F(Files, CanOpenForWritingAsksWithoutChanging) {
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0666), 0);
    fs::create_directory(dir + "/sub");
    struct Case {
        std::string path;
        const char* refuse;  // "open" or "check": which fault refuses it
        bool writable;
        int error;
    };
    const std::vector<Case> cases = {
        {target, "", true, 0},
        {dir + "/missing.bbs", "", true, 0},  // a new file is created
        {dir + "/sub", "", false, EISDIR},
        {dir + "/fifo", "", false, EACCES},  // never waited on
        {target, "open", false, EACCES},
        {target, "check", false, EACCES},
    };
    for (const Case& c : cases) {
        fileFaults = FileFaults{};
        if (std::string(c.refuse) == "open") fileFaults.refuseOpen = c.path;
        if (std::string(c.refuse) == "check") fileFaults.refuseWriteCheck = c.path;
        errno = 0;
        EXPECT_EQ(CanOpenForWriting(c.path), c.writable) << c.path << " " << c.refuse;
        if (!c.writable) {
            EXPECT_EQ(errno, c.error) << c.path;
        }
    }
    EXPECT_EQ(Slurp(target), kOldContents);
    EXPECT_EQ(Listing(dir), (std::vector<std::string>{"fifo", "files.bbs", "sub"}));
}

TEST_F(Files, WriteBudgetIsSharedByAllWrites) {
    fileFaults.writeBudget = 7;
    ASSERT_TRUE(CreateEmpty(f, dir + "/a.dat"));
    EXPECT_EQ(Write(f, "1234"), "4");
    EXPECT_EQ(Write(f, "5678"), "3");
    EXPECT_EQ(fileFaults.writeBudget, 0);
    CloseFile(f);
    EXPECT_EQ(Slurp(dir + "/a.dat"), "1234567");
}

TEST_F(Files, ReplacementOfADirectoryIsRefused) {
    fs::create_directory(dir + "/AREA");
    EXPECT_FALSE(CreateReplacement(f, dir + "/AREA"));
    EXPECT_EQ(f.fd, -1);
    EXPECT_TRUE(fs::is_directory(dir + "/AREA"));
    EXPECT_EQ(Listing(dir), (std::vector<std::string>{"AREA", "files.bbs"}));
}

TEST_F(Files, ExistenceTestsAndMakeDirectory) {
    fs::create_directory(dir + "/sub");
    fs::create_symlink("files.bbs", dir + "/link.bbs");
    struct Case {
        std::string path;
        bool file;
        bool directory;
    };
    const std::vector<Case> cases = {
        {target, true, false},
        {dir + "/link.bbs", true, false},
        {dir + "/sub", false, true},
        {dir + "/missing", false, false},
        {"Q:\\", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsExistingFile(c.path), c.file) << c.path;
        EXPECT_EQ(IsExistingDirectory(c.path), c.directory) << c.path;
    }
    EXPECT_TRUE(MakeDirectory(dir + "/NEWAREA"));
    EXPECT_TRUE(IsExistingDirectory(dir + "/NEWAREA"));
    EXPECT_FALSE(MakeDirectory(dir + "/NEWAREA"));
    EXPECT_FALSE(MakeDirectory(target));
    EXPECT_FALSE(MakeDirectory(dir + "/no/such/parent"));
    std::string reason;
    EXPECT_FALSE(MakeDirectory(target, reason));
    EXPECT_EQ(reason, "a file is in the way");
}

// The words a refused directory gets: a used-up quota is no full disk.
TEST_F(Files, DirectoryFailuresAreNamedForWhatHappened) {
    const std::pair<int, const char*> cases[] = {
        {ENOSPC, "the disk is full"},  {EDQUOT, "disk quota exceeded"}, {EACCES, "permission denied"},
        {EROFS, "the disk is read-only"}, {EIO, "input/output error"},
    };
    for (const auto& [error, words] : cases) EXPECT_EQ(DirectoryFailureReason(error), words) << error;
}

// A real full disk: a 64 KiB tmpfs.
TEST_F(Files, FullDiskGivesAShortWrite) {
    const std::string mnt = dir + "/small";
    fs::create_directory(mnt);
    const ScratchMount small(mnt, 0, "size=64k");
    if (!small.mounted) GTEST_SKIP() << "cannot mount a tmpfs here";
    const std::string old(1000, 'o');
    Spill(mnt + "/files.bbs", old);
    const std::string big(256 * 1024, 'x');
    ASSERT_TRUE(CreateReplacement(f, mnt + "/files.bbs"));
    const size_t written = WriteBytes(f, big.data(), big.size());
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, big.size());
    DiscardReplacement(f);
    EXPECT_EQ(Slurp(mnt + "/files.bbs"), old);
    EXPECT_EQ(Listing(mnt), std::vector<std::string>{"files.bbs"});

    // In place, the space is taken before a byte of the old file is
    // overwritten: a rewrite that cannot fit leaves it whole.
    errno = 0;
    EXPECT_FALSE(StartRewriteInPlace(f, mnt + "/files.bbs", static_cast<int64_t>(big.size())));
    EXPECT_TRUE(IsFullDiskError(errno)) << errno;
    EXPECT_EQ(f.fd, -1);
    EXPECT_EQ(Slurp(mnt + "/files.bbs"), old);
}

}  // namespace
