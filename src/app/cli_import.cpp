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
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/cli_options.h"
#include "app/cli_write.h"
#include "data/area_import.h"
#include "data/area_lists.h"
#include "data/list_text.h"
#include "data/tag_set.h"
#include "platform/shown_text.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kStandardInput = "-";
constexpr std::string_view kStandardInputLabel = "standard input";
// Compared with the label after its conversion to code page 437, where a character is one byte.
constexpr size_t kCdLabelLength = 11;
// More digits than any area number has: past the last area whatever follows.
constexpr size_t kMostAtDigits = 6;

// An empty optional means the option was not given, which later steps tell apart from a given
// value: without at the areas go after the last, without format the text is looked at, without
// root the default settings keep theirs.
struct ImportRequest {
    std::optional<ListFormat> format;
    std::optional<std::string> root;     // code page 437, its last backslash
    std::optional<int32_t> at;           // as CURRENT AREA numbers the areas, from 0
    std::optional<std::string> cdLabel;  // code page 437
    bool visible = false;
    WriteOptions write;
    std::optional<std::string> file;
};

// What the list is: its text, or a directory to read as a tree.
struct ListInput {
    std::string label;  // as the places name it: the file, or "standard input"
    std::string text;
    // Set from what the path is on disk, not from --format, so a directory given without --format
    // is read as a tree.
    bool tree = false;
};

// Only exactly 1 drops the s: "1 area", but "0 areas" and "3 areas".
std::string Plural(int64_t n, std::string_view one) { return std::to_string(n) + " " + std::string(one) + (n == 1 ? "" : "s"); }

// Only plain digits count, so an empty text, "-1", "+3" and "3a" give nullopt, a usage error to
// the caller.
std::optional<int32_t> AreaNumber(std::string_view text) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    // Checked before std::stoi, which would throw on a number too large for an int. "1234567" has
    // seven digits and becomes kMaxAreas + 1, to be refused later by PlaceOfImport against the
    // board's real count.
    if (text.size() > kMostAtDigits) return kMaxAreas + 1;
    return std::stoi(std::string(text));
}

// Returns the label in code page 437, or nullopt with the reason in why. The length is measured
// after conversion, so an accented letter that takes two bytes in UTF-8 counts as one.
std::optional<std::string> CdLabelOf(std::string_view given, std::string& why) {
    std::string refused;
    std::optional<std::string> label = Cp437OfUtf8(given, &refused);
    if (!label) {
        why = "it holds " + refused;
    } else if (label->size() > kCdLabelLength) {
        why = std::to_string(label->size()) + " characters, more than the " + std::to_string(kCdLabelLength) + " of the CD label";
        // The caller knows a refusal only by the empty optional, so a label that converted but is
        // too long must be dropped here.
        label.reset();
    }
    return label;
}

// One option with a value; 0, or the usage error's code.
int ReadValueArgument(const ReadArgument& arg, ImportRequest& request, std::ostream& err) {
    std::string why;
    if (arg.option == "--format") {
        request.format = ListFormatNamed(arg.value);
        if (!request.format) return BadArgument("unknown format '" + arg.value + "' (dirs, raid, tree, tsv or json)", err);
    } else if (arg.option == "--root") {
        request.root = DosRoot(arg.value, why);
        if (!request.root) return BadArgument("--root: " + why, err);
    } else if (arg.option == "--at") {
        request.at = AreaNumber(arg.value);
        if (!request.at) return BadArgument("--at needs an area's number, as CURRENT AREA shows it", err);
    } else {
        // Reached by --cd-label alone, since ReadOptions passes on no valued option but the four
        // that ReadImportArguments names. A fifth added there needs its own branch above, or its
        // value would be taken as a label.
        request.cdLabel = CdLabelOf(arg.value, why);
        if (!request.cdLabel) return BadArgument("--cd-label: " + why, err);
    }
    return 0;
}

// 0, or the usage error's code.
int ReadImportArguments(const std::vector<std::string>& args, ImportRequest& request, std::ostream& err) {
    const ReadArguments read = ReadOptions(
        args, 1, {.flags = {"--dry-run", "--quiet", "--visible"}, .valued = {"--format", "--root", "--at", "--cd-label"}});
    if (!read.error.empty()) return BadArgument(read.error, err);
    for (const ReadArgument& arg : read.read) {
        if (arg.option == "--dry-run") {
            request.write.dryRun = true;
        } else if (arg.option == "--quiet") {
            request.write.quiet = true;
        } else if (arg.option == "--visible") {
            request.visible = true;
        } else if (!arg.IsOperand()) {
            // Flags are handled above, so what is left with a name has a value. An option given
            // twice keeps its last value, while a second operand is refused below.
            if (const int code = ReadValueArgument(arg, request, err); code != 0) return code;
        } else if (request.file) {
            return BadArgument(UnknownArgument(arg.value), err);
        } else {
            request.file = arg.value;
        }
    }
    if (!request.file) return BadArgument("import needs the list to read (a file, a directory, or - for standard input)", err);
    return 0;
}

bool ReadListFile(const std::string& file, std::string& text, std::ostream& err) {
    // Cleared so that the message below cannot show an error left by an earlier call. If the
    // stream fails without setting errno, EIO stands in for it.
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An empty file passes with an empty text; what an empty list means is left to the code that
    // parses it.
    if (in.is_open() && !in.bad()) return true;
    Refuse(err, kInputRefused, file + ": " + std::strerror(errno != 0 ? errno : EIO) + "; nothing written");
    return false;
}

