// The start of a session keeps the board's files and an earlier session's
// work safe: a second session is refused, odd files under the names are
// reported instead of followed or waited on, what a killed session left is
// cleared, and an earlier work copy with edits is kept. Every case runs the
// whole program in a child process with an alarm, so that an open that
// blocks fails the case instead of hanging the test run.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/file_faults.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "support/board_test.h"
#include "support/program_runner.h"

namespace fs = std::filesystem;

namespace {

// Not the user running the tests (root), nor root.
constexpr uid_t kOtherUser = 4321;

// What a name in the data or work directory is: enough to see that a file,
// a link or its target was changed, made or removed.
struct Entry {
    fs::file_type type = fs::file_type::not_found;
    std::vector<uint8_t> bytes;  // of a regular file
    std::string linkTarget;
    bool operator==(const Entry&) const = default;
};

Entry Look(const fs::path& p) {
    Entry e;
    std::error_code ec;
    e.type = fs::symlink_status(p, ec).type();
    if (e.type == fs::file_type::regular) e.bytes = ReadAll(p);
    if (e.type == fs::file_type::symlink) e.linkTarget = fs::read_symlink(p, ec).string();
    return e;
}

Entry RegularFile(std::vector<uint8_t> bytes) {
    Entry e;
    e.type = fs::file_type::regular;
    e.bytes = std::move(bytes);
    return e;
}

void Put(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                               static_cast<std::streamsize>(bytes.size()));
}

// What the child saw of the run.
struct Outcome {
    bool ended = false;  // neither hung nor crashed
    std::string how;     // how it did not end
    RunResult run;
    std::vector<std::string> boxRows;  // row 11 of every frame, where the red box shows its text
    std::string fatalReport;
};

void Send(int fd, const std::string& s) {
    const std::string field = std::to_string(s.size()) + ":" + s;
    for (size_t done = 0; done < field.size();) {
        const ssize_t w = write(fd, field.data() + done, field.size() - done);
        if (w <= 0) _exit(3);
        done += static_cast<size_t>(w);
    }
}

std::string Take(const std::string& in, size_t& pos) {
    const size_t colon = in.find(':', pos);
    if (colon == std::string::npos) return "";
    const size_t n = std::stoul(in.substr(pos, colon - pos));
    pos = colon + 1 + n;
    return in.substr(colon + 1, n);
}

Outcome RunInChild(const fs::path& work, std::vector<KeyBatch> keys) {
    Outcome out;
    int fds[2];
    if (pipe(fds) != 0) {
        out.how = "no pipe";
        return out;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        alarm(10);
        const RunResult r = RunProgramWith(work, std::move(keys));
        Send(fds[1], std::to_string(r.exitCode));
        Send(fds[1], r.scriptExhausted ? r.failure : "");
        Send(fds[1], LastFatalReport());
        for (const auto& frame : r.frames) Send(fds[1], FrameText(frame, 11));
        _exit(0);  // nothing of the test process may run here: no destructors, no scratch removed
    }
    close(fds[1]);
    std::string in;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) in.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        out.how = WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM ? "the program hung"
                                                                      : "the child ended with status " + std::to_string(status);
        return out;
    }
    size_t pos = 0;
    out.run.exitCode = std::stoi(Take(in, pos));
    out.run.failure = Take(in, pos);
    out.run.scriptExhausted = !out.run.failure.empty();
    out.fatalReport = Take(in, pos);
    while (pos < in.size()) out.boxRows.push_back(Take(in, pos));
    out.ended = true;
    return out;
}

enum class WorkCopyAfter { AsBefore, BoardCopy, Absent };
enum class EarlierAfter { AsBefore, EarlierWorkCopy };

class SessionSafety : public BoardTest {
public:
    using BoardTest::board;
    using BoardTest::work;
    using BoardTest::WriteTheBoard;
    ScopedEnv drives{"DAXOR_DRIVES", ""};
    std::vector<int> heldLocks;

