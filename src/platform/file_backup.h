// Copies kept of the board's files: the backup of the FAREAS.DAT a
// write-back replaces, the earlier work copy, and small notes for the next
// start. Each is written beside its name, synced and renamed into place, so
// that after any stop the name holds the old file or the whole new one; the
// name is replaced as it stands, a symbolic link included, and nothing a
// link there names is ever written. Where no new file can go beside it, a
// backup may instead be rewritten in place (RewriteAsCopyOf).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

// Keeps the file at boardPath (links followed as for a replacement) under
// the name backupPath, in one rename that replaces whatever has that name,
// a symbolic link included, and never writes through one: one generation,
// sharing the old file's inode where the system allows and else a synced
// copy with its attributes; with copyOnly always a copy (the old file is
// about to be rewritten in place, and a second name would change with it).
// False, errno telling why and nothing changed, when it cannot be kept (a
// full disk is noted for DescribeFileFailure on boardPath).
bool KeepBackupOf(std::string_view boardPath, std::string_view backupPath, bool copyOnly = false);

// Where no new file can be made beside it: rewrites the existing regular
// file backupPath (never through a link, never a file with further names)
// in place as a synced copy of boardPath, with boardPath's owner and
// permission bits. False, errno telling why, when that cannot be done
// (the backup may then hold anything; boardPath is untouched).
bool RewriteAsCopyOf(std::string_view backupPath, std::string_view boardPath);

// Keeps the whole of source (from its first byte; its position stays) as
// the file boardPath: written beside it, synced and renamed into place, so
// that the name holds its old file or the complete copy and never half of
// one. A link of that name is replaced, never written through. The copy
// gets source's permission bits. The temporary file is gone in every case.
enum class KeptCopy {
    Kept,
    NotMade,   // not created or not renamed (errno telling why)
    DiskFull,  // errno telling which way
};
KeptCopy KeepCopyAs(DataFile& source, std::string_view boardPath);

// ---- the generations of backups ----

// What is at a kept copy's name, the name itself (a link is not followed:
// a link is no kept copy). modified is the modification time in seconds
// since the epoch.
struct KeptFile {
    bool exists = false;
    bool regular = false;
    int64_t size = 0;
    int64_t modified = 0;
    uint64_t names = 0;  // hard links
};
KeptFile LookAtKeptFile(std::string_view boardPath);

// Moves the regular file at fromPath to toPath in one rename, which
// replaces whatever has that name (a link included, never what it names)
// and leaves fromPath free. Nothing to do when fromPath holds no regular
// file. False, errno telling why, with both names as they were.
bool MoveKeptFile(std::string_view fromPath, std::string_view toPath);

// Keeps the regular file at fromPath under toPath as well, in one rename
// that replaces whatever has that name; fromPath stays as it is. A second
// name of the same file where the system allows, else a synced copy with
// its attributes; always a copy when the file has further names already,
// which another program may rewrite. The temporary file is named after
// fromPath. Nothing to do when fromPath holds no regular file. False,
// errno telling why and nothing changed (a full disk is noted for
// DescribeFileFailure on fromPath).
bool CopyKeptFile(std::string_view fromPath, std::string_view toPath);

// Whether the name keptPath itself (not followed) is the file that
// boardPath leads to, or the file f has open.
bool IsSameFile(std::string_view keptPath, std::string_view boardPath);
bool IsOpenFile(std::string_view keptPath, const DataFile& f);

// Opens the regular file at boardPath for reading only, never through a
// symbolic link. False, errno telling why.
bool OpenKeptFile(DataFile& f, std::string_view boardPath);

// Removes the regular file at boardPath (a link or anything else stays),
// the directory synced. False when nothing was removed.
bool RemoveKeptFile(std::string_view boardPath);

// A small text file (a note for the next start), written beside its name,
// synced and renamed into place (replacing a link of the name, never
// writing through it). False, errno telling why.
bool WriteNoteFile(std::string_view boardPath, std::string_view text);
// Its text; none when there is no regular file of that name (a link is not
// followed). At most 64 KB are read.
std::optional<std::string> ReadNoteFile(std::string_view boardPath);
// Removes it (a regular file only), the directory synced.
void RemoveNoteFile(std::string_view boardPath);
