// `daxor apply` on a board of 32000 areas, in process as the command runs,
// against a plain copy of FAREAS.DAT followed by an fsync of the copy,
// measured in the same run: cp (as bench_copy times it, the start of cp
// included) and the same copy made in process in 256 KB blocks. Timed: the
// apply of the list `daxor list` writes, unchanged (FAREAS.DAT holds its
// bytes already: only the index is written), and of the list with every
// files path changed (each area changed: FAREAS.DAT replaced), in JSON and
// in TSV; and, for what the command adds, the writing frame alone
// (WriteBoardEdit with the areas as they are, and with one byte changed).
// Every run goes through the whole write-back with its syncs and backups.
//
//   bench_apply [areas] [rounds]     (default 32000 areas, 7 rounds)
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/cli_write.h"
#include "board/sample_board.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr size_t kCopyBlock = 256 * 1024;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "bench_apply: %s\n", what.c_str());
    std::exit(1);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 == 1 ? v[m] : (v[m - 1] + v[m]) / 2;
}

std::string FileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void PutText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary | std::ios::trunc) << text; }

void CpAndSync(const std::string& from, const std::string& to) {
    const char* argv[] = {"cp", from.c_str(), to.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/cp", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) Fail("cp not started");
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail("cp failed");
    const int fd = open(to.c_str(), O_RDWR);
    if (fd < 0 || fsync(fd) != 0 || close(fd) != 0) Fail("fsync after cp failed");
}

void CopyAndSync(const std::string& from, const std::string& to) {
    const int in = open(from.c_str(), O_RDONLY);
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) Fail("copy not opened");
    std::vector<char> block(kCopyBlock);
    ssize_t n = 0;
    while ((n = read(in, block.data(), block.size())) > 0) {
        if (write(out, block.data(), static_cast<size_t>(n)) != n) Fail("copy not written");
    }
    if (n < 0 || fsync(out) != 0 || close(out) != 0 || close(in) != 0) Fail("copy failed");
}

void Command(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = RunCommandLine(args, out, err);
    if (code != 0) Fail(args[0] + " ended with " + std::to_string(code) + ": " + err.str());
}

// The list with every files path on drive D instead of C.
std::string PathsMoved(const std::string& list, const std::string& from, const std::string& to) {
    std::string moved = list;
    for (size_t at = 0; (at = moved.find(from, at)) != std::string::npos; at += to.size()) moved.replace(at, from.size(), to);
    return moved;
}

// One byte of the first area flipped by the frame's builder in every other
// run, so that FAREAS.DAT is replaced in those.
void Frame(bool changed) {
    std::ostringstream out, err;
    const int code = WriteBoardEdit(
        {false, true},
        [&](const std::vector<AreaRecord>& present, BoardEdit& edit, std::ostream&) {
            edit.areas = present;
            if (changed && !edit.areas.empty()) edit.areas[0].scanType ^= 1;
            return 0;
        },
        out, err);
    if (code != 0) Fail("the frame ended with " + std::to_string(code) + ": " + err.str());
}

}  // namespace

int main(int argc, char** argv) {
    const int areas = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, kMaxBoardAreas) : kMaxBoardAreas;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    std::string templ = (fs::temp_directory_path() / "daxor-bench-apply-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) Fail("no scratch directory");
    const fs::path dir = templ;
    const fs::path work = dir / "work";
    fs::create_directories(work);
    const BoardSpec spec = SampleBoard(dir, areas);
    WriteBoard(spec);
    setenv("VP", spec.configDir.c_str(), 1);
    setenv("DAXOR_DRIVES", ("C=" + dir.string()).c_str(), 1);
    unsetenv("BBS");
    fs::current_path(work);
    const std::string dat = (spec.dataDir / "FAREAS.DAT").string();
    const std::string copy = (dir / "COPY.DAT").string();
    const std::string original = FileText(dat);

    // The lists as list writes them, and each with every files path moved.
    struct Lists {
        std::string same, moved;
    } json, tsv;
    auto listed = [&](const std::string& format, const std::string& name, Lists& lists) {
        std::ostringstream out, err;
        if (RunCommandLine({"list", "--format=" + format}, out, err) != 0) Fail("list failed: " + err.str());
        const std::string from = format == "json" ? "\"filesPath\":\"C:" : "\tC:\\BBS\\FILES\\";
        const std::string to = format == "json" ? "\"filesPath\":\"D:" : "\tD:\\BBS\\FILES\\";
        lists.same = (work / (name + ".same")).string();
        lists.moved = (work / (name + ".moved")).string();
        PutText(lists.same, out.str());
        PutText(lists.moved, PathsMoved(out.str(), from, to));
    };
    listed("json", "json", json);
    listed("tsv", "tsv", tsv);

    struct Row {
        std::string name;
        std::function<void()> run;
        bool reference;
        std::vector<double> times;
    };
    // Each changed apply moves the paths and the next one moves them back,
    // so that every round starts on the board as it was.
    std::vector<Row> rows = {
        {"cp + fsync", [&] { CpAndSync(dat, copy); }, true, {}},
        {"copy + fsync in process", [&] { CopyAndSync(dat, copy); }, true, {}},
        {"frame alone, areas as they are", [&] { Frame(false); }, false, {}},
        {"frame alone, one byte changed", [&] { Frame(true); }, false, {}},
        {"frame alone, the byte back", [&] { Frame(true); }, false, {}},
        {"apply JSON, unchanged", [&] { Command({"apply", "--quiet", json.same}); }, false, {}},
        {"apply JSON, every path changed", [&] { Command({"apply", "--quiet", json.moved}); }, false, {}},
        {"apply JSON, every path back", [&] { Command({"apply", "--quiet", json.same}); }, false, {}},
        {"apply TSV, unchanged", [&] { Command({"apply", "--quiet", tsv.same}); }, false, {}},
        {"apply TSV, every path changed", [&] { Command({"apply", "--quiet", tsv.moved}); }, false, {}},
        {"apply TSV, every path back", [&] { Command({"apply", "--quiet", tsv.same}); }, false, {}},
        {"apply JSON, every path changed, lines printed", [&] { Command({"apply", json.moved}); }, false, {}},
        {"apply JSON, every path back, lines printed", [&] { Command({"apply", json.same}); }, false, {}},
    };
    // A round unmeasured first, so that every file exists as in use (the
    // backups moved on, cp over its earlier copy); everything dirty is
    // written out before each run, so that a sync waits for its own data.
    for (int round = 0; round <= rounds; ++round) {
        for (Row& r : rows) {
            sync();
            const auto t0 = Clock::now();
            r.run();
            const double t = std::chrono::duration<double>(Clock::now() - t0).count();
            if (round > 0) r.times.push_back(t);
        }
        if (FileText(dat) != original) Fail("the board is not as it was after a round");
    }
    Command({"apply", "--quiet", json.moved});
    if (FileText(dat) == original) Fail("the changed list changed nothing");

    std::printf("daxor apply, a board of %d areas (%zu bytes of FAREAS.DAT); median of %d rounds\n", areas,
                original.size(), rounds);
    const double cp = Median(rows[0].times), inProcess = Median(rows[1].times);
    for (const Row& r : rows) {
        const double m = Median(r.times);
        if (r.reference) {
            std::printf("  %-48s %8.1f ms\n", r.name.c_str(), m * 1e3);
        } else {
            std::printf("  %-48s %8.1f ms  %5.2f x cp + fsync  %5.2f x in process\n", r.name.c_str(), m * 1e3, m / cp,
                        m / inProcess);
        }
    }
    fs::current_path(dir.parent_path());
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
