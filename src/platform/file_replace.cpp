#include "platform/file_replace.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/backend.h"
#include "platform/board_path.h"
#include "platform/file_faults.h"
#include "platform/file_internal.h"

namespace {

void ForgetReplacement(DataFile& f) {
    ForgetPending(f.tempPath);
    f.tempPath.clear();
    f.targetPath.clear();
}

// A commit step that went wrong (errno): the temporary file goes, and the
// target stays as it was. A full disk is the caller's to report; anything
// else is an I/O failure on the file concerned.
bool FailCommit(DataFile& f, const std::string& concerned) {
    const int error = errno;
    DiscardReplacement(f);
    if (!IsFullDisk(error)) IoFailure(error, concerned);
    errno = error;
    return false;
}

// The end of a rewrite in place: the file is cut to what was written and
// synced. Past the first write the old contents are gone, so a failure here
// leaves the file as far as it got.
bool CommitRewrite(DataFile& f) {
    int error = f.shortWrite ? ENOSPC : 0;
    if (error == 0) {
        const off_t end = lseek(f.fd, 0, SEEK_CUR);
        if (end < 0 || ftruncate(f.fd, end) != 0 || SyncFile(f.fd, f.targetPath) != 0) error = errno;
    }
    if (close(f.fd) != 0 && error == 0) error = errno;
    const std::string name = f.name;
    const std::string target = f.targetPath;
    const int64_t needed = f.sizeNeeded;
    f = DataFile{};
    f.name = name;
    if (error == 0) {
        ForgetStaleDescription(target);  // it describes its file again
        return true;
    }
    if (!IsFullDisk(error)) IoFailure(error, name);
    NoteSpaceNeeded(name, target, name, needed, error);
    return false;
}

bool StartReplacement(DataFile& f, std::string_view boardPath, bool probe) {
    f = DataFile{};
    f.name = std::string(boardPath);
    const std::optional<std::string> mapped = MapBoardPath(boardPath);
    if (!mapped) {
        errno = ENOENT;
        return false;
    }
    const std::optional<std::string> target = FollowLinks(*mapped);
    if (!target) return false;
    struct stat st;
    const bool exists = stat(target->c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
        return false;
    }
    // The new contents of an existing file stay private until they take its
    // place with its own bits; a new file gets the usual 0666 less umask.
    if (const int error = probe ? 0 : FaultCommitError(*target, CommitStep::Create)) {
        errno = error;
        return false;
    }
    std::string tempPath;
    const int fd = CreateTemporaryBeside(*target, exists ? 0600 : 0666, tempPath);
    if (fd < 0) return false;
    f.fd = fd;
    f.tempPath = tempPath;
    f.targetPath = *target;
    return true;
}

// A file with further names than this one (hard links).
bool HasFurtherNames(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1;
}

}  // namespace

bool CreateReplacement(DataFile& f, std::string_view boardPath) { return StartReplacement(f, boardPath, false); }

bool FinishReplacement(DataFile& f) {
    // Syncing a whole area file can take seconds on a slow disk: the sysop
    // is to see the finished bar meanwhile, not a frame held back.
    PresentScreen();
    if (f.inPlace) return CommitRewrite(f);
    if (f.tempPath.empty() || f.fd < 0) {
        CloseFile(f);
        errno = EINVAL;
        return false;
    }
    // The room a full disk lacked: the whole new file beside the old one.
    const auto noteSpace = [&f] {
        if (IsFullDisk(errno)) NoteSpaceNeeded(f.name, f.targetPath, f.name, f.sizeNeeded, errno);
    };
    if (f.shortWrite) {
        errno = ENOSPC;
        noteSpace();
        DiscardReplacement(f);
        errno = ENOSPC;
        return false;
    }
    if (SyncFile(f.fd, f.targetPath) != 0 || !TakeOverAttributes(f.fd, f.targetPath)) {
        noteSpace();
        return FailCommit(f, f.name);
    }
    const int fd = f.fd;
    f.fd = -1;
    if (close(fd) != 0) {
        noteSpace();
        return FailCommit(f, f.name);
    }
    return true;
}

bool InstallReplacement(DataFile& f) {
    if (f.tempPath.empty()) return true;  // rewritten in place: done already
    if (RenameInto(f.tempPath, f.targetPath) != 0) {
        if (IsFullDisk(errno)) NoteSpaceNeeded(f.name, f.targetPath, f.name, f.sizeNeeded, errno);
        return FailCommit(f, f.name);
    }
    const std::string dir = DirectoryOf(f.targetPath);
    ForgetReplacement(f);
    SyncDirectory(dir, f.name);
    return true;
}

bool CommitReplacement(DataFile& f) { return FinishReplacement(f) && InstallReplacement(f); }

bool CanReplace(std::string_view boardPath) {
    DataFile probe;
    if (!StartReplacement(probe, boardPath, true)) return false;
    DiscardReplacement(probe);
    return true;
}

