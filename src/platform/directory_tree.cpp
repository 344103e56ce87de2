#include "platform/directory_tree.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

bool DirectoriesHoldingFiles(const std::string& top, std::vector<FoundDirectory>& found, std::string& reason) {
    // "tree/" and "tree" are one top: its files' parent is "tree" either way.
    fs::path root = fs::path(top).lexically_normal();
    if (!root.has_filename() && root.has_relative_path()) root = root.parent_path();
    std::error_code ec;
    std::set<fs::path> holding;
    fs::path last = root;  // where a walk that fails stopped: the directory it could not open
    fs::recursive_directory_iterator it(root, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        last = it->path();
        std::error_code kind;
        if (last.parent_path() != root && it->is_regular_file(kind)) holding.insert(last.parent_path());
    }
    if (ec) {
        reason = last.string() + ": " + ec.message();
        return false;
    }
    found.clear();
    for (const fs::path& dir : holding) {
        FoundDirectory d{dir.string(), {}};
        for (const fs::path& part : dir.lexically_relative(root)) d.parts.push_back(part.string());
        found.push_back(std::move(d));
    }
    std::sort(found.begin(), found.end(), [](const FoundDirectory& a, const FoundDirectory& b) { return a.parts < b.parts; });
    return true;
}
