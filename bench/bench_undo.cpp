// Undo and redo of the larger steps on a work copy of 32000 areas, next to
// the step itself measured in the same run on the same file: a deletion of
// 100 scattered tagged areas, a move of 100 scattered tagged areas, and a
// global change of every area. The headless screen draws the operations'
// bars. Prints the median times and the undo's and redo's ratio to the step.
//
//   bench_undo [areas] [repeats]       (default 32000 areas, median of 5)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "board/sample_board.h"
#include "data/area_file.h"
#include "data/board_config.h"
#include "data/session_state.h"
#include "data/tag_set.h"
#include "data/undo_history.h"
#include "ops/delete_areas.h"
#include "ops/move_tagged.h"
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
        std::fprintf(stderr, "bench_undo: cannot open the work copy\n");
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

void TagEvenly(int count) {
    UntagAll();
    taggedCount = 0;
    for (int k = 0; k < count; ++k) {
        SetTag(static_cast<int32_t>((static_cast<int64_t>(k) * 2 + 1) * areas / (2 * count)));
        ++taggedCount;
    }
}

void GlobalChangeOfEveryArea() {
    AreaRecord rec;
    for (int32_t i = 0; i < AreaCount(); ++i) {
        ReadAreaAt(i, rec);
        rec.areaFlags ^= Visible;
        WriteAreaAt(i, rec);
    }
}

// The step, its undo and its redo, each timed, on a fresh work copy each
// round; the undo must give back the board it started from.
void Measure(const char* name, const std::function<void()>& arrange, const std::function<void()>& step) {
    std::vector<double> stepTimes, undoTimes, redoTimes;
    for (int round = 0; round < repeats; ++round) {
        FreshWorkCopy();
        arrange();
        BeginStep();
        stepTimes.push_back(Seconds(step));
        EndStep(name);
        StepDone done;
        undoTimes.push_back(Seconds([&] { UndoStep(done); }));
        if (AreaCount() != areas) {
            std::fprintf(stderr, "bench_undo: %s: the undo did not give the board back\n", name);
            std::exit(1);
        }
        redoTimes.push_back(Seconds([&] { RedoStep(done); }));
        EmptyWindowStack();
    }
    const double s = Median(stepTimes), u = Median(undoTimes), r = Median(redoTimes);
    std::printf("%-40s step %8.4f s   undo %8.4f s (x%5.2f)   redo %8.4f s (x%5.2f)\n", name, s, u, u / s, r, r / s);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) areas = std::atoi(argv[1]);
    if (argc > 2) repeats = std::max(1, std::atoi(argv[2]));
    const fs::path dir = fs::temp_directory_path() / ("daxor-bench-undo-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    const auto config = ConfigBytes("C:\\BBS\\DATA\\", "C:\\BBS\\FILES\\NEW\\");
    std::memcpy(&configRecord, config.data(), sizeof configRecord);
    for (int32_t i = 0; i < areas; ++i) board.push_back(MakeArea(i, "Area " + std::to_string(i), "A" + std::to_string(i)));
    InitScreen();
    StartHeadlessBackend({});
    std::printf("work copy of %d areas, median of %d\n", areas, repeats);

    Measure("DeleteTagged, 100 scattered tags", [] { TagEvenly(100); }, [] { DeleteTagged(0); });
    Measure("MoveTagged, 100 scattered tags", [] { TagEvenly(100); }, [] { MoveTagged(areas / 2); });
    Measure("global change of every area", [] {}, GlobalChangeOfEveryArea);

    CloseAreaFile();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return 0;
}
