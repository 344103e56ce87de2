#include "platform/board_path.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unordered_map>

#include "terminal/cp437.h"
#include "platform/environment.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

int DriveIndex(char letter) { return AsciiLower(letter) - 'a'; }

std::string WithoutTrailingSlashes(std::string_view dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
    return std::string(dir);
}

std::string CurrentDirectory() {
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof buf) == nullptr) return "";
    return buf;
}

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

// getcwd gives the path with symbolic links resolved; a drive mapped
// through a link must be compared in the same form.
std::string Canonical(const std::string& dir) {
    std::unique_ptr<char, decltype(&std::free)> real(realpath(dir.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : dir;
}

bool LiesInside(const std::string& path, const std::string& dir) {
    if (dir == "/") return !path.empty() && path[0] == '/';
    if (path.compare(0, dir.size(), dir) != 0) return false;
    return path.size() == dir.size() || path[dir.size()] == '/';
}

// The letter of the drive holding cwd; -1 when no mapped drive does.
int CurrentDriveIndex(const DriveMap& drives, const std::string& cwd) {
    int best = -1;
    size_t bestLength = 0;
    for (int i = 0; i < 26; ++i) {
        if (drives.root[i].empty()) continue;
        const std::string dir = Canonical(drives.root[i]);
        if (LiesInside(cwd, dir) && (best < 0 || dir.size() > bestLength)) {
            best = i;
            bestLength = dir.size();
        }
    }
    return best;
}

// Where "C:NAME" starts: DOS kept a current directory per drive; the only
// one Linux has is the process's, which counts for the drive it lies on.
std::string DriveCurrentDirectory(const DriveMap& drives, int drive) {
    const std::string cwd = CurrentDirectory();
    if (LiesInside(cwd, Canonical(drives.root[drive]))) return cwd;
    return drives.root[drive];
}

std::string Cp437NameToUtf8(std::string_view name) {
    std::string out;
    for (char c : name) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            out += Cp437ToUtf8(byte);
        }
    }
    return out;
}

std::vector<std::string_view> SplitNames(std::string_view path) {
    std::vector<std::string_view> names;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = start;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        if (end > start) names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

std::string JoinPath(const std::string& base, std::string_view name) {
    if (base.empty()) return std::string(name);
    if (base.back() == '/') return base + std::string(name);
    return base + "/" + std::string(name);
}

bool NameExists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The name as it is on disk in dir, or "" when nothing there is called so.
std::string NameOnDisk(const std::string& dir, const std::string& name) {
    if (name == "." || name == ".." || NameExists(JoinPath(dir, name))) return name;
    const std::vector<std::string> matches = NamesMatchingIgnoringCase(dir, name);
    return matches.empty() ? std::string() : matches.front();
}

// The path a board path's names start from ("" for the current directory)
// and the rest of the board path after the drive; nullopt for an unmapped
// drive.
struct PathStart {
    std::string base;
    std::string_view rest;
};

std::optional<PathStart> FindStart(std::string_view boardPath) {
    const bool hasDrive = boardPath.size() >= 2 && IsAsciiLetter(boardPath[0]) && boardPath[1] == ':';
    if (hasDrive) {
        const DriveMap drives = DrivesFromEnvironment();
        const int drive = DriveIndex(boardPath[0]);
        if (drives.root[drive].empty()) return std::nullopt;
        std::string_view rest = boardPath.substr(2);
        if (!rest.empty() && IsSeparator(rest[0])) return PathStart{drives.root[drive], rest};
        return PathStart{DriveCurrentDirectory(drives, drive), rest};
    }
    if (!boardPath.empty() && boardPath[0] == '/') return PathStart{"/", boardPath};
    if (!boardPath.empty() && boardPath[0] == '\\') return PathStart{CurrentDriveRoot(), boardPath};
    return PathStart{"", boardPath};
}

}  // namespace

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimmedBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Where a ':' before a letter and '=' stands in the directory: the ';'
// between two entries typed as the ':' that PATH separates with. npos when
// there is none.
size_t ColonBeforeAnEntry(std::string_view dir) {
    for (size_t i = 0; i + 2 < dir.size(); ++i) {
        if (dir[i] == ':' && IsAsciiLetter(dir[i + 1]) && dir[i + 2] == '=') return i;
    }
    return std::string_view::npos;
}

