/*
 * Turns the command-line arguments into the run of one command and its exit code. RunCommandLine
 * picks the command by the first argument, has the rest read into a request and hands that to the
 * function that does the work; results go to out, complaints to err. An argument refused here ends
 * in BadArgument before the command runs, while the other endings pass through Finished, which can
 * replace the code. LoadBoardConfig reads CONFIG.VP into the shared configPath and configRecord
 * and returns 0 or the code to exit with.
 */
#include "app/cli.h"

#include <cerrno>
#include <iostream>
#include <ostream>

#include "app/cli_options.h"
#include "app/host_config.h"
#include "data/area_record.h"
#include "data/board_config.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/shown_text.h"
#include "ui/dialogs.h"

#ifndef DAXOR_VERSION
#define DAXOR_VERSION "unknown"
#endif

namespace {

// Goes to out for --help and to err after a refused argument. The text is kept by hand: an option,
// default or exit code changed in the code has to be changed here too. The literals join into one
// string, so each line needs its own newline.
constexpr std::string_view kUsage =
    "Usage: daxor                          the full-screen program (in a terminal)\n"
    "       daxor list [--format=tsv|json]  every area of the board: tab-separated\n"
    "                                      lines under a header (the default), or\n"
    "                                      one JSON array\n"
    "       daxor check                    the board's problems, one line each;\n"
    "                                      exit 0 for none, 1 for some\n"
    "       daxor check --create-missing [--dry-run]\n"
    "                                      the same, and each missing files or\n"
    "                                      file-list directory made through\n"
    "                                      DAXOR_DRIVES (--dry-run: said, not\n"
    "                                      made); exit 0 when nothing is left\n"
    "       daxor paths                    where CONFIG.VP is looked for and found,\n"
    "                                      the board's files and the work copy\n"
    "                                      with what is there, and the drive map;\n"
    "                                      exit 0 when a session could start\n"
    "       daxor backups                  the kept copies of FAREAS.DAT, newest\n"
    "                                      first: name, date, number of areas\n"
    "       daxor restore [GENERATION|prev] [--dry-run] [--quiet]\n"
    "                                      puts a backup back as FAREAS.DAT (0 or\n"
    "                                      none: FAREAS.BAK, 1: the next older,\n"
    "                                      ..., or a name as backups prints it;\n"
    "                                      prev: FAREAS.DAX.prev), the FAREAS.DAT\n"
    "                                      there kept as the newest backup first,\n"
    "                                      and writes FAREAS.IDX afresh\n"
    "       daxor sort --by=description|filename|path|cdlabel [--reverse]\n"
    "                  [--dry-run] [--quiet]\n"
    "                                      every area in the order of one text,\n"
    "                                      without case; a stable sort\n"
    "       daxor import [--format=dirs|raid|tree|tsv|json] [--root=DOSPATH]\n"
    "                    [--at=N] [--cd-label=LABEL] [--visible] [--dry-run]\n"
    "                    [--quiet] FILE\n"
    "                                      new areas from a list (FILE - for\n"
    "                                      standard input): a CD's DIRS.TXT, a\n"
    "                                      file echo's area list, a directory\n"
    "                                      tree, or what list writes; before\n"
    "                                      area N, or after the last; an area\n"
    "                                      whose files path the board has is\n"
    "                                      skipped; exit 1 for a list it cannot\n"
    "                                      take (FILE:LINE: why), nothing written\n"
    "       daxor export --format=dirs|raid [--root=DOSPATH]\n"
    "                                      the areas as such a list, in UTF-8,\n"
    "                                      which import reads back\n"
    "       daxor apply [--dry-run] [--quiet] FILE\n"
    "                                      makes the board what a list as list\n"
    "                                      writes it (JSON or TSV, edited; - for\n"
    "                                      standard input) says: its areas in its\n"
    "                                      order, each from the record it names\n"
    "                                      (none: a new area), each value changed\n"
    "                                      stored, the areas it leaves out removed\n"
    "       daxor --help                   this text\n"
    "       daxor --version                the program's version\n"
    "\n"
    "list, check, paths, backups and export only read the board's files: they\n"
    "create, lock and change nothing, and need no terminal. restore, sort,\n"
    "import and apply write the board as a session's write-back does, under the\n"
    "session's locks, all or nothing; --dry-run says what they would do and\n"
    "writes nothing. The board is found as the full-screen program finds it:\n"
    "CONFIG.VP in the current directory, else along VP, BBS or PATH. A board\n"
    "that cannot be read ends them with the start-up's codes: 250 no\n"
    "CONFIG.VP, 100 CONFIG.VP too short, 201 FAREAS.DAT unreadable; paths ends\n"
    "with the start-up's code for any other failure that would stop a session\n"
    "(202 FAREAS.DAX, 204 FAREAS.IDX, 205 too many areas, 206 in use).\n"
    "restore ends with 1 when there is no such backup or it holds no whole\n"
    "board, with 206 when a session holds the board, and with a session's code\n"
    "when the write-back fails (201, 203, 204); sort, import and apply\n"
    "likewise, import and apply with 1 for a list they cannot take (FILE:LINE:\n"
    "and why, nothing written); export with 1 when it leaves an area out.\n"
    "DAXOR_BACKUPS (0 to 50, default 9) is the number of backups kept besides\n"
    "FAREAS.BAK.\n"
    "\n"
    "check --create-missing writes directories, and nothing else. An option's\n"
    "value goes after '=' or as the next argument (--format json), and -- ends\n"
    "the options: what follows is a file or a name even when it starts with -.\n";

}  // namespace

