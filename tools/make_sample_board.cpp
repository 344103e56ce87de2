// Writes the sample board into a directory and prints the environment that
// points the program at it.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "board/sample_board.h"
#include "platform/board_path.h"

namespace fs = std::filesystem;

namespace {

// The name the builder goes by, in its usage and its messages: the one it
// was started under, make_sample_board in the build tree and
// daxor-sample-board once installed.
std::string programName = "daxor-sample-board";

void NameFrom(const char* argv0) {
    if (argv0 == nullptr) return;
    const std::string name = fs::path(argv0).filename().string();
    if (!name.empty()) programName = name;
}

// The usage after "usage: NAME ".
constexpr const char* kUsage =
    "[--force] [--areas N] DIR\n"
    "Writes a sample board under DIR (CONFIG.VP in DIR/bbs, the data files in\n"
    "DIR/bbs/data, every directory its areas name) and prints the VP and\n"
    "DAXOR_DRIVES settings that open it.\n"
    "A board already under DIR (its names in any case) is refused without --force.\n"
    "  --areas N  a board of N areas, 1 to 32000 (default 36, the bundled ones)\n"
    "  --force    replace the board under DIR: its CONFIG.VP, FAREAS.DAT,\n"
    "             FAREAS.IDX and ARCHIVE.DAT are written in the names they have;\n"
    "             its other files are left as they are\n"
    "  --help     this text\n";

std::string Usage() { return "usage: " + programName + " " + kUsage; }

int UsageError(const std::string& why) {
    std::fprintf(stderr, "%s: %s\n%s", programName.c_str(), why.c_str(), Usage().c_str());
    return 2;
}

// The whole text as a number: "12x", "" and "1e3" are not numbers.
bool ParseCount(std::string_view text, int& out) {
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && at == end;
}

struct Options {
    int areas = kSampleAreas;
    bool force = false;
    const char* dir = nullptr;
    bool help = false;
};

// The options, or the exit status of a usage error (0 when they are fine).
int ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") {
            options.help = true;
            return 0;
        }
        if (arg == "--force") {
            options.force = true;
            continue;
        }
        if (arg == "--areas") {
            if (++i == argc) return UsageError("--areas needs a number");
            if (!ParseCount(argv[i], options.areas) || options.areas < 1 || options.areas > kMaxBoardAreas)
                return UsageError("--areas takes a number from 1 to 32000");
            continue;
        }
        // Refused rather than taken for a directory: "-x" is far more often
        // a mistyped option than a board's name.
        if (arg.starts_with("-")) return UsageError("unknown option " + std::string(arg));
        if (options.dir != nullptr) return UsageError("one directory only");
        options.dir = argv[i];
    }
    if (options.dir == nullptr) return UsageError("no directory given");
    return 0;
}

bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// The names in dir that stand for name on a board copied from DOS, in byte
// order. The name as written counts even where dir cannot be listed.
std::vector<std::string> NamesFor(const fs::path& dir, const std::string& name) {
    std::vector<std::string> names = NamesMatchingIgnoringCase(dir.string(), name);
    if (Exists(dir / name) && std::find(names.begin(), names.end(), name) == names.end())
        names.insert(names.begin(), name);
    return names;
}

// Every path under root that names relative in some case: a board copied
// from DOS may have "BBS/Data/fareas.dat" where the builder writes
// "bbs/data/FAREAS.DAT".
std::vector<fs::path> FindInAnyCase(const fs::path& root, const fs::path& relative) {
    std::vector<fs::path> found{root};
    for (const fs::path& part : relative) {
        std::vector<fs::path> deeper;
        for (const fs::path& dir : found)
            for (const std::string& name : NamesFor(dir, part.string())) deeper.push_back(dir / name);
        found = std::move(deeper);
    }
    return found;
}

// Where relative lands under root: each name that exists in some case is
// used as it is on disk, so that the builder writes into the board's own
// "BBS" and "fareas.dat" and never puts a second, differently-cased name
// beside them. Of several, the first in byte order is the one DAXOR opens
// for the board's upper-case paths (C:\BBS\DATA\FAREAS.DAT), since upper
// case sorts first. Names that do not exist are used as written.
fs::path NameOnDisk(const fs::path& root, const fs::path& relative) {
    fs::path path = root;
    for (const fs::path& part : relative) {
        const std::vector<std::string> names = NamesFor(path, part.string());
        path /= names.empty() ? part.string() : names.front();
    }
    return path;
}

// A path as one line of text: a control character in a name would break
// the line, so it shows as "?", as ls shows it.
std::string OneLine(const fs::path& path) {
    std::string text = path.string();
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return text;
}

// The files of a board already under root that the builder would write
// (files holds them relative to root).
std::vector<fs::path> BoardAlreadyThere(const fs::path& root, const std::vector<BoardFile>& files) {
    std::vector<fs::path> there;
    for (const BoardFile& file : files)
        for (const fs::path& path : FindInAnyCase(root, file.path)) there.push_back(path);
    return there;
}

int RefuseBoard(const std::vector<fs::path>& there) {
    std::string list;
    for (const fs::path& path : there) list += (list.empty() ? "" : ", ") + OneLine(path);
    std::fprintf(stderr, "%s: a board is already there: %s; --force replaces it\n", programName.c_str(), list.c_str());
    return 1;
}

// Writes the board (files relative to root) and every directory its areas
// name, so that a first `daxor check` finds nothing wrong with it.
void WriteSampleBoard(const fs::path& root, std::vector<BoardFile> files, const std::vector<AreaRecord>& areas) {
    for (BoardFile& file : files) {
        file.path = NameOnDisk(root, file.path);
        WriteBoardFile(file);
    }
    // A board of 32000 areas has them all in one directory, which each
    // lookup in any case would otherwise read whole. The names the scope
    // misses are those made here, each looked up once and made as written.
    const DirectoryListingScope listedOnce;
    // The areas' directories are lower case, as a DOS disk copied over
    // leaves them; the default area path for new areas is missing on
    // purpose, so that the directory creation can be tried on it.
    for (const fs::path& dir : AreaDirectories(areas)) fs::create_directories(NameOnDisk(root, dir));
}

}  // namespace

int main(int argc, char** argv) {
    NameFrom(argc > 0 ? argv[0] : nullptr);
    Options options;
    if (const int status = ParseOptions(argc, argv, options); status != 0) return status;
    if (options.help) {
        std::fputs(Usage().c_str(), stdout);
        return 0;
    }
    try {
        const fs::path root = fs::absolute(options.dir);
        // The board's names relative to root, each to be found there in
        // whatever case the board has it.
        const BoardSpec spec = SampleBoard(fs::path(), options.areas);
        std::vector<BoardFile> files = BoardFiles(spec);
        // Looked for before anything is written, so that a mistyped DIR
        // costs the sysop nothing.
        const std::vector<fs::path> there = BoardAlreadyThere(root, files);
        if (!there.empty() && !options.force) return RefuseBoard(there);
        WriteSampleBoard(root, std::move(files), spec.areas);
        const fs::path configDir = NameOnDisk(root, spec.configDir);
        std::printf("VP=%s\nDAXOR_DRIVES=%s\n", configDir.c_str(), SampleDriveMap(root).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", programName.c_str(), e.what());
        return 1;
    }
    return 0;
}