// "" when the entry is sound, else why not, with the entry as it was
// likely meant where that would be sound.
std::string WhyEntryIsNotUsed(std::string_view entry) {
    const size_t equals = entry.find('=');
    if (equals == std::string_view::npos) {
        const size_t colon = entry.find(':');
        if (colon == std::string_view::npos || TrimmedBlanks(entry.substr(0, colon)).size() != 1) {
            return "no '=' between a drive letter and a directory";
        }
        const std::string meant =
            std::string(TrimmedBlanks(entry.substr(0, colon))) + "=" + std::string(TrimmedBlanks(entry.substr(colon + 1)));
        return "a ':' after the drive letter, where '=' belongs" +
               (WhyEntryIsNotUsed(meant).empty() ? " (write " + meant + ")" : std::string());
    }
    const std::string_view letter = entry.substr(0, equals);
    const std::string_view dir = entry.substr(equals + 1);
    if (TrimmedBlanks(letter) != letter || (!dir.empty() && IsBlank(dir.front()))) {
        // The blanks are named when they are all that is wrong; else what
        // is wrong besides them, which is named without them.
        const std::string meant = std::string(TrimmedBlanks(letter)) + "=" + std::string(TrimmedBlanks(dir));
        const std::string why = WhyEntryIsNotUsed(meant);
        return why.empty() ? "blanks around the letter or the '=' (write " + meant + ")" : why;
    }
    if (letter.empty()) return "no drive letter before the '='";
    if (letter.size() != 1 || !IsAsciiLetter(letter[0])) {
        return "'" + std::string(letter) + "' is not a drive letter (one of A to Z)";
    }
    if (dir.empty()) return "no directory after the '='";
    if (dir[0] != '/') return "the directory '" + std::string(dir) + "' is relative: it must start with '/'";
    if (ColonBeforeAnEntry(dir) != std::string_view::npos) {
        std::string meant(entry);
        for (size_t at = equals + 1 + ColonBeforeAnEntry(dir); at != std::string_view::npos;) {
            meant[at] = ';';
            const size_t next = ColonBeforeAnEntry(std::string_view(meant).substr(at + 1));
            at = next == std::string_view::npos ? next : at + 1 + next;
        }
        return "entries are separated by ';', not ':' (write " + meant + ")";
    }
    return "";
}

}  // namespace

std::vector<DriveMapProblem> ParseDriveMap(std::string_view value, DriveMap& map) {
    std::vector<DriveMapProblem> problems;
    std::array<std::string, 26> givenBy;  // the entry each letter's directory comes from
    size_t start = 0;
    while (start <= value.size()) {
        size_t end = value.find(';', start);
        if (end == std::string_view::npos) end = value.size();
        const std::string_view entry = value.substr(start, end - start);
        start = end + 1;
        if (entry.empty()) continue;
        if (std::string why = WhyEntryIsNotUsed(entry); !why.empty()) {
            problems.push_back({std::string(entry), std::move(why)});
            continue;
        }
        const int drive = DriveIndex(entry[0]);
        if (!givenBy[drive].empty()) {
            problems.push_back({givenBy[drive],
                                std::string(1, static_cast<char>('A' + drive)) + " is given again as '" + std::string(entry) +
                                    "', and the later one is used",
                                true});
        }
        givenBy[drive] = entry;
        map.root[drive] = WithoutTrailingSlashes(entry.substr(2));
    }
    return problems;
}

std::string DriveMapProblemLine(const DriveMapProblem& problem) {
    return "DAXOR_DRIVES: '" + problem.entry + "' is not used: " + problem.why;
}

std::vector<std::string> DriveMapProblemLines() {
    DriveMap drives;
    std::vector<std::string> lines;
    for (const DriveMapProblem& problem : ParseDriveMap(GetEnvironment("DAXOR_DRIVES"), drives)) {
        lines.push_back(DriveMapProblemLine(problem));
    }
    return lines;
}

DriveMap DrivesFromEnvironment() {
    DriveMap drives;
    ParseDriveMap(GetEnvironment("DAXOR_DRIVES"), drives);
    return drives;
}

std::string CurrentDriveRoot() {
    const DriveMap drives = DrivesFromEnvironment();
    const int drive = CurrentDriveIndex(drives, CurrentDirectory());
    return drive < 0 ? std::string("/") : drives.root[drive];
}

std::optional<std::string> MapBoardPath(std::string_view boardPath) {
    if (boardPath.find('\0') != std::string_view::npos) return std::nullopt;
    if (boardPath.empty()) return std::string(".");
    const std::optional<PathStart> start = FindStart(boardPath);
    if (!start) return std::nullopt;

    std::string path = start->base;
    bool onDisk = true;  // every name so far exists
    for (std::string_view boardName : SplitNames(start->rest)) {
        std::string name = Cp437NameToUtf8(boardName);
        if (onDisk) {
            const std::string found = NameOnDisk(path.empty() ? "." : path, name);
            if (found.empty()) {
                onDisk = false;
            } else {
                name = found;
            }
        }
        path = JoinPath(path, name);
    }
    return path.empty() ? std::string(".") : path;
}

namespace {

// Calls each(name) for every entry of dir but "." and ".."; nothing for a
// directory that cannot be read.
template <typename Each>
void ForEachEntry(const std::string& dir, Each each) {
    std::unique_ptr<DIR, DirCloser> d(opendir(dir.empty() ? "." : dir.c_str()));
    if (!d) return;
    while (const dirent* entry = readdir(d.get())) {
        const std::string_view entryName = entry->d_name;
        if (entryName == "." || entryName == "..") continue;
        each(entryName);
    }
}

std::string AsciiLowerName(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = AsciiLower(c);
    return lower;
}

// A directory's names as a scope read them: each name in lower case to the
// names on disk that it stands for, in byte order; and how many hold an
// ASCII letter, and a capital, which tell the case of new levels there
// without going through every name.
struct Listing {
    std::unordered_map<std::string, std::vector<std::string>> byLowerCase;
    size_t withLetters = 0;
    size_t withCapitals = 0;

