// daxor with arguments: commands that look at the board from a script or
// from cron. Each but restore, sort and apply only reads the board's files
// (it creates, locks and changes none, the work copy included); those
// three write the board back as a session's write-back does, under the
// session's locks (cli_write.h). None needs a terminal.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "data/backup_generations.h"
#include "platform/file_backup.h"

// Exit codes of the commands besides those of start-up (250, 201, 100),
// which they share for a board that cannot be read.
inline constexpr int kCheckFoundProblems = 1;
inline constexpr int kNothingRestored = 1;  // no such backup, or none that can be
inline constexpr int kBadArguments = 2;
inline constexpr int kOutputFailed = 101;  // as a short write at start-up

// Runs the command that args (the arguments after the program's name, at
// least one) name; results go to out, errors and the usage after a bad
// argument to err. Returns the exit code.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// ---- shared by the commands ----

// A usage error: the message and the usage on err; kBadArguments.
int BadArgument(const std::string& message, std::ostream& err);

// Finds CONFIG.VP as start-up does and reads it into configRecord. 0 when
// read, else the exit code, with a line on err naming the file and why.
int LoadBoardConfig(std::ostream& err);


// Writes text and a line break to out, with every control and every byte
// that is not well-formed UTF-8 shown safely (ShownText): a line may hold a
// Linux path or a name found on disk, which can hold any bytes, or a board
// path whose control bytes the mapping left as they were. Board text put in
// as BoardTextUtf8 gives it passes unchanged. Every line the commands print
// goes out through here, but the usage, the version and list's records,
// whose every field BoardTextUtf8 has made.
void PutLine(std::ostream& out, std::string_view text);

// `daxor list`: every area of FAREAS.DAT, as tab-separated lines under a
// header line, or as one JSON array.
int ListAreas(bool json, std::ostream& out, std::ostream& err);

// `daxor paths`: one line for each place CONFIG.VP is looked for, the
// data path, each of the board's files and the work copy with what is
// there, and the drive map; 0 when a session could start, else the
// start-up's exit code for what stops it, with the reason on err.
int ShowPaths(std::ostream& out, std::ostream& err);

// `daxor check [--create-missing [--dry-run]]`: one line on out for each
// problem of the board; 0 when there is none, kCheckFoundProblems when
// there is. With createMissing, each files or file-list directory that is
// missing is made (dryRun: only said), its line telling so instead, and a
// problem is one that remains: a directory that could not be made, or a
// problem of another kind.
struct CheckRequest {
    bool createMissing = false;
    bool dryRun = false;
};
int CheckBoard(const CheckRequest& request, std::ostream& out, std::ostream& err);

// "8 areas", "1 area", "12 areas and 7 bytes more": the records of a file
// of that many bytes.
std::string AreaCountText(int64_t bytes);

// Where the generations are, judged by looking (nothing is created): in
// the data directory when a new file can go beside its FAREAS.BAK, else
// in the work directory, as the write-back puts them.
BackupPlace LookedUpBackupPlace();

// A backup that backups lists and restore takes: a generation, the data
// directory's FAREAS.BAK where the generations are in the work directory,
// or FAREAS.DAX.prev.
struct ListedBackup {
    std::string name;  // the board path
    KeptFile file;
    std::string what;      // "generation 2", ...
    int generation = -1;   // -1 for one that is none
};
std::vector<ListedBackup> ListedBackups(BackupPlace place);

// `daxor backups`: each kept generation of FAREAS.DAT, the newest first,
// then the data directory's own FAREAS.BAK where the generations are in
// the work directory, then FAREAS.DAX.prev: one line each.
int ListBackups(std::ostream& out, std::ostream& err);

// `daxor restore`: which (a generation's number, "" for 0, a name as
// `daxor backups` prints it, or "prev") written back over FAREAS.DAT.
struct RestoreRequest {
    std::string which;
    bool dryRun = false;
    bool quiet = false;
};
int RestoreBackup(const RestoreRequest& request, std::ostream& out, std::ostream& err);

// `daxor sort --by=KEY [--reverse] [--dry-run] [--quiet]`: args as the
// command line gives them, the command's name first.
int SortCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// `daxor import [--format=F] [--root=DOSPATH] [--at=N] [--cd-label=LABEL]
// [--visible] [--dry-run] [--quiet] FILE`: new areas from a list; args as
// the command line gives them, the command's name first.
int ImportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// `daxor export --format=dirs|raid [--root=DOSPATH]`: the areas as a list
// that import reads back, on out.
int ExportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// `daxor apply [--dry-run] [--quiet] FILE`: the board made what a list as
// `daxor list` writes it (JSON or TSV), edited by a script, describes; FILE
// "-" is read from in. args as the command line gives them, the command's
// name first.
int ApplyCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);
