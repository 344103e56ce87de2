// Files addressed by board paths (see board_path.h). The program opens all
// its data files for reading and writing, as the board's own tools do, so a
// file it cannot write counts as one it cannot open. Failures nobody can
// plan for (a read error, a lost disk) end the program through IoFailure;
// the ones a sysop meets every day (missing file, full disk) are results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct DataFile {
    int fd = -1;
    std::string name;  // the board path, for error reports
    // Set while the file is a replacement not yet committed: the temporary
    // file being written and the real file it is to take the place of.
    std::string tempPath;
    std::string targetPath;
    // A write went short. A replacement then refuses to be committed: a
    // truncated file must never take the place of a whole one.
    bool shortWrite = false;
    // The file is being rewritten in place (StartRewriteInPlace): there is
    // no temporary file, and the commit cuts and syncs the file itself.
    bool inPlace = false;
    // Set by StartRewrite: the size of the new contents, for the report of
    // a full disk.
    int64_t sizeNeeded = 0;
};

// An existing regular file, for reading and writing. False (errno telling
// why) for a missing or read-only file, a directory, an unmapped drive, a
// FIFO or a device (EACCES; opened without waiting, so never a hang).
// These open calls start f afresh: it must not hold an open file.
bool OpenExisting(DataFile& f, std::string_view boardPath);

// An existing regular file, for reading only: files the program never
// writes (the board's configuration and archiver table) need no more.
bool OpenForReading(DataFile& f, std::string_view boardPath);

// Creates the file or truncates it, for reading and writing, with mode
// 0666 less the umask. False when it cannot be (e.g. a directory of the name).
bool CreateEmpty(DataFile& f, std::string_view boardPath);

// Up to n bytes; fewer only at the end of the file.
size_t ReadBytes(DataFile& f, void* buf, size_t n);

// The bytes written; fewer than n when the disk is full or the file may not
// grow further (the caller decides what to tell the sysop).
size_t WriteBytes(DataFile& f, const void* buf, size_t n);

// The same at byte offset pos, leaving the file position alone: a block of
// records is one transfer, and a write of any size is one write for the
// fault seam (stopped before it, inside it at a page boundary as a kill
// stops it, or made whole; short only as on a full disk).
size_t ReadBytesAt(DataFile& f, void* buf, size_t n, int64_t pos);
size_t WriteBytesAt(DataFile& f, const void* buf, size_t n, int64_t pos);

// A kill stops a buffered write only between two pages of the file, which
// are this size or a multiple of it: a write within one such page lands
// whole or not at all (a power cut is another matter).
inline constexpr int64_t kFilePageBytes = 4096;

int64_t FileSizeBytes(DataFile& f);
void SeekBytes(DataFile& f, int64_t pos);
int64_t CurrentPosition(DataFile& f);
// Cuts the file off at the current position.
void TruncateAtPosition(DataFile& f);
// Closing a closed file does nothing; an uncommitted replacement is discarded.
void CloseFile(DataFile& f);

// ---- safe replacement: the board's files are never left half written ----
// The new contents go to a temporary file beside the real target, which
// takes the target's place only when complete, in a single rename.

// Starts a replacement of the file at boardPath. A symbolic link is followed
// to the file it names, so the link stays a link (unless another user could
// have made it: see LinksMayBeFollowed); a target that does not
// exist yet is created as written. False when the target exists but is not
// a regular file, or when the temporary file cannot be created.
bool CreateReplacement(DataFile& f, std::string_view boardPath);

// The written contents complete on disk beside the target, with the
// target's permission bits (and owner and group where the system lets us),
// but not yet in its place: InstallReplacement puts them there. The pending
// frame is shown first: syncing a large file can take seconds. On failure
// the target is untouched and the temporary file gone. False only when the
// disk is full (a short write, or ENOSPC, EDQUOT or EFBIG at the sync or
// close): the sysop's everyday case. Any other failure (EIO...) ends the
// program through IoFailure, naming the file concerned.
// A rewrite in place (StartRewriteInPlace) is cut to the written length and
// synced instead: that is its commit.
bool FinishReplacement(DataFile& f);

// Renames the finished contents onto the target in one step, and syncs
// the directory. Nothing to do for a rewrite in place. Failures as
// FinishReplacement's (the target then untouched).
bool InstallReplacement(DataFile& f);

// Both steps.
bool CommitReplacement(DataFile& f);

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

// Cuts the file at boardPath (links followed as for a replacement) to
// nothing and syncs it: a file that describes another that is about to
// change. A missing file needs nothing. False, errno telling why.
bool EmptyFile(std::string_view boardPath);

// Closes and removes the temporary file; the target stays byte for byte as
// it was. On a file that is not a replacement (or a rewrite in place, which
// cannot be undone) it only closes.
void DiscardReplacement(DataFile& f);

// Whether a replacement of the file at boardPath could be started: a
// temporary file is created beside it (where links lead) and removed again.
// False, errno telling why, when the directory takes no new file or the
// target is not a regular file.
bool CanReplace(std::string_view boardPath);

// The same for the name itself, never followed through a link: whether a
// new file can go beside it and take its place (a link of that name
// included). False, errno telling why, for a directory of the name or
// something else that is no regular file.
bool CanReplaceName(std::string_view boardPath);

