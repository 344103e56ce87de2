// The browser's search over a work copy of 32000 areas: the time of a
// search that finds nothing (a whole pass, the longest there is) and of one
// that finds the last area before the cursor, against the record-at-a-time
// pass (a seek and a read per record) measured on the same file in the same
// run. The target is well under 50 ms for the whole pass.
//
//   bench_find [areas] [repeats]        (default 32000 areas, 20 repeats)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/find_jump.h"
#include "board/sample_board.h"
#include "data/area_file.h"

namespace fs = std::filesystem;

namespace {

struct Figures {
    double median = 0;
    double worst = 0;
};

Figures Measure(int repeats, const std::function<void()>& run) {
    std::vector<double> ms;
    for (int i = 0; i < repeats; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        run();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

void Print(const char* what, const Figures& f) { std::printf("%-44s %8.2f ms %8.2f ms\n", what, f.median, f.worst); }

}  // namespace

int main(int argc, char** argv) {
    const int32_t areas = argc > 1 ? std::clamp(std::atoi(argv[1]), 2, 32000) : 32000;
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;

    std::string templ = (fs::temp_directory_path() / "daxor-bench-find-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path dir = templ;
    fs::current_path(dir);
    {
        std::vector<AreaRecord> board;
        for (int32_t i = 0; i < areas; ++i) board.push_back(MakeArea(i, "`0EArea " + std::to_string(i) + " files", "AREA" + std::to_string(i)));
        std::ofstream(std::string(kWorkCopyName), std::ios::binary)
            .write(reinterpret_cast<const char*>(board.data()), static_cast<std::streamsize>(board.size() * sizeof(AreaRecord)));
    }
    if (!OpenAreaFile()) {
        std::fprintf(stderr, "cannot open the work copy\n");
        return 1;
    }

    const std::string title = "search over " + std::to_string(areas) + " areas, " + std::to_string(repeats) + " repeats";
    std::printf("%-44s %11s %11s\n", title.c_str(), "median", "worst");
    int32_t found = 0;
    Print("no match (one whole pass)", Measure(repeats, [&] { found = FindArea("no such text", 0, areas); }));
    if (found != -1) std::fprintf(stderr, "unexpected match at %d\n", found);
    const std::string last = "area " + std::to_string(areas - 2) + " files";
    Print("match just before the cursor (wraps)", Measure(repeats, [&] { found = FindArea(last, areas - 1, areas); }));
    if (found != areas - 2) std::fprintf(stderr, "expected %d, found %d\n", areas - 2, found);
    const std::string folded = FoldCase("no such text");
    Print("reference: a seek and a read per record", Measure(repeats, [&] {
              AreaRecord rec;
              for (int32_t n = 0; n < areas; ++n) {
                  ReadAreaAt(n, rec);
                  if (AreaMatches(rec, folded)) found = n;
              }
          }));

    CloseAreaFile();
    fs::current_path(dir.parent_path());
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
