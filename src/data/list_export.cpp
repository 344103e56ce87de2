// The areas as lists that import reads back, and the roots their paths
// are written relative to.
#include <algorithm>

#include "data/area_lists.h"
#include "data/list_lines.h"
#include "data/list_text.h"
#include "data/text_fold.h"
#include "platform/shown_text.h"

namespace {

// Where the export's descriptions start, as a CD's list lines them up.
constexpr size_t kDirsDescriptionColumn = 30;
constexpr size_t kDirsLeastGap = 2;

std::optional<std::string> RaidLine(const AreaRecord& area, const std::string& description, std::string& why) {
    const std::string name = Text(area.fileName);
    if (name.empty() || name.find_first_of(" \t") != std::string::npos) {
        why = name.empty() ? "it has no file name, which raid gives as its tag" : "a blank in its file name " + Quoted(name);
        return std::nullopt;
    }
    return "Area " + BoardTextUtf8(name) + " 0 ! " + BoardTextUtf8(description);
}

// The files path as dirs gives it: relative to root, without its last
// backslash ("\" for the root itself); whole where it is on a drive but
// not under root.
std::optional<std::string> DirsPath(const AreaRecord& area, std::string_view root, std::string& why) {
    std::string path = Text(area.filesPath);
    std::replace(path.begin(), path.end(), '/', '\\');
    if (path.empty() || path.find_first_of(" \t") != std::string::npos) {
        why = path.empty() ? "it has no files path" : "a blank in its files path " + Quoted(path);
        return std::nullopt;
    }
    if (!root.empty() && FoldCase(path).starts_with(FoldCase(root))) {
        path.erase(0, root.size());
    } else if (!HasDrive(path)) {
        why = "its files path " + Quoted(path) + " is neither under " + Quoted(root) + " nor on a drive";
        return std::nullopt;
    }
    while (!path.empty() && path.back() == '\\' && !(HasDrive(path) && path.size() == 3)) path.pop_back();
    if (path.empty()) path = "\\";
    // A line starting so is a comment to import.
    if (path.front() == ';') {
        why = "its files path " + Quoted(path) + " starts with ';', as a comment does";
        return std::nullopt;
    }
    return path;
}

}  // namespace

std::string ListRootOf(std::string_view dosPath) {
    std::string root(dosPath);
    if (!root.empty() && !IsPathSeparator(root.back())) root += '\\';
    return root;
}

std::optional<std::string> DosRoot(std::string_view given, std::string& why) {
    std::string refused;
    std::optional<std::string> root = Cp437OfUtf8(given, &refused);
    if (!root) {
        why = "it holds " + refused;
        return std::nullopt;
    }
    std::replace(root->begin(), root->end(), '/', '\\');
    if (root->empty() || root->find(' ') != std::string::npos) {
        why = root->empty() ? "an empty path" : "a blank, which a DOS path cannot hold";
        return std::nullopt;
    }
    if (root->back() != '\\') *root += '\\';
    if (root->size() > kListPathLength) {
        why = std::to_string(root->size()) + " characters, more than the " + std::to_string(kListPathLength) + " of a files path";
        return std::nullopt;
    }
    return root;
}

std::optional<std::string> ExportLine(ListFormat format, const AreaRecord& area, std::string_view root, std::string& why) {
    const std::string description = StripColors(Text(area.description));
    if (format == ListFormat::Raid) return RaidLine(area, description, why);
    const std::optional<std::string> path = DirsPath(area, root, why);
    if (!path) return std::nullopt;
    if (description.empty()) return BoardTextUtf8(*path);
    const size_t gap = std::max(kDirsLeastGap, kDirsDescriptionColumn - std::min(kDirsDescriptionColumn, path->size()));
    return BoardTextUtf8(*path + std::string(gap, ' ') + description);
}
