// The real program on a pseudo-terminal whose far side plays a terminal
// that is asked, at start, which cursor style it shows: the way out must
// give back the style the terminal reported, and a key typed while the
// program waited for the answers must still reach it.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/sample_board.h"
#include "support/pty_spawn.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

const std::string kQuery = "\x1bP$q q\x1b\\\x1b[c";

std::string ProgramBinary() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : (self.parent_path() / "daxor").string();
}

// The program on the slave side; this side reads what it writes.
struct Session {
    int master = -1;
    pid_t pid = -1;
    std::string out;  // everything the program wrote
    int status = -1;

    Session(const std::string& binary, const fs::path& dir, const std::vector<std::string>& env) {
        const PtyChild child = SpawnOnPty(binary, dir, env, 25, 80);
        master = child.master;
        pid = child.pid;
    }
    ~Session() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (master >= 0) close(master);
    }

    // Reads until the text appears (true) or ms pass.
    bool ReadUntil(const std::string& text, int ms) {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (out.find(text) == std::string::npos) {
            if (!ReadFor(until)) return false;
        }
        return true;
    }
    // Reads until the output has paused for ms.
    void ReadUntilQuiet(int ms) {
        for (;;) {
            const size_t before = out.size();
            ReadFor(Clock::now() + std::chrono::milliseconds(ms));
            if (out.size() == before) return;
        }
    }
    // One read, waiting until the time given. False when nothing came.
    bool ReadFor(Clock::time_point until) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) return false;
        pollfd pfd{master, POLLIN, 0};
        if (poll(&pfd, 1, static_cast<int>(left)) <= 0) return false;
        char buf[8192];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) return false;
        out.append(buf, static_cast<size_t>(n));
        return true;
    }
    void Type(const std::string& bytes) {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Waits for the end, taking the rest of the output; false on a timeout.
    bool Finish(int ms) {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < until) {
            ReadFor(std::min(until, Clock::now() + std::chrono::milliseconds(20)));
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                ReadUntilQuiet(50);
                return true;
            }
        }
        return false;
    }
};

// Every DECSCUSR sequence (CSI n SP q) in the bytes, in order.
std::vector<std::string> CursorShapes(const std::string& bytes) {
    std::vector<std::string> out;
    for (size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
        size_t i = at + 2;
        while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') ++i;
        if (bytes.compare(i, 2, " q") == 0) out.push_back(bytes.substr(at, i + 2 - at));
    }
    return out;
}

// A session through the area editor, with Ins switching the field between
// its insert and overwrite shapes: a terminal that reported its style sees
// the shapes and gets its style back at the end; one that did not is never
// sent a shape at all, so the style the user set stays from start to end.
TEST(CursorStyle, TheWayOutGivesBackTheStyleTheTerminalReported) {
    const std::string binary = ProgramBinary();
    ASSERT_TRUE(fs::exists(binary)) << binary;
    ScratchDir scratch;
    const BoardSpec spec = SampleBoard(scratch.path / "board");
    WriteBoard(spec);

    const struct {
        const char* what;
        const char* answers;  // sent when the question arrives, after an Enter typed meanwhile
        const char* shape;    // the cursor the way out leaves, "" no shape ever
    } cases[] = {
        {"xterm: a steady underline", "\x1bP1$r4 q\x1b\\\x1b[?64;1;2;6;22c", "\x1b[4 q"},
        {"xterm: a blinking bar", "\x1bP1$r5 q\x1b\\\x1b[?64;1;2;6;22c", "\x1b[5 q"},
        {"a terminal that does not know the question", "\x1b[?62;22c", ""},
        {"a terminal that says it does not know it", "\x1bP0$r\x1b\\\x1b[?62;22c", ""},
        {"a terminal that answers nothing", "", ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path work = scratch.path / ("work" + std::to_string(n++));
        fs::create_directories(work);
        std::vector<std::string> env = {"TERM=xterm-256color", "VP=" + spec.configDir.string(),
                                        "DAXOR_DRIVES=C=" + spec.root.string(), "LANG=C.UTF-8"};
        if (const char* path = std::getenv("PATH")) env.push_back("PATH=" + std::string(path));
        Session program(binary, work, env);
        ASSERT_GT(program.pid, 0);
        ASSERT_TRUE(program.ReadUntil(kQuery, 10000)) << testing::PrintToString(program.out);
        const size_t asked = program.out.find(kQuery) + kQuery.size();
        program.Type(std::string("\r") + c.answers);
        // The Enter typed while the program waited opens the area editor.
        ASSERT_TRUE(program.ReadUntil("Description  :", 10000)) << "the Enter typed during the wait was lost";
        program.ReadUntilQuiet(300);
        for (const char* key : {"\x1b[2~", "\x1b[2~", "\x1b", "\x1b"}) {  // Ins twice, editor closes, question
            program.Type(key);
            program.ReadUntilQuiet(300);
        }
        program.Type("n");
        ASSERT_TRUE(program.Finish(10000));
        EXPECT_TRUE(WIFEXITED(program.status) && WEXITSTATUS(program.status) == 0);
        EXPECT_EQ(program.out.find(kQuery, asked), std::string::npos) << "asked twice";
        const std::string tail = program.out.substr(program.out.size() > 120 ? program.out.size() - 120 : 0);
        const std::vector<std::string> shapes = CursorShapes(program.out);
        if (*c.shape) {
            EXPECT_GE(shapes.size(), 2u) << "the field's shapes were not shown";
            EXPECT_EQ(shapes.empty() ? "" : shapes.back(), c.shape) << testing::PrintToString(tail);
        } else {
            EXPECT_EQ(shapes, std::vector<std::string>{}) << testing::PrintToString(program.out);
        }
    }
}

}  // namespace
