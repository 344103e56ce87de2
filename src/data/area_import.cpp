#include "data/area_import.h"

#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "data/area_names.h"
#include "data/tag_set.h"
#include "platform/shown_text.h"

namespace {

constexpr size_t kPathLength = 40;

// Which area has a files path: one of the board's, or one the list
// added before.
struct PathHolder {
    bool onBoard;
    int32_t index;  // among the board's areas, or among those added
};

// The record a new area starts from: the host's bytes of the area at the
// place it goes to (of the last area when it goes after it), none on an
// empty board; then the values Ins gives.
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

// A name the list gives keeps its case and is changed only when taken;
// an empty one stays empty, as list shows an area without a name. Else
// the name comes from the last part of the files path.
std::string FileNameFor(const ListedArea& listed, const std::string& filesPath, FileNameSet& names, std::string& note) {
    if (!listed.fileName) return UniqueFileName(names, FileNameOf(LastPathPart(filesPath)));
    if (listed.fileName->empty()) return "";
    std::string name = UniqueFileName(names, *listed.fileName);
    if (name != *listed.fileName) note = "the file name " + BoardTextUtf8(*listed.fileName) + " is taken";
    return name;
}

struct Skip {
    size_t step;
    PathHolder holder;
    std::string where;
    std::string filesPath;
};

int32_t RecordOf(const PathHolder& holder, const ImportSettings& settings, int32_t added) {
    if (!holder.onBoard) return settings.at + holder.index;
    return holder.index < settings.at ? holder.index : holder.index + added;
}

// The board's areas that have a files path the list has too, found
// through the paths' hashes: the board's paths are many, the list's
// often few, and none of the board's needs a key of its own made.
std::unordered_map<std::string, PathHolder> BoardHoldersOf(const std::vector<AreaRecord>& present,
                                                           const std::vector<std::string>& listedPaths) {
    std::unordered_set<uint64_t> hashes;
    std::unordered_set<std::string> keys;
    for (const std::string& path : listedPaths) {
        hashes.insert(PathKeyHash(path));
        keys.insert(PathKey(path));
    }
    keys.erase("");
    std::unordered_map<std::string, PathHolder> holders;
    for (size_t i = 0; i < present.size(); ++i) {
        const std::string_view path(reinterpret_cast<const char*>(present[i].filesPath.chars),
                                    std::min<size_t>(present[i].filesPath.length, kPathLength));
        if (path.empty() || !hashes.contains(PathKeyHash(path))) continue;
        std::string key = PathKey(path);
        if (keys.contains(key)) holders.emplace(std::move(key), PathHolder{true, static_cast<int32_t>(i)});
    }
    return holders;
}

}  // namespace

ImportResult ImportAreas(const std::vector<AreaRecord>& present, const std::vector<ListedArea>& listed,
                         const ImportSettings& settings) {
    ImportResult result;
    std::vector<std::string> filesPaths;
    filesPaths.reserve(listed.size());
    for (const ListedArea& item : listed) filesPaths.push_back(FilesPathOf(item, settings));
    FileNameSet names = FileNamesOf(present);
    std::unordered_map<std::string, PathHolder> holders = BoardHoldersOf(present, filesPaths);
    const AreaRecord blank = NewAreaAt(present, settings);
    std::vector<AreaRecord> added;
    std::vector<Skip> skips;
    for (size_t n = 0; n < listed.size(); ++n) {
        const ListedArea& item = listed[n];
        const std::string& filesPath = filesPaths[n];
        if (filesPath.size() > kPathLength) {
            result.error = ListError{item.where, "the files path " + BoardTextUtf8(filesPath) + " is " + std::to_string(filesPath.size()) +
                                                     " characters, more than the " + std::to_string(kPathLength) + " of its field"};
            return result;
        }
        const std::string key = PathKey(filesPath);
        if (const auto held = holders.find(key); !key.empty() && held != holders.end()) {
            skips.push_back({result.steps.size(), held->second, item.where, filesPath});
            result.steps.push_back({ImportStep::Skipped, 0, {}, ""});
            continue;
        }
        if (present.size() + added.size() >= static_cast<size_t>(kMaxAreas)) {
            result.error = ListError{item.where, "one area more than the " + std::to_string(kMaxAreas) + " a board holds"};
            return result;
        }
        AreaRecord area = blank;
        std::string note;
        TakeGivenFields(area, item.given);
        Assign(area.filesPath, filesPath);
        Assign(area.fileName, FileNameFor(item, filesPath, names, note));
        if (settings.cdLabel) {
            Assign(area.cdLabel, *settings.cdLabel);
            area.areaFlags |= CdRom;
        }
        if (settings.visible) area.areaFlags |= Visible;
        if (!key.empty()) holders.emplace(key, PathHolder{false, static_cast<int32_t>(added.size())});
        result.steps.push_back({ImportStep::Added, settings.at + static_cast<int32_t>(added.size()), area, note});
        added.push_back(area);
    }
    result.added = static_cast<int32_t>(added.size());
    result.skipped = static_cast<int32_t>(skips.size());
    for (const Skip& skip : skips) {
        ImportedArea& step = result.steps[skip.step];
        step.record = RecordOf(skip.holder, settings, result.added);
        step.area = skip.holder.onBoard ? present[static_cast<size_t>(skip.holder.index)] : added[static_cast<size_t>(skip.holder.index)];
        step.note = skip.where + ": the files path " + BoardTextUtf8(skip.filesPath) + " is area " + std::to_string(step.record) +
                    (skip.holder.onBoard ? "'s already" : "'s, which this list adds before");
    }
    result.areas.reserve(present.size() + added.size());
    result.areas.assign(present.begin(), present.begin() + settings.at);
    result.areas.insert(result.areas.end(), added.begin(), added.end());
    result.areas.insert(result.areas.end(), present.begin() + settings.at, present.end());
    return result;
}
