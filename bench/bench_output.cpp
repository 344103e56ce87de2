// What reaches the terminal: the bytes the output writer sends for the
// program's first screen and for the screens after Down, PgDn, Space and
// Enter (the area editor opening), per colour depth; the time of one
// full-screen AppendFrame; and, with the real program on a pseudo-terminal,
// the time from a key written to the last byte of the screen it brings.
//
//   bench_output [rounds]     (default 40 key presses per terminal type)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/startup.h"
#include "board/sample_board.h"
#include "platform/backend.h"
#include "platform/keyboard.h"
#include "terminal/cell_writer.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Depth {
    ColorDepth depth;
    const char* name;
};

const Depth kDepths[] = {
    {ColorDepth::Ansi16, "16 colours"}, {ColorDepth::TrueColor, "true colour"},
    {ColorDepth::Color256, "256 colours"}, {ColorDepth::Ansi8, "8 colours"},
    {ColorDepth::None, "monochrome"},
};

// The sample board in a scratch directory, with its areas' directories.
struct Board {
    fs::path root;
    BoardSpec spec;
    Board() {
        std::string templ = (fs::temp_directory_path() / "daxor-bench-XXXXXX").string();
        if (mkdtemp(templ.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        root = templ;
        spec = SampleBoard(root / "board");
        WriteBoard(spec);
        for (const char* dir : {"bbs/files/area0", "bbs/files/area1", "bbs/files/area2", "bbs/fb"})
            fs::create_directories(spec.root / dir);
        setenv("VP", spec.configDir.c_str(), 1);
        setenv("DAXOR_DRIVES", ("C=" + spec.root.string()).c_str(), 1);
        setenv("BBS", "", 1);
    }
    ~Board() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path WorkDir(const char* name) const {
        const fs::path dir = root / name;
        fs::create_directories(dir);
        return dir;
    }
};

struct Step {
    const char* name;
    uint16_t code;
    const char* bytes;  // as a terminal sends the key
};

// The keys measured, in the order they are pressed.
const Step kSteps[] = {
    {"Down", key::Down, "\x1b[B"},
    {"PgDn", key::PgDn, "\x1b[6~"},
    {"Space", key::Space, " "},
    {"Enter (area editor opens)", key::Enter, "\r"},
};

// The program's screens, headless: the first one and one after each key.
std::vector<std::vector<uint8_t>> ProgramFrames(const Board& board) {
    const fs::path old = fs::current_path();
    fs::current_path(board.WorkDir("headless"));
    std::vector<KeyBatch> script;
    for (const Step& s : kSteps) script.push_back({s.code});
    StartHeadlessBackend(script);
    try {
        RunProgram();
    } catch (const KeyScriptExhausted&) {
        // Expected: the script ends in the area editor.
    } catch (const ProgramExit& e) {
        std::fprintf(stderr, "the program ended early (exit code %d)\n", e.code);
        std::exit(1);
    }
    std::vector<std::vector<uint8_t>> frames = HeadlessFrames();
    StopHeadlessBackend();
    fs::current_path(old);
    return frames;
}

// Bytes of each frame as sent after the one before (the first from a blank
// terminal).
std::vector<size_t> FrameBytes(const std::vector<std::vector<uint8_t>>& frames, ColorDepth depth) {
    TermCaps caps;
    caps.depth = depth;
    caps.cursorShapes = true;
    caps.eraseChars = caps.backColourErase = true;  // ech and bce, as xterm's and the console's entries have
    OutputState st;
    InvalidateOutput(st, 25, 80);
    std::vector<size_t> out;
    for (const auto& f : frames) {
        std::string bytes;
        AppendFrame(bytes, st, caps, f.data(), 1, 1, CursorLook::Hidden);
        out.push_back(bytes.size());
    }
    return out;
}

double FullFrameMicroseconds(const std::vector<uint8_t>& grid, ColorDepth depth, int iterations) {
    TermCaps caps;
    caps.depth = depth;
    caps.cursorShapes = true;
    caps.eraseChars = caps.backColourErase = true;
    OutputState st;
    std::string out;
    out.reserve(1 << 16);
    size_t sink = 0;
    const auto start = Clock::now();
    for (int i = 0; i < iterations; ++i) {
        InvalidateOutput(st, 25, 80);
        out.clear();
        AppendFrame(out, st, caps, grid.data(), 10, 36, CursorLook::Normal);
        sink += out.size();
    }
    const auto end = Clock::now();
    if (sink == 0) std::puts("");  // keeps the loop from being optimised away
    return std::chrono::duration<double, std::micro>(end - start).count() / iterations;
}

// ---- the real program on a pseudo-terminal ----

struct Pty {
    int master = -1;
    pid_t pid = -1;
    ~Pty() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (master >= 0) close(master);
    }
};

bool Start(Pty& p, const std::string& binary, const fs::path& dir, const std::vector<std::string>& env) {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    int slave = -1;
    if (openpty(&p.master, &slave, nullptr, nullptr, &ws) != 0) return false;
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const std::string d = dir.string();
    p.pid = fork();
    if (p.pid == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        if (slave > 2) close(slave);
        close(p.master);
        if (chdir(d.c_str()) != 0) _exit(126);
        char* argv[] = {const_cast<char*>(binary.c_str()), nullptr};
        execve(binary.c_str(), argv, envp.data());
        _exit(127);
    }
    close(slave);
    return p.pid > 0;
}

// Reads until the program has been quiet for quietMs; returns the bytes
// read and when the last of them arrived.
size_t Drain(const Pty& p, int quietMs, Clock::time_point& lastByte) {
    size_t total = 0;
    char buf[16384];
    for (;;) {
        pollfd pfd{p.master, POLLIN, 0};
        if (poll(&pfd, 1, quietMs) <= 0) return total;
        const ssize_t n = read(p.master, buf, sizeof buf);
        if (n <= 0) return total;
        total += static_cast<size_t>(n);
        lastByte = Clock::now();
    }
}

struct Timing {
    std::vector<double> ms;
    size_t bytes = 0;
};

// Down and Up in turn on the main screen, `rounds` times: from the write of
// the key to the last byte of the screen it brings.
bool KeyToLastByte(const Board& board, const std::string& binary, const std::vector<std::string>& extraEnv,
                   int rounds, Timing& t) {
    std::vector<std::string> env = extraEnv;
    for (const char* name : {"VP", "DAXOR_DRIVES", "PATH"})
        if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
    env.push_back("LANG=C.UTF-8");
    Pty p;
    if (!Start(p, binary, board.WorkDir("pty"), env)) return false;
    Clock::time_point last = Clock::now();
    if (Drain(p, 2000, last) == 0) return false;  // the first screen
    for (int i = 0; i < rounds; ++i) {
        const char* key = i % 2 == 0 ? "\x1b[B" : "\x1b[A";
        const auto sent = Clock::now();
        if (write(p.master, key, std::strlen(key)) < 0) return false;
        const size_t n = Drain(p, 60, last);
        if (n == 0) return false;
        t.bytes += n;
        t.ms.push_back(std::chrono::duration<double, std::milli>(last - sent).count());
    }
    return true;
}

double Percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 40;
    const Board board;
    const std::vector<std::vector<uint8_t>> frames = ProgramFrames(board);
    if (frames.size() != std::size(kSteps) + 1) {
        std::fprintf(stderr, "expected %zu screens, got %zu\n", std::size(kSteps) + 1, frames.size());
        return 1;
    }

