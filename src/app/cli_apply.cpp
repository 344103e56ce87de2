// `daxor apply`: the board made what a list of its areas says, after a
// script has edited what `daxor list` wrote. The list's text is read in
// full before the board is locked, so that a slow pipe holds no session
// off; then, under the locks, the new board is built in full from it and
// the present areas, and only then written, through the frame every
// writing command shares (cli_write.h).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/cli_options.h"
#include "app/cli_write.h"
#include "data/area_listing.h"
#include "data/board_config.h"
#include "data/listing_apply.h"
#include "platform/shown_text.h"

namespace {

constexpr std::string_view kStandardInput = "-";
constexpr size_t kReadBlock = size_t{1} << 20;
// Far more than a list of a whole board takes, every character escaped
// and pretty-printed: a file or pipe that goes on past it (/dev/zero, a
// script run wild) is no list, and is not read into memory without end.
constexpr size_t kLongestList = size_t{256} << 20;

struct ApplyRequest {
    std::string file;
    WriteOptions options;
};

// What the errors name the list as.
std::string ListName(const std::string& file) { return file == kStandardInput ? "standard input" : file; }

// The list's bytes, in room that is not cleared first: a list of a whole
// board is some 13 MB, which would be written twice over.
struct ListText {
    std::unique_ptr<char[]> bytes;
    size_t size = 0;
    size_t room = 0;
    std::string_view View() const { return {bytes.get(), size}; }
};

void MakeRoom(ListText& text, size_t room) {
    std::unique_ptr<char[]> bigger = std::make_unique_for_overwrite<char[]>(room);
    if (text.size > 0) std::memcpy(bigger.get(), text.bytes.get(), text.size);
    text.bytes = std::move(bigger);
    text.room = room;
}

enum class ReadOutcome : uint8_t { Read, Failed, TooLong };

// Everything readSome gives until it gives nothing, into text: room for
// expected bytes first (a file's size, and one more to see its end), the
// room doubled whenever it fills, so that a list of a whole board from a
// pipe, which tells no size, is not copied over and over.
ReadOutcome ReadToEnd(const std::function<size_t(char*, size_t)>& readSome, size_t expected, ListText& text) {
    MakeRoom(text, std::clamp(expected + 1, kReadBlock, kLongestList + 1));
    while (true) {
        if (text.size == text.room) {
            if (text.room > kLongestList) return ReadOutcome::TooLong;
            MakeRoom(text, std::min(2 * text.room, kLongestList + 1));
        }
        const size_t n = readSome(text.bytes.get() + text.size, text.room - text.size);
        if (n == 0) return ReadOutcome::Read;
        text.size += n;
    }
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The size of a regular file, 0 for anything else (a pipe tells none).
size_t SizeOfFile(const std::string& file) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::is_regular_file(file, ec) ? std::filesystem::file_size(file, ec) : 0;
    return ec ? 0 : static_cast<size_t>(size);
}

ReadOutcome ReadFileText(const std::string& file, ListText& text, int& error) {
    const std::unique_ptr<std::FILE, FileCloser> f(std::fopen(file.c_str(), "rb"));
    if (!f) {
        error = errno;
        return ReadOutcome::Failed;
    }
    const ReadOutcome read = ReadToEnd([&](char* into, size_t room) { return std::fread(into, 1, room, f.get()); }, SizeOfFile(file), text);
    if (std::ferror(f.get())) {
        error = errno;
        return ReadOutcome::Failed;
    }
    return read;
}

// Standard input redirected from a file tells the file's size, as a pipe
// does not.
ReadOutcome ReadStreamText(std::istream& in, ListText& text, int& error) {
    const ReadOutcome read = ReadToEnd(
        [&](char* into, size_t room) {
            in.read(into, static_cast<std::streamsize>(room));
            return static_cast<size_t>(in.gcount());
        },
        SizeOfFile("/dev/stdin"), text);
    if (in.bad()) {
        error = EIO;
        return ReadOutcome::Failed;
    }
    return read;
}

// The list's text; 0, or the exit code after a line on err.
int ReadList(const std::string& file, std::istream& in, ListText& text, std::ostream& err) {
    int error = 0;
    ReadOutcome read = ReadOutcome::Failed;
    try {
        read = file == kStandardInput ? ReadStreamText(in, text, error) : ReadFileText(file, text, error);
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
    }
    switch (read) {
        case ReadOutcome::Read: return 0;
        case ReadOutcome::Failed: return Refuse(err, kInputRefused, ListName(file) + ": " + std::strerror(error) + "; nothing written");
        case ReadOutcome::TooLong: break;
    }
    return Refuse(err, kInputRefused,
                  ListName(file) + ": more than " + std::to_string(kLongestList >> 20) +
                      " MB, longer than any list of a board's areas; nothing written");
}

std::string ProblemLine(const std::string& file, ListingFormat format, const ListingProblem& problem) {
    std::string line = ListName(file) + ":" + std::to_string(problem.line) + ": ";
    if (problem.index >= 0) line += ListingEntryName(format, problem.index) + ": ";
    return line + problem.reason + "; nothing written";
}

// A field's line of a dry run: the area's line, the field's name, and
// its value before and after, each a cell of its own.
std::string FieldLine(const AreaChange& c, const AreaRecord& before, const AreaRecord& now) {
    return AreaLine("changed", c.record, now) + "\t" + std::string(AreaFieldName(c.field)) + "\t" +
           BoardTextUtf8(AreaFieldText(before, c.field)) + "\t" + BoardTextUtf8(AreaFieldText(now, c.field));
}

struct ChangeLines {
    const AppliedListing& applied;
    std::vector<std::string>& lines;
};

const AreaRecord& NewArea(const ChangeLines& l, const AreaChange& c) { return l.applied.areas[static_cast<size_t>(c.record)]; }
const AreaRecord& OldArea(const ChangeLines& l, const AreaChange& c) { return l.applied.told[static_cast<size_t>(c.told)]; }

std::string WasText(int32_t was) { return "\t(was " + std::to_string(was) + ")"; }

// The line of an area added, removed or moved.
std::string WholeAreaLine(const ChangeLines& l, const AreaChange& c) {
    switch (c.kind) {
        case ChangeKind::Added: return AreaLine("added", c.record, NewArea(l, c));
        case ChangeKind::Removed: return AreaLine("removed", c.was, OldArea(l, c));
        case ChangeKind::Moved:
        case ChangeKind::Changed: break;
    }
    return AreaLine("moved", c.record, NewArea(l, c)) + WasText(c.was);
}

// A dry run's lines: each change on a line of its own, a changed area
// field by field.
void DryRunLines(const ChangeLines& l) {
    for (const AreaChange& c : l.applied.changes) {
        if (c.kind == ChangeKind::Changed) {
            l.lines.push_back(FieldLine(c, OldArea(l, c), NewArea(l, c)));
        } else {
            l.lines.push_back(WholeAreaLine(l, c));
        }
    }
}

// A run's lines: one an area. A changed one names its changed fields,
// and where it was when it moved too.
void AreaLines(const ChangeLines& l) {
    const std::vector<AreaChange>& changes = l.applied.changes;
    size_t i = 0;
    while (i < changes.size()) {
        const AreaChange& c = changes[i++];
        if (c.kind == ChangeKind::Added || c.kind == ChangeKind::Removed) {
            l.lines.push_back(WholeAreaLine(l, c));
            continue;
        }
        // The area's changes follow its move, if it moved.
        std::string fields;
        if (c.kind == ChangeKind::Changed) fields = AreaFieldName(c.field);
        while (i < changes.size() && changes[i].kind == ChangeKind::Changed && changes[i].record == c.record) {
            fields += (fields.empty() ? "" : ",") + std::string(AreaFieldName(changes[i++].field));
        }
        if (fields.empty()) {
            l.lines.push_back(WholeAreaLine(l, c));
            continue;
        }
        std::string line = AreaLine("changed", c.record, NewArea(l, c)) + "\t" + fields;
        if (c.kind == ChangeKind::Moved) line += WasText(c.was);
        l.lines.push_back(line);
    }
}

std::string Counted(int64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string Summary(const AppliedListing& a, size_t present, bool dryRun) {
    const std::string areas = Counted(static_cast<int64_t>(a.areas.size()), "area", "areas");
    if (a.changes.empty()) return areas + ", as the list has them already: nothing to change, nothing written";
    return areas + " (" + std::to_string(present) + " before): " + std::to_string(a.added) +
           " added, " + std::to_string(a.removed) + " removed, " + std::to_string(a.moved) + " moved, " +
           std::to_string(a.changedAreas) + " changed (" + Counted(a.changedFields, "field", "fields") + ")" +
           (dryRun ? "; nothing written (--dry-run)" : "");
}

int ApplyEdit(const ApplyRequest& request, ListingReader& reader, std::vector<AreaRecord>& present, BoardEdit& edit,
              std::ostream& err) {
    const size_t before = present.size();
    AppliedListing applied;
    ListingProblem problem;
    if (!ApplyListing(present, reader, DefaultAreaPath(), applied, problem)) {
        return Refuse(err, kInputRefused, ProblemLine(request.file, reader.format, problem));
    }
    // Lines nobody will see are not made: a list that changes every area
    // of a full board would make 32000 of them.
    if (!request.options.quiet) {
        const ChangeLines lines{applied, edit.lines};
        if (request.options.dryRun) {
            DryRunLines(lines);
        } else {
            AreaLines(lines);
        }
    }
    edit.summary = Summary(applied, before, request.options.dryRun);
    edit.unchanged = applied.changes.empty();
    edit.areas = std::move(applied.areas);
    return 0;
}

// 0, or the exit code of a bad argument.
int ParseApplyArguments(const std::vector<std::string>& args, ApplyRequest& request, std::ostream& err) {
    const ReadArguments read = ReadOptions(args, 1, {.flags = {"--dry-run", "--quiet"}});
    if (!read.error.empty()) return BadArgument(read.error, err);
    bool named = false;
    for (const ReadArgument& arg : read.read) {
        if (arg.option == "--dry-run") {
            request.options.dryRun = true;
        } else if (arg.option == "--quiet") {
            request.options.quiet = true;
        } else if (named) {
            return BadArgument(UnknownArgument(arg.value), err);
        } else {
            request.file = arg.value;
            named = true;
        }
    }
    if (!named) return BadArgument("apply needs the list to read: a file, or - for standard input", err);
    return 0;
}

}  // namespace

int ApplyCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    ApplyRequest request;
    if (const int code = ParseApplyArguments(args, request, err); code != 0) return code;
    ListText text;
    if (const int code = ReadList(request.file, in, text, err); code != 0) return code;
    ListingReader reader;
    ListingProblem problem;
    if (!OpenListing(text.View(), reader, problem)) return Refuse(err, kInputRefused, ProblemLine(request.file, reader.format, problem));
    return WriteBoardEdit(
        request.options,
        [&](std::vector<AreaRecord>& present, BoardEdit& edit, std::ostream& e) {
            return ApplyEdit(request, reader, present, edit, e);
        },
        out, err);
}