bool CanReplaceName(std::string_view boardPath) {
    const std::optional<std::string> mapped = MapBoardPath(boardPath);
    if (!mapped) {
        errno = ENOENT;
        return false;
    }
    struct stat st;
    if (lstat(mapped->c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
        return false;
    }
    std::string temp;
    const int fd = CreateTemporaryBeside(*mapped, 0600, temp);
    if (fd < 0) return false;
    close(fd);
    unlink(temp.c_str());
    ForgetPending(temp);
    return true;
}

bool StartRewriteInPlace(DataFile& f, std::string_view boardPath, int64_t size) {
    // The file the links lead to, checked first: a write in place goes
    // wherever they point.
    const std::string target = Resolved(boardPath);
    if (target.empty()) {
        f = DataFile{};
        f.name = std::string(boardPath);
        return false;
    }
    if (!OpenExisting(f, boardPath)) return false;
    f.inPlace = true;
    f.targetPath = target;
    f.sizeNeeded = size;
    struct stat st;
    if (fstat(f.fd, &st) != 0) IoFailure(errno, f.name);
    // Blocks past the end are taken now; the old bytes are overwritten only
    // once the new ones are sure to fit. A file system without the call
    // takes its chance as before.
    if (size > st.st_size && fallocate(f.fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && IsFullDisk(errno)) {
        const int error = errno;
        NoteSpaceNeeded(f.name, f.targetPath, f.name, size - st.st_size, error);
        close(f.fd);
        f = DataFile{};
        f.name = std::string(boardPath);
        errno = error;
        return false;
    }
    return true;
}

WriteWay ChooseWriteWay(const WriteWayFacts& facts, int& error) {
    error = 0;
    if (!facts.linksMayBeFollowed) {
        error = EPERM;
        return WriteWay::Impossible;
    }
    if (facts.takesReplacement) {
        // A file with further names is rewritten in place (StartRewrite),
        // which needs it writable.
        if (facts.furtherNames && !facts.opensForWriting) {
            error = facts.openError;
            return WriteWay::Impossible;
        }
        return WriteWay::Replace;
    }
    // A disk full now may have room by the end; if not, the replacement
    // fails with the old file whole, which a rewrite in place could not.
    if (IsFullDisk(facts.replaceError)) return WriteWay::Replace;
    if (!facts.opensForWriting) {
        // A file that is not there fails for want of a new one beside it.
        error = facts.openError == ENOENT ? facts.replaceError : facts.openError;
        return WriteWay::Impossible;
    }
    // The directory's refusal tells more than the successful open.
    error = facts.replaceError;
    return WriteWay::InPlace;
}

WriteWay FindWriteWay(std::string_view boardPath) {
    WriteWayFacts facts;
    facts.linksMayBeFollowed = LinksMayBeFollowed(boardPath);
    if (facts.linksMayBeFollowed) {
        facts.takesReplacement = CanReplace(boardPath);
        facts.replaceError = facts.takesReplacement ? 0 : errno;
        facts.furtherNames = HasFurtherNames(Resolved(boardPath));
        DataFile f;
        facts.opensForWriting = OpenExisting(f, boardPath);
        facts.openError = facts.opensForWriting ? 0 : errno;
        CloseFile(f);
    }
    int error = 0;
    const WriteWay way = ChooseWriteWay(facts, error);
    errno = error;
    return way;
}

WriteWay WayNow(std::string_view boardPath, WriteWay planned) {
    // Checked at the write-back, not at start-up: a link may have been made
    // meanwhile.
    if (planned == WriteWay::Replace && HasFurtherNames(Resolved(boardPath))) return WriteWay::InPlace;
    return planned;
}

bool StartRewrite(DataFile& f, std::string_view boardPath, WriteWay way, int64_t size, bool emptyIfUnfinished) {
    ForgetSpaceNote();
    if (WayNow(boardPath, way) != WriteWay::InPlace) {
        if (!CreateReplacement(f, boardPath)) return false;
        f.sizeNeeded = size;
        return true;
    }
    if (!StartRewriteInPlace(f, boardPath, size)) return false;
    // From its first write until its commit, the file is neither old nor
    // new: an end on the way leaves it empty rather than half written.
    if (emptyIfUnfinished) NoteStaleDescription(f.targetPath);
    return true;
}

bool CanOpenForWriting(std::string_view boardPath) {
    DataFile f;
    const std::optional<std::string> path = PathToOpen(f, boardPath);
    if (!path) return false;
    if (FaultRefusesWriteCheck(boardPath)) {
        errno = EACCES;
        return false;
    }
    // Without O_TRUNC or O_CREAT: the open changes nothing.
    const int fd = open(path->c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // A FIFO with no reader: no data file, as the other opens say.
        if (errno == ENXIO) errno = EACCES;
        return errno == ENOENT;
    }
    if (!KeepIfRegular(fd)) return false;
    close(fd);
    return true;
}

bool EmptyFile(std::string_view boardPath) {
    const std::string target = Resolved(boardPath);
    if (target.empty()) {
        if (errno == 0 || errno == ENOENT) errno = ENOENT;
        return false;
    }
    const int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT;  // no file describes anything
    if (!KeepIfRegular(fd)) return false;
    int error = 0;
    if (ftruncate(fd, 0) != 0 || SyncFile(fd, target) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    errno = error;
    return error == 0;
}

void DiscardReplacement(DataFile& f) {
    if (f.fd >= 0) close(f.fd);  // the contents are thrown away; how the close went does not matter
    f.fd = -1;
    f.inPlace = false;
    if (!f.tempPath.empty()) unlink(f.tempPath.c_str());
    ForgetReplacement(f);
}
