// The browser's sort of a work copy of 32000 areas, as one step of the
// history, next to a plain rewrite of the same work copy measured in the
// same run (every record read and written back once, a block at a time):
// every area by description (random texts), reversed, and half of them
// tagged. Prints the median times and their ratio to the rewrite.
//
//   bench_browser_bulk [areas] [repeats]       (default 32000 areas, median of 5)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "board/sample_board.h"
#include "data/area_blocks.h"
#include "data/area_file.h"
#include "data/board_config.h"
#include "data/session_state.h"
#include "data/tag_set.h"
#include "data/undo_history.h"
#include "ops/sort_areas.h"
#include "platform/backend.h"
#include "ui/screen_primitives.h"
#include "ui/window_stack.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

int32_t areas = 32000;
int repeats = 5;
std::vector<AreaRecord> board;

void FreshWorkCopy() {
    if (AreaFile.fd >= 0) CloseAreaFile();
    std::ofstream(std::string(kWorkCopyName), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(board.data()), static_cast<std::streamsize>(board.size() * sizeof(AreaRecord)));
    if (!OpenAreaFile()) {
        std::fprintf(stderr, "bench_browser_bulk: cannot open the work copy\n");
        std::exit(1);
    }
    UntagAll();
    taggedCount = 0;
    topArea = 1;
    ClearHistory();
}

double Seconds(const std::function<void()>& run) {
    const auto t0 = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double Median(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

double Measure(const std::function<void()>& arrange, const std::function<void()>& run) {
    std::vector<double> times;
    for (int round = 0; round < repeats; ++round) {
        FreshWorkCopy();
        arrange();
        BeginStep();
        times.push_back(Seconds(run));
        EndStep("bench");
        EmptyWindowStack();
    }
    return Median(times);
}

std::string RandomWord(std::mt19937& random) {
    std::uniform_int_distribution<int> letter('a', 'z'), length(4, 30);
    std::string word(static_cast<size_t>(length(random)), ' ');
    for (char& c : word) c = static_cast<char>(letter(random));
    word[0] = static_cast<char>(word[0] - 'a' + 'A');
    return word;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) areas = std::atoi(argv[1]);
    if (argc > 2) repeats = std::max(1, std::atoi(argv[2]));
    const fs::path dir = fs::temp_directory_path() / ("daxor-bench-bulk-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    const auto config = ConfigBytes("C:\\BBS\\DATA\\", "C:\\BBS\\FILES\\NEW\\");
    std::memcpy(&configRecord, config.data(), sizeof configRecord);
    std::mt19937 random(1);
    for (int32_t i = 0; i < areas; ++i) board.push_back(MakeArea(i, RandomWord(random), "A" + std::to_string(i)));
    InitScreen();
    StartHeadlessBackend({});
    std::printf("work copy of %d areas, median of %d\n", areas, repeats);

    // A plain rewrite: every record read and written back once, a block
    // at a time, as a sort into a new file would at the least.
    const double rewrite = Measure([] {}, [] {
        std::vector<AreaRecord> block(static_cast<size_t>(kAreaBlockRecords));
        for (int32_t start = 0; start < areas; start += kAreaBlockRecords) {
            const int32_t n = std::min(kAreaBlockRecords, areas - start);
            ReadAreasAt(start, block.data(), n);
            WriteAreasAt(start, block.data(), n);
        }
    });
    std::printf("%-50s %8.4f s\n", "plain rewrite of the work copy", rewrite);
    const auto report = [rewrite](const char* name, double t) {
        std::printf("%-50s %8.4f s   x%5.2f\n", name, t, t / rewrite);
        std::fflush(stdout);
    };
    report("sort of every area by description", Measure([] {}, [] { SortAreas(SortKey::Description, false, 0); }));
    report("sort of every area by description, reversed",
           Measure([] {}, [] { SortAreas(SortKey::Description, true, 0); }));
    report("sort of every other area (tagged) by description", Measure(
                                                                  [] {
                                                                      for (int32_t i = 0; i < areas; i += 2) SetTag(i);
                                                                  },
                                                                  [] { SortAreas(SortKey::Description, false, 0); }));

    CloseAreaFile();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return 0;
}
