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
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "bench_run.h"
#include "board/sample_board.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    const int areas = argc > 1 ? std::atoi(argv[1]) : 32000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    if (areas < 2 || areas > kMaxBoardAreas) BenchFailed("areas: 2 to 32000");
    const std::string daxor = DaxorBeside();
    const BenchBoard board("daxor-bench-sort", areas);
    const std::string& dat = board.dat;

    // Each real sort turns the board round: the next one has every area to move.
    bool reversed = false;
    const auto sortArgs = [&](bool turn) {
        if (turn) reversed = !reversed;
        std::vector<std::string> args = {"sort", "--by=description", "--quiet"};
        if (reversed) args.push_back("--reverse");
        return args;
    };
    std::vector<BenchRow> rows = {
        {"cp + fsync", [&] { CpAndSync(dat, board.cpCopy); }, {}},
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
             if (RunCommandLine(sortArgs(true), out, err) != 0) BenchFailed("sort in process failed: " + err.str());
         }, {}},
    };
    RunRounds(rows, rounds);
    if (fs::file_size(dat) != static_cast<uintmax_t>(areas) * sizeof(AreaRecord)) BenchFailed("FAREAS.DAT is not whole");

    std::printf("FAREAS.DAT of %d areas, %lld bytes; median of %d rounds\n", areas, static_cast<long long>(fs::file_size(dat)),
                rounds);
    PrintRows(rows);
    return 0;
}
