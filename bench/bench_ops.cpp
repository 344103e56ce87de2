// The area operations on a work copy of 32000 areas, with the headless
// screen drawing their bars and the tags moving along, against two
// references measured in the same run on the same file: the
// record-at-a-time loop of the one-record-buffer design (two system calls
// per record) and a plain blocked copy of the same bytes with pread and
// pwrite (the floor: what the disk and the system calls cost at the least).
// Prints the times and the operation's ratio to each.
//
//   bench_ops [areas] [repeats]        (default 32000 areas, median of 7)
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

#include <sys/stat.h>
#include <unistd.h>

#include "board/sample_board.h"
#include "data/area_blocks.h"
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

// The moves MoveTagged makes for tags at `at` and the cursor at target,
// worked out on a plain list of flags before any clock runs.
std::vector<std::pair<int32_t, int32_t>> MoveTaggedPlan(const std::vector<int32_t>& at, int32_t target) {
    std::vector<bool> tagged(static_cast<size_t>(areas), false);
    for (int32_t n : at) tagged[static_cast<size_t>(n)] = true;
    std::vector<std::pair<int32_t, int32_t>> plan;
    int32_t scan = 0;
    while (scan < areas) {
        const int32_t i = scan;
        if (tagged[static_cast<size_t>(i)]) {
            plan.push_back({i, target});
            tagged.erase(tagged.begin() + i);
            tagged.insert(tagged.begin() + (i < target ? target - 1 : target), false);
            if (i > target) ++target;
        } else {
            ++scan;
        }
    }
    return plan;
}

// ---- reference 1: record at a time, as the operations once worked ----
// The same reads and writes as the one-record-buffer design, with no
// screen and no tags.

void RecordInsert(int32_t pos) {
    AreaRecord buf;
    const int32_t n = AreaCount();
    for (int32_t k = n; pos < k; --k) {
        ReadAreaAt(k - 1, buf);
        WriteAreaAt(k, buf);
    }
    MakeNewArea(buf, DefaultAreaPath());
    WriteAreaAt(pos, buf);
}

void RecordRemove(int32_t pos) {
    AreaRecord buf;
    const int32_t last = AreaCount() - 1;
    for (int32_t j = pos; j < last; ++j) {
        ReadAreaAt(j + 1, buf);
        WriteAreaAt(j, buf);
    }
    SeekArea(last);
    TruncateAreaFile();
}

