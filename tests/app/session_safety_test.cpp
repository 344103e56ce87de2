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
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/browser.h"
#include "data/session_note.h"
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
    std::vector<std::string> screens;  // every frame, its rows one after another
    std::string fatalReport;
    std::string leavingNote;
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

// Row r (from 1) of a screen as GridAsText writes it.
std::string ScreenRow(const std::string& screen, int r) {
    size_t from = 0;
    for (int i = 1; i < r && from != std::string::npos; ++i) from = screen.find('\n', from) + 1;
    if (from == std::string::npos || from > screen.size()) return "";
    return screen.substr(from, screen.find('\n', from) - from);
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
        Send(fds[1], LeavingNote());
        for (const auto& frame : r.frames) Send(fds[1], GridAsText(frame.data()));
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
    out.leavingNote = Take(in, pos);
    while (pos < in.size()) {
        out.screens.push_back(Take(in, pos));
        out.boxRows.push_back(ScreenRow(out.screens.back(), 11));
    }
    out.ended = true;
    return out;
}

// The run neither hung, crashed nor ran out of keys.
bool RanToItsEnd(const Outcome& o) {
    EXPECT_TRUE(o.ended) << o.how;
    EXPECT_FALSE(o.run.scriptExhausted) << o.run.failure;
    return o.ended && !o.run.scriptExhausted;
}

enum class WorkCopyAfter { AsBefore, BoardCopy, Absent };
enum class EarlierAfter { AsBefore, EarlierWorkCopy };

class SessionSafety : public BoardTest {
public:
    using BoardTest::board;
    using BoardTest::work;
    using BoardTest::WriteTheBoard;
    ScopedEnv drives{"DAXOR_DRIVES", ""};
    ScopedEnv zone{"TZ", "UTC"};
    std::vector<int> heldLocks;

    fs::path Dat() const { return board.dataDir / "FAREAS.DAT"; }
    fs::path Idx() const { return board.dataDir / "FAREAS.IDX"; }
    fs::path Dax() const { return work / "FAREAS.DAX"; }
    fs::path Prev() const { return work / "FAREAS.DAX.prev"; }
    fs::path Note() const { return work / "FAREAS.DAX.session"; }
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
    // A session that began on the board as it is and left an edit in its
    // work copy, not written back.
    void UnsavedSession() {
        WriteTheBoard();
        const Outcome first = RunInChild(work, Typed({key::Esc, key::Esc}));
        ASSERT_TRUE(first.ended && first.run.exitCode == 0) << first.how << first.run.failure;
        ASSERT_TRUE(fs::exists(Note()));
        EditedWorkCopy();
    }
    // FAREAS.DAT's bytes with a letter of the first description in the
    // other case ("ARea 0").
    std::vector<uint8_t> AnotherDat() const {
        std::vector<uint8_t> bytes = ReadAll(Dat());
        bytes[2] ^= 0x20;
        return bytes;
    }
    // The note's line that starts with label, given another value.
    void SetNoteLine(const std::string& label, const std::string& value) {
        const std::vector<uint8_t> bytes = ReadAll(Note());
        std::string text(bytes.begin(), bytes.end());
        const size_t at = text.find("\n" + label);
        ASSERT_NE(at, std::string::npos) << text;
        const size_t from = at + 1 + label.size();
        text.replace(from, text.find('\n', from) - from, value);
        Put(Note(), std::vector<uint8_t>(text.begin(), text.end()));
    }
    // FAREAS.DAT's modification time set to seconds and nanoseconds.
    void SetDatTime(const timespec& when) {
        const timespec times[2] = {when, when};
        ASSERT_EQ(utimensat(AT_FDCWD, Dat().c_str(), times, 0), 0);
    }
    timespec DatTime() const {
        struct stat st {};
        stat(Dat().c_str(), &st);
        return st.st_mtim;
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
    // text with {data} and {work} standing for the data and work directories.
    std::string WithDirectories(std::string text) const {
        for (const auto& [mark, dir] : {std::pair{"{data}", board.dataDir}, std::pair{"{work}", work}})
            for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, 6, dir.string());
        return text;
    }
    // The session's note names this board's FAREAS.DAT, its size and its
    // time as they are; taken into expected as it is.
    void ExpectNoteOfTheBoardAsItIs(std::map<std::string, Entry>& expected) {
        const Entry note = Look(Note());
        ASSERT_EQ(note.type, fs::file_type::regular);
        const std::optional<SessionNote> read = ParseSessionNote(std::string(note.bytes.begin(), note.bytes.end()));
        ASSERT_TRUE(read.has_value()) << std::string(note.bytes.begin(), note.bytes.end());
        struct stat st;
        ASSERT_EQ(stat(Dat().c_str(), &st), 0);
        EXPECT_EQ(read->board, fs::absolute(Dat()).lexically_normal().string());
        EXPECT_EQ(read->stamp, (FileStamp{st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec}));
        expected["work/FAREAS.DAX.session"] = note;
    }
    // Every name in the data and the work directory is as expected says,
    // and no other is there.
    void ExpectEverything(const std::map<std::string, Entry>& expected) const {
        const std::map<std::string, Entry> after = Everything();
        EXPECT_EQ(after.size(), expected.size());
        for (const auto& [name, entry] : expected) EXPECT_TRUE(after.count(name) && after.at(name) == entry) << name;
        for (const auto& [name, entry] : after) EXPECT_TRUE(expected.count(name)) << "new: " << name;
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
                                            "work/.FAREAS.DAX.prev.daxor-B0B0B0", "work/.FAREAS.DAX.session.daxor-C1C1C1"};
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
             Put(t.work / ".FAREAS.DAX.session.daxor-C1C1C1", {7});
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
        if (!RanToItsEnd(o)) continue;
        EXPECT_EQ(o.run.exitCode, c.exitCode);
        if (*c.message) {
            bool shown = false;
            for (const std::string& row : o.boxRows) shown = shown || row.find(c.message) != std::string::npos;
            EXPECT_TRUE(shown) << c.message;
        }
        EXPECT_EQ(o.fatalReport, WithDirectories(c.report));

