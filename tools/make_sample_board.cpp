// Writes the sample board into a directory and prints the environment that
// points the program at it.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "board/sample_board.h"

namespace {

constexpr const char* kUsage =
    "usage: make_sample_board [--areas N] DIR\n"
    "Writes a sample board under DIR (CONFIG.VP in DIR/bbs, the data files in\n"
    "DIR/bbs/data) and prints the VP and DAXOR_DRIVES settings that open it.\n"
    "  --areas N  a board of N areas, 1 to 32000 (default 36, the bundled ones)\n"
    "  --help     this text\n";

int UsageError(const std::string& why) {
    std::fprintf(stderr, "make_sample_board: %s\n%s", why.c_str(), kUsage);
    return 2;
}

// The whole text as a number: "12x", "" and "1e3" are not numbers.
bool ParseCount(std::string_view text, int& out) {
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && at == end;
}

}  // namespace

int main(int argc, char** argv) {
    int areas = kSampleAreas;
    const char* dir = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--areas") {
            if (++i == argc) return UsageError("--areas needs a number");
            if (!ParseCount(argv[i], areas) || areas < 1 || areas > kMaxBoardAreas)
                return UsageError("--areas takes a number from 1 to 32000");
            continue;
        }
        // Refused rather than taken for a directory: "-x" is far more often
        // a mistyped option than a board's name.
        if (arg.starts_with("-")) return UsageError("unknown option " + std::string(arg));
        if (dir != nullptr) return UsageError("one directory only");
        dir = argv[i];
    }
    if (dir == nullptr) return UsageError("no directory given");

    const auto root = std::filesystem::absolute(dir);
    const BoardSpec spec = SampleBoard(root, areas);
    WriteBoard(spec);
    // The areas' own directories, lower case as a DOS disk copied over
    // would leave them; the default area path for new areas is missing on
    // purpose, so that the directory creation can be tried on it.
    for (int n = 0; n < 3 && n < areas; ++n) std::filesystem::create_directories(root / "bbs/files" / ("area" + std::to_string(n)));
    std::filesystem::create_directories(root / "bbs/fb");
    std::printf("VP=%s\nDAXOR_DRIVES=C=%s\n", spec.configDir.c_str(), root.c_str());
    return 0;
}
