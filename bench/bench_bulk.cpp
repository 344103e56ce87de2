// daxor import and daxor export on a board of 32000 areas, run as a
// sysop's script runs them (the real program, started afresh each time),
// next to cp of the same FAREAS.DAT followed by an fsync of what it wrote,
// measured in the same rounds:
//   - an import of 10 lines into 31990 areas, which fills the board: the
//     list read, the board locked and read, the new board written back
//     (FAREAS.BAK kept, the atomic replace, a fresh FAREAS.IDX);
//   - an export of the 32000 areas as dirs and as raid, into a file;
//   - an import of 5000 lines into 27000 areas, and the same 5000 lines
//     read and made into areas in this process, without the board's files.
// Each round starts from the same boards: FAREAS.DAT and FAREAS.IDX put
// back and the backups of the round before removed (untimed), everything
// dirty written out, so that a run waits for its own data only.
//
//   bench_bulk [rounds]      (default 7 rounds)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_run.h"
#include "board/sample_board.h"
#include "data/area_import.h"
#include "data/area_lists.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFullBoard = 32000;
constexpr int kFewLines = 10;
constexpr int kManyLines = 5000;

// A board on disk, and the files it starts each round with.
struct ImportBoard {
    fs::path root;
    fs::path data;  // the data directory
    fs::path work;  // the working directory of the program's runs
};

// Every area named, so that raid can give each one back.
ImportBoard MakeBenchBoard(const fs::path& root, int areas) {
    BoardSpec spec = SampleBoard(root, areas);
    for (size_t i = 0; i < spec.areas.size(); ++i) {
        if (IsEmpty(spec.areas[i].fileName)) Assign(spec.areas[i].fileName, "NAMED" + std::to_string(i));
    }
    WriteBoard(spec);
    ImportBoard board{root, spec.dataDir, root / "work"};
    fs::create_directories(board.work);
    fs::copy_file(board.data / "FAREAS.DAT", root / "FAREAS.DAT.start");
    fs::copy_file(board.data / "FAREAS.IDX", root / "FAREAS.IDX.start");
    return board;
}

void PutBoardBack(const ImportBoard& board) {
    for (const auto& e : fs::directory_iterator(board.data)) {
        if (e.path().filename().string().starts_with("FAREAS.B")) fs::remove(e.path());
    }
    fs::copy_file(board.root / "FAREAS.DAT.start", board.data / "FAREAS.DAT", fs::copy_options::overwrite_existing);
    fs::copy_file(board.root / "FAREAS.IDX.start", board.data / "FAREAS.IDX", fs::copy_options::overwrite_existing);
}

// The program's environment and working directory for board.
void UseBoard(const ImportBoard& board) {
    setenv("VP", (board.root / "bbs").c_str(), 1);
    setenv("DAXOR_DRIVES", ("C=" + board.root.string()).c_str(), 1);
    fs::current_path(board.work);
}

// A CD's list: n directories, a hundred to a parent, each with a
// description of its own.
std::string DirsList(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "\\DISC" + std::to_string(i / 100) + "\\SUB" + std::to_string(i) + "   Directory " + std::to_string(i) + " of the disc\r\n";
    return text;
}

std::string PutList(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
    return file.string();
}

struct Row {
    const char* name;
    std::function<void()> run;
    std::function<void()> before;  // untimed, ahead of each run
    bool againstCp;
    std::vector<double> times;
};

void PrintRows(const std::vector<Row>& rows, int rounds) {
    std::printf("daxor import and export, median of %d rounds\n", rounds);
    const double base = Median(rows[0].times);
    for (const Row& r : rows) {
        const double m = Median(r.times);
        if (r.againstCp) {
            std::printf("%-56s %8.2f ms   %5.2f x cp + fsync\n", r.name, m * 1e3, m / base);
        } else {
            std::printf("%-56s %8.2f ms\n", r.name, m * 1e3);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::string daxor = DaxorBeside();
    const fs::path dir = fs::temp_directory_path() / ("daxor-bench-bulk-" + std::to_string(getpid()));
    fs::create_directories(dir);
    unsetenv("BBS");
    unsetenv("DAXOR_BACKUPS");
    const ImportBoard full = MakeBenchBoard(dir / "full", kFullBoard);
    const ImportBoard nearlyFull = MakeBenchBoard(dir / "nearly-full", kFullBoard - kFewLines);
    const ImportBoard roomFor5000 = MakeBenchBoard(dir / "room", kFullBoard - kManyLines);
    const std::string few = PutList(dir / "FEW.TXT", DirsList(kFewLines));
    const std::string manyText = DirsList(kManyLines);
    const std::string many = PutList(dir / "DIRS.TXT", manyText);
    const std::string cpCopy = (dir / "CP.DAT").string(), exported = (dir / "EXPORT.TXT").string();

    std::vector<AreaRecord> present;
    for (int i = 0; i < kFullBoard - kManyLines; ++i) present.push_back(MakeArea(i, "Area " + std::to_string(i), "A" + std::to_string(i)));
    ImportSettings settings;
    settings.root = "D:\\";
    settings.at = static_cast<int32_t>(present.size());
    settings.defaultAreaPath = "C:\\BBS\\FILES\\NEW\\";

    const auto import = [&](const ImportBoard& board, const std::string& list) {
        UseBoard(board);
        RunProgram(daxor, {"import", "--quiet", "--root=D:\\", "--cd-label=BENCH", list});
    };
    const auto exportAs = [&](const char* format) {
        UseBoard(full);
        RunProgram(daxor, {"export", std::string("--format=") + format}, "", exported);
    };
    std::vector<Row> rows = {
        {"cp + fsync of FAREAS.DAT (32000 areas)", [&] { CpAndSync((full.data / "FAREAS.DAT").string(), cpCopy); }, {}, true, {}},
        {"import of 10 lines into 31990 areas", [&] { import(nearlyFull, few); }, [&] { PutBoardBack(nearlyFull); }, true, {}},
        {"export of 32000 areas, dirs", [&] { exportAs("dirs"); }, {}, true, {}},
        {"export of 32000 areas, raid", [&] { exportAs("raid"); }, {}, true, {}},
        {"import of 5000 lines into 27000 areas", [&] { import(roomFor5000, many); }, [&] { PutBoardBack(roomFor5000); }, true, {}},
        {"  the 5000 lines read and made into areas, in process", [&] {
             const ListReading reading = ReadList(ListFormat::Dirs, manyText, "DIRS.TXT");
             if (ImportAreas(present, reading.areas, settings).added != kManyLines) BenchFailed("5000 lines made fewer areas");
         }, {}, false, {}},
    };
    // One round unmeasured, so that every target exists as in use, then
    // the rounds interleaved so that a slow moment of the disk falls on all.
    for (int round = 0; round <= rounds; ++round) {
        for (Row& r : rows) {
            if (r.before) r.before();
            sync();
            const double t = Seconds(r.run);
            if (round > 0) r.times.push_back(t);
        }
    }
    if (fs::file_size(nearlyFull.data / "FAREAS.DAT") != kFullBoard * sizeof(AreaRecord)) BenchFailed("the import made no full board");
    if (fs::file_size(roomFor5000.data / "FAREAS.DAT") != kFullBoard * sizeof(AreaRecord)) BenchFailed("the 5000 lines made no full board");
    PrintRows(rows, rounds);
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return 0;
}