void RecordMove(int32_t from, int32_t to) {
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

// ---- reference 2, the floor: the same bytes in plain blocks ----
// pread and pwrite straight on the descriptor, blocks of the size the
// operations use, no screen, no tags, no checks beyond the byte counts.

constexpr int64_t kRec = static_cast<int64_t>(sizeof(AreaRecord));
std::vector<char> floorBlock(static_cast<size_t>(kAreaBlockRecords) * sizeof(AreaRecord));

void Must(bool ok) {
    if (!ok) {
        std::perror("bench_ops");
        std::exit(1);
    }
}

void FloorShift(int32_t from, int32_t count, int32_t to) {
    const bool up = to > from;
    for (int32_t moved = 0; moved < count;) {
        const int32_t n = std::min(count - moved, kAreaBlockRecords);
        const int32_t offset = up ? count - moved - n : moved;
        const size_t bytes = static_cast<size_t>(n * kRec);
        Must(pread(AreaFile.fd, floorBlock.data(), bytes, (from + offset) * kRec) == static_cast<ssize_t>(bytes));
        Must(pwrite(AreaFile.fd, floorBlock.data(), bytes, (to + offset) * kRec) == static_cast<ssize_t>(bytes));
        moved += n;
    }
}

void FloorPut(int32_t n, const AreaRecord& rec) {
    Must(pwrite(AreaFile.fd, &rec, sizeof rec, n * kRec) == static_cast<ssize_t>(sizeof rec));
}

void FloorGet(int32_t n, AreaRecord& rec) {
    Must(pread(AreaFile.fd, &rec, sizeof rec, n * kRec) == static_cast<ssize_t>(sizeof rec));
}

int32_t FloorCount() {
    struct stat st;
    Must(fstat(AreaFile.fd, &st) == 0);
    return static_cast<int32_t>(st.st_size / kRec);
}

void FloorCut(int32_t n) { Must(ftruncate(AreaFile.fd, n * kRec) == 0); }

void FloorInsert(int32_t pos) {
    const int32_t n = FloorCount();
    FloorShift(pos, n - pos, pos + 1);
    AreaRecord rec;
    FloorGet(pos + 1, rec);
    MakeNewArea(rec, DefaultAreaPath());
    FloorPut(pos, rec);
}

void FloorRemove(int32_t pos) {
    const int32_t n = FloorCount();
    FloorShift(pos + 1, n - 1 - pos, pos);
    FloorCut(n - 1);
}

void FloorMove(int32_t from, int32_t to) {
    if (from == to) return;
    AreaRecord moving;
    FloorGet(from, moving);
    const int32_t spare = FloorCount();
    FloorPut(spare, moving);
    if (from < to) {
        FloorShift(from + 1, to - 1 - from, from);
        FloorPut(to - 1, moving);
    } else {
        FloorShift(to, from - to, to + 1);
        FloorPut(to, moving);
    }
    FloorCut(spare);
}

// ---- the measurements ----

int repeats = 7;

// The median of `times` runs, each on a fresh work copy: the fast runs take
// a few milliseconds, where one disturbance would decide a single figure.
double Median(const std::function<void()>& run, int times) {
    std::vector<double> t;
    for (int i = 0; i < times; ++i) {
        FreshWorkCopy();
        t.push_back(Seconds(run));
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

void Measure(const char* name, const std::function<void()>& op, const std::function<void()>& record,
             const std::function<void()>& floor) {
    const double opTime = Median(op, repeats);
    // Record at a time takes seconds for the larger jobs: once is enough.
    const double recordTime = Median(record, 1);
    const double floorTime = Median(floor, repeats);
    std::printf("%-34s %8.4f s   record loop %8.4f s (x%7.4f)   blocked floor %8.4f s (x%5.2f)\n", name, opTime,
                recordTime, opTime / recordTime, floorTime, opTime / floorTime);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) areas = std::atoi(argv[1]);
    if (argc > 2) repeats = std::max(1, std::atoi(argv[2]));
    const fs::path dir = fs::temp_directory_path() / ("daxor-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    const auto config = ConfigBytes("C:\\BBS\\DATA\\", "C:\\BBS\\FILES\\NEW\\");
    std::memcpy(&configRecord, config.data(), sizeof configRecord);
    for (int32_t i = 0; i < areas; ++i) board.push_back(MakeArea(i, "Area " + std::to_string(i), "A" + std::to_string(i)));
    InitScreen();
    StartHeadlessBackend({});
    std::printf("work copy of %d areas, blocks of %d records, median of %d (record loop: one run)\n", areas,
                kAreaBlockRecords, repeats);

    room = 1;
    Measure("InsertArea(0)", [] { InsertArea(0); }, [] { RecordInsert(0); }, [] { FloorInsert(0); });
    room = 0;
    Measure("RemoveArea(0)", [] { RemoveArea(0); }, [] { RecordRemove(0); }, [] { FloorRemove(0); });
    const auto hundred = Scattered(100);
    Measure(
        "DeleteTagged, 100 scattered tags",
        [&] {
            TagAt(hundred);
            DeleteTagged(0);
        },
        [&] {
            for (auto it = hundred.rbegin(); it != hundred.rend(); ++it) RecordRemove(*it);
        },
        [&] {
            for (auto it = hundred.rbegin(); it != hundred.rend(); ++it) FloorRemove(*it);
        });
    const auto plan = MoveTaggedPlan(hundred, areas / 2);
    Measure(
        "MoveTagged, 100 scattered tags",
        [&] {
            TagAt(hundred);
            MoveTagged(areas / 2);
        },
        [&] {
            for (const auto& [from, to] : plan) RecordMove(from, to);
        },
        [&] {
            for (const auto& [from, to] : plan) FloorMove(from, to);
        });
    const auto twenty = Scattered(20);
    room = 20;
    const int32_t c = areas / 2;
    const auto copies = [&](void (*get)(int32_t, AreaRecord&), void (*put)(int32_t, const AreaRecord&)) {
        const int32_t n = static_cast<int32_t>(twenty.size());
        int32_t copied = 0;
        AreaRecord rec;
        for (int32_t src : twenty) {
            get(src < c ? src : src + n, rec);
            rec.fileName.length = 0;
            put(c + copied++, rec);
        }
    };
    Measure(
        "CopyTagged, 20 tags",
        [&] {
            TagAt(twenty);
            CopyTagged(c);
        },
        [&] {
            for (size_t k = 0; k < twenty.size(); ++k) RecordInsert(c);
            copies(ReadAreaAt, WriteAreaAt);
        },
        [&] {
            for (size_t k = 0; k < twenty.size(); ++k) FloorInsert(c);
            copies(FloorGet, FloorPut);
        });

    if (AreaFile.fd >= 0) CloseFile(AreaFile);
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return 0;
}
