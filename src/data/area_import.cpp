#include "data/area_import.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "data/area_names.h"
#include "data/board_config.h"
#include "data/list_lines.h"
#include "data/tag_set.h"
#include "platform/shown_text.h"

namespace {

// Which area has a files path: one of the board's, or one the list
// added before.
struct PathHolder {
    bool onBoard;
    int32_t index;  // among the board's areas, or among those added
};

using PathHolders = std::unordered_map<std::string, PathHolder>;

// An area left out for its path, told once the number of areas added,
// and so the numbers of the board's areas after them, is known.
struct Skip {
    size_t step;
    PathHolder holder;
    std::string where;
    std::string filesPath;
};

// The record a new area starts from, as Ins makes it: the host's bytes of
// the area at the place it goes to (of the last area when it goes after
// it; none on an empty board), then the values of a new area.
AreaRecord NewAreaAt(const std::vector<AreaRecord>& present, const ImportSettings& settings) {
    AreaRecord area;
    std::memset(&area, 0, sizeof area);
    if (!present.empty()) area = present[std::min(static_cast<size_t>(settings.at), present.size() - 1)];
    MakeNewArea(area, settings.defaultAreaPath);
    return area;
}

std::string FilesPathOf(const ListedArea& listed, const ImportSettings& settings) {
    if (listed.wholePath) return listed.path;
    return settings.root + listed.path + (listed.path.empty() ? "" : "\\");
}

template <size_t N>
void AssignGiven(ShortString<N>& field, const std::optional<std::string>& given) {
    if (given) Assign(field, *given);
}

void TakeGivenFields(AreaRecord& area, const GivenFields& given) {
    AssignGiven(area.description, given.description);
    AssignGiven(area.listHeader, given.listHeader);
    AssignGiven(area.fbPath, given.fbPath);
    AssignGiven(area.archiveType, given.archiveType);
    AssignGiven(area.cdLabel, given.cdLabel);
    AssignGiven(area.sysopAcs, given.sysopAcs);
    AssignGiven(area.listAcs, given.listAcs);
    AssignGiven(area.namesAcs, given.namesAcs);
    AssignGiven(area.uploadAcs, given.uploadAcs);
    AssignGiven(area.downloadAcs, given.downloadAcs);
    if (given.flags) area.areaFlags = *given.flags;
    if (given.scanType) area.scanType = *given.scanType;
}

// The name an area of the list wants: the one it gives, which keeps its
// case (an empty one stays empty, as list shows an area without a name),
// else one made from the last part of its files path.
std::string WantedFileName(const ListedArea& listed, const std::string& filesPath) {
    return listed.fileName ? *listed.fileName : FileNameOf(LastPathPart(filesPath));
}

// The wanted name, changed only when taken, which a given name's line says.
std::string FileNameFor(const ListedArea& listed, const std::string& wanted, FileNameSet& names, std::string& note) {
    if (wanted.empty()) return "";
    std::string name = UniqueFileName(names, wanted);
    if (listed.fileName && name != wanted) note = "the file name " + BoardTextUtf8(wanted) + " is taken";
    return name;
}

// The area made of a line of the list, with the command's own settings
// last: they hold for every area it adds.
AreaRecord MadeArea(const AreaRecord& blank, const ListedArea& item, const std::string& filesPath, const std::string& wantedName,
                    FileNameSet& names, const ImportSettings& settings, std::string& note) {
    AreaRecord area = blank;
    TakeGivenFields(area, item.given);
    Assign(area.filesPath, filesPath);
    Assign(area.fileName, FileNameFor(item, wantedName, names, note));
    if (settings.cdLabel) {
        Assign(area.cdLabel, *settings.cdLabel);
        area.areaFlags |= CdRom;
    }
    if (settings.visible) area.areaFlags |= Visible;
    return area;
}

std::string_view FilesPathView(const AreaRecord& area) {
    return {reinterpret_cast<const char*>(area.filesPath.chars), std::min<size_t>(area.filesPath.length, kListPathLength)};
}

// The board's areas that have a files path the list has too, found
// through the paths' hashes: the board's paths are many, the list's
// often few, and none of the board's needs a key of its own made.
PathHolders BoardHoldersOf(const std::vector<AreaRecord>& present, const std::vector<std::string>& listedPaths) {
    std::unordered_set<uint64_t> hashes;
    std::unordered_set<std::string> keys;
    for (const std::string& path : listedPaths) {
        hashes.insert(PathKeyHash(path));
        keys.insert(PathKey(path));
    }
    keys.erase("");
    PathHolders holders;
    for (size_t i = 0; i < present.size(); ++i) {
        const std::string_view path = FilesPathView(present[i]);
        if (path.empty() || !hashes.contains(PathKeyHash(path))) continue;
        std::string key = PathKey(path);
        // The first area with the path is the one named: emplace keeps it.
        if (keys.contains(key)) holders.emplace(std::move(key), PathHolder{true, static_cast<int32_t>(i)});
    }
    return holders;
}

std::optional<ListError> TooLongPath(const ListedArea& item, const std::string& filesPath) {
    if (filesPath.size() <= kListPathLength) return std::nullopt;
    return ListError{item.where, "the files path " + Quoted(filesPath) + " is " + TooLong(filesPath.size(), kListPathLength) +
                                     ": it would be cut, and name another directory"};
}

int32_t RecordOf(const PathHolder& holder, const ImportSettings& settings, int32_t added) {
    if (!holder.onBoard) return settings.at + holder.index;
    return holder.index < settings.at ? holder.index : holder.index + added;
}

// Each skipped line told with the number its path's area has on the new board.
void TellSkips(const std::vector<Skip>& skips, const std::vector<AreaRecord>& present, const std::vector<AreaRecord>& added,
               const ImportSettings& settings, ImportResult& result) {
    for (const Skip& skip : skips) {
        ImportedArea& step = result.steps[skip.step];
        const auto index = static_cast<size_t>(skip.holder.index);
        step.record = RecordOf(skip.holder, settings, static_cast<int32_t>(added.size()));
        step.area = skip.holder.onBoard ? present[index] : added[index];
        step.note = skip.where + ": the files path " + BoardTextUtf8(skip.filesPath) + " is area " + std::to_string(step.record) +
                    (skip.holder.onBoard ? "'s already" : "'s, which this list adds before");
    }
}

// The files path and the file name each area of the list wants.
void PathsAndNames(const std::vector<ListedArea>& listed, const ImportSettings& settings, std::vector<std::string>& filesPaths,
                   std::vector<std::string>& wantedNames) {
    filesPaths.reserve(listed.size());
    wantedNames.reserve(listed.size());
    for (const ListedArea& item : listed) {
        filesPaths.push_back(FilesPathOf(item, settings));
        wantedNames.push_back(WantedFileName(item, filesPaths.back()));
    }
}

// The steps of the import and the areas it adds, in the list's order.
ImportResult NewAreas(const std::vector<AreaRecord>& present, const std::vector<ListedArea>& listed, const ImportSettings& settings,
                      std::vector<AreaRecord>& added) {
    ImportResult result;
    std::vector<std::string> filesPaths, wantedNames;
    PathsAndNames(listed, settings, filesPaths, wantedNames);
    FileNameSet names = FileNamesOf(present, wantedNames);
    PathHolders holders = BoardHoldersOf(present, filesPaths);
    const AreaRecord blank = NewAreaAt(present, settings);
    std::vector<Skip> skips;
    result.steps.reserve(listed.size());
    added.reserve(listed.size());
    for (size_t n = 0; n < listed.size(); ++n) {
        const ListedArea& item = listed[n];
        const std::string& filesPath = filesPaths[n];
        if ((result.error = TooLongPath(item, filesPath))) return result;
        const std::string key = PathKey(filesPath);
        if (const auto held = holders.find(key); !key.empty() && held != holders.end()) {
            skips.push_back({result.steps.size(), held->second, item.where, filesPath});
            result.steps.push_back({ImportStep::Skipped, 0, {}, ""});
            continue;
        }
        if (present.size() + added.size() >= static_cast<size_t>(kMaxAreas)) {
            result.error = ListError{item.where, "one area more than the " + std::to_string(kMaxAreas) + " a board holds"};
            result.pastLimit = true;
            return result;
        }
        std::string note;
        const AreaRecord area = MadeArea(blank, item, filesPath, wantedNames[n], names, settings, note);
        if (!key.empty()) holders.emplace(key, PathHolder{false, static_cast<int32_t>(added.size())});
        result.steps.push_back({ImportStep::Added, settings.at + static_cast<int32_t>(added.size()), area, note});
        added.push_back(area);
    }
    result.skipped = static_cast<int32_t>(skips.size());
    result.added = static_cast<int32_t>(added.size());
    TellSkips(skips, present, added, settings, result);
    return result;
}

}  // namespace

ImportSettings DefaultImportSettings(int32_t at) {
    ImportSettings settings;
    settings.defaultAreaPath = DefaultAreaPath();
    settings.root = ListRootOf(settings.defaultAreaPath);
    settings.at = at;
    return settings;
}

ImportResult ImportAreas(const std::vector<AreaRecord>& present, const std::vector<ListedArea>& listed,
                         const ImportSettings& settings) {
    std::vector<AreaRecord> added;
    ImportResult result = NewAreas(present, listed, settings, added);
    if (result.error) return result;
    result.areas.reserve(present.size() + added.size());
    result.areas.assign(present.begin(), present.begin() + settings.at);
    result.areas.insert(result.areas.end(), added.begin(), added.end());
    result.areas.insert(result.areas.end(), present.begin() + settings.at, present.end());
    return result;
}

ImportResult ImportAreas(std::vector<AreaRecord>&& present, const std::vector<ListedArea>& listed, const ImportSettings& settings) {
    std::vector<AreaRecord> added;
    ImportResult result = NewAreas(present, listed, settings, added);
    if (result.error) return result;
    result.areas = std::move(present);
    result.areas.insert(result.areas.begin() + settings.at, added.begin(), added.end());
    return result;
}
