// An entry of DAXOR_DRIVES that the program does not use is named with
// why, by the full-screen program once the terminal is back (whichever way
// it ends, the sound entries applied meanwhile) and by daxor paths, whose
// lines all fit 80 columns.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/cli.h"
#include "platform/backend.h"
#include "support/board_test.h"
#include "support/cli_run.h"
#include "support/key_script.h"
#include "support/kill_harness.h"
#include "support/pty_spawn.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

size_t ColumnsIn(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The columns a line takes beyond its paths, which may run past the edge.
size_t ColumnsBesidePaths(const std::string& line) {
    size_t columns = ColumnsIn(line);
    for (const std::string& word : SplitAt(line, ' ')) {
        if (word.find('/') != std::string::npos) columns -= ColumnsIn(word);
    }
    return columns;
}

// The board's data path on drive C, so that the start needs C mapped: a
// shadowed C, a second drive written with ':' and a relative one beside
// the sound C.
class DriveNotesTest : public BoardTest {
protected:
    std::string drives;
    std::vector<std::string> notes;
    ScopedEnv drivesVar{"DAXOR_DRIVES", ""};

    void SetUp() override {
        BoardTest::SetUp();
        board.dataPath = "C:\\BBS\\DATA\\";
        WriteTheBoard();
        const std::string root = scratch.path.string();
        drives = "C=/nowhere;C=" + root + ";D:/cdrom;E=cd";
        notes = {
            "DAXOR_DRIVES: 'C=/nowhere' is not used: C is given again as 'C=" + root + "', and the later one is used",
            "DAXOR_DRIVES: 'D:/cdrom' is not used: a ':' after the drive letter, where '=' belongs (write D=/cdrom)",
            "DAXOR_DRIVES: 'E=cd' is not used: the directory 'cd' is relative: it must start with '/'",
        };
        setenv("DAXOR_DRIVES", drives.c_str(), 1);
    }
};

// Headless, the lines are kept for the way out; the session runs on the
// sound C, and a start that ends at once keeps them as well.
TEST_F(DriveNotesTest, TheSessionStartsOnTheSoundEntriesAndKeepsTheLines) {
    RunResult r = RunProgramWith(work, Typed({key::Esc, key::LowerN}));
    ASSERT_FALSE(r.scriptExhausted) << r.failure;
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(SettingProblemNotes(), notes);

    setenv("DAXOR_DRIVES", "C:/srv", 1);  // no drive C at all: the data path leads nowhere
    r = RunProgramWith(work, Typed({key::Esc, key::LowerN}));
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(SettingProblemNotes(),
              std::vector<std::string>{
                  "DAXOR_DRIVES: 'C:/srv' is not used: a ':' after the drive letter, where '=' belongs (write C=/srv)"});

    setenv("DAXOR_DRIVES", ("C=" + scratch.path.string()).c_str(), 1);
    r = RunProgramWith(work, Typed({key::Esc, key::LowerN}));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(SettingProblemNotes().empty());
}

// The real program on a terminal: the lines come after everything it
// wrote to the terminal, so no screen drawn later covers them.
TEST_F(DriveNotesTest, TheProgramOnATerminalPrintsThemOnceTheScreenIsGone) {
    const std::string binary = DaxorBinary();
    ASSERT_TRUE(fs::exists(binary)) << binary;
    std::vector<std::string> env = {"TERM=xterm", "VP=" + board.configDir.string(), "DAXOR_DRIVES=" + drives,
                                    "LANG=C.UTF-8"};
    PtyChild child = SpawnOnPty(binary, work, env, 25, 80);
    ASSERT_GT(child.pid, 0);
    std::string output;
    // Reads until the program has said nothing for quietMs, or has ended.
    const auto pump = [&](int quietMs) {
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < until) {
            pollfd pfd{child.master, POLLIN, 0};
            if (poll(&pfd, 1, quietMs) <= 0) return;
            char buf[8192];
            const ssize_t n = read(child.master, buf, sizeof buf);
            if (n <= 0) return;
            output.append(buf, static_cast<size_t>(n));
        }
    };
    pump(500);
    ASSERT_NE(output.find("NUMBER OF AREAS"), std::string::npos) << "no screen drawn";
    ASSERT_EQ(write(child.master, "\x1b", 1), 1);
    pump(300);
    ASSERT_EQ(write(child.master, "n", 1), 1);
    pump(1000);
    int status = 0;
    const pid_t ended = waitpid(child.pid, &status, 0);
    close(child.master);
    ASSERT_EQ(ended, child.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const size_t first = output.find("daxor: " + notes[0]);
    ASSERT_NE(first, std::string::npos) << output.substr(output.size() > 600 ? output.size() - 600 : 0);
    EXPECT_GT(first, output.rfind('\x1b')) << "the terminal was written to after the lines";
    std::string expected;
    for (const std::string& note : notes) expected += "daxor: " + note + "\r\n";
    EXPECT_EQ(output.substr(first), expected);
}

// daxor paths names each entry beside the drive map, the sound ones
// listed as mapped, and still exits 0: a session could start.
TEST_F(DriveNotesTest, PathsNameThemAndKeepToEightyColumns) {
    const CliRun r = RunCommandIn(work, {"paths"});
    EXPECT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> lines = TextLines(Unwrapped(r.out));
    const auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("drive C: " + scratch.path.string())) << r.out;
    for (const std::string& note : notes) EXPECT_TRUE(has(note)) << note << "\n" << r.out;
    EXPECT_TRUE(has("DAXOR_DRIVES: entries that are not a letter, \"=\" and an absolute directory are skipped"));
    bool wrapped = false;
    for (const std::string& line : TextLines(r.out)) {
        const bool indented = line.rfind("    ", 0) == 0;
        wrapped = wrapped || indented;
        EXPECT_TRUE(ColumnsIn(line) <= 80 || ColumnsBesidePaths(line) <= 80) << line;
    }
    EXPECT_TRUE(wrapped) << "no explanation long enough to go beneath its line:\n" << r.out;

    // With no sound entry for C the board cannot be reached: the start's
    // code, and the entry that was meant for C among the lines.
    setenv("DAXOR_DRIVES", ("C:" + scratch.path.string()).c_str(), 1);
    const CliRun none = RunCommandIn(work, {"paths"});
    EXPECT_EQ(none.code, 201) << none.err;
    const std::string whole = Unwrapped(none.out);
    EXPECT_NE(whole.find("data path mapped: C:\\BBS\\DATA\\: drive C is not mapped (DAXOR_DRIVES)\n"), std::string::npos)
        << none.out;
    EXPECT_NE(whole.find("DAXOR_DRIVES: 'C:" + scratch.path.string() +
                         "' is not used: a ':' after the drive letter, where '=' belongs (write C=" +
                         scratch.path.string() + ")\n"),
              std::string::npos)
        << none.out;
}

}  // namespace