// Stands outside the unnamed namespaces, so other units can end with the same message and usage.
// It does not pass through Finished, as its callers here have written nothing to out.
int BadArgument(const std::string& message, std::ostream& err) {
    PutLine(err, "daxor: " + message);
    err << kUsage;
    return kBadArguments;
}

namespace {

// Results that did not reach their reader (a full disk, a closed pipe
// handled as an error) must not pass for a complete listing.
int Finished(int code, std::ostream& out, std::ostream& err) {
    // Text may still sit in the stream's buffer, so a full disk can show first at this flush. A
    // failure replaces even a nonzero code: a check that found problems ends with kOutputFailed,
    // not 1.
    out.flush();
    if (!out) {
        PutLine(err, "daxor: standard output: write failed");
        return kOutputFailed;
    }
    return code;
}

}  // namespace

// The newline is added after ShownText has had the text, so callers pass one line without its
// ending.
void PutLine(std::ostream& out, std::string_view text) { out << ShownText(text) << '\n'; }

// Whole records are counted and the remainder told apart: two records and 10 bytes give "2 areas
// and 10 bytes more", exactly one record gives "1 area", and an empty file "0 areas".
std::string AreaCountText(int64_t bytes) {
    const auto recordBytes = static_cast<int64_t>(kAreaRecordSize);
    const int64_t records = bytes / recordBytes;
    std::string s = std::to_string(records) + (records == 1 ? " area" : " areas");
    if (bytes % recordBytes != 0) s += " and " + std::to_string(bytes % recordBytes) + " bytes more";
    return s;
}

// Says on err why it failed and returns a nonzero exit code. Callers have to stop on that, as
// configRecord then holds no configuration to rely on.
int LoadBoardConfig(std::ostream& err) {
    // Set on failure too: an empty configPath is how a search without a find is told.
    configPath = LocateConfig();
    if (configPath.empty()) {
        PutLine(err, "daxor: CONFIG.VP: not found in the current directory, nor along VP, BBS or PATH");
        return FatalExitCode(Fatal::Config);
    }
    // Read as the start reads it.
    const ConfigReading reading = ReadConfigRecord();
    // A file that was found may still not open, for want of permission for instance. The code is
    // the one for a missing file; the message carries the open error.
    if (!reading.opened) {
        PutLine(err, "daxor: " + DescribeFileFailure(configPath, reading.openError));
        return FatalExitCode(Fatal::Config);
    }
    // One byte short is already refused, since the record's last field would not come from the
    // file. The code is the DOS error number itself, 100, not one from FatalExitCode.
    if (reading.bytesRead != sizeof configRecord) {
        PutLine(err, "daxor: " + configPath + ": " + std::to_string(reading.bytesRead) + " bytes, shorter than the " +
                         std::to_string(sizeof configRecord) + " of a configuration record");
        return static_cast<int>(DosError::ShortRead);
    }
    return 0;
}