        // FAREAS.DAT and FAREAS.IDX, every other file and link, and the
        // links' targets are as they were; the work copy, FAREAS.DAX.prev
        // and the removed names are as the case says, and nothing is new
        // but the note of a session that began from a copy of the board.
        std::map<std::string, Entry> expected = before;
        if (c.dax == WorkCopyAfter::BoardCopy) {
            expected["work/FAREAS.DAX"] = RegularFile(before.at("data/FAREAS.DAT").bytes);
            ExpectNoteOfTheBoardAsItIs(expected);
        }
        if (c.dax == WorkCopyAfter::Absent) expected.erase("work/FAREAS.DAX");
        if (c.prev == EarlierAfter::EarlierWorkCopy) expected["work/FAREAS.DAX.prev"] = RegularFile(before.at("work/FAREAS.DAX").bytes);
        for (const std::string& name : c.removed) EXPECT_EQ(expected.erase(name), 1u) << name;
        ExpectEverything(expected);
    }
}

// The work copy of a session that was not written back, at the next start:
// continued when the sysop wishes and FAREAS.DAT is for certain the file
// its edits were made against, else kept as FAREAS.DAX.prev (with a word
// in the lower box when FAREAS.DAT changed), or overwritten when it holds
// nothing of its own. Every case keeps the board's files unless the
// session writes back, and keys Down once on the browser's first screen
// so that the lower box's word is seen to go.
TEST_F(SessionSafety, AnUnsavedSessionAtTheNextStart) {
    enum class NoteAfter { AsBefore, NewOfTheBoard, Removed };
    enum class DatAfter { AsBefore, WrittenBack };
    struct Expected {
        const char* asked;      // the question as it shows (a pattern), or nullptr
        const char* firstArea;  // the first area's description on the browser's first screen
        bool keptWord;          // the lower box says the edits were kept, on that screen only
        WorkCopyAfter dax;
        EarlierAfter prev;
        NoteAfter note;
        DatAfter dat;
        const char* leaving;    // the line after the terminal is restored; {data} and {work} stand for the directories
    };
    struct Case {
        const char* name;
        void (*since)(SessionSafety& t);  // what happened after the unsaved session
        std::vector<uint16_t> keys;
        Expected e;
    };
    const char* kept = "Earlier edits kept as FAREAS.DAX.prev";
    const char* earlier = "area 0";  // EditedWorkCopy's edit
    const char* fresh = "Area 0";
    const char* changedBoard = "ARea 0";  // AnotherDat's
    // When the session began, in local time: the year shows only when it
    // is not this one.
    const char* anyTime = "Continue the unsaved session of \\d{1,2} [A-Z][a-z]{2} (\\d{4} )?\\d\\d:\\d\\d\\? \\(Y/n\\)";
    const char* offered =
        "{data}/FAREAS.DAT was not changed; this session's edits are in {work}/FAREAS.DAX, and the next start offers to "
        "continue them";
    // The keys after the question, if any: Down on the browser's first
    // screen, Esc, and Esc for No at the end.
    const std::vector<uint16_t> look = {key::Down, key::Esc, key::Esc};
    const auto answered = [&look](uint16_t answer) {
        std::vector<uint16_t> keys = look;
        keys.insert(keys.begin(), answer);
        return keys;
    };
    const Expected continued = {anyTime, earlier, false, WorkCopyAfter::AsBefore, EarlierAfter::AsBefore,
                                NoteAfter::AsBefore, DatAfter::AsBefore, offered};
    const Expected declined = {anyTime, fresh, false, WorkCopyAfter::BoardCopy, EarlierAfter::EarlierWorkCopy,
                               NoteAfter::NewOfTheBoard, DatAfter::AsBefore, ""};
    const Expected keptQuietly = {nullptr, fresh, false, WorkCopyAfter::BoardCopy, EarlierAfter::EarlierWorkCopy,
                                  NoteAfter::NewOfTheBoard, DatAfter::AsBefore, ""};
    const Expected keptForAChangedBoard = {nullptr, changedBoard, true, WorkCopyAfter::BoardCopy,
                                           EarlierAfter::EarlierWorkCopy, NoteAfter::NewOfTheBoard, DatAfter::AsBefore, ""};
    Expected continuedAtChristmas = continued;
    continuedAtChristmas.asked = "Continue the unsaved session of 25 Dec (2025 )?11:02\\? \\(Y/n\\)";
    Expected writtenBack = continued;
    writtenBack.note = NoteAfter::Removed;
    writtenBack.dat = DatAfter::WrittenBack;
    writtenBack.leaving = "";
    Expected keptForANewTime = keptForAChangedBoard;
    keptForANewTime.firstArea = fresh;
    Expected nothingKept = keptQuietly;
    nothingKept.prev = EarlierAfter::AsBefore;

    const Case cases[] = {
        {"FAREAS.DAT as the session began: Yes continues it",
         [](SessionSafety& t) { t.SetNoteLine("began: ", "1766660520"); },  // 25 Dec 2025, 11:02 UTC
         answered('y'), continuedAtChristmas},
        {"any key but N or Esc continues it", [](SessionSafety&) {}, answered(key::Down), continued},
        {"N keeps it as FAREAS.DAX.prev and starts afresh", [](SessionSafety&) {}, answered(key::UpperN), declined},
        {"Esc, as in the other questions, is No", [](SessionSafety&) {}, answered(key::Esc), declined},
        {"a continued session left with Yes writes its edits back", [](SessionSafety&) {},
         {'y', key::Down, key::Esc, 'y'}, writtenBack},
        {"FAREAS.DAT's bytes changed since",
         [](SessionSafety& t) { Put(t.Dat(), t.AnotherDat()); },
         look, keptForAChangedBoard},
        {"only FAREAS.DAT's time changed since, by a nanosecond",
         [](SessionSafety& t) {
             timespec when = t.DatTime();
             when.tv_nsec = when.tv_nsec == 0 ? 1 : when.tv_nsec - 1;
             t.SetDatTime(when);
         },
         look, keptForANewTime},
        {"FAREAS.DAT replaced by a file of its size and time with other bytes",
         [](SessionSafety& t) {
             const timespec when = t.DatTime();
             const fs::path other = t.board.dataDir / "other";
             Put(other, t.AnotherDat());
             fs::rename(other, t.Dat());
             t.SetDatTime(when);
         },
         look, keptForAChangedBoard},
        {"no note: kept without a word, as ever",
         [](SessionSafety& t) { fs::remove(t.Note()); },
         look, keptQuietly},
        {"a note whose size is no number cannot tell",
         [](SessionSafety& t) { t.SetNoteLine("size: ", "3288 bytes"); },
         look, keptQuietly},
        {"a note that is a link is not followed",
         [](SessionSafety& t) {
             fs::rename(t.Note(), t.work / "real-note");
             fs::create_symlink("real-note", t.Note());
         },
         look, keptQuietly},
        {"a note of another board run from the same work directory",
         [](SessionSafety& t) { t.SetNoteLine("board: ", "/srv/other/data/FAREAS.DAT"); },
         look, keptQuietly},
        {"a session that left no edits: nothing is asked or kept",
         [](SessionSafety& t) { Put(t.Dax(), ReadAll(t.Dat())); }, look, nothingKept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        UnsavedSession();
        c.since(*this);
        if (HasFatalFailure()) return;
        const std::map<std::string, Entry> before = Everything();
        const Outcome o = RunInChild(work, Typed(c.keys));
        if (!RanToItsEnd(o)) continue;
        EXPECT_EQ(o.run.exitCode, 0);
        EXPECT_EQ(o.fatalReport, "");

        // The question, on the first screen when asked, and never else; then
        // the browser's first screen and the one after Down.
        const size_t firstBrowser = c.e.asked != nullptr ? 1 : 0;
        ASSERT_GT(o.screens.size(), firstBrowser + 1);
        for (size_t i = 0; i < o.boxRows.size(); ++i) {
            const bool question = o.boxRows[i].find("Continue the unsaved session of ") != std::string::npos;
            EXPECT_EQ(question, c.e.asked != nullptr && i == 0) << o.screens[i];
        }
        if (c.e.asked) {
            EXPECT_TRUE(std::regex_search(o.boxRows[0], std::regex(c.e.asked))) << c.e.asked << "\n" << o.boxRows[0];
        }
        const std::string& first = o.screens[firstBrowser];
        EXPECT_NE(ScreenRow(first, UpperListRow(1)).find(std::string(c.e.firstArea) + " "), std::string::npos) << first;
        for (size_t i = 0; i < o.screens.size(); ++i) {
            const bool word = ScreenRow(o.screens[i], LowerListRow(3)).find(kept) != std::string::npos;
            EXPECT_EQ(word, c.e.keptWord && i == firstBrowser) << i << "\n" << o.screens[i];
        }

        EXPECT_EQ(o.leavingNote, WithDirectories(c.e.leaving));

        std::map<std::string, Entry> expected = before;
        if (c.e.dax == WorkCopyAfter::BoardCopy) expected["work/FAREAS.DAX"] = RegularFile(before.at("data/FAREAS.DAT").bytes);
        if (c.e.prev == EarlierAfter::EarlierWorkCopy) expected["work/FAREAS.DAX.prev"] = RegularFile(before.at("work/FAREAS.DAX").bytes);
        if (c.e.note == NoteAfter::NewOfTheBoard) ExpectNoteOfTheBoardAsItIs(expected);
        if (c.e.note == NoteAfter::Removed) {
            EXPECT_EQ(expected.erase("work/FAREAS.DAX.session"), 1u);
        }
        if (c.e.dat == DatAfter::WrittenBack) {
            // The edits on the board, the old file its backup; the index
            // is the write-back's own affair.
            expected["data/FAREAS.DAT"] = before.at("work/FAREAS.DAX");
            expected["data/FAREAS.BAK"] = before.at("data/FAREAS.DAT");
            expected["data/FAREAS.IDX"] = Look(Idx());
        }
        ExpectEverything(expected);
    }
}

// A start-up copy that a full disk cuts short at a record's end leaves a
// work copy that looks like the board with its last areas deleted: the
// note of the session before, which described the copy it overwrote, must
// not make the next start offer that as a session to continue.
TEST_F(SessionSafety, ACopyCutShortLeavesNoNoteToOfferIt) {
    WriteTheBoard();
    const Outcome first = RunInChild(work, Typed({key::Esc, key::Esc}));
    ASSERT_TRUE(first.ended && first.run.exitCode == 0) << first.how;
    ASSERT_TRUE(fs::exists(Note()));
    fileFaults.writeBudget = 2 * static_cast<int64_t>(sizeof(AreaRecord));
    const Outcome cut = RunInChild(work, Typed({'x'}));
    fileFaults = FileFaults{};
    ASSERT_TRUE(cut.ended) << cut.how;
    EXPECT_EQ(cut.run.exitCode, 203);
    ASSERT_EQ(fs::file_size(Dax()), 2 * sizeof(AreaRecord));
    EXPECT_FALSE(fs::exists(Note()));

    const Outcome next = RunInChild(work, Typed({key::Esc, key::Esc}));
    ASSERT_TRUE(next.ended && !next.run.scriptExhausted) << next.how << next.run.failure;
    for (const std::string& row : next.boxRows) EXPECT_EQ(row.find("Continue the unsaved session"), std::string::npos);
    EXPECT_EQ(fs::file_size(Prev()), 2 * sizeof(AreaRecord));
}

}  // namespace