    fs::path Dat() const { return board.dataDir / "FAREAS.DAT"; }
    fs::path Idx() const { return board.dataDir / "FAREAS.IDX"; }
    fs::path Dax() const { return work / "FAREAS.DAX"; }
    fs::path Prev() const { return work / "FAREAS.DAX.prev"; }
    fs::path Config() const { return board.configDir / "CONFIG.VP"; }

    // Another session's lock, taken as the program takes its own.
    void HoldLock(const fs::path& p) {
        const int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << p;
        heldLocks.push_back(fd);
        ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << p;
    }
    // A work copy left by a session that edited and did not write back.
    void EditedWorkCopy() {
        std::vector<uint8_t> bytes = ReadAll(Dat());
        bytes[1] ^= 0x20;  // a letter of the first description in the other case
        Put(Dax(), bytes);
    }
    // p made a symbolic link to the file it was (moved beside it), the
    // link owned by owner, or the directory it stands in by kOtherUser.
    void LinkOf(const fs::path& p, uid_t owner, bool otherUsersDirectory) {
        const fs::path real = p.parent_path() / ("real-" + p.filename().string());
        fs::rename(p, real);
        fs::create_symlink(real.filename(), p);
        ASSERT_EQ(lchown(p.c_str(), owner, owner), 0) << p;
        if (otherUsersDirectory) {
            ASSERT_EQ(chown(p.parent_path().c_str(), kOtherUser, kOtherUser), 0);
        }
    }
    void UnfinishedNote(const std::string& boardFile) {
        const std::string text = "DAXOR was writing the board back in place and did not finish.\nboard: " + boardFile + "\n";
        Put(work / "FAREAS.DAX.unfinished", std::vector<uint8_t>(text.begin(), text.end()));
    }
    void Fifo(const fs::path& p) {
        fs::remove(p);
        ASSERT_EQ(mkfifo(p.c_str(), 0644), 0) << p;
    }

    // Every name in the data and the work directory.
    std::map<std::string, Entry> Everything() const {
        std::map<std::string, Entry> all;
        for (const auto& [label, dir] : {std::pair{"data/", board.dataDir}, std::pair{"work/", work}})
            for (const auto& e : fs::directory_iterator(dir)) all[label + e.path().filename().string()] = Look(e.path());
        return all;
    }
    void Reset() {
        for (const int fd : heldLocks) close(fd);
        heldLocks.clear();
        fileFaults = FileFaults{};
        if (fs::exists(scratch.path / "bbs" / "data")) chown((scratch.path / "bbs" / "data").c_str(), 0, 0);
        fs::remove_all(scratch.path / "bbs");
        fs::remove_all(work);
        fs::create_directories(work);
        board = SmallBoard(scratch.path, 8);
        unsetenv("DAXOR_DRIVES");
    }
};

// Esc leaves the browser, and Esc answers No to writing back.
const std::vector<uint16_t> kNoAtTheEnd = {key::Esc, key::Esc};

