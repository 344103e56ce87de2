// Failures the tests make the file layer see. Tests run as root, for whom
// no file is read-only, on disks that are not full; files.cpp asks these
// questions wherever such a failure can happen. The shipped program is
// built without DAXOR_TEST_SEAMS, so that every answer is "no fault" and
// nothing can steer them; the tests link file_faults.cpp built with it,
// where FileFaults decides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Opening boardPath fails as on a read-only file (the caller sets EACCES).
bool FaultRefusesOpen(std::string_view boardPath);

// The program is to stop dead at this write, as if killed; when not, the
// write is counted. FaultBytesBeforeStop then tells how many of the n bytes
// to be written at byte offset pos land first: a kill stops a write between
// two pages of the file, not only between two writes.
bool FaultStopsWrite();
size_t FaultBytesBeforeStop(int64_t pos, size_t n);

// How many of n bytes a write to the file fileName (a board path or the
// system's name) may put on the disk; the rest goes short as on a full one.
// FaultNoteWritten takes the bytes that were written.
size_t FaultWriteAllowance(std::string_view fileName, size_t n);
void FaultNoteWritten(size_t n);

// No temporary file can be created in the directory dir (the caller sets
// EACCES).
bool FaultRefusesTempIn(const std::string& dir);

// Checking that boardPath can be opened for writing fails as for a file
// made read-only after the opens before it (the caller sets EACCES).
bool FaultRefusesWriteCheck(std::string_view boardPath);

// The error with which a step of writing the file target afresh fails; 0
// for none. Create is the temporary file of a replacement, made for real
// (the probe of CanReplace is not refused: the fault comes later).
enum class CommitStep { Create, Sync, Rename };
int FaultCommitError(const std::string& target, CommitStep step);

// Hard links fail as across file systems (the caller sets EXDEV).
bool FaultRefusesHardLinks();

// A crash keeps a renamed file only if its bytes were flushed before the
// rename and its directory after it: the tests see each flush and rename
// that really happened, in order. Each is noted once done: a file synced
// through fd for target, a file renamed to target, a directory dir
// synced through dirFd.
enum class SyncStep { FileSync, Rename, DirectorySync };
void FaultNoteFileSync(int fd, const std::string& target);
void FaultNoteRename(const std::string& target);
void FaultNoteDirectorySync(int dirFd, const std::string& dir);

#ifdef DAXOR_TEST_SEAMS
// One flush or rename as it happened: the file (or directory) it concerned
// by the name given and by identity, so that a test can tell which new
// file took which name.
struct SyncNote {
    SyncStep step;
    std::string name;  // the target of a file's sync or rename, the directory of its sync
    uint64_t device = 0;
    uint64_t inode = 0;
};

struct FileFaults {
    // Bytes that may still be written in all; then writes go short as on a
    // full disk. -1: unlimited.
    int64_t writeBudget = -1;
    // A board path whose OpenExisting, OpenForReading and CreateEmpty fail as on a
    // read-only file (errno EACCES).
    std::string refuseOpen;
    // A board path that passes every open but the check at the write-back
    // (CanOpenForWriting), as a file the sysop made read-only meanwhile.
    std::string refuseWriteCheck;
    // Writes to a file of this name (the last part of its path) put
    // nothing on the disk, as on one that has just filled.
    std::string fullDiskFile;
    // Writes (of any size) that may still happen before the program stops
    // dead, as if killed: the next one ends it as an I/O failure without
    // writing anything. -1: never.
    int64_t writesBeforeStop = -1;
    // Where that write stops: -1 before its first byte; k >= 0 at the k-th
    // page boundary (kFilePageBytes) inside it, counted from its start, or
    // at the last one when it crosses fewer; one that crosses none is
    // written whole.
    int cutAtPageBoundary = -1;
    // A directory (as the system names it, compared by identity) in which
    // no temporary file can be created, as in one the user may not write:
    // creating one fails with EACCES.
    std::string noTempDir;
    // Commits whose target has this file name (the last part of the path,
    // "FAREAS.DAT", "FAREAS.BAK"; "" for none) fail with these errors at
    // the sync of the new contents and at the rename into place (0: no
    // fault). A rewrite in place knows only the sync.
    // createError fails the creation of the temporary file instead.
    std::string commitFaultFile;
    int createError = 0;
    int syncError = 0;
    int renameError = 0;
    // Hard links fail as across file systems, so that a backup is copied.
    bool noHardLinks = false;
    // Where the flushes and renames are noted; none when null.
    std::vector<SyncNote>* syncLog = nullptr;
};
extern FileFaults fileFaults;
#endif
