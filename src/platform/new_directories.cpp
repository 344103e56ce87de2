#include "platform/new_directories.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "platform/board_path.h"
#include "platform/files.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool HasDrive(std::string_view s) { return s.size() >= 2 && s[1] == ':' && IsAsciiLetter(s[0]); }

// Only ASCII letters change: the lookups that find the level again ignore
// the case of those alone, and a UTF-8 name of code page 437's characters
// keeps its bytes.
std::string AsciiLower(std::string_view s) {
    std::string lower(s);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// The drive a board path starts with, in capitals, and whether DAXOR_DRIVES
// maps it; nullopt for a path that names no drive.
struct NamedDrive {
    char letter;
    bool mapped;
};

std::optional<NamedDrive> DriveOf(std::string_view s) {
    if (!HasDrive(s)) return std::nullopt;
    const char letter = static_cast<char>(s[0] & ~0x20);
    return NamedDrive{letter, !DrivesFromEnvironment().root[static_cast<size_t>(letter - 'A')].empty()};
}

std::string NotMapped(char letter) { return std::string("drive ") + letter + " is not mapped"; }

// The drive must be there before anything is made on it. A drive letter
// that DAXOR_DRIVES leaves out is the usual slip; a mapped one whose
// directory is missing (an unmounted disk) is another.
bool DriveReady(std::string_view s, std::string& reason) {
    const std::optional<NamedDrive> drive = DriveOf(s);
    if (!drive || IsExistingDirectory(std::string(s.substr(0, 2)) + "\\")) return true;
    reason = drive->mapped ? std::string("drive ") + drive->letter + " is not ready" : NotMapped(drive->letter);
    return false;
}

// The levels of s, each a board path: every part that ends before one of
// its separators, and s itself when no separator ends it. A separator right
// after the drive ("C:\") or at the start is the root, which starts no
// level; after "C:" without one, the first name is a level of C's current
// directory. A relative path starts at the current directory, which exists.
std::vector<std::string> Levels(std::string_view s) {
    const size_t start = HasDrive(s) ? 2 : 0;
    std::vector<std::string> levels;
    for (size_t i = start; i < s.size(); ++i) {
        if (IsSeparator(s[i]) && i > start) levels.emplace_back(s.substr(0, i));
    }
    if (s.size() > start && !IsSeparator(s.back())) levels.emplace_back(s);
    return levels;
}

// The first level of s that names no directory yet; nullopt when all do.
std::optional<std::string> FirstMissingLevel(std::string_view s) {
    for (const std::string& level : Levels(s)) {
        if (!IsExistingDirectory(level)) return level;
    }
    return std::nullopt;
}

// A mapped path as the directory it lies in ("" for the current one, "/"
// for the root) and its last name.
struct ParentAndName {
    std::string parent;
    std::string name;
};

ParentAndName SplitLast(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {"", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string JoinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string Absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return path;
    return path == "." ? std::string(cwd) : JoinPath(cwd, path);
}

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

}  // namespace

bool NewLevelsInLowerCase(const std::string& dir) {
    // A command that makes many levels in one directory reads it once.
    if (const std::optional<bool> kept = KeptNamesInLowerCase(dir)) return *kept;
    std::unique_ptr<DIR, DirCloser> d(opendir(dir.empty() ? "." : dir.c_str()));
    if (!d) return false;
    bool letters = false;
    while (const dirent* entry = readdir(d.get())) {
        for (const char* c = entry->d_name; *c != '\0'; ++c) {
            if (*c >= 'A' && *c <= 'Z') return false;
            letters = letters || IsAsciiLetter(*c);
        }
    }
    return letters;
}

std::optional<std::string> NewDirectoryLinuxPath(std::string_view boardPath, std::string& reason) {
    if (const std::optional<NamedDrive> drive = DriveOf(boardPath); drive && !drive->mapped) {
        reason = NotMapped(drive->letter);
        return std::nullopt;
    }
    const std::optional<std::string> whole = MapBoardPath(boardPath);
    if (!whole) {
        reason = "the name is not valid";
        return std::nullopt;
    }
    std::string path = *whole;
    // The names below the first missing level are mapped as written; they
    // take the case that MakeBoardDirectories gives them.
    if (const std::optional<std::string> missing = FirstMissingLevel(boardPath)) {
        const std::string parent = SplitLast(MapBoardPath(*missing).value_or("")).parent;
        const bool under = path.compare(0, parent.size(), parent) == 0;
        if (under && NewLevelsInLowerCase(parent)) path = parent + AsciiLower(std::string_view(path).substr(parent.size()));
    }
    return Absolute(path);
}

bool BoardDirectoriesCouldBeMade(std::string_view boardPath, std::string& reason) {
    if (!DriveReady(boardPath, reason)) return false;
    const std::optional<std::string> missing = FirstMissingLevel(boardPath);
    // Nothing below a missing level exists either.
    if (!missing || !IsExistingFile(*missing)) return true;
    reason = DirectoryFailureReason(EEXIST);
    return false;
}

// Every level is tested and made through the board path mapping that
// IsExistingDirectory uses, so a directory is made where it is looked for;
// the working directory is never changed. The first level that cannot be
// made ends the work: the levels below it could not be made either.
bool MakeBoardDirectories(std::string_view boardPath, std::string& reason) {
    if (!DriveReady(boardPath, reason)) return false;
    std::optional<std::string> made;  // the Linux path of the level made last
    bool madeInLowerCase = false;
    for (const std::string& level : Levels(boardPath)) {
        if (IsExistingDirectory(level)) continue;
        const std::optional<std::string> mapped = MapBoardPath(level);
        if (!mapped) {
            reason = "the name is not valid";
            return false;
        }
        const ParentAndName at = SplitLast(*mapped);
        const bool lower = made && at.parent == *made ? madeInLowerCase : NewLevelsInLowerCase(at.parent);
        const std::string target = JoinPath(at.parent, lower ? AsciiLower(at.name) : at.name);
        if (mkdir(target.c_str(), 0777) != 0) {
            reason = DirectoryFailureReason(errno);
            return false;
        }
        NoteNameMade(target);
        made = target;
        madeInLowerCase = lower;
    }
    return true;
}
