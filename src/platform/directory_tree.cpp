#include "platform/directory_tree.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

bool DirectoriesHoldingFiles(const std::string& top, std::vector<FoundDirectory>& found, std::string& reason) {
    std::error_code ec;
    const fs::path root(top);
    std::set<fs::path> holding;
    fs::recursive_directory_iterator it(root, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (it->is_regular_file(kind) && it->path().parent_path() != root) holding.insert(it->path().parent_path());
    }
    if (ec) {
        reason = ec.message();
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
