/*
 * Reads environment variables, finds files along a directory list and makes paths absolute.
 * SearchFile tries the name by itself, then in each listed directory through CandidateIn, and
 * ExistingFile settles each candidate, falling back on names that differ in case. ExpandPath works
 * on the text and the working directory alone, so the path need not exist and symbolic links are
 * not resolved.
 */
#include "platform/environment.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/board_path.h"

namespace {

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string CandidateIn(std::string_view dir, std::string_view name) {
    std::string path(dir);
    // back() needs a non-empty dir, which SplitOn's pieces always are.
    if (path.back() != '/') path += '/';
    return path + std::string(name);
}

// The candidate as it is on disk: as built when that is a regular file,
// else with its last name replaced by one that differs only in case.
std::string ExistingFile(const std::string& candidate) {
    if (IsRegularFile(candidate)) return candidate;
    const size_t slash = candidate.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : candidate.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? candidate : candidate.substr(slash + 1);
    // A match may be a directory, so each is tested; among several files the first in byte order
    // wins.
    for (const std::string& onDisk : NamesMatchingIgnoringCase(dir, name)) {
        if (IsRegularFile(dir + onDisk)) return dir + onDisk;
    }
    return "";
}

// The non-empty pieces of text between any of the separator characters.
std::vector<std::string_view> SplitOn(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of(separators, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::string CurrentDirectory() {
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof buf) == nullptr) return "/";
    return buf;
}

}  // namespace

std::string GetEnvironment(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    // An unset variable and an empty one look the same to callers.
    return value ? std::string(value) : std::string();
}

std::string SearchFile(std::string_view name, std::string_view list, std::vector<std::string>* tried) {
    if (name.empty()) return "";
    const auto look = [tried](const std::string& candidate) {
        // Records the path as built, even when the file found differs in case.
        if (tried) tried->push_back(candidate);
        return ExistingFile(candidate);
    };
    std::string found = look(std::string(name));
    for (std::string_view dir : SplitOn(list, ":;")) {
        if (!found.empty()) break;
        found = look(CandidateIn(dir, name));
    }
    return found;
}

std::string ExpandPath(std::string_view path) {
    const bool absolute = !path.empty() && path[0] == '/';
    const std::string full = absolute ? std::string(path) : CurrentDirectory() + "/" + std::string(path);
    // These views point into full, which must outlive them.
    std::vector<std::string_view> names;
    // From "/srv/bbs", "../x/./y" drops "bbs" at the ".." and gives "/srv/x/y".
    for (std::string_view name : SplitOn(full, "/")) {
        if (name == ".") continue;
        if (name != "..") {
            names.push_back(name);
        } else if (!names.empty()) {
            names.pop_back();  // ".." at the root stays at the root, as the kernel has it
        }
    }
    std::string out;
    for (std::string_view name : names) {
        out += '/';
        out += name;
    }
    return out.empty() ? std::string("/") : out;
}
