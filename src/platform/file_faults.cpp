/*
 * Decides from one global record, fileFaults, whether a file operation is to fail, and logs the
 * flushes and renames that took place. A test fills the record beforehand; the queries compare
 * paths with it or count its budgets down. A write asks for its allowance first and reports the
 * bytes written afterwards, since only the report lowers the budget. Without DAXOR_TEST_SEAMS the
 * same functions are constants that keep no state.
 */
#include "platform/file_faults.h"

#ifdef DAXOR_TEST_SEAMS

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/files.h"

FileFaults fileFaults;

bool FaultRefusesOpen(std::string_view boardPath) {
    return !fileFaults.refuseOpen.empty() && boardPath == fileFaults.refuseOpen;
}

// The count stays at 0 once reached, so later writes stop too. With 2, two writes pass and the
// third stops.
bool FaultStopsWrite() {
    if (fileFaults.writesBeforeStop == 0) return true;
    if (fileFaults.writesBeforeStop > 0) --fileFaults.writesBeforeStop;
    return false;
}

// With P for kFilePageBytes, pos = P/2, n = 3P and cutAtPageBoundary = 1: first is P, last is 3P,
// the cut falls at 2P, and 1.5P bytes land.
size_t FaultBytesBeforeStop(int64_t pos, size_t n) {
    if (fileFaults.cutAtPageBoundary < 0) return 0;
    const int64_t end = pos + static_cast<int64_t>(n);
    const int64_t first = (pos / kFilePageBytes + 1) * kFilePageBytes;
    if (first >= end) return n;
    // The - 1 keeps a write that ends exactly on a boundary from counting that end as crossed.
    const int64_t last = (end - 1) / kFilePageBytes * kFilePageBytes;
    const int64_t cut = std::min(last, first + fileFaults.cutAtPageBoundary * kFilePageBytes);
    return static_cast<size_t>(cut - pos);
}

namespace {

// The last part of a board path or a system path.
std::string_view LastPart(std::string_view path) {
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace

bool FaultRefusesWriteCheck(std::string_view boardPath) {
    return !fileFaults.refuseWriteCheck.empty() && boardPath == fileFaults.refuseWriteCheck;
}

size_t FaultWriteAllowance(std::string_view fileName, size_t n) {
    if (!fileFaults.fullDiskFile.empty() && LastPart(fileName) == fileFaults.fullDiskFile) return 0;
    if (fileFaults.writeBudget < 0) return n;
    return static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), fileFaults.writeBudget));
}

void FaultNoteWritten(size_t n) {
    if (fileFaults.writeBudget >= 0) fileFaults.writeBudget -= static_cast<int64_t>(n);
}

bool FaultRefusesTempIn(const std::string& dir) {
    if (fileFaults.noTempDir.empty()) return false;
    std::error_code ec;
    // With ec, a directory that cannot be examined gives false instead of an exception.
    return std::filesystem::equivalent(dir.empty() ? std::string(".") : dir, fileFaults.noTempDir, ec);
}

int FaultCommitError(const std::string& target, CommitStep step) {
    const int error = step == CommitStep::Create ? fileFaults.createError
                      : step == CommitStep::Sync ? fileFaults.syncError
                                                 : fileFaults.renameError;
    // An empty commitFaultFile switches off all three errors, whatever their values.
    if (error == 0 || fileFaults.commitFaultFile.empty()) return 0;
    return std::filesystem::path(target).filename() == fileFaults.commitFaultFile ? error : 0;
}

bool FaultRefusesHardLinks() { return fileFaults.noHardLinks; }

namespace {

// The caller's errno survives the note: it may still report the step's
// own outcome.
void NoteSync(SyncStep step, const std::string& name, int fd, bool byName) {
    if (fileFaults.syncLog == nullptr) return;
    const int saved = errno;
    struct stat st {};
    // After a rename there is no descriptor, so the name itself is examined; if this fails, the
    // note is still logged, with device and inode 0.
    const int rc = byName ? lstat(name.c_str(), &st) : fstat(fd, &st);
    SyncNote note{step, name};
    if (rc == 0) {
        note.device = st.st_dev;
        note.inode = st.st_ino;
    }
    fileFaults.syncLog->push_back(note);
    errno = saved;
}

}  // namespace

void FaultNoteFileSync(int fd, const std::string& target) { NoteSync(SyncStep::FileSync, target, fd, false); }
void FaultNoteRename(const std::string& target) { NoteSync(SyncStep::Rename, target, -1, true); }
void FaultNoteDirectorySync(int dirFd, const std::string& dir) { NoteSync(SyncStep::DirectorySync, dir, dirFd, false); }

#else

bool FaultRefusesOpen(std::string_view) { return false; }
bool FaultStopsWrite() { return false; }
size_t FaultBytesBeforeStop(int64_t, size_t) { return 0; }
bool FaultRefusesWriteCheck(std::string_view) { return false; }
// No fault means all n bytes may go; 0 would read as a full disk.
size_t FaultWriteAllowance(std::string_view, size_t n) { return n; }
void FaultNoteWritten(size_t) {}
bool FaultRefusesTempIn(const std::string&) { return false; }
int FaultCommitError(const std::string&, CommitStep) { return 0; }
bool FaultRefusesHardLinks() { return false; }
void FaultNoteFileSync(int, const std::string&) {}
void FaultNoteRename(const std::string&) {}
void FaultNoteDirectorySync(int, const std::string&) {}

#endif
