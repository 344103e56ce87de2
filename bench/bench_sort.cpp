// daxor sort of a board of 32000 areas next to a plain copy of the same
// FAREAS.DAT with cp followed by an fsync of what it wrote, the least a
// safe write of the file can cost. The sort is the real program as a
// script runs it (started afresh each time, --quiet), by description
// forwards and reversed in turn so that every run moves every area and
// writes the board back (its backups moved on, FAREAS.BAK kept, a fresh
// FAREAS.IDX); once more with the order the board has already, which
// writes FAREAS.IDX alone; and the same sort in this process, without the
// start of a program. Prints the median of the rounds and the ratio of
// each to cp + fsync.
//
//   bench_sort [areas] [rounds]     (default 32000 areas, 9 rounds)
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "board/sample_board.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

void Fail(const std::string& what) {
    std::fprintf(stderr, "bench_sort: %s\n", what.c_str());
    std::exit(1);
}

double Seconds(const std::function<void()>& run) {
    const auto t0 = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 == 1 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Runs program with args, its output to /dev/null; fails unless it exits 0.
void RunProgram(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) Fail(program + " not started");
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail(program + " failed");
}

void CpAndSync(const std::string& from, const std::string& to) {
    RunProgram("/bin/cp", {from, to});
    const int fd = open(to.c_str(), O_RDWR);
    if (fd < 0 || fsync(fd) != 0 || close(fd) != 0) Fail("fsync after cp failed");
}

std::string DaxorBeside() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) Fail("cannot find the program's own directory");
    return (self.parent_path() / "daxor").string();
}

}  // namespace

int main(int argc, char** argv) {
    const int areas = argc > 1 ? std::atoi(argv[1]) : 32000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    if (areas < 2 || areas > kMaxBoardAreas) Fail("areas: 2 to 32000");
    const std::string daxor = DaxorBeside();
    if (!fs::exists(daxor)) Fail(daxor + " not found: build it first");
    const fs::path dir = fs::temp_directory_path() / ("daxor-bench-sort-" + std::to_string(getpid()));
    fs::remove_all(dir);
    const BoardSpec spec = SampleBoard(dir / "board", areas);
    WriteBoard(spec);
    const fs::path work = dir / "work";
    fs::create_directories(work);
    fs::current_path(work);
    setenv("VP", spec.configDir.c_str(), 1);
    setenv("DAXOR_DRIVES", ("C=" + spec.root.string()).c_str(), 1);
    unsetenv("DAXOR_BACKUPS");
    const std::string dat = (spec.dataDir / "FAREAS.DAT").string();
    const std::string cpCopy = (dir / "CP.DAT").string();

    // Each real sort turns the board round: the next one has every area to move.
    bool reversed = false;
    const auto sortArgs = [&](bool turn) {
        if (turn) reversed = !reversed;
        std::vector<std::string> args = {"sort", "--by=description", "--quiet"};
        if (reversed) args.push_back("--reverse");
        return args;
    };
    struct Row {
        const char* name;
        std::function<void()> run;
        std::vector<double> times;
    };
    std::vector<Row> rows = {
        {"cp + fsync", [&] { CpAndSync(dat, cpCopy); }, {}},
        {"daxor sort (the program)", [&] {
             const std::vector<std::string> args = sortArgs(true);
             RunProgram(daxor, args);
         }, {}},
        {"daxor sort, board in order already", [&] {
             const std::vector<std::string> args = sortArgs(false);
             RunProgram(daxor, args);
         }, {}},
        {"sort in this process (SortCommand)", [&] {
             std::ostringstream out, err;
             if (RunCommandLine(sortArgs(true), out, err) != 0) Fail("sort in process failed: " + err.str());
         }, {}},
    };
    // One round unmeasured, so that every target exists as in use (cp
    // over its earlier copy, the backups there to move on), then the
    // rounds interleaved so that a slow moment of the disk falls on all.
    // Everything dirty is written out before each run: a run is to wait
    // for its own data only.
    for (int round = 0; round <= rounds; ++round) {
        for (Row& r : rows) {
            sync();
            const double t = Seconds(r.run);
            if (round > 0) r.times.push_back(t);
        }
    }
    if (fs::file_size(dat) != static_cast<uintmax_t>(areas) * sizeof(AreaRecord)) Fail("FAREAS.DAT is not whole");

    std::printf("FAREAS.DAT of %d areas, %lld bytes; median of %d rounds\n", areas, static_cast<long long>(fs::file_size(dat)),
                rounds);
    const double base = Median(rows[0].times);
    for (const Row& r : rows) {
        const double m = Median(r.times);
        std::printf("%-38s %8.2f ms   %5.2f x cp + fsync\n", r.name, m * 1e3, m / base);
    }
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return 0;
}
