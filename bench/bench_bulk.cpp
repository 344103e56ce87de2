// The commands that change many areas at once, run as a sysop runs them:
// the real program, started afresh for each run, on a board of up to
// 32000 areas, next to cp of the same FAREAS.DAT followed by an fsync of
// what it wrote, measured in the same rounds.
//
// import: a list of a few lines into a board of nearly 32000 areas (the
// whole command against cp + fsync), next to the frame every writing
// command shares run in this process with an edit that only copies the
// areas (what any such command costs before its own work), and a list of
// 5000 lines into a board that it fills to 32000; then the same 5000
// lines read and made into areas in this process, without the board's
// files.
//
// Each round starts from the same board: FAREAS.DAT and FAREAS.IDX put
// back and the backups of the round before removed (untimed), everything
// dirty written out, so that a run waits for its own data only.
//
//   bench_bulk [rounds]      (default 7 rounds)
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

#include "app/cli_write.h"
#include "board/sample_board.h"
#include "data/area_import.h"
#include "data/area_lists.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFullBoard = 32000;

void Fail(const std::string& what) {
    std::fprintf(stderr, "bench_bulk: %s\n", what.c_str());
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

void Spawn(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) Fail(program + " not started");
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        Fail(program + " " + args.front() + " failed");
    }
}

void CpAndSync(const fs::path& from, const fs::path& to) {
    Spawn("/bin/cp", {from.string(), to.string()});
    const int fd = open(to.c_str(), O_RDWR);
    if (fd < 0 || fsync(fd) != 0 || close(fd) != 0) Fail("fsync after cp failed");
}

std::string DaxorBinary() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) Fail("/proc/self/exe not read");
    return (self.parent_path() / "daxor").string();
}

// A board on disk, and the bytes it starts each round with.
struct BenchBoard {
    fs::path root;
    fs::path data;  // the data directory
    fs::path work;  // the working directory of the program's runs
};

BenchBoard MakeBenchBoard(const fs::path& root, int areas) {
    const BoardSpec spec = SampleBoard(root, areas);
    WriteBoard(spec);
    BenchBoard board{root, spec.dataDir, root / "work"};
    fs::create_directories(board.work);
    fs::copy_file(board.data / "FAREAS.DAT", root / "FAREAS.DAT.start");
    fs::copy_file(board.data / "FAREAS.IDX", root / "FAREAS.IDX.start");
    return board;
}

void PutBoardBack(const BenchBoard& board) {
    for (const auto& e : fs::directory_iterator(board.data)) {
        const std::string name = e.path().filename().string();
        if (name.starts_with("FAREAS.B")) fs::remove(e.path());
    }
    fs::copy_file(board.root / "FAREAS.DAT.start", board.data / "FAREAS.DAT", fs::copy_options::overwrite_existing);
    fs::copy_file(board.root / "FAREAS.IDX.start", board.data / "FAREAS.IDX", fs::copy_options::overwrite_existing);
    sync();
}

// A CD's list: n directories, a hundred to a parent, each with a
// description of its own.
void WriteDirsList(const fs::path& file, int n) {
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < n; ++i) {
        out << "\\DISC" << i / 100 << "\\SUB" << i << "\\FILES   Directory " << i << " of the disc\r\n";
    }
}

// The board's own areas as the import finds them.
std::vector<AreaRecord> PresentAreas(int n) {
    std::vector<AreaRecord> areas;
    areas.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) areas.push_back(MakeArea(i, "Area " + std::to_string(i), "A" + std::to_string(i)));
    return areas;
}

void PrintRow(const char* name, const std::vector<double>& times, double base, const char* baseName) {
    const double m = Median(times);
    if (baseName == nullptr) {
        std::printf("%-52s %8.2f ms\n", name, m * 1e3);
    } else {
        std::printf("%-52s %8.2f ms   %5.2f x %s\n", name, m * 1e3, m / base, baseName);
    }
}

// ---- import ----

constexpr int kFewLines = 10;
constexpr int kManyLines = 5000;

