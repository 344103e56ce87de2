// `daxor apply`: the board made what a list of its areas says, after a
// script has edited what `daxor list` wrote. The list is read in full
// before the board is locked; the new board is built in full from it and
// the present areas, and only then written, through the frame every
// writing command shares (cli_write.h).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/cli_write.h"
#include "data/area_listing.h"
#include "data/board_config.h"
#include "data/listing_apply.h"
#include "platform/shown_text.h"

namespace {

constexpr std::string_view kStandardInput = "-";
constexpr size_t kReadBlock = size_t{1} << 20;

struct ApplyRequest {
    std::string file;
    WriteOptions options;
};

// What the errors name the list as.
std::string ListName(const std::string& file) { return file == kStandardInput ? "standard input" : file; }

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The whole of a file or stream. A script's list may come from a pipe,
// which tells no size: read in blocks to the end, the room doubled as it
// fills, so that a list of a whole board is not copied over and over.
bool ReadFileText(const std::string& file, std::string& text, int& error) {
    const std::unique_ptr<std::FILE, FileCloser> f(std::fopen(file.c_str(), "rb"));
    if (!f) {
        error = errno;
        return false;
    }
    size_t got = 0;
    while (true) {
        if (text.size() - got < kReadBlock) text.resize(std::max(2 * text.size(), got + kReadBlock));
        const size_t n = std::fread(text.data() + got, 1, text.size() - got, f.get());
        got += n;
        if (std::ferror(f.get())) {
            error = errno;
            return false;
        }
        if (std::feof(f.get())) break;
    }
    text.resize(got);
    return true;
}

bool ReadStreamText(std::istream& in, std::string& text) {
    size_t got = 0;
    while (in) {
        if (text.size() - got < kReadBlock) text.resize(std::max(2 * text.size(), got + kReadBlock));
        in.read(text.data() + got, static_cast<std::streamsize>(text.size() - got));
        got += static_cast<size_t>(in.gcount());
    }
    text.resize(got);
    return in.eof() && !in.bad();
}

std::string ProblemLine(const std::string& file, const ListingProblem& problem) {
    const std::string where = problem.where < 0 ? "" : std::to_string(problem.where) + ":";
    return ListName(file) + ":" + where + " " + problem.reason + "; nothing written";
}

std::string FieldLine(int32_t record, const AreaRecord& now, const AreaRecord& before, AreaField field) {
    return "changed\t" + std::to_string(record) + "\t" + BoardTextUtf8(Text(now.fileName)) + "\t" +
           std::string(AreaFieldName(field)) + ": " + BoardTextUtf8(AreaFieldText(before, field)) + " -> " +
           BoardTextUtf8(AreaFieldText(now, field));
}

std::string ChangeLine(const AreaChange& c, const std::vector<AreaRecord>& present, const std::vector<AreaRecord>& areas) {
    switch (c.kind) {
        case ChangeKind::Added: return AreaLine("added", c.record, areas[static_cast<size_t>(c.record)]);
        case ChangeKind::Removed: return AreaLine("removed", c.was, present[static_cast<size_t>(c.was)]);
        case ChangeKind::Moved:
            return AreaLine("moved", c.record, areas[static_cast<size_t>(c.record)]) + "\t(was " + std::to_string(c.was) + ")";
        case ChangeKind::Changed:
            return FieldLine(c.record, areas[static_cast<size_t>(c.record)], present[static_cast<size_t>(c.was)], c.field);
    }
    return "";
}

std::string Counted(int32_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string Summary(const AppliedListing& a, size_t present, bool dryRun) {
    std::string s = Counted(static_cast<int32_t>(a.areas.size()), "area", "areas") + " (" +
                    Counted(static_cast<int32_t>(present), "area", "areas") + " before): ";
    if (a.changes.empty()) {
        s += "nothing to change";
    } else {
        s += std::to_string(a.added) + " added, " + std::to_string(a.removed) + " removed, " + std::to_string(a.moved) +
             " moved, " + std::to_string(a.changedAreas) + " changed (" + Counted(a.changedFields, "field", "fields") + ")";
    }
    return s + (dryRun ? "; nothing written (--dry-run)" : "");
}

int ApplyEdit(const ApplyRequest& request, const Listing& listing, const std::vector<AreaRecord>& present, BoardEdit& edit,
              std::ostream& err) {
    AppliedListing applied;
    ListingProblem problem;
    if (!ApplyListing(present, listing, DefaultAreaPath(), applied, problem)) {
        return Refuse(err, kInputRefused, ProblemLine(request.file, problem));
    }
    // Lines nobody will see are not made: a list that changes every area
    // of a full board would make 32000 of them.
    if (!request.options.quiet) {
        edit.lines.reserve(applied.changes.size());
        for (const AreaChange& c : applied.changes) edit.lines.push_back(ChangeLine(c, present, applied.areas));
    }
    edit.summary = Summary(applied, present.size(), request.options.dryRun);
    edit.areas = std::move(applied.areas);
    return 0;
}

// 0, or the exit code of a bad argument.
int ParseApplyArguments(const std::vector<std::string>& args, ApplyRequest& request, std::ostream& err) {
    bool named = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--dry-run") {
            request.options.dryRun = true;
        } else if (arg == "--quiet") {
            request.options.quiet = true;
        } else if ((arg.starts_with("-") && arg != kStandardInput) || named) {
            return BadArgument("unknown argument '" + arg + "'", err);
        } else {
            request.file = arg;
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
    std::string text;
    if (request.file == kStandardInput) {
        if (!ReadStreamText(in, text)) return Refuse(err, kInputRefused, "standard input: read failed; nothing written");
    } else if (int error = 0; !ReadFileText(request.file, text, error)) {
        return Refuse(err, kInputRefused, request.file + ": " + std::strerror(error) + "; nothing written");
    }
    Listing listing;
    ListingProblem problem;
    if (!ReadListing(text, listing, problem)) return Refuse(err, kInputRefused, ProblemLine(request.file, problem));
    return WriteBoardEdit(
        request.options,
        [&](const std::vector<AreaRecord>& present, BoardEdit& edit, std::ostream& e) {
            return ApplyEdit(request, listing, present, edit, e);
        },
        out, err);
}