TEST_F(SessionSafety, StartUpCases) {
    struct Case {
        const char* name;
        void (*arrange)(SessionSafety& t);
        std::vector<uint16_t> keys;
        const char* message;  // in the red box
        int exitCode;
        const char* report;   // the line on standard error; {data} and {work} stand for the directories
        WorkCopyAfter dax;
        EarlierAfter prev;
        std::vector<std::string> removed;  // names that are to be gone afterwards
    };
    const char* none = "";
    const char* inUseDat = "FAREAS.DAT is in use by another DAXOR session. Halting...";
    const char* inUseDax = "FAREAS.DAX is in use by another DAXOR session. Halting...";
    const char* noDat = "This program was unable to open FAREAS.DAT. Halting...";
    const char* noDax = "This program was unable to open FAREAS.DAX. Halting...";
    const char* full = "Error while updating FAREAS.DAT or FAREAS.DAX. Halting...";
    const std::vector<std::string> stale = {"data/.FAREAS.DAT.daxor-Ab12Cd", "data/.FAREAS.IDX.daxor-ZZ9900",
                                            "data/.FAREAS.BAK.daxor-q1w2e3", "work/.FAREAS.DAX.daxor-aaaaaa",
                                            "work/.FAREAS.DAX.prev.daxor-B0B0B0"};
    const Case cases[] = {
        {"another session holds the board; its leftovers are not ours to remove",
         [](SessionSafety& t) {
             t.WriteTheBoard();
             t.EditedWorkCopy();
             Put(t.board.dataDir / ".FAREAS.DAT.daxor-Ab12Cd", {1, 2, 3});
             t.HoldLock(t.Dat());
         },
         {'x'}, inUseDat, 206, "daxor: {data}/FAREAS.DAT: in use by another DAXOR session, which holds a lock on it until it ends",
         WorkCopyAfter::AsBefore, EarlierAfter::AsBefore, {}},
        // The other session's lock on the old file guards the name no
        // longer once a new file has it; its lock on the directory does.
        {"another session holds the board, whose FAREAS.DAT a write-back has since replaced",
         [](SessionSafety& t) {
             t.WriteTheBoard();
             t.HoldLock(t.Dat());
             t.HoldLock(t.board.dataDir);
             fs::copy_file(t.Dat(), t.board.dataDir / "written-back");
             fs::rename(t.board.dataDir / "written-back", t.Dat());
         },
         {'x'}, inUseDat, 206, "daxor: {data}/FAREAS.DAT: in use by another DAXOR session, which holds a lock on it until it ends",
         WorkCopyAfter::AsBefore, EarlierAfter::AsBefore, {}},
        {"another session (on another board) holds the work copy",
         [](SessionSafety& t) {
             t.WriteTheBoard();
             t.EditedWorkCopy();
             t.HoldLock(t.Dax());
         },
         {'x'}, inUseDax, 206, "daxor: {work}/FAREAS.DAX: in use by another DAXOR session, which holds a lock on it until it ends",
         WorkCopyAfter::AsBefore, EarlierAfter::AsBefore, {}},
        // A link to the board's files that another user could have made
        // would let that user choose what is read into the work copy and
        // which file the write-back replaces.
        {"FAREAS.DAT is another user's link",
         [](SessionSafety& t) {
             t.WriteTheBoard();
             t.LinkOf(t.Dat(), kOtherUser, false);
         },
         {'x'}, noDat, 201,
         "daxor: {data}/FAREAS.DAT: Is a symbolic link that another user could have made (link owner 4321, directory owner 0), "
         "which is not followed",
         WorkCopyAfter::Absent, EarlierAfter::AsBefore, {}},
        {"FAREAS.DAT is a link in another user's directory",
         [](SessionSafety& t) {
             t.WriteTheBoard();
             t.LinkOf(t.Dat(), 0, true);
         },
         {'x'}, noDat, 201,
         "daxor: {data}/FAREAS.DAT: Is a symbolic link that another user could have made (link owner 0, directory owner 4321), "
         "which is not followed",
         WorkCopyAfter::Absent, EarlierAfter::AsBefore, {}},
        {"FAREAS.IDX is another user's link",
         [](SessionSafety& t) {
             t.WriteTheBoard();
             t.LinkOf(t.Idx(), kOtherUser, false);
         },
         {'x'}, "This program was unable to open FAREAS.IDX. Halting...", 204,
         "daxor: {data}/FAREAS.IDX: Is a symbolic link that another user could have made (link owner 4321, directory owner 0), "
         "which is not followed",
         WorkCopyAfter::BoardCopy, EarlierAfter::AsBefore, {}},
        // An update in place that did not finish: its edited areas are in
        // the work copy, which the start-up copy must not overwrite.
        {"an unfinished update of this board: the session goes on from the work copy",
         [](SessionSafety& t) {
             t.WriteTheBoard();
             t.EditedWorkCopy();
             t.UnfinishedNote(fs::absolute(t.Dat()).lexically_normal().string());
         },
         {'x', key::Esc, key::Esc}, "The last update did not finish: work goes on from FAREAS.DAX", 0, none,
         WorkCopyAfter::AsBefore, EarlierAfter::AsBefore, {}},
        {"an unfinished update of another board: the work copy is left alone",
         [](SessionSafety& t) {
             t.WriteTheBoard();
             t.EditedWorkCopy();
             t.UnfinishedNote("/srv/other/FAREAS.DAT");
         },
         {'x'}, noDax, 202,
         "daxor: {work}/FAREAS.DAX: holds the edited areas of /srv/other/FAREAS.DAT, whose update in place did not finish "
         "(FAREAS.DAX.unfinished tells more); it is left as it is",
         WorkCopyAfter::AsBefore, EarlierAfter::AsBefore, {}},
        {"the work copy is a link to another file",
         [](SessionSafety& t) {
             t.WriteTheBoard();
             Put(t.work / "victim", {'k', 'e', 'e', 'p'});
             fs::create_symlink(t.work / "victim", t.Dax());
         },
         {'x'}, noDax, 202, "daxor: {work}/FAREAS.DAX: Is a symbolic link, which is not followed", WorkCopyAfter::AsBefore,
         EarlierAfter::AsBefore, {}},
        {"the work copy is a link to nothing",
         [](SessionSafety& t) {
             t.WriteTheBoard();
             fs::create_symlink(t.work / "nowhere", t.Dax());
         },
         {'x'}, noDax, 202, "daxor: {work}/FAREAS.DAX: Is a symbolic link, which is not followed", WorkCopyAfter::AsBefore,
         EarlierAfter::AsBefore, {}},
        {"the work copy is a second name of FAREAS.DAT",
         [](SessionSafety& t) {
             t.WriteTheBoard();
             fs::create_hard_link(t.Dat(), t.Dax());
         },
         {'x'}, noDax, 202,
         "daxor: {work}/FAREAS.DAX: Has 2 names (hard links); the work copy must be a file of its own", WorkCopyAfter::AsBefore,
         EarlierAfter::AsBefore, {}},
        {"the work copy is a directory",
         [](SessionSafety& t) {
             t.WriteTheBoard();
             fs::create_directory(t.Dax());
         },
         {'x'}, noDax, 202, "daxor: {work}/FAREAS.DAX: Is a directory", WorkCopyAfter::AsBefore, EarlierAfter::AsBefore, {}},
        {"the work copy is a FIFO",
         [](SessionSafety& t) {
             t.WriteTheBoard();
             t.Fifo(t.Dax());
         },
         {'x'}, noDax, 202, "daxor: {work}/FAREAS.DAX: Is a FIFO, not a regular file", WorkCopyAfter::AsBefore, EarlierAfter::AsBefore,
         {}},
        {"FAREAS.DAT is missing",
         [](SessionSafety& t) {
             t.WriteTheBoard();
             fs::remove(t.Dat());
         },
         {'x'}, noDat, 201, "daxor: {data}/FAREAS.DAT: No such file or directory", WorkCopyAfter::Absent, EarlierAfter::AsBefore, {}},
        {"FAREAS.DAT is a FIFO",
         [](SessionSafety& t) {
             t.WriteTheBoard();
             t.Fifo(t.Dat());
         },
         {'x'}, noDat, 201, "daxor: {data}/FAREAS.DAT: Is a FIFO, not a regular file", WorkCopyAfter::Absent, EarlierAfter::AsBefore,
         {}},
        {"the data path's drive is not mapped",
         [](SessionSafety& t) {
             t.board.dataPath = "Q:\\BBS\\DATA\\";
             t.WriteTheBoard();
             setenv("DAXOR_DRIVES", ("C=" + t.board.root.string()).c_str(), 1);
         },
         {'x'}, noDat, 201, "daxor: Q:\\BBS\\DATA\\FAREAS.DAT: drive Q is not mapped (DAXOR_DRIVES)", WorkCopyAfter::Absent,
         EarlierAfter::AsBefore, {}},
        {"CONFIG.VP is a FIFO",
         [](SessionSafety& t) {
             t.WriteTheBoard();
             t.Fifo(t.Config());
         },
         {'x'}, "This program was unable to open CONFIG.VP. Halting...", 250, none, WorkCopyAfter::Absent, EarlierAfter::AsBefore, {}},
        {"ARCHIVE.DAT is a FIFO: the archive type's list warns and the session goes on",
         [](SessionSafety& t) {
             t.WriteTheBoard();
             t.Fifo(t.board.dataDir / "ARCHIVE.DAT");
         },
         // The first area's editor, up from the description to the archive type, F1.
         {key::Enter, key::Up, key::Up, key::Up, key::Up, key::Up, key::F1, 'x', key::Esc, key::Esc, key::Esc},
         "Warning: This program is unable to open ARCHIVE.DAT.", 0, none, WorkCopyAfter::BoardCopy, EarlierAfter::AsBefore, {}},
        {"what a killed session left is removed, and nothing else",
         [](SessionSafety& t) {
             t.WriteTheBoard();
             for (const char* name : {".FAREAS.DAT.daxor-Ab12Cd", ".FAREAS.IDX.daxor-ZZ9900", ".FAREAS.BAK.daxor-q1w2e3",
                                      // not of the form: one letter short or over, no leading dot, a
                                      // character no temporary name has, another file's
                                      ".FAREAS.DAT.daxor-Ab12C", ".FAREAS.DAT.daxor-Ab12Cde", "FAREAS.DAT.daxor-Ab12Cd",
                                      ".FAREAS.DAT.daxor-Ab_2Cd", ".AREA1.daxor-Ab12Cd"})
                 Put(t.board.dataDir / name, {9, 9});
             fs::create_directory(t.board.dataDir / ".FAREAS.IDX.daxor-DirDir");  // not a file
             Put(t.work / ".FAREAS.DAX.daxor-aaaaaa", {7});
             Put(t.work / ".FAREAS.DAX.prev.daxor-B0B0B0", {7});
         },
         kNoAtTheEnd, none, 0, none, WorkCopyAfter::BoardCopy, EarlierAfter::AsBefore, stale},
        {"an earlier work copy with edits is kept",
         [](SessionSafety& t) {
             t.WriteTheBoard();
             t.EditedWorkCopy();
         },
         kNoAtTheEnd, none, 0, none, WorkCopyAfter::BoardCopy, EarlierAfter::EarlierWorkCopy, {}},
        {"an earlier work copy replaces a link named FAREAS.DAX.prev, not its target",
         [](SessionSafety& t) {
             t.WriteTheBoard();
             t.EditedWorkCopy();
             Put(t.work / "victim", {'k', 'e', 'e', 'p'});
             fs::create_symlink(t.work / "victim", t.Prev());
         },
         kNoAtTheEnd, none, 0, none, WorkCopyAfter::BoardCopy, EarlierAfter::EarlierWorkCopy, {}},
        {"an unchanged work copy is not kept, and an older FAREAS.DAX.prev stays",
         [](SessionSafety& t) {
             t.WriteTheBoard();
             fs::copy_file(t.Dat(), t.Dax());
             Put(t.Prev(), {'o', 'l', 'd'});
         },
         kNoAtTheEnd, none, 0, none, WorkCopyAfter::BoardCopy, EarlierAfter::AsBefore, {}},
        {"a work copy cut short by an interrupted start is not kept, and an older FAREAS.DAX.prev stays",
         [](SessionSafety& t) {
             t.WriteTheBoard();
             std::vector<uint8_t> start = ReadAll(t.Dat());
             start.resize(2048);
             Put(t.Dax(), start);
             Put(t.Prev(), {'o', 'l', 'd'});
         },
         kNoAtTheEnd, none, 0, none, WorkCopyAfter::BoardCopy, EarlierAfter::AsBefore, {}},
        {"a work copy without the last areas is kept",
         [](SessionSafety& t) {
             t.WriteTheBoard();
             std::vector<uint8_t> fewer = ReadAll(t.Dat());
             fewer.resize(fewer.size() - 2 * sizeof(AreaRecord));
             Put(t.Dax(), fewer);
         },
         kNoAtTheEnd, none, 0, none, WorkCopyAfter::BoardCopy, EarlierAfter::EarlierWorkCopy, {}},
        {"no room to keep the earlier work copy: it is not overwritten",
         [](SessionSafety& t) {
             t.WriteTheBoard();
             t.EditedWorkCopy();
             fileFaults.writeBudget = 100;
         },
         {'x'}, full, 203, "daxor: {work}/FAREAS.DAX.prev: No space left on device", WorkCopyAfter::AsBefore, EarlierAfter::AsBefore, {}},
        {"a directory in the way of FAREAS.DAX.prev: the work copy is not overwritten",
         [](SessionSafety& t) {
             t.WriteTheBoard();
             t.EditedWorkCopy();
             fs::create_directory(t.Prev());
         },
         {'x'}, noDax, 202, "daxor: {work}/FAREAS.DAX.prev: Is a directory", WorkCopyAfter::AsBefore, EarlierAfter::AsBefore, {}},
        {"FAREAS.IDX cannot be written",
         [](SessionSafety& t) {
             t.WriteTheBoard();
             fs::remove(t.Idx());
             fs::create_directory(t.Idx());
         },
         // Found at the start or at the end: the first key after the box ends the program.
         {key::Esc, 'y', 'x'}, "This program was unable to open FAREAS.IDX. Halting...", 204,
         "daxor: {data}/FAREAS.IDX: Is a directory", WorkCopyAfter::BoardCopy, EarlierAfter::AsBefore, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        c.arrange(*this);
        if (HasFatalFailure()) return;
        const std::map<std::string, Entry> before = Everything();
        const Outcome o = RunInChild(work, Typed(c.keys));
        EXPECT_TRUE(o.ended) << o.how;
        EXPECT_FALSE(o.run.scriptExhausted) << o.run.failure;
        if (!o.ended || o.run.scriptExhausted) continue;
        EXPECT_EQ(o.run.exitCode, c.exitCode);
        if (*c.message) {
            bool shown = false;
            for (const std::string& row : o.boxRows) shown = shown || row.find(c.message) != std::string::npos;
            EXPECT_TRUE(shown) << c.message;
        }
        std::string report = c.report;
        for (const auto& [mark, dir] : {std::pair{"{data}", board.dataDir}, std::pair{"{work}", work}})
            if (const size_t at = report.find(mark); at != std::string::npos) report.replace(at, 6, dir.string());
        EXPECT_EQ(o.fatalReport, report);

        // FAREAS.DAT and FAREAS.IDX, every other file and link, and the
        // links' targets are as they were; the work copy, FAREAS.DAX.prev
        // and the removed names are as the case says, and nothing is new.
        std::map<std::string, Entry> expected = before;
        if (c.dax == WorkCopyAfter::BoardCopy) expected["work/FAREAS.DAX"] = RegularFile(before.at("data/FAREAS.DAT").bytes);
        if (c.dax == WorkCopyAfter::Absent) expected.erase("work/FAREAS.DAX");
        if (c.prev == EarlierAfter::EarlierWorkCopy) expected["work/FAREAS.DAX.prev"] = RegularFile(before.at("work/FAREAS.DAX").bytes);
        for (const std::string& name : c.removed) EXPECT_EQ(expected.erase(name), 1u) << name;
        const std::map<std::string, Entry> after = Everything();
        EXPECT_EQ(after.size(), expected.size());
        for (const auto& [name, entry] : expected) EXPECT_TRUE(after.count(name) && after.at(name) == entry) << name;
        for (const auto& [name, entry] : after) EXPECT_TRUE(expected.count(name)) << "new: " << name;
    }
}

}  // namespace
