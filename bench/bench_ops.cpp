// What the progress display costs the area operations: each operation on a
// work copy of 32000 areas, with the headless screen drawing its bars for
// every record, next to a bare loop that makes the same reads and writes
// with no screen and no tags. Prints the times and their ratio.
//
//   bench_ops [areas]        (default 32000)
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
#include "ops/copy_tagged.h"
#include "ops/delete_areas.h"
#include "ops/insert_area.h"
#include "ops/move_tagged.h"
#include "platform/backend.h"
#include "ui/screen_primitives.h"

namespace fs = std::filesystem;

namespace {

int32_t areas = 32000;
std::vector<AreaRecord> board;

// The work copy anew, `room` areas short of the full board so that an
// operation that adds areas stays within the 32000 a work copy may hold.
int32_t room = 0;

void FreshWorkCopy() {
    if (AreaFile.fd >= 0) CloseFile(AreaFile);
    std::ofstream(std::string(kWorkCopyName), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(board.data()),
               static_cast<std::streamsize>((board.size() - static_cast<size_t>(room)) * sizeof(AreaRecord)));
    if (!OpenAreaFile()) {
        std::fprintf(stderr, "cannot open the work copy\n");
        std::exit(1);
    }
    UntagAll();
    taggedCount = 0;
    topArea = 1;
}

// Tags spread evenly over the file.
std::vector<int32_t> Scattered(int count) {
    std::vector<int32_t> out;
    const int64_t span = areas - 20;  // inside every work copy the benchmark makes
    for (int i = 0; i < count; ++i) out.push_back(static_cast<int32_t>((static_cast<int64_t>(i) * 2 + 1) * span / (2 * count)));
    return out;
}

void TagAt(const std::vector<int32_t>& at) {
    for (int32_t n : at) SetTag(n);
    taggedCount = static_cast<uint16_t>(at.size());
}

double Seconds(const std::function<void()>& run) {
    const auto t0 = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// ---- the same reads and writes, with no screen and no tags ----

void BareInsert(int32_t pos) {
    AreaRecord buf;
    const int32_t n = AreaCount();
    for (int32_t k = n; pos < k; --k) {
        ReadAreaAt(k - 1, buf);
        WriteAreaAt(k, buf);
    }
    MakeNewArea(buf, DefaultAreaPath());
    WriteAreaAt(pos, buf);
}

void BareRemove(int32_t pos) {
    AreaRecord buf;
    const int32_t last = AreaCount() - 1;
    for (int32_t j = pos; j < last; ++j) {
        ReadAreaAt(j + 1, buf);
        WriteAreaAt(j, buf);
    }
    SeekArea(last);
    TruncateAreaFile();
}

void BareMove(int32_t from, int32_t to) {
    if (from == to) return;
    AreaRecord moving, shifted;
    ReadAreaAt(from, moving);
    const int32_t spare = AreaCount();
    WriteAreaAt(spare, moving);
    if (from < to) {
        for (int32_t j = from; j < to - 1; ++j) {
            ReadAreaAt(j + 1, shifted);
            WriteAreaAt(j, shifted);
        }
        WriteAreaAt(to - 1, moving);
    } else {
        for (int32_t j = from; j > to; --j) {
            ReadAreaAt(j - 1, shifted);
            WriteAreaAt(j, shifted);
        }
        WriteAreaAt(to, moving);
    }
    SeekArea(spare);
    TruncateAreaFile();
}

// The moves MoveTagged makes for tags at `at` and the cursor at target,
// worked out on a plain list of flags.
void BareMoveTagged(std::vector<int32_t> at, int32_t target) {
    std::vector<bool> tagged(static_cast<size_t>(areas), false);
    for (int32_t n : at) tagged[static_cast<size_t>(n)] = true;
    int32_t scan = 0;
    while (scan < areas) {
        const int32_t i = scan;
        if (tagged[static_cast<size_t>(i)]) {
            BareMove(i, target);
            const bool flag = tagged[static_cast<size_t>(i)];
            tagged.erase(tagged.begin() + i);
            tagged.insert(tagged.begin() + (i < target ? target - 1 : target), false);
            (void)flag;
            if (i > target) ++target;
        } else {
            ++scan;
        }
    }
}

void BareCopy(const std::vector<int32_t>& at, int32_t c) {
    const int32_t n = static_cast<int32_t>(at.size());
    for (int32_t k = 0; k < n; ++k) BareInsert(c);
    int32_t copied = 0;
    AreaRecord rec;
    for (int32_t src : at) {
        const int32_t now = src < c ? src : src + n;
        ReadAreaAt(now, rec);
        rec.fileName.length = 0;
        WriteAreaAt(c + copied++, rec);
    }
}

void Report(const char* name, double op, double bare) {
    std::printf("%-34s %8.3f s   bare loop %8.3f s   ratio %.2f\n", name, op, bare, op / bare);
}

template <typename Op, typename Bare>
void Measure(const char* name, Op op, Bare bare) {
    FreshWorkCopy();
    const double bareTime = Seconds(bare);
    FreshWorkCopy();
    const double opTime = Seconds(op);
    Report(name, opTime, bareTime);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) areas = std::atoi(argv[1]);
    const fs::path dir = fs::temp_directory_path() / ("daxor-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    const auto config = ConfigBytes("C:\\BBS\\DATA\\", "C:\\BBS\\FILES\\NEW\\");
    std::memcpy(&configRecord, config.data(), sizeof configRecord);
    for (int32_t i = 0; i < areas; ++i) board.push_back(MakeArea(i, "Area " + std::to_string(i), "A" + std::to_string(i)));
    InitScreen();
    StartHeadlessBackend({});
    std::printf("work copy of %d areas\n", areas);

    room = 1;
    Measure("InsertArea(0)", [] { InsertArea(0); }, [] { BareInsert(0); });
    room = 0;
    Measure("RemoveArea(0)", [] { RemoveArea(0); }, [] { BareRemove(0); });
    const auto hundred = Scattered(100);
    Measure("DeleteTagged, 100 scattered tags",
            [&] {
                TagAt(hundred);
                DeleteTagged(0);
            },
            [&] {
                for (auto it = hundred.rbegin(); it != hundred.rend(); ++it) BareRemove(*it);
            });
    Measure("MoveTagged, 100 scattered tags",
            [&] {
                TagAt(hundred);
                MoveTagged(areas / 2);
            },
            [&] { BareMoveTagged(hundred, areas / 2); });
    const auto twenty = Scattered(20);
    room = 20;
    Measure("CopyTagged, 20 tags",
            [&] {
                TagAt(twenty);
                CopyTagged(areas / 2);
            },
            [&] { BareCopy(twenty, areas / 2); });

    if (AreaFile.fd >= 0) CloseFile(AreaFile);
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return 0;
}
