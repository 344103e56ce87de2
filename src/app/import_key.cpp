#include "app/import_key.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

#include "data/area_file.h"
#include "data/area_import.h"
#include "data/area_lists.h"
#include "data/board_config.h"
#include "data/tag_set.h"
#include "editors/path_fields.h"
#include "platform/board_path.h"
#include "platform/directory_tree.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "ui/dialogs.h"
#include "ui/prompt_box.h"
#include "ui/screen_primitives.h"
#include "ui/window_stack.h"

namespace {

// The prompt spans the screen: a Linux path is long.
constexpr PromptBox kSourceBox{.left = 2, .top = 11, .right = 78, .rows = 1};
constexpr PromptBox kPlaceBox{.left = 2, .top = 11, .right = 78, .rows = 3};
constexpr std::string_view kSourceLabel = "Import from:";
constexpr std::string_view kRootLabel = "DOS root:";
constexpr std::string_view kCdLabelLabel = "CD label:";
// The fields start one blank after the longest label.
constexpr int kFieldOffset = static_cast<int>(kSourceLabel.size()) + 1;
constexpr int kSourceLength = 60;

// A list larger than this is no list of a board's areas: even JSON of
// 32000 areas with every field full is a fraction of it.
constexpr int64_t kLargestList = 256 * 1024 * 1024;

FieldSpec FieldOn(const PromptBox& box, int row, int length, CharClass chars, bool upper) {
    return {.col = PromptLabelCol(box) + kFieldOffset, .row = PromptRow(box, row), .maxLength = length,
            .charClass = chars, .upperCase = upper};
}

std::optional<std::string> AskSource() {
    OpenPromptBox(kSourceBox);
    PutPromptLabel(kSourceBox, 1, kSourceLabel);
    std::string text;
    const bool given = AskInPrompt(text, FieldOn(kSourceBox, 1, kSourceLength, CharClass::AnyText, false));
    RestoreWindow();
    if (!given || text.empty()) return std::nullopt;
    return text;
}

// What was typed, as the system names it (the names found in any case).
std::string LinuxNameOf(const std::string& typed) { return MapBoardPath(typed).value_or(typed); }

// The last name of the path, which the places of a list start with.
std::string ListLabel(const std::string& typed) {
    const size_t slash = typed.find_last_of("/\\");
    return slash == std::string::npos ? typed : typed.substr(slash + 1);
}

struct ListSource {
    bool tree = false;
    std::string text;                         // the list's bytes
    std::vector<FoundDirectory> directories;  // a tree's
};

// Reads the file or the tree; a red box and nothing on a failure.
std::optional<ListSource> ReadSource(const std::string& typed) {
    ListSource source;
    if (IsExistingDirectory(typed)) {
        std::string reason;
        source.tree = true;
        if (DirectoriesHoldingFiles(LinuxNameOf(typed), source.directories, reason)) return source;
        ShowMessage(LinuxNameOf(typed) + ": " + reason);
        return std::nullopt;
    }
    DataFile f;
    if (!OpenForReading(f, typed)) {
        ShowMessage(DescribeFileFailure(typed, errno));
        return std::nullopt;
    }
    const int64_t size = FileSizeBytes(f);
    if (size > kLargestList) {
        CloseFile(f);
        ShowMessage(LinuxNameOf(typed) + ": too large for a list of areas");
        return std::nullopt;
    }
    source.text.resize(static_cast<size_t>(size));
    source.text.resize(ReadBytes(f, source.text.data(), source.text.size()));
    CloseFile(f);
    return source;
}

struct Placing {
    std::string root;
    std::optional<std::string> cdLabel;
};

// The DOS root and the CD label of a directory list or a tree; nothing
// after Esc in either field.
std::optional<Placing> AskPlacing(const std::string& typed) {
    OpenPromptBox(kPlaceBox);
    PutPromptLabel(kPlaceBox, 1, kSourceLabel);
    PutText(typed.substr(0, kSourceLength), PromptRow(kPlaceBox, 1), PromptLabelCol(kPlaceBox) + kFieldOffset,
            color::PromptText);
    PutPromptLabel(kPlaceBox, 2, kRootLabel);
    PutPromptLabel(kPlaceBox, 3, kCdLabelLabel);
    std::string root = DefaultAreaPath();
    std::string label;
    Placing placing;
    const bool given = AskInPrompt(root, FieldOn(kPlaceBox, 2, 40, CharClass::Path, true)) &&
                       AskInPrompt(label, FieldOn(kPlaceBox, 3, 11, CharClass::FileName, false));
    RestoreWindow();
    if (!given) return std::nullopt;
    placing.root = ListRootOf(NormalizePath(root, true));
    if (!label.empty()) placing.cdLabel = label;
    return placing;
}

std::vector<AreaRecord> PresentAreas(int32_t count) {
    std::vector<AreaRecord> areas(static_cast<size_t>(count));
    if (count > 0) ReadAreasAt(0, areas.data(), count);
    return areas;
}

std::string AreasWord(int32_t n) { return n == 1 ? "1 area" : std::to_string(n) + " areas"; }

// "Add 214 areas before area 12? 3 already on the board are skipped.",
// shorter where the numbers make it too long for the box; "(Y,n)" after a
// question that says no more.
std::string ImportQuestion(int32_t added, int32_t skipped, int32_t at, int32_t count) {
    std::string q = "Add " + AreasWord(added) + (at < count ? " before area " + std::to_string(at) : "") + "?";
    if (skipped == 0) return q + " (Y,n)";
    const std::string full =
        q + " " + std::to_string(skipped) + " already on the board " + (skipped == 1 ? "is" : "are") + " skipped.";
    if (full.size() <= kMessageWidth) return full;
    return q + " " + std::to_string(skipped) + " on the board skipped.";
}

bool SaidNo(uint16_t answer) { return answer == key::LowerN || answer == key::UpperN || answer == key::Esc; }

std::string Where(const ListError& e) { return e.where.empty() ? e.reason : e.where + ": " + e.reason; }

}  // namespace

