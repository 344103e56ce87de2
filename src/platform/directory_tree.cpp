#include "platform/directory_tree.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

bool PartsBefore(const TreeDirectory& a, const TreeDirectory& b) { return a.parts < b.parts; }

}  // namespace

bool DirectoriesHoldingFiles(const std::string& top, std::vector<TreeDirectory>& found, std::string& failedAt, std::string& why) {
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
        const fs::path parent = last.parent_path();
        if (parent != root && it->is_regular_file(kind)) holding.insert(parent);
    }
    if (ec) {
        failedAt = last.string();
        why = ec.message();
        return false;
    }
    for (const fs::path& dir : holding) {
        TreeDirectory directory{dir.string(), {}};
        for (const fs::path& part : dir.lexically_relative(root)) directory.parts.push_back(part.string());
        found.push_back(std::move(directory));
    }
    std::sort(found.begin(), found.end(), PartsBefore);
    return true;
}
