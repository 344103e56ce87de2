// Files addressed by board paths (see board_path.h). The program opens all
// its data files for reading and writing, as the board's own tools do, so a
// file it cannot write counts as one it cannot open. Failures nobody can
// plan for (a read error, a lost disk) end the program through IoFailure;
// the ones a sysop meets every day (missing file, full disk) are results.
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
};

// An existing regular file, for reading and writing. False (errno telling
// why) for a missing or read-only file, a directory, an unmapped drive.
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
// to the file it names, so the link stays a link; a target that does not
// exist yet is created as written. False when the target exists but is not
// a regular file, or when the temporary file cannot be created.
bool CreateReplacement(DataFile& f, std::string_view boardPath);

// Makes the written contents the target's, with the target's permission
// bits (and owner and group where the system lets us). False, with the
// target untouched and the temporary file gone, when that fails or a write
// went short. The file is closed either way.
bool CommitReplacement(DataFile& f);

// Closes and removes the temporary file; the target stays byte for byte as
// it was. On a file that is not a replacement it only closes.
void DiscardReplacement(DataFile& f);

// Removes the temporary files of replacements still in progress; the way
// out of the program calls it so that an early end leaves none behind.
void RemovePendingReplacements();

bool IsExistingFile(std::string_view boardPath);
bool IsExistingDirectory(std::string_view boardPath);
// Mode 0777 less the umask; false when it cannot be made (or already exists).
bool MakeDirectory(std::string_view boardPath);

// ---- fault injection for tests ----
// Tests run as root, for whom no file is read-only and whose disk is not
// full; these make the program see both.
struct FileFaults {
    // Bytes that may still be written in all; then writes go short as on a
    // full disk. -1: unlimited.
    int64_t writeBudget = -1;
    // A board path whose OpenExisting, OpenForReading and CreateEmpty fail as on a
    // read-only file (errno EACCES).
    std::string refuseOpen;
    // Writes (of any size) that may still happen before the program stops
    // dead, as if killed: the next one ends it as an I/O failure without
    // writing anything. -1: never.
    int64_t writesBeforeStop = -1;
};
extern FileFaults fileFaults;
