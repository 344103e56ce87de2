// Board paths of any bytes under any DAXOR_DRIVES: a path with a drive or a
// leading separator always maps to an absolute path under the directory it
// names, one without maps to a relative path, no name is lost, added or
// changed beyond its letters' case, and the working directory's board name
// maps back to the working directory.
//
// Input: a byte choosing the working directory, a length byte and that
// many bytes of DAXOR_DRIVES ("@" standing for the scratch directory),
// then the board path.
#include <limits.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/board_path.h"
#include "terminal/cp437.h"

namespace fs = std::filesystem;

namespace {

// A few directories whose names differ in case from what boards write,
// one of them named with a code page 437 letter (0x82, e acute).
const fs::path& Tree() {
    static const fs::path root = [] {
        const fs::path r = FuzzScratch();
        for (const char* dir : {"c/BBS/Data", "c/bbs/FILES", "c/work", "c/caf\xC3\xA9", "d/CdRom/Simtel"}) {
            fs::create_directories(r / dir);
        }
        return r;
    }();
    return root;
}

std::string Real(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : path;
}

std::string Cwd() {
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

bool LiesInside(const std::string& path, const std::string& dir) {
    if (dir == "/") return !path.empty() && path[0] == '/';
    return path.compare(0, dir.size(), dir) == 0 && (path.size() == dir.size() || path[dir.size()] == '/');
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

std::vector<std::string> Split(const std::string& s, bool (*separator)(char)) {
    std::vector<std::string> names;
    std::string cur;
    for (char c : s) {
        if (separator(c)) {
            if (!cur.empty()) names.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) names.push_back(cur);
    return names;
}

std::string Utf8Name(const std::string& name) {
    std::string out;
    for (char c : name) out += static_cast<uint8_t>(c) < 0x80 ? std::string(1, c) : Cp437ToUtf8(static_cast<uint8_t>(c));
    return out;
}

std::string ReplaceAt(const std::string& s, const std::string& dir) {
    std::string out;
    for (char c : s) out += c == '@' ? dir : std::string(1, c);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartDirectoryGuard back;
    const fs::path& root = Tree();
    ByteReader in{data, size};
    static const char* kDirs[] = {"c/work", "c", "", "d/CdRom"};
    const char* cwdDir = kDirs[TakeByte(in) % 4];
    const std::string drives = ReplaceAt(TakeBytes(in, TakeByte(in) % 96), root.string());
    const std::string boardPath = TakeRest(in);
    if (drives.find('\0') != std::string::npos) return 0;  // no environment holds one

    DriveMap map;
    ParseDriveMap(drives, map);
    for (const std::string& dir : map.root) {
        FUZZ_CHECK(dir.empty() || dir[0] == '/', "a drive mapped to a relative directory: " + dir);
        FUZZ_CHECK(dir.size() <= 1 || dir.back() != '/', "a drive kept its trailing slash: " + dir);
        FUZZ_CHECK(dir.find(';') == std::string::npos, "a drive took in the next entry: " + dir);
    }

    setenv("DAXOR_DRIVES", drives.c_str(), 1);
    fs::current_path(root / cwdDir);
    const std::string cwd = Cwd();

    const std::optional<std::string> mapped = MapBoardPath(boardPath);
    const bool hasDrive = boardPath.size() >= 2 && std::isalpha(static_cast<unsigned char>(boardPath[0])) &&
                          static_cast<unsigned char>(boardPath[0]) < 0x80 && boardPath[1] == ':';
    const int drive = hasDrive ? Lower(boardPath[0]) - 'a' : -1;
    if (boardPath.find('\0') != std::string::npos || (hasDrive && map.root[drive].empty())) {
        FUZZ_CHECK(!mapped, "mapped a path with a NUL or an unmapped drive: " + boardPath);
        return 0;
    }
    FUZZ_CHECK(mapped.has_value(), "no mapping for " + boardPath);
    const std::string& path = *mapped;
    FUZZ_CHECK(!path.empty(), "an empty mapping for " + boardPath);

    // Where the names start, by the documented rules.
    std::string base;
    std::string rest = boardPath;
    if (hasDrive) {
        rest = boardPath.substr(2);
        const std::string& dir = map.root[drive];
        base = (!rest.empty() && IsSeparator(rest[0])) || !LiesInside(cwd, Real(dir)) ? dir : cwd;
    } else if (!boardPath.empty() && boardPath[0] == '/') {
        base = "/";
    } else if (!boardPath.empty() && boardPath[0] == '\\') {
        base = CurrentDriveRoot();
    }
    const bool absolute = !base.empty();
    FUZZ_CHECK(absolute == (path[0] == '/'), "absolute and relative mixed up: " + boardPath + " -> " + path);
    FUZZ_CHECK(path.compare(0, base.size(), base) == 0, "left its start " + base + ": " + boardPath + " -> " + path);

    const std::vector<std::string> boardNames = Split(rest, IsSeparator);
    const std::string tail = path.substr(base.size());
    std::vector<std::string> names = Split(tail, [](char c) { return c == '/'; });
    if (!absolute && boardNames.empty()) {
        FUZZ_CHECK(path == ".", "a path of no names is not the current directory: " + path);
        names.clear();
    }
    FUZZ_CHECK(names.size() == boardNames.size(), "names lost or added: " + boardPath + " -> " + path);
    for (size_t i = 0; i < names.size(); ++i) {
        FUZZ_CHECK(SameIgnoringCase(names[i], Utf8Name(boardNames[i])), "name changed: " + boardPath + " -> " + path);
    }

    // The board's own name for the working directory leads back to it.
    const std::string here = CurrentBoardDirectory();
    if (!here.empty()) {
        const std::optional<std::string> back = MapBoardPath(here);
        FUZZ_CHECK(back && Real(*back) == Real(cwd), "the working directory " + here + " maps elsewhere");
    }
    return 0;
}