std::optional<ImportChoice> AskImport(int32_t at, int32_t count) {
    const std::optional<std::string> typed = AskSource();
    if (!typed) return std::nullopt;
    const std::optional<ListSource> source = ReadSource(*typed);
    if (!source) return std::nullopt;
    const ListFormat format = source->tree ? ListFormat::Tree : RecognisedFormat(source->text);

    ImportSettings settings = DefaultImportSettings(at);
    if (format == ListFormat::Dirs || format == ListFormat::Tree) {
        const std::optional<Placing> placing = AskPlacing(*typed);
        if (!placing) return std::nullopt;
        settings.root = placing->root;
        settings.cdLabel = placing->cdLabel;
    }
    const ListReading reading =
        source->tree ? ReadTree(source->directories) : ReadList(format, source->text, ListLabel(*typed));
    if (reading.error) {
        ShowMessage(Where(*reading.error));
        return std::nullopt;
    }
    const ImportResult result = ImportAreas(PresentAreas(count), reading.areas, settings);
    if (result.pastLimit) {
        // As Ins and C at the limit: a beep, nothing changed.
        Beep();
        return std::nullopt;
    }
    if (result.error) {
        ShowMessage(Where(*result.error));
        return std::nullopt;
    }
    if (result.added == 0) {
        ShowMessage("Nothing to add: " + AreasWord(result.skipped) + " of the list already on the board");
        return std::nullopt;
    }
    if (SaidNo(AskInQuestionBox(ImportQuestion(result.added, result.skipped, at, count)))) return std::nullopt;
    const auto first = result.areas.begin() + at;
    return ImportChoice{{first, first + result.added}, result.skipped};
}

std::string ImportStepName(int32_t added) { return "import of " + AreasWord(added); }
