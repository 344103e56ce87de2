// `daxor import`: new areas from a list (a CD-ROM's directory list, a file
// echo's area list, a directory tree, or what list writes), each made as
// Ins makes a new area and given what the list says of it. The whole list
// is read and checked before the board is locked; the board is then
// written once, through the frame every writing command shares.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/cli_write.h"
#include "data/area_import.h"
#include "data/area_lists.h"
#include "data/board_config.h"
#include "data/list_text.h"
#include "data/tag_set.h"
#include "platform/shown_text.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kStandardInput = "-";
constexpr std::string_view kStandardInputLabel = "standard input";
constexpr std::string_view kFormat = "--format=";
constexpr std::string_view kRoot = "--root=";
constexpr std::string_view kAt = "--at=";
constexpr std::string_view kCdLabel = "--cd-label=";
constexpr size_t kCdLabelLength = 11;
// More digits than any area number has: past the last area whatever follows.
constexpr size_t kMostAtDigits = 6;

struct ImportRequest {
    std::optional<ListFormat> format;
    std::optional<std::string> root;     // code page 437, its last backslash
    std::optional<int32_t> at;
    std::optional<std::string> cdLabel;  // code page 437
    bool visible = false;
    WriteOptions write;
    std::optional<std::string> file;
};

// What the list is: its text, or the directories of a tree.
struct ListInput {
    std::string label;  // as the places name it
    std::string text;
    bool tree = false;
    std::vector<TreeDirectory> directories;
};

std::string Plural(int64_t n, std::string_view one) { return std::to_string(n) + " " + std::string(one) + (n == 1 ? "" : "s"); }

std::optional<int32_t> AreaNumber(std::string_view text) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    if (text.size() > kMostAtDigits) return kMaxAreas;
    return std::stoi(std::string(text));
}

std::optional<std::string> CdLabelOf(std::string_view given, std::string& why) {
    std::optional<std::string> label = Cp437OfUtf8(given, &why);
    if (label && label->size() > kCdLabelLength) {
        why = std::to_string(label->size()) + " characters, more than the " + std::to_string(kCdLabelLength) + " of the CD label";
        label.reset();
    } else if (!label) {
        why = "it holds " + why;
    }
    return label;
}

// 0, or the usage error's code.
int ReadImportArguments(const std::vector<std::string>& args, ImportRequest& request, std::ostream& err) {
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string why;
        if (arg == "--dry-run") {
            request.write.dryRun = true;
        } else if (arg == "--quiet") {
            request.write.quiet = true;
        } else if (arg == "--visible") {
            request.visible = true;
        } else if (arg.starts_with(kFormat)) {
            request.format = ListFormatNamed(arg.substr(kFormat.size()));
            if (!request.format) return BadArgument("unknown format '" + arg.substr(kFormat.size()) + "' (dirs, raid, tree, tsv or json)", err);
        } else if (arg.starts_with(kRoot)) {
            request.root = DosRoot(arg.substr(kRoot.size()), why);
            if (!request.root) return BadArgument("--root: " + why, err);
        } else if (arg.starts_with(kAt)) {
            request.at = AreaNumber(arg.substr(kAt.size()));
            if (!request.at) return BadArgument("--at needs an area's number, as CURRENT AREA shows it", err);
        } else if (arg.starts_with(kCdLabel)) {
            request.cdLabel = CdLabelOf(arg.substr(kCdLabel.size()), why);
            if (!request.cdLabel) return BadArgument("--cd-label: " + why, err);
        } else if ((arg.starts_with("-") && arg != kStandardInput) || request.file) {
            return BadArgument("unknown argument '" + arg + "'", err);
        } else {
            request.file = arg;
        }
    }
    if (!request.file) return BadArgument("import needs the list to read (a file, a directory, or - for standard input)", err);
    return 0;
}

bool PartsBefore(const TreeDirectory& a, const TreeDirectory& b) { return a.parts < b.parts; }

// Every directory below top that holds a file (a symbolic link to one
// counts; directories behind links are not entered, so no walk goes
// round), sorted by path, so that two runs over the same tree agree.
bool ReadTreeDirectories(const fs::path& top, std::vector<TreeDirectory>& directories, std::ostream& err) {
    std::error_code ec;
    std::map<fs::path, bool> holding;
    fs::recursive_directory_iterator it(top, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (it->is_regular_file(kind) && it->path().parent_path() != top) holding[it->path().parent_path()] = true;
    }
    if (ec) {
        PutLine(err, "daxor: " + top.string() + ": " + ec.message() + "; nothing written");
        return false;
    }
    for (const auto& [dir, _] : holding) {
        TreeDirectory found{dir.string(), {}};
        for (const fs::path& part : dir.lexically_relative(top)) found.parts.push_back(part.string());
        directories.push_back(std::move(found));
    }
    std::sort(directories.begin(), directories.end(), PartsBefore);
    return true;
}

