// `daxor export`: the board's areas as a CD-ROM's directory list or a file
// echo's area list, in the UTF-8 that list writes (a terminal shows it,
// and import reads it back). It only reads the board, as list does: no
// lock, nothing written.
#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/cli_options.h"
#include "app/cli_write.h"
#include "data/area_lists.h"
#include "data/board_config.h"
#include "data/board_reading.h"
#include "platform/files.h"
#include "platform/shown_text.h"
#include "ui/dialogs.h"

namespace {

struct ExportRequest {
    std::optional<ListFormat> format;
    std::optional<std::string> root;  // code page 437, its last backslash
};

int ReadExportArguments(const std::vector<std::string>& args, ExportRequest& request, std::ostream& err) {
    const ReadArguments read = ReadOptions(args, 1, {.valued = {"--format", "--root"}});
    if (!read.error.empty()) return BadArgument(read.error, err);
    for (const ReadArgument& arg : read.read) {
        if (arg.option == "--format") {
            const std::optional<ListFormat> format = ListFormatNamed(arg.value);
            if (format != ListFormat::Dirs && format != ListFormat::Raid) {
                return BadArgument("export writes --format=dirs or --format=raid, not '" + arg.value + "'", err);
            }
            request.format = format;
        } else if (arg.option == "--root") {
            std::string why;
            request.root = DosRoot(arg.value, why);
            if (!request.root) return BadArgument("--root: " + why, err);
        } else {
            return BadArgument(UnknownArgument(arg.value), err);
        }
    }
    if (!request.format) return BadArgument("export needs --format=dirs or --format=raid", err);
    if (request.root && request.format == ListFormat::Raid) return BadArgument("--root: a raid list gives no paths", err);
    return 0;
}

}  // namespace

int ExportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ExportRequest request;
    if (const int code = ReadExportArguments(args, request, err); code != 0) return code;
    if (const int code = LoadBoardConfig(err); code != 0) return code;
    const std::string root = request.root ? *request.root : ListRootOf(DefaultAreaPath());
    const std::string dat = HostFileName("FAREAS.DAT");
    AreaReader reader;
    if (!OpenAreaReader(reader, dat)) return FileRefused(err, Fatal::AreaFile, dat, errno);
    AreaRecord rec;
    int32_t left = 0;
    while (NextArea(reader, rec)) {
        std::string why;
        if (const std::optional<std::string> line = ExportLine(*request.format, rec, root, why)) {
            out << *line << '\n';
        } else {
            PutLine(err, "daxor: area " + std::to_string(reader.delivered - 1) + " not exported: " + why);
            ++left;
        }
    }
    const int64_t tail = reader.tailBytes;
    CloseAreaReader(reader);
    if (tail != 0) {
        PutLine(err, "daxor: " + LinuxPathOf(dat) + ": the last " + std::to_string(tail) +
                         " bytes are not a whole area record and are not exported");
    }
    // A list that lacks areas is no copy of the board: a script that reads
    // it back is told so.
    if (left == 0) return 0;
    return Refuse(err, kInputRefused, std::to_string(left) + (left == 1 ? " area" : " areas") + " not exported");
}