    void Count(std::string_view name) {
        withLetters += std::any_of(name.begin(), name.end(), IsAsciiLetter) ? 1 : 0;
        withCapitals += std::any_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; }) ? 1 : 0;
    }
};

// The listings of the open scope, by the directory's absolute path (a
// relative one made so against the working directory of the moment, so
// that "." in one place never answers for another); null without a scope.
std::unique_ptr<std::unordered_map<std::string, Listing>> listings;

std::string ListingKey(const std::string& dir) {
    if (!dir.empty() && dir[0] == '/') return dir;
    if (dir.empty() || dir == ".") return CurrentDirectory();
    return JoinPath(CurrentDirectory(), dir);
}

const Listing& ListingOf(const std::string& dir) {
    const std::string key = ListingKey(dir);
    const auto found = listings->find(key);
    if (found != listings->end()) return found->second;
    Listing& listing = (*listings)[key];
    ForEachEntry(dir, [&listing](std::string_view name) {
        listing.byLowerCase[AsciiLowerName(name)].emplace_back(name);
        listing.Count(name);
    });
    for (auto& entry : listing.byLowerCase) std::sort(entry.second.begin(), entry.second.end());
    return listing;
}

}  // namespace

DirectoryListingScope::DirectoryListingScope() : outermost(listings == nullptr) {
    if (outermost) listings = std::make_unique<std::unordered_map<std::string, Listing>>();
}

DirectoryListingScope::~DirectoryListingScope() {
    if (outermost) listings.reset();
}

std::vector<std::string> NamesMatchingIgnoringCase(const std::string& dir, std::string_view name) {
    if (listings != nullptr) {
        const Listing& listing = ListingOf(dir);
        const auto found = listing.byLowerCase.find(AsciiLowerName(name));
        return found == listing.byLowerCase.end() ? std::vector<std::string>() : found->second;
    }
    std::vector<std::string> matches;
    ForEachEntry(dir, [&](std::string_view entryName) {
        if (EqualIgnoringAsciiCase(entryName, name)) matches.emplace_back(entryName);
    });
    std::sort(matches.begin(), matches.end());
    return matches;
}

void NoteNameMade(const std::string& path) {
    if (listings == nullptr) return;
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string() : slash == 0 ? std::string("/") : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto listing = listings->find(ListingKey(dir));
    // A directory not read yet is read whole, the new name with it.
    if (listing == listings->end()) return;
    std::vector<std::string>& names = listing->second.byLowerCase[AsciiLowerName(name)];
    const auto at = std::lower_bound(names.begin(), names.end(), name);
    if (at != names.end() && *at == name) return;
    names.insert(at, name);
    listing->second.Count(name);
}

std::optional<bool> KeptNamesInLowerCase(const std::string& dir) {
    if (listings == nullptr) return std::nullopt;
    const Listing& listing = ListingOf(dir);
    return listing.withLetters > 0 && listing.withCapitals == 0;
}

namespace {

// A POSIX path written with backslashes and its names in code page 437, as
// MapBoardPath reads them; nullopt when a name holds a backslash (which the
// board would take for a separator) or a character the code page lacks.
std::optional<std::string> BoardSpelling(std::string_view posixPath) {
    std::string out;
    size_t i = 0;
    while (i < posixPath.size()) {
        const char c = posixPath[i];
        if (static_cast<uint8_t>(c) < 0x80) {
            if (c == '\\') return std::nullopt;
            out += c == '/' ? '\\' : c;
            ++i;
            continue;
        }
        // Matching the very bytes MapBoardPath would write makes the way
        // back exact, whatever the decoder thinks of odd UTF-8.
        bool found = false;
        for (int byte = 0x80; byte <= 0xFF && !found; ++byte) {
            const std::string& utf8 = Cp437ToUtf8(static_cast<uint8_t>(byte));
            if (posixPath.substr(i, utf8.size()) == utf8) {
                out += static_cast<char>(byte);
                i += utf8.size();
                found = true;
            }
        }
        if (!found) return std::nullopt;
    }
    return out;
}

}  // namespace

std::string CurrentBoardDirectory() {
    const std::string cwd = CurrentDirectory();
    if (cwd.empty()) return "";
    const DriveMap drives = DrivesFromEnvironment();
    const int drive = CurrentDriveIndex(drives, cwd);
    if (drive < 0) return BoardSpelling(cwd).value_or("");

    const std::string root = Canonical(drives.root[drive]);
    std::string inside = root == "/" ? cwd : cwd.substr(root.size());
    if (inside.empty()) inside = "/";
    const std::optional<std::string> spelled = BoardSpelling(inside);
    if (!spelled) return "";
    return std::string(1, static_cast<char>('A' + drive)) + ":" + *spelled;
}