void ImportFigures(const fs::path& dir, int rounds) {
    const std::string daxor = DaxorBinary();
    const BenchBoard nearlyFull = MakeBenchBoard(dir / "nearly-full", kFullBoard - kFewLines);
    const BenchBoard roomFor5000 = MakeBenchBoard(dir / "room", kFullBoard - kManyLines);
    const fs::path few = dir / "FEW.TXT", many = dir / "DIRS.TXT", cpCopy = dir / "CP.DAT";
    WriteDirsList(few, kFewLines);
    WriteDirsList(many, kManyLines);
    unsetenv("BBS");

    const auto runImport = [&](const BenchBoard& board, const fs::path& list) {
        setenv("VP", (board.root / "bbs").c_str(), 1);
        setenv("DAXOR_DRIVES", ("C=" + board.root.string()).c_str(), 1);
        fs::current_path(board.work);
        Spawn(daxor, {"import", "--quiet", "--root=D:\\", "--cd-label=BENCH", list.string()});
    };
    std::string listText;
    {
        std::ifstream in(many, std::ios::binary);
        listText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::vector<AreaRecord> present = PresentAreas(kFullBoard - kManyLines);
    ImportSettings settings;
    settings.root = "D:\\";
    settings.at = static_cast<int32_t>(present.size());
    settings.defaultAreaPath = "C:\\BBS\\FILES\\NEW\\";

    const auto frameAlone = [&](const BenchBoard& board) {
        setenv("VP", (board.root / "bbs").c_str(), 1);
        setenv("DAXOR_DRIVES", ("C=" + board.root.string()).c_str(), 1);
        fs::current_path(board.work);
        std::ostringstream out, err;
        const int code = WriteBoardEdit(
            {false, true},
            [](const std::vector<AreaRecord>& areas, BoardEdit& edit, std::ostream&) {
                edit.areas = areas;
                return 0;
            },
            out, err);
        if (code != 0) Fail("the frame alone failed: " + err.str());
    };

    std::vector<double> cp, fewLines, frame, manyLines, inProcess;
    for (int round = 0; round <= rounds; ++round) {
        sync();
        const double c = Seconds([&] { CpAndSync(nearlyFull.data / "FAREAS.DAT", cpCopy); });
        PutBoardBack(nearlyFull);
        const double f = Seconds([&] { runImport(nearlyFull, few); });
        PutBoardBack(nearlyFull);
        const double w = Seconds([&] { frameAlone(nearlyFull); });
        PutBoardBack(roomFor5000);
        const double m = Seconds([&] { runImport(roomFor5000, many); });
        size_t made = 0;
        const double p = Seconds([&] {
            const ListReading reading = ReadList(ListFormat::Dirs, listText, "DIRS.TXT");
            made = ImportAreas(present, reading.areas, settings).added.size();
        });
        if (made != static_cast<size_t>(kManyLines)) Fail("the 5000 lines did not make 5000 areas");
        if (fs::file_size(roomFor5000.data / "FAREAS.DAT") != kFullBoard * kAreaRecordSize) Fail("the import wrote no full board");
        if (round == 0) continue;  // every file there as it is in use
        cp.push_back(c), fewLines.push_back(f), frame.push_back(w), manyLines.push_back(m), inProcess.push_back(p);
    }
    std::printf("daxor import, median of %d rounds\n", rounds);
    PrintRow("cp + fsync of FAREAS.DAT (31990 areas)", cp, 0, nullptr);
    PrintRow("import of 10 lines into 31990 areas", fewLines, Median(cp), "cp + fsync");
    PrintRow("  the writing frame alone, in process", frame, Median(cp), "cp + fsync");
    PrintRow("import of 5000 lines into 27000 areas", manyLines, 0, nullptr);
    PrintRow("  5000 lines read and made into areas, in process", inProcess, 0, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const fs::path dir = fs::temp_directory_path() / ("daxor-bench-bulk-" + std::to_string(getpid()));
    fs::create_directories(dir);
    ImportFigures(dir, rounds);
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return 0;
}
