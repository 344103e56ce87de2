// Files addressed by board paths (see board_path.h): opening them, the
// read and write loops, directories, and the words for a failure. The
// program opens all its data files for reading and writing, as the board's
// own tools do, so a file it cannot write counts as one it cannot open.
// Failures nobody can plan for (a read error, a lost disk) end the program
// through IoFailure; the ones a sysop meets every day (missing file, full
// disk) are results. A transfer is whole, short only where the disk is full,
// or ends the program: no caller ever sees half a record read.
// Writing a board file afresh is file_replace.h; the copies kept of them,
// file_backup.h; the temporary files a signal must remove, pending_files.h.
#pragma once

#include <cstddef>
#include <cstdint>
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

// Whether the symbolic links at boardPath, if any, may be followed: each
// link, and the directory it stands in, belongs to this user or to root.
// Another user's link would let that user choose which file is written.
// False with EPERM for one that may not (DescribeFileFailure names it).
bool LinksMayBeFollowed(std::string_view boardPath);

// The absolute Linux path a board path stands for, for messages; the board
// path itself when its drive is not mapped.
std::string LinuxPathOf(std::string_view boardPath);

// ENOSPC, EDQUOT, EFBIG: the file simply holds no more.
bool IsFullDiskError(int error);

bool IsExistingFile(std::string_view boardPath);
bool IsExistingDirectory(std::string_view boardPath);
// Mode 0777 less the umask; false when it cannot be made (or already exists).
bool MakeDirectory(std::string_view boardPath);
// The same, saying in a few words for the sysop why it failed ("a file is
// in the way", "permission denied", "drive D is not mapped").
bool MakeDirectory(std::string_view boardPath, std::string& reason);
// Those few words for a failure of mkdir (errno error).
std::string DirectoryFailureReason(int error);

// A file of no name, for reading and writing, gone once closed: in the
// current directory where it can be made, else in the system's directory
// for temporary files. It holds what a command builds before it is
// written anywhere that counts. name is what failures report it as.
// False, errno telling why, when none can be made.
bool OpenScratchFile(DataFile& f, std::string_view name);

// ---- the session's work copy ----

// The work copy, for reading and writing, never through a symbolic link: a
// link planted under its name would make the copy at start-up overwrite the
// file it names. Created (exclusively) when absent. False, errno telling
// why, for a link (ELOOP), something other than a regular file, a file with
// further names (hard links, EMLINK), or one that cannot be opened or made.
bool OpenWorkFile(DataFile& f, std::string_view boardPath);

// "<full Linux path>: <reason>" for a failure (errno error) on the file
// boardPath names: the system's reason, or what the file is where the
// error number says too little (a FIFO, a link not followed), or that its
// drive is not mapped ("C:\BBS\FAREAS.DAT: drive C is not mapped
// (DAXOR_DRIVES)"). For a full disk met while boardPath was written afresh,
// the directory that lacked the room and the room needed
// ("/srv/bbs/data: 13151232 bytes needed for the new FAREAS.DAT: No space
// left on device").
std::string DescribeFileFailure(std::string_view boardPath, int error);
