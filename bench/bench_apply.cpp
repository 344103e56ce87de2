// daxor apply on a board of 32000 areas next to a plain copy of the same
// FAREAS.DAT with cp followed by an fsync of what it wrote, the least a
// safe write of the file can cost. The lists are what `daxor list` writes
// for the board, with a few hundred files paths changed as a script would
// change them; the apply is the real program as a script runs it (started
// afresh each time, --quiet), the changed list and the list as it was in
// turn, so that every run writes the board back (its backups moved on,
// FAREAS.BAK kept, a fresh FAREAS.IDX): JSON from a file, TSV from a
// file, JSON from standard input; once more with the list the board
// already is, which writes nothing; and the JSON apply in this process,
// without the start of a program. Prints the median of the rounds and the
// ratio of each to cp + fsync.
//
//   bench_apply [areas] [rounds] [changed]   (default 32000 areas, 9 rounds, 300 paths)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "bench_run.h"
#include "board/sample_board.h"

namespace fs = std::filesystem;

namespace {

// The first of the sample board's areas whose files path is one of the
// plain "C:\BBS\FILES\AREAn\" (the bundled ones before hold others).
constexpr int kFirstPlainArea = 40;

std::string Listed(const std::string& format) {
    std::ostringstream out, err;
    if (RunCommandLine({"list", "--format=" + format}, out, err) != 0) BenchFailed("list failed: " + err.str());
    return out.str();
}

// The list with the files path of `changed` areas spread over the board
// moved to another directory: the first "\FILES\" of the area's line (its
// files path's, JSON doubling the backslashes) becomes "\FILEZ\". list
// writes an area a line, after one line (the header, or the array's '[').
std::string PathsChanged(const std::string& list, const std::string& from, const std::string& to, int areas, int changed) {
    std::vector<std::string> lines;
    std::istringstream in(list);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const int step = std::max(1, (areas - kFirstPlainArea) / changed);
    int done = 0;
    for (int area = kFirstPlainArea; area < areas && done < changed; area += step, ++done) {
        std::string& line = lines[static_cast<size_t>(area) + 1];
        const size_t at = line.find(from);
        if (at == std::string::npos) BenchFailed("area " + std::to_string(area) + " has no " + from + " in its line: " + line);
        line.replace(at, from.size(), to);
    }
    if (done != changed) BenchFailed("only " + std::to_string(done) + " paths changed");
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

void PutText(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) BenchFailed("cannot write " + p.string());
}

std::string FileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The board as it stands between runs: each run that is to write applies
// the list the board is not, so that the next one finds the other.
struct Lists {
    std::string same, changed;
};

struct Turns {
    bool changedNow = false;
    const std::string& Other(const Lists& lists) {
        changedNow = !changedNow;
        return changedNow ? lists.changed : lists.same;
    }
    const std::string& Current(const Lists& lists) const { return changedNow ? lists.changed : lists.same; }
};

}  // namespace

int main(int argc, char** argv) {
    const int areas = argc > 1 ? std::atoi(argv[1]) : kMaxBoardAreas;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    const int changed = argc > 3 ? std::atoi(argv[3]) : 300;
    if (areas <= kFirstPlainArea || areas > kMaxBoardAreas) BenchFailed("areas: 41 to 32000");
    if (changed < 1 || changed > areas - kFirstPlainArea) BenchFailed("changed: 1 to the areas after the first 40");
    const std::string daxor = DaxorBeside();
    const BenchBoard bench("daxor-bench-apply", areas);
    const std::string& dat = bench.dat;
    const fs::path& dir = bench.dir;
    const std::string before = FileText(dat);

    // Outside the work directory, as a script keeps its files.
    const Lists json{(dir / "same.json").string(), (dir / "changed.json").string()};
    const Lists tsv{(dir / "same.tsv").string(), (dir / "changed.tsv").string()};
    Turns board;
    const std::string listedJson = Listed("json"), listedTsv = Listed("tsv");
    PutText(json.same, listedJson);
    PutText(json.changed, PathsChanged(listedJson, "\\\\FILES\\\\", "\\\\FILEZ\\\\", areas, changed));
    PutText(tsv.same, listedTsv);
    PutText(tsv.changed, PathsChanged(listedTsv, "\\FILES\\", "\\FILEZ\\", areas, changed));

    std::vector<BenchRow> rows = {
        {"cp + fsync", [&] { CpAndSync(dat, bench.cpCopy); }, {}},
        {"daxor apply, JSON (the program)", [&] { RunProgram(daxor, {"apply", "--quiet", board.Other(json)}); }, {}},
        {"daxor apply, TSV (the program)", [&] { RunProgram(daxor, {"apply", "--quiet", board.Other(tsv)}); }, {}},
        {"daxor apply, JSON on standard input", [&] { RunProgram(daxor, {"apply", "--quiet", "-"}, board.Other(json)); }, {}},
        {"daxor apply, the list the board is", [&] { RunProgram(daxor, {"apply", "--quiet", board.Current(json)}); }, {}},
        {"apply in this process (ApplyCommand)", [&] {
             std::ostringstream out, err;
             if (RunCommandLine({"apply", "--quiet", board.Other(json)}, out, err) != 0) {
                 BenchFailed("apply in process failed: " + err.str());
             }
         }, {}},
    };
    RunRounds(rows, rounds);
    // Four runs a round that change the board: it is back as it was.
    if (FileText(dat) != before) BenchFailed("FAREAS.DAT is not the board it was after the rounds");
    RunProgram(daxor, {"apply", "--quiet", json.changed});
    if (FileText(dat) == before) BenchFailed("the changed list changed nothing");

    std::printf("FAREAS.DAT of %d areas, %zu bytes; lists of %zu bytes (JSON) and %zu (TSV), %d paths changed; median of %d rounds\n",
                areas, before.size(), listedJson.size(), listedTsv.size(), changed, rounds);
    PrintRows(rows);
    return 0;
}