    std::printf("bytes sent, sample board, 80 x 25:\n%-28s", "");
    for (const Depth& d : kDepths) std::printf("%13s", d.name);
    std::printf("\n");
    std::vector<std::vector<size_t>> bytes;
    for (const Depth& d : kDepths) bytes.push_back(FrameBytes(frames, d.depth));
    for (size_t k = 0; k < frames.size(); ++k) {
        std::printf("%-28s", k == 0 ? "first screen" : kSteps[k - 1].name);
        for (const auto& b : bytes) std::printf("%13zu", b[k]);
        std::printf("\n");
    }

    const int iterations = 20000;
    for (const Depth& d : kDepths)
        std::printf("full-screen AppendFrame (%s): %.2f us (average of %d)\n", d.name,
                    FullFrameMicroseconds(frames[0], d.depth, iterations), iterations);

    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    const std::string binary = ec ? std::string() : (self.parent_path() / "daxor").string();
    if (binary.empty() || !fs::exists(binary)) {
        std::printf("key to last byte: %s not found, skipped\n", binary.c_str());
        return 0;
    }
    struct Terminal {
        const char* name;
        std::vector<std::string> env;
    };
    const Terminal terminals[] = {
        {"TERM=xterm-256color", {"TERM=xterm-256color"}},
        {"TERM=xterm-256color COLORTERM=truecolor", {"TERM=xterm-256color", "COLORTERM=truecolor"}},
        {"TERM=xterm", {"TERM=xterm"}},
        {"TERM=linux", {"TERM=linux"}},
        {"TERM=xterm NO_COLOR=1", {"TERM=xterm", "NO_COLOR=1"}},
    };
    std::printf("key to last byte, real program on a pseudo-terminal (Down and Up, %d keys):\n", rounds);
    for (const Terminal& t : terminals) {
        Timing timing;
        if (!KeyToLastByte(board, binary, t.env, rounds, timing)) {
            std::printf("  %-40s failed\n", t.name);
            continue;
        }
        std::printf("  %-40s median %.2f ms, 90%% %.2f ms, max %.2f ms, %zu bytes a key\n", t.name,
                    Percentile(timing.ms, 0.5), Percentile(timing.ms, 0.9), Percentile(timing.ms, 1.0),
                    timing.bytes / timing.ms.size());
    }
    return 0;
}