bool ReadListFile(const std::string& file, std::string& text, std::ostream& err) {
    std::ifstream in(file, std::ios::binary);
    if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.bad() && in.is_open()) return true;
    PutLine(err, "daxor: " + file + ": " + std::strerror(errno != 0 ? errno : EIO) + "; nothing written");
    return false;
}

// 0 with the list read, else the code after the line on err.
int ReadListInput(const ImportRequest& request, ListInput& input, std::ostream& err) {
    const std::string& file = *request.file;
    const bool tree = request.format == ListFormat::Tree;
    if (file == kStandardInput) {
        if (tree) return BadArgument("--format=tree reads a directory, not standard input", err);
        input.label = kStandardInputLabel;
        input.text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return 0;
    }
    input.label = file;
    std::error_code ec;
    const bool directory = fs::is_directory(file, ec);
    if (directory != tree && request.format) {
        return Refuse(err, kInputRefused,
                      file + (tree ? ": not a directory, which --format=tree reads" : ": a directory, which --format=tree reads") +
                          "; nothing written");
    }
    if (directory) {
        input.tree = true;
        return ReadTreeDirectories(file, input.directories, err) ? 0 : kInputRefused;
    }
    return ReadListFile(file, input.text, err) ? 0 : kInputRefused;
}

int ListRefused(const ListError& error, std::ostream& err) {
    PutLine(err, error.where + ": " + error.reason + "; nothing written");
    return kInputRefused;
}

std::string StepLine(const ImportedArea& step) {
    std::string line = AreaLine(step.step == ImportStep::Added ? "added" : "skipped", step.record, step.area);
    if (!step.note.empty()) line += "\t" + ShownText(step.note);
    return line;
}

std::string Summary(const ImportRequest& request, const ListInput& input, ListFormat format, const ImportResult& result) {
    const bool dry = request.write.dryRun;
    std::string s = std::string(dry ? "would add " : "added ") + Plural(result.added, "area") + " from " + input.label + " (" +
                    std::string(ListFormatName(format)) + ")";
    s += request.at ? " before area " + std::to_string(*request.at) : std::string(" after the last area");
    s += ", " + std::to_string(result.skipped) + " skipped as on the board already; the board " +
         (dry ? "would hold " : "holds ") + Plural(static_cast<int64_t>(result.areas.size()), "area");
    return s;
}

int ImportEdit(const ImportRequest& request, const ListInput& input, ListFormat format, const ListReading& reading,
               const std::vector<AreaRecord>& present, BoardEdit& edit, std::ostream& err) {
    ImportSettings settings;
    settings.at = static_cast<int32_t>(present.size());
    if (request.at) {
        if (*request.at >= static_cast<int32_t>(present.size())) {
            return BadArgument("--at=" + std::to_string(*request.at) + ": " +
                                   (present.empty() ? std::string("the board has no area")
                                                    : "the last area is " + std::to_string(present.size() - 1)),
                               err);
        }
        settings.at = *request.at;
    }
    settings.root = request.root ? *request.root : ListRootOf(DefaultAreaPath());
    settings.cdLabel = request.cdLabel;
    settings.visible = request.visible;
    settings.defaultAreaPath = DefaultAreaPath();
    ImportResult result = ImportAreas(present, reading.areas, settings);
    if (result.error) return ListRefused(*result.error, err);
    for (const ImportedArea& step : result.steps) edit.lines.push_back(StepLine(step));
    edit.summary = Summary(request, input, format, result);
    edit.areas = std::move(result.areas);
    return 0;
}

}  // namespace

int ImportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ImportRequest request;
    if (const int code = ReadImportArguments(args, request, err); code != 0) return code;
    ListInput input;
    if (const int code = ReadListInput(request, input, err); code != 0) return code;
    const ListFormat format = input.tree ? ListFormat::Tree : request.format.value_or(RecognisedFormat(input.text));
    if (request.root && GivesWholeAreas(format)) {
        return BadArgument("--root: the " + std::string(ListFormatName(format)) + " list gives every files path whole", err);
    }
    const ListReading reading = input.tree ? ReadTree(input.directories) : ReadList(format, input.text, input.label);
    if (reading.error) return ListRefused(*reading.error, err);
    return WriteBoardEdit(
        request.write,
        [&](const std::vector<AreaRecord>& present, BoardEdit& edit, std::ostream& errors) {
            return ImportEdit(request, input, format, reading, present, edit, errors);
        },
        out, err);
}
