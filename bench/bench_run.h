// What the benchmarks of the writing commands share: the real program run
// as a script runs it, the plain copy with fsync they are measured
// against, and the median of the rounds. A header only: every file of
// bench/ that ends in .cpp is a benchmark of its own.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "board/sample_board.h"

extern char** environ;

[[noreturn]] inline void BenchFailed(const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what.c_str());
    std::exit(1);
}

inline double Seconds(const std::function<void()>& run) {
    const auto t0 = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 == 1 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Runs program with args, standard input from input (/dev/null when
// empty) and standard output to output; fails unless it exits 0.
inline void RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& input = "",
                       const std::string& output = "/dev/null") {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) BenchFailed(program + " not started");
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) BenchFailed(program + " failed");
}

// The least a safe write of a file can cost: cp, then an fsync of what
// it wrote.
inline void CpAndSync(const std::string& from, const std::string& to) {
    RunProgram("/bin/cp", {from, to});
    const int fd = open(to.c_str(), O_RDWR);
    if (fd < 0 || fsync(fd) != 0 || close(fd) != 0) BenchFailed("fsync after cp failed");
}

// The daxor built beside the benchmark.
inline std::string DaxorBeside() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) BenchFailed("cannot find the program's own directory");
    const std::string daxor = (self.parent_path() / "daxor").string();
    if (!std::filesystem::exists(daxor)) BenchFailed(daxor + " not found: build it first");
    return daxor;
}

// The sample board of `areas` areas in a scratch directory of the
// benchmark's own, the program pointed at it (no other backup count than
// its own) and this process in its work directory; all of it removed when
// the object goes.
struct BenchBoard {
    std::filesystem::path dir;
    BoardSpec spec;
    std::string dat;     // its FAREAS.DAT
    std::string cpCopy;  // where the plain copy goes

    BenchBoard(const std::string& name, int areas)
        : dir(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()))) {
        std::filesystem::remove_all(dir);
        spec = SampleBoard(dir / "board", areas);
        WriteBoard(spec);
        const std::filesystem::path work = dir / "work";
        std::filesystem::create_directories(work);
        std::filesystem::current_path(work);
        setenv("VP", spec.configDir.c_str(), 1);
        setenv("DAXOR_DRIVES", ("C=" + spec.root.string()).c_str(), 1);
        unsetenv("DAXOR_BACKUPS");
        dat = (spec.dataDir / "FAREAS.DAT").string();
        cpCopy = (dir / "CP.DAT").string();
    }
    ~BenchBoard() {
        std::error_code ec;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
        std::filesystem::remove_all(dir, ec);
    }
    BenchBoard(const BenchBoard&) = delete;
    BenchBoard& operator=(const BenchBoard&) = delete;
};

// A row of a benchmark: what it runs, and how long each round took.
struct BenchRow {
    const char* name;
    std::function<void()> run;
    std::vector<double> times;
};

// One round unmeasured, so that every target exists as in use (cp over
// its earlier copy, the backups there to move on), then the rounds
// interleaved so that a slow moment of the disk falls on all. Everything
// dirty is written out before each run: a run is to wait for its own
// data only.
inline void RunRounds(std::vector<BenchRow>& rows, int rounds) {
    for (int round = 0; round <= rounds; ++round) {
        for (BenchRow& r : rows) {
            sync();
            const double t = Seconds(r.run);
            if (round > 0) r.times.push_back(t);
        }
    }
}

// The median of each row and its ratio to the first, the plain copy.
inline void PrintRows(const std::vector<BenchRow>& rows) {
    const double base = Median(rows.front().times);
    for (const BenchRow& r : rows) {
        const double m = Median(r.times);
        std::printf("%-44s %8.2f ms   %5.2f x cp + fsync\n", r.name, m * 1e3, m / base);
    }
}
