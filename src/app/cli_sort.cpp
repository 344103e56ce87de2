// `daxor sort`: every area of the board in the order of one of its texts,
// compared without case as find compares them (the letter pairs of code
// page 437 included), descriptions without their colour codes. A stable
// sort: areas with the same key keep their order. Each record moves whole,
// its host's bytes and the bytes behind its length bytes with it.
#include <algorithm>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/cli_options.h"
#include "app/cli_write.h"
#include "app/find_jump.h"
#include "data/area_record.h"
#include "data/area_sort.h"

namespace {

int SortEdit(SortKey key, bool reverse, bool dryRun, const std::vector<AreaRecord>& present, BoardEdit& edit) {
    const std::vector<int32_t> order = SortedOrder(present, key, reverse);
    int32_t moved = 0;
    edit.areas.reserve(present.size());
    for (size_t at = 0; at < order.size(); ++at) {
        const int32_t from = order[at];
        edit.areas.push_back(present[static_cast<size_t>(from)]);
        if (from == static_cast<int32_t>(at)) continue;
        ++moved;
        edit.lines.push_back(AreaLine("moved", static_cast<int32_t>(at), present[static_cast<size_t>(from)]) +
                             "\t(was " + std::to_string(from) + ")");
    }
    edit.summary = "sorted " + std::to_string(present.size()) + " areas by " + std::string(SortKeyName(key)) +
                   (reverse ? ", reversed" : "") + ": " + std::to_string(moved) + " moved" +
                   (dryRun ? "; nothing written (--dry-run)" : "");
    return 0;
}

}  // namespace

int SortCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const ReadArguments read = ReadOptions(args, 1, {.flags = {"--dry-run", "--quiet", "--reverse"}, .valued = {"--by"}});
    if (!read.error.empty()) return BadArgument(read.error, err);
    WriteOptions options;
    std::optional<SortKey> key;
    bool reverse = false;
    for (const ReadArgument& arg : read.read) {
        if (arg.option == "--dry-run") {
            options.dryRun = true;
        } else if (arg.option == "--quiet") {
            options.quiet = true;
        } else if (arg.option == "--reverse") {
            reverse = true;
        } else if (arg.option == "--by" && SortKeyNamed(arg.value)) {
            key = SortKeyNamed(arg.value);
        } else {
            // One spelling in the message, however the key was given.
            return BadArgument(UnknownArgument(arg.IsOperand() ? arg.value : arg.option + "=" + arg.value), err);
        }
    }
    if (!key) return BadArgument("sort needs --by=description, --by=filename, --by=path or --by=cdlabel", err);
    return WriteBoardEdit(
        options,
        [&](const std::vector<AreaRecord>& present, BoardEdit& edit, std::ostream&) {
            return SortEdit(*key, reverse, options.dryRun, present, edit);
        },
        out, err);
}
