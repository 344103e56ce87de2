// `daxor check` on a board of 32000 areas whose paths are stored in upper
// case (C:\BBS\FILES\AREA7\), once with every directory on disk in lower
// case, as a board copied from DOS disks arrives, and once in the case the
// paths give, where every name is found at once. For the board in lower
// case, the time of a single lookup in the directory of all the areas'
// directories when nothing is kept (each reads the whole directory, as
// every lookup of a session does) and what one for each area would add up
// to, the cost that check would have without its listings kept.
//
// Then list, which looks up each area's paths for their Linux paths, on
// both boards; and check --create-missing on the board in lower case with
// every area's directory gone, which makes them all.
//
//   bench_check [areas] [repeats]        (default 32000 areas, 5 repeats)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/cli.h"
#include "board/sample_board.h"
#include "platform/board_path.h"

namespace fs = std::filesystem;

namespace {

double Median(int repeats, const std::function<void()>& run) {
    std::vector<double> ms;
    for (int i = 0; i < repeats; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        run();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// The sample board under root with every area's directory made: in lower
// case, or in the case the stored paths give (BBS\DATA, BBS\FILES\AREA0).
fs::path WriteBoardOnDisk(const fs::path& root, int areas, bool lowerCase) {
    const BoardSpec spec = SampleBoard(root, areas);
    WriteBoard(spec);
    fs::path bbs = root / "bbs";
    if (!lowerCase) {
        fs::rename(bbs, root / "BBS");
        bbs = root / "BBS";
        fs::rename(bbs / "data", bbs / "DATA");
    }
    const fs::path files = bbs / (lowerCase ? "files" : "FILES");
    for (int n = 0; n < areas; ++n) fs::create_directories(files / ((lowerCase ? "area" : "AREA") + std::to_string(n)));
    fs::create_directories(bbs / (lowerCase ? "fb" : "FB"));
    return bbs;
}

double TimeCommand(const std::vector<std::string>& args, const fs::path& root, const fs::path& configDir, int repeats,
                   std::string& firstLines) {
    setenv("VP", configDir.c_str(), 1);
    setenv("DAXOR_DRIVES", ("C=" + root.string()).c_str(), 1);
    return Median(repeats, [&] {
        std::ostringstream out, err;
        RunCommandLine(args, out, err);
        firstLines = out.str() + err.str();
    });
}

double TimeCheck(const fs::path& root, const fs::path& configDir, int repeats, std::string& firstLines) {
    return TimeCommand({"check"}, root, configDir, repeats, firstLines);
}

// check --create-missing on the board in lower case with every area's
// directory gone: each is made, inside the lower-case files directory
// that fills as it goes. Once: the run makes them.
double TimeCreateMissing(const fs::path& root, const fs::path& configDir, int areas, std::string& says) {
    const fs::path files = root / "bbs" / "files";
    for (int n = 0; n < areas; ++n) fs::remove(files / ("area" + std::to_string(n)));
    const double ms = TimeCommand({"check", "--create-missing"}, root, configDir, 1, says);
    size_t made = 0;
    for (size_t at = says.find(" created: "); at != std::string::npos; at = says.find(" created: ", at + 1)) ++made;
    std::printf("  %-40s %10zu\n", "directories made", made);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    const int areas = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 32000) : 32000;
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    std::string templ = (fs::temp_directory_path() / "daxor-bench-check-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path dir = templ;
    const fs::path work = dir / "work";
    fs::create_directories(work);
    fs::current_path(work);
    unsetenv("BBS");

    const fs::path lowerRoot = dir / "lower", exactRoot = dir / "exact";
    const fs::path lowerConfig = WriteBoardOnDisk(lowerRoot, areas, true);
    const fs::path exactConfig = WriteBoardOnDisk(exactRoot, areas, false);

    std::printf("daxor check, %d areas, median of %d\n", areas, repeats);
    std::string lowerSays, exactSays;
    const double lower = TimeCheck(lowerRoot, lowerConfig, repeats, lowerSays);
    std::printf("  %-40s %10.1f ms\n", "directories in lower case", lower);
    const double exact = TimeCheck(exactRoot, exactConfig, repeats, exactSays);
    std::printf("  %-40s %10.1f ms\n", "directories in the stored case", exact);
    if (lowerSays != exactSays) {
        std::fprintf(stderr, "the two boards are reported differently:\n%s---\n%s", lowerSays.c_str(),
                     exactSays.c_str());
    }
    // list looks up each area's two paths for their Linux paths, under the
    // same kept listings.
    std::string listed;
    std::printf("  %-40s %10.1f ms\n", "list, directories in lower case", TimeCommand({"list"}, lowerRoot, lowerConfig, repeats, listed));
    std::printf("  %-40s %10.1f ms\n", "list, directories in the stored case", TimeCommand({"list"}, exactRoot, exactConfig, repeats, listed));

    // Lookups of the last areas' directories, nothing kept: each reads the
    // directory that holds all of them.
    setenv("DAXOR_DRIVES", ("C=" + lowerRoot.string()).c_str(), 1);
    const int lookups = std::min(areas, 50);
    const double each = Median(repeats, [&] {
                            for (int n = areas - lookups; n < areas; ++n) {
                                if (!MapBoardPath("C:\\BBS\\FILES\\AREA" + std::to_string(n) + "\\.")) std::abort();
                            }
                        }) / lookups;
    std::printf("  %-40s %10.3f ms\n", "one lookup in lower case, nothing kept", each);
    std::printf("  %-40s %10.1f ms (%d x one lookup)\n", "one for each area, nothing kept", each * areas, areas);

    std::string made;
    std::printf("  %-40s %10.1f ms\n", "check --create-missing, every area's made", TimeCreateMissing(lowerRoot, lowerConfig, areas, made));

    fs::current_path(dir.parent_path());
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