// 0 with the list read (a directory is read later, as a tree), else the
// code after the line on err.
int ReadListInput(const ImportRequest& request, ListInput& input, std::ostream& err) {
    const std::string& file = *request.file;
    const bool tree = request.format == ListFormat::Tree;
    // Compared before the disk is looked at, so a file really named "-" has to be given as "./-".
    if (file == kStandardInput) {
        if (tree) return BadArgument("--format=tree reads a directory, not standard input", err);
        input.label = kStandardInputLabel;
        input.text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return 0;
    }
    input.label = file;
    std::error_code ec;
    // With ec a path that does not exist gives false instead of an exception. Without
    // --format=tree it then goes on to ReadListFile, which reports why it cannot be opened.
    input.tree = fs::is_directory(file, ec);
    // Refuses both mismatches: --format=tree with something that is no directory, and any other
    // named format with a directory. With no --format there is nothing to contradict.
    if (request.format && input.tree != tree) {
        return Refuse(err, kInputRefused,
                      file + (tree ? ": not a directory, which --format=tree reads" : ": a directory, which only --format=tree reads") +
                          "; nothing written");
    }
    if (input.tree) return 0;
    return ReadListFile(file, input.text, err) ? 0 : kInputRefused;
}

// Serves both a list that cannot be read and one that ImportAreas refuses against the board.
int ListRefused(const ListError& error, std::ostream& err) {
    PutLine(err, error.where + ": " + error.reason + "; nothing written");
    return kInputRefused;
}

std::string StepLine(const ImportedArea& step) {
    std::string line = AreaLine(step.step == ImportStep::Added ? "added" : "skipped", step.record, step.area);
    // The note is a further tab-separated field, left out with its tab when there is none.
    if (!step.note.empty()) line += "\t" + ShownText(step.note);
    return line;
}

// boardAreas is the count after the import. With 3 areas added to a board of 10 the line ends "the
// board holds 13 areas", or "would hold" in a dry run.
std::string Summary(const ImportRequest& request, const ListInput& input, ListFormat format, const ImportResult& result,
                    size_t boardAreas) {
    const bool dry = request.write.dryRun;
    std::string s = std::string(dry ? "would add " : "added ") + Plural(result.added, "area") +
                    " from " + input.label + " (" + std::string(ListFormatName(format)) + ")";
    s += request.at ? " before area " + std::to_string(*request.at) : std::string(" after the last area");
    s += ", " + std::to_string(result.skipped) + " skipped whose files path the board or the list has before; the board " +
         (dry ? "would hold " : "holds ") + Plural(static_cast<int64_t>(boardAreas), "area");
    return s;
}

// Before area N, as CURRENT AREA numbers them; N may be the number of
// areas, which is after the last.
int PlaceOfImport(const ImportRequest& request, size_t areas, int32_t& at, std::ostream& err) {
    // Checked here and not with the arguments, because the count is known only once the board is
    // read. With 40 areas --at=0 goes before the first, --at=40 after the last, and --at=41 is
    // refused; an empty board takes only 0.
    at = static_cast<int32_t>(areas);
    if (!request.at) return 0;
    if (*request.at > at) {
        return BadArgument("--at=" + std::to_string(*request.at) + ": the board's areas are 0 to " + std::to_string(at - 1) +
                               (areas == 0 ? " (none)" : "") + ", and " + std::to_string(at) + " is after the last",
                           err);
    }
    at = *request.at;
    return 0;
}

int ImportEdit(const ImportRequest& request, const ListInput& input, ListFormat format, const ListReading& reading,
               std::vector<AreaRecord>& present, BoardEdit& edit, std::ostream& err) {
    int32_t at = 0;
    if (const int code = PlaceOfImport(request, present.size(), at, err); code != 0) return code;
    ImportSettings settings = DefaultImportSettings(at);
    if (request.root) settings.root = *request.root;
    settings.cdLabel = request.cdLabel;
    settings.visible = request.visible;
    // Takes the records out of present, so its size has to be read before this line, as
    // PlaceOfImport does above.
    ImportResult result = ImportAreas(std::move(present), reading.areas, settings);
    if (result.error) return ListRefused(*result.error, err);
    for (const ImportedArea& step : result.steps) edit.lines.push_back(StepLine(step));
    edit.areas = std::move(result.areas);
    // Must follow the move into edit.areas, whose size it reports; the counts in result are not
    // touched by that move.
    edit.summary = Summary(request, input, format, result, edit.areas.size());
    return 0;
}

}  // namespace

int ImportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ImportRequest request;
    if (const int code = ReadImportArguments(args, request, err); code != 0) return code;
    ListInput input;
    if (const int code = ReadListInput(request, input, err); code != 0) return code;
    // A directory is a tree whatever else was given; otherwise the named format wins over the one
    // recognised from the text.
    const ListFormat format = input.tree ? ListFormat::Tree : request.format.value_or(RecognisedFormat(input.text));
    // Waits until the format is settled, since without --format it comes from the list itself.
    if (request.root && GivesWholeAreas(format)) {
        return BadArgument("--root: a " + std::string(ListFormatName(format)) + " list gives every files path whole", err);
    }
    const ListReading reading = input.tree ? ReadTreeAt(input.label) : ReadList(format, input.text, input.label);
    if (reading.error) return ListRefused(*reading.error, err);
    // The list is parsed by now, so the callback only merges it with the records it is handed and
    // fills edit; a code other than 0 from it reports a refusal.
    return WriteBoardEdit(
        request.write,
        [&](std::vector<AreaRecord>& present, BoardEdit& edit, std::ostream& errors) {
            return ImportEdit(request, input, format, reading, present, edit, errors);
        },
        out, err);
}