// For a directory in which no file can be created but whose file may be
// written: opens the existing file to be rewritten from its start.
// CommitReplacement then cuts it to the written length and syncs it. Space
// for size bytes is reserved first where the file system can, so that a
// full disk (errno ENOSPC...) is found before a byte is overwritten. False
// when the file cannot be opened for writing or the space is not there.
bool StartRewriteInPlace(DataFile& f, std::string_view boardPath, int64_t size);

// How a board file can be written afresh, found before any editing so that
// a session never makes edits it cannot put back.
enum class WriteWay {
    Replace,     // a temporary file beside it, renamed into place
    InPlace,     // the directory takes no new file (not for want of
                 // room), but the file itself is writable
    Impossible,  // neither (errno telling why)
};
WriteWay FindWriteWay(std::string_view boardPath);

// The way to write the file now: a file planned to be replaced that has
// further names (hard links) meanwhile is rewritten in place instead, since
// a new file under one name would leave the others with the old contents.
WriteWay WayNow(std::string_view boardPath, WriteWay planned);

// Starts writing the file afresh, the way WayNow gives for the found way:
// CreateReplacement, or StartRewriteInPlace for size bytes. Finished by
// FinishReplacement and InstallReplacement (or CommitReplacement). With
// emptyIfUnfinished, a file rewritten in place is left empty by any end of
// the program (a fatal error, an I/O failure, a signal) before its commit,
// rather than half written: for a file such as FAREAS.IDX, which an empty
// file leaves sound.
bool StartRewrite(DataFile& f, std::string_view boardPath, WriteWay way, int64_t size, bool emptyIfUnfinished = false);

// Whether the symbolic links at boardPath, if any, may be followed: each
// link, and the directory it stands in, belongs to this user or to root.
// Another user's link would let that user choose which file is written.
// False with EPERM for one that may not (DescribeFileFailure names it).
bool LinksMayBeFollowed(std::string_view boardPath);

// The absolute Linux path a board path stands for, for messages; the board
// path itself when its drive is not mapped.
std::string LinuxPathOf(std::string_view boardPath);

// Whether the user could open the file at boardPath for writing now (a
// missing file counts as yes: it is created). Nothing is changed; false,
// errno telling why, for a read-only file or one that is no regular file.
// A replacement's rename ignores the file's own protection, so the
// write-back asks this first.
bool CanOpenForWriting(std::string_view boardPath);

// ENOSPC, EDQUOT, EFBIG: the file simply holds no more.
bool IsFullDiskError(int error);

// Removes the temporary files of replacements still in progress, and
// empties the files being rewritten in place that an unfinished rewrite
// would leave half written (StartRewrite's emptyIfUnfinished); the way out of the program calls it so that an early end
// leaves none behind, and so do the fatal-signal handlers: it is
// async-signal-safe (unlink, open, ftruncate, fsync and close only).
void RemovePendingReplacements();

bool IsExistingFile(std::string_view boardPath);
bool IsExistingDirectory(std::string_view boardPath);
// Mode 0777 less the umask; false when it cannot be made (or already exists).
bool MakeDirectory(std::string_view boardPath);
// The same, saying in a few words for the sysop why it failed ("a file is
// in the way", "permission denied", "drive D is not mapped").
bool MakeDirectory(std::string_view boardPath, std::string& reason);
// Those few words for a failure of mkdir (errno error).
std::string DirectoryFailureReason(int error);

// ---- the session's work copy ----

// The work copy, for reading and writing, never through a symbolic link: a
// link planted under its name would make the copy at start-up overwrite the
// file it names. Created (exclusively) when absent. False, errno telling
// why, for a link (ELOOP), something other than a regular file, a file with
// further names (hard links, EMLINK), or one that cannot be opened or made.
bool OpenWorkFile(DataFile& f, std::string_view boardPath);

// Keeps the whole of source (from its first byte; its position stays) as
// the file boardPath: written beside it, synced and renamed into place, so
// that the name holds its old file or the complete copy and never half of
// one. A link of that name is replaced, never written through. The copy
// gets source's permission bits. 0 kept; 3 not created or not renamed
// (errno); 4 the disk is full. The temporary file is gone in every case.
int KeepCopyAs(DataFile& source, std::string_view boardPath);

// A small text file (a note for the next start), written beside its name,
// synced and renamed into place (replacing a link of the name, never
// writing through it). False, errno telling why.
bool WriteNoteFile(std::string_view boardPath, std::string_view text);
// Its text; none when there is no regular file of that name (a link is not
// followed). At most 64 KB are read.
std::optional<std::string> ReadNoteFile(std::string_view boardPath);
// Removes it (a regular file only), the directory synced.
void RemoveNoteFile(std::string_view boardPath);

// Removes the temporary files (".NAME.daxor-" and six letters or digits)
// that a replacement of the file boardPath names leaves beside it, or beside
// the file its links lead to, when the session is killed: regular files of
// exactly that name only. The caller holds the locks that keep every other
// session away from the file.
void RemoveStaleTemporaries(std::string_view boardPath);

// "<full Linux path>: <reason>" for a failure (errno error) on the file
// boardPath names: the system's reason, or what the file is where the
// error number says too little (a FIFO, a link not followed), or that its
// drive is not mapped ("C:\BBS\FAREAS.DAT: drive C is not mapped
// (DAXOR_DRIVES)"). For a full disk met while boardPath was written afresh,
// the directory that lacked the room and the room needed
// ("/srv/bbs/data: 13151232 bytes needed for the new FAREAS.DAT: No space
// left on device").
std::string DescribeFileFailure(std::string_view boardPath, int error);