// Each command's options are read and refused before its work starts. A new command needs its
// branch ahead of the last line, which takes whatever is left for an unknown argument.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) return BadArgument("no command", err);
    const std::string& command = args[0];
    if (command == "--help" || command == "--version") {
        if (args.size() > 1) return BadArgument(UnknownArgument(args[1]), err);
        if (command == "--help") {
            out << kUsage;
        } else {
            out << "daxor " << DAXOR_VERSION << "\n";
        }
        return Finished(0, out, err);
    }
    if (command == "list") {
        const ReadArguments read = ReadOptions(args, 1, {.valued = {"--format"}});
        if (!read.error.empty()) return BadArgument(read.error, err);
        // TSV holds when no format is given; should several come through, the last one decides.
        bool json = false;
        for (const ReadArgument& arg : read.read) {
            if (arg.IsOperand()) return BadArgument(UnknownArgument(arg.value), err);
            if (arg.value == "tsv") {
                json = false;
            } else if (arg.value == "json") {
                json = true;
            } else {
                return BadArgument("unknown format '" + arg.value + "' (tsv or json)", err);
            }
        }
        return Finished(ListAreas(json, out, err), out, err);
    }
    if (command == "check") {
        const ReadArguments read = ReadOptions(args, 1, {.flags = {"--create-missing", "--dry-run"}});
        if (!read.error.empty()) return BadArgument(read.error, err);
        CheckRequest request;
        for (const ReadArgument& arg : read.read) {
            // Two flags are declared above, so what is not --dry-run must be --create-missing. A
            // third flag would need its own branch here, or it would switch on the making of
            // directories.
            if (arg.IsOperand()) return BadArgument(UnknownArgument(arg.value), err);
            (arg.option == "--dry-run" ? request.dryRun : request.createMissing) = true;
        }
        // Tested after the loop, so that the two flags may come in either order.
        if (request.dryRun && !request.createMissing) return BadArgument("--dry-run goes with --create-missing", err);
        return Finished(CheckBoard(request, out, err), out, err);
    }
    if (command == "paths" || command == "backups") {
        const ReadArguments read = ReadOptions(args, 1, {});
        if (!read.error.empty()) return BadArgument(read.error, err);
        // No option is declared and neither command takes an operand, so a single argument is one
        // too many.
        if (!read.read.empty()) return BadArgument(UnknownArgument(read.read[0].value), err);
        return Finished(command == "backups" ? ListBackups(out, err) : ShowPaths(out, err), out, err);
    }
    if (command == "restore") {
        const ReadArguments read = ReadOptions(args, 1, {.flags = {"--dry-run", "--quiet"}});
        if (!read.error.empty()) return BadArgument(read.error, err);
        RestoreRequest request;
        // Remembers that an operand came, whatever its text and whatever request.which holds by
        // default. In "restore 1 2" the 1 is stored and the 2 refused, before RestoreBackup runs.
        bool named = false;
        for (const ReadArgument& arg : read.read) {
            if (arg.option == "--dry-run") {
                request.dryRun = true;
            } else if (arg.option == "--quiet") {
                request.quiet = true;
            } else if (named) {
                return BadArgument(UnknownArgument(arg.value), err);
            } else {
                request.which = arg.value;
                named = true;
            }
        }
        return Finished(RestoreBackup(request, out, err), out, err);
    }
    // These four get the whole argument list, command name included, and read their own options.
    // ApplyCommand is also handed std::cin, for a FILE given as "-".
    if (command == "sort") return Finished(SortCommand(args, out, err), out, err);
    if (command == "import") return Finished(ImportCommand(args, out, err), out, err);
    if (command == "export") return Finished(ExportCommand(args, out, err), out, err);
    if (command == "apply") return Finished(ApplyCommand(args, std::cin, out, err), out, err);
    return BadArgument(UnknownArgument(command), err);
}
