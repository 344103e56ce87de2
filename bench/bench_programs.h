// What the benchmarks of the commands a script runs share: the real
// program started afresh, timed, next to cp of the same file followed by
// an fsync of what it wrote (the least a safe write of the file can
// cost), measured in the same rounds. A header: each .cpp of bench/ is a
// program of its own.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

[[noreturn]] inline void Fail(const std::string& what) {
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

// Runs program with args, its output to out (/dev/null by default);
// fails unless it exits 0.
inline void RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& out = "/dev/null") {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) Fail(program + " not started");
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        Fail(program + (args.empty() ? "" : " " + args.front()) + " failed");
    }
}

inline void CpAndSync(const std::string& from, const std::string& to) {
    RunProgram("/bin/cp", {from, to});
    const int fd = open(to.c_str(), O_RDWR);
    if (fd < 0 || fsync(fd) != 0 || close(fd) != 0) Fail("fsync after cp failed");
}

// The daxor of this build, beside the benchmark.
inline std::string DaxorBeside() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) Fail("cannot find the program's own directory");
    const std::string daxor = (self.parent_path() / "daxor").string();
    if (!std::filesystem::exists(daxor)) Fail(daxor + " not found: build it first");
    return daxor;
}

}  // namespace bench
