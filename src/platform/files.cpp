#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/board_path.h"
#include "terminal/cp437.h"
#include "platform/file_faults.h"

namespace {

// Temporary files of replacements not yet committed or discarded: removed
// on the way out, so that a program ending in the middle of a write-back
// leaves no stray file beside the board's own. A fatal signal's handler
// removes them too, and may do no more than unlink there: so the names live
// in fixed arrays, each written whole before its slot is marked in use, and
// a slot is given back only by clearing the mark. Each name is noted with
// NotePending before its file is made, and forgotten once it is gone or
// has taken its target's place.
struct PendingTemp {
    char path[PATH_MAX];
    volatile sig_atomic_t used;
};
// More than any write-back has at once (the new file, a backup, the index).
// Were they ever all taken, a name not noted is still left for the next
// start-up to remove.
PendingTemp pendingTemps[16];

template <size_t N>
void NoteIn(PendingTemp (&slots)[N], const std::string& tempPath) {
    if (tempPath.size() >= sizeof slots[0].path) return;  // no name the system could have made
    for (PendingTemp& slot : slots) {
        if (slot.used) continue;
        std::memcpy(slot.path, tempPath.c_str(), tempPath.size() + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);  // the name is whole before the handler may read it
        slot.used = 1;
        return;
    }
}

void NotePending(const std::string& tempPath) { NoteIn(pendingTemps, tempPath); }

void Forget(const std::string& tempPath) {
    for (PendingTemp& slot : pendingTemps) {
        if (slot.used && std::strcmp(slot.path, tempPath.c_str()) == 0) slot.used = 0;
    }
}

// Files that describe another one whose contents have changed (the index
// of a FAREAS.DAT just written) and are not yet written afresh themselves:
// the way out empties them, so that an end at any moment leaves no index
// mapping names to records that have moved. Kept like the pending names,
// for the signal handlers.
PendingTemp staleDescriptions[4];

void NoteStaleDescription(const std::string& path) {
    if (path.empty()) return;
    for (const PendingTemp& slot : staleDescriptions) {
        if (slot.used && std::strcmp(slot.path, path.c_str()) == 0) return;
    }
    NoteIn(staleDescriptions, path);
}

void ForgetStaleDescription(const std::string& path) {
    for (PendingTemp& slot : staleDescriptions) {
        if (slot.used && std::strcmp(slot.path, path.c_str()) == 0) slot.used = 0;
    }
}

// Keeps fd when it is a regular file, back in blocking mode; closes it
// otherwise. Files are opened without blocking so that a FIFO (or a device)
// under a data file's name cannot hang the program in open().
bool KeepIfRegular(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool dir = S_ISDIR(st.st_mode);
        close(fd);
        errno = dir ? EISDIR : EACCES;  // a device or pipe is no data file, as DOS refused them
        return false;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return false;
    }
    return true;
}

// Opens the file with the access and extra flags; only a regular file counts.
// Starts f afresh for boardPath and gives the Linux path to open; none
// (errno telling why) for a refused name or an unmapped drive.
std::optional<std::string> PathToOpen(DataFile& f, std::string_view boardPath) {
    f = DataFile{};
    f.name = std::string(boardPath);
    if (FaultRefusesOpen(boardPath)) {
        errno = EACCES;
        return std::nullopt;
    }
    const std::optional<std::string> path = MapBoardPath(boardPath);
    if (!path) errno = ENOENT;
    return path;
}

bool OpenRegular(DataFile& f, std::string_view boardPath, int access, int extraFlags) {
    const std::optional<std::string> path = PathToOpen(f, boardPath);
    if (!path) return false;
    const int fd = open(path->c_str(), access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | extraFlags, 0666);
    if (fd < 0 || !KeepIfRegular(fd)) return false;
    f.fd = fd;
    return true;
}

// The errors after which the file simply holds no more: the caller sees a
// short write and tells the sysop, instead of the program ending.
bool IsFullDisk(int error) { return error == ENOSPC || error == EFBIG || error == EDQUOT; }

std::string DirectoryOf(const std::string& path) {
    const std::string dir = std::filesystem::path(path).parent_path().string();
    return dir.empty() ? std::string(".") : dir;
}

// Whether a symbolic link may be followed to write what it names: only
// when nobody but this user (or root) could have made it, that is when the
// link and the directory it stands in belong to either. Another user's
// link would let that user choose which file the write-back replaces.
bool IsTrustedLink(const std::string& link, const struct stat& st) {
    const uid_t me = geteuid();
    if (st.st_uid != me && st.st_uid != 0) return false;
    struct stat dir;
    if (stat(DirectoryOf(link).c_str(), &dir) != 0) return false;
    return dir.st_uid == me || dir.st_uid == 0;
}

// Follows symbolic links from path to the file they finally name, which may
// not exist yet (a dangling link is followed too, so that it stays a link).
// A link that is not trusted is not followed (EPERM); untrusted, when
// given, then receives its name.
std::optional<std::string> FollowLinks(std::string path, std::string* untrusted = nullptr) {
    namespace fs = std::filesystem;
    for (int hop = 0; hop < 40; ++hop) {  // the kernel's own limit
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        if (!IsTrustedLink(path, st)) {
            if (untrusted) *untrusted = path;
            errno = EPERM;
            return std::nullopt;
        }
        std::error_code ec;
        fs::path dest = fs::read_symlink(path, ec);
        if (ec) {
            errno = ec.value();
            return std::nullopt;
        }
        if (dest.is_relative()) dest = fs::path(path).parent_path() / dest;
        path = dest.string();
    }
    errno = ELOOP;
    return std::nullopt;
}

// The file a board path finally names, links followed; "" when none can be.
std::string Resolved(std::string_view boardPath) {
    const std::optional<std::string> mapped = MapBoardPath(boardPath);
    if (!mapped) return {};
    return FollowLinks(*mapped).value_or(std::string());
}

// The room a write afresh lacked on a full disk, kept for the report on
// the file being written (DescribeFileFailure).
struct SpaceNote {
    std::string forPath;  // the board path being written afresh
    std::string text;
};
SpaceNote spaceNote;

// Notes, for the write afresh of forPath, that bytes were needed in the
// directory of target for the new file boardName (error: the full disk).
void NoteSpaceNeeded(const std::string& forPath, const std::string& target, std::string_view boardName,
                     int64_t bytes, int error) {
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::absolute(DirectoryOf(target), ec);
    const size_t cut = boardName.find_last_of("/\\");
    const std::string_view name = cut == std::string_view::npos ? boardName : boardName.substr(cut + 1);
    spaceNote.forPath = forPath;
    spaceNote.text = (ec ? DirectoryOf(target) : dir.string()) + ": " + std::to_string(std::max<int64_t>(bytes, 0)) +
                     " bytes needed for the new " + std::string(name) + ": " + std::strerror(error);
    errno = error;
}

std::string RandomSuffix() {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof kChars - 2);
    std::string suffix;
    for (int i = 0; i < 6; ++i) suffix += kChars[pick(generator)];
    return suffix;
}

// A name for a new file beside target, hidden (leading dot) from the
// board's listings.
std::string TempNameBeside(const std::string& target) {
    const std::filesystem::path t(target);
    return (t.parent_path() / ("." + t.filename().string() + ".daxor-" + RandomSuffix())).string();
}

// A new file beside target, already noted as pending: its name is noted
// before the file is made, so that a signal arriving between the two still
// finds it (unlinking a name not yet made does no harm).
int CreateTemporaryBeside(const std::string& target, mode_t mode, std::string& tempPath) {
    if (FaultRefusesTempIn(std::filesystem::path(target).parent_path().string())) {
        errno = EACCES;
        return -1;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = TempNameBeside(target);
        NotePending(tempPath);
        const int fd = open(tempPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0) return fd;
        const int error = errno;
        Forget(tempPath);
        errno = error;
        if (error != EEXIST) return -1;
    }
    return -1;
}

// The target's owner, group and permission bits on the new file, so that
// the board (often run as another user) reads and writes it as before.
// Owner first: changing it clears set-id bits that the mode then restores.
bool TakeOverAttributes(int fd, const std::string& target) {
    struct stat st;
    if (stat(target.c_str(), &st) != 0) return errno == ENOENT;  // a new file keeps its own
    if (fchown(fd, st.st_uid, st.st_gid) != 0 && errno != EPERM) return false;
    return fchmod(fd, st.st_mode & 07777) == 0;
}

// Without this the rename may be lost in a crash although the data is on
// disk. Past the rename there is no way back, so a real error here is an
// I/O failure; a file system that cannot sync directories is no error.
void SyncDirectory(const std::string& dir, const std::string& name) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;  // a directory we may write but not read: nothing to sync through
    const int rc = fsync(fd);
    const int error = errno;
    close(fd);
    if (rc != 0 && error != EINVAL && error != EROFS) IoFailure(error, name);
}

void ForgetReplacement(DataFile& f) {
    Forget(f.tempPath);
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

int SyncFile(int fd, const std::string& target) {
    if (const int error = FaultCommitError(target, CommitStep::Sync)) {
        errno = error;
        return -1;
    }
    return fsync(fd);
}

int RenameInto(const std::string& from, const std::string& target) {
    if (const int error = FaultCommitError(target, CommitStep::Rename)) {
        errno = error;
        return -1;
    }
    return rename(from.c_str(), target.c_str());
}

// Link errors after which a copy can still keep the old file: another file
// system, or one that has no hard links (or refuses them to this user).
bool CannotLinkHere(int error) {
    return error == EXDEV || error == EPERM || error == EMLINK || error == EOPNOTSUPP || error == ENOSYS;
}

// A second name beside backupTarget for the old file's inode: the backup
// then has the old file's bits, owner and bytes and costs no space.
bool LinkBeside(const std::string& oldPath, const std::string& backupTarget, std::string& temp) {
    if (FaultRefusesTempIn(DirectoryOf(backupTarget))) {
        errno = EACCES;
        return false;
    }
    if (FaultRefusesHardLinks()) {
        errno = EXDEV;
        return false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = TempNameBeside(backupTarget);
        NotePending(temp);
        if (link(oldPath.c_str(), temp.c_str()) == 0) return true;
        const int error = errno;
        Forget(temp);
        errno = error;
        if (error != EEXIST) return false;
    }
    return false;
}

// Where no link can be made: the old file's bytes, synced, with its
// attributes, in a new file beside backupTarget.
bool CopyBeside(const std::string& oldPath, const std::string& oldName, const std::string& backupTarget,
                const std::string& backupName, std::string& temp) {
    DataFile from;
    from.name = oldName;
    from.fd = open(oldPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (from.fd < 0) return false;
    DataFile to;
    to.name = backupName;
    to.fd = CreateTemporaryBeside(backupTarget, 0600, temp);
    if (to.fd < 0) {
        CloseFile(from);
        return false;
    }
    std::vector<char> block(1 << 16);
    size_t n = 0;
    while ((n = ReadBytes(from, block.data(), block.size())) > 0 && WriteBytes(to, block.data(), n) == n) {
    }
    CloseFile(from);
    int error = to.shortWrite ? ENOSPC : 0;
    if (error == 0 && (SyncFile(to.fd, backupTarget) != 0 || !TakeOverAttributes(to.fd, oldPath))) error = errno;
    if (close(to.fd) != 0 && error == 0) error = errno;
    if (error == 0) return true;
    unlink(temp.c_str());
    Forget(temp);
    errno = error;
    return false;
}

// Keeps the file at oldPath as backupTarget, which is replaced in one
// rename (a link of that name included, never what it names). False
// (errno) with nothing changed when that cannot be done.
// With copyOnly the backup is always a file of its own, even where it is
// a second name of the old file already: the old file is about to be
// rewritten in place, and a second name would change along with it.
bool KeepBackup(const std::string& oldPath, const std::string& oldName, const std::string& backupTarget,
                const std::string& backupName, bool copyOnly = false) {
    struct stat old;
    if (stat(oldPath.c_str(), &old) != 0) return errno == ENOENT;  // a new file replaces nothing
    // The name itself, never a file a link there names: the rename below
    // replaces a link, and nothing else is touched.
    struct stat bak;
    if (lstat(backupTarget.c_str(), &bak) == 0 && !S_ISLNK(bak.st_mode)) {
        if (!S_ISREG(bak.st_mode)) {
            errno = S_ISDIR(bak.st_mode) ? EISDIR : EACCES;
            return false;
        }
        if (!copyOnly && bak.st_dev == old.st_dev && bak.st_ino == old.st_ino) return true;  // it is that file already
    }
    std::string temp;
    if (copyOnly) {
        if (!CopyBeside(oldPath, oldName, backupTarget, backupName, temp)) {
            if (IsFullDisk(errno)) NoteSpaceNeeded(oldName, backupTarget, backupName, old.st_size, errno);
            return false;
        }
    } else if (!LinkBeside(oldPath, backupTarget, temp)) {
        if (!CannotLinkHere(errno) || !CopyBeside(oldPath, oldName, backupTarget, backupName, temp)) {
            if (IsFullDisk(errno)) NoteSpaceNeeded(oldName, backupTarget, backupName, old.st_size, errno);
            return false;
        }
    }
    if (RenameInto(temp, backupTarget) != 0) {
        const int error = errno;
        unlink(temp.c_str());
        Forget(temp);
        errno = error;
        return false;
    }
    Forget(temp);
    return true;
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

}  // namespace

bool OpenExisting(DataFile& f, std::string_view boardPath) { return OpenRegular(f, boardPath, O_RDWR, 0); }

bool OpenForReading(DataFile& f, std::string_view boardPath) { return OpenRegular(f, boardPath, O_RDONLY, 0); }

bool CreateEmpty(DataFile& f, std::string_view boardPath) { return OpenRegular(f, boardPath, O_RDWR, O_CREAT | O_TRUNC); }

namespace {

// kAtCurrent: the transfer goes from the file's position and moves it
// (read/write); any other value: from that offset, leaving the position
// alone (pread/pwrite).
constexpr int64_t kAtCurrent = -1;

size_t ReadFully(DataFile& f, void* buf, size_t n, int64_t pos) {
    auto* p = static_cast<char*>(buf);
    size_t done = 0;
    while (done < n) {
        const ssize_t r = pos == kAtCurrent
                              ? read(f.fd, p + done, n - done)
                              : pread(f.fd, p + done, n - done, static_cast<off_t>(pos + static_cast<int64_t>(done)));
        if (r > 0) {
            done += static_cast<size_t>(r);
        } else if (r == 0) {
            break;
        } else if (errno != EINTR) {
            IoFailure(errno, f.name);
        }
    }
    return done;
}

// However large, one transfer is one write for the fault seam.
size_t WriteFully(DataFile& f, const void* buf, size_t n, int64_t pos) {
    const auto* p = static_cast<const char*>(buf);
    if (FaultStopsWrite()) {
        const int64_t at = pos == kAtCurrent ? lseek(f.fd, 0, SEEK_CUR) : pos;
        const size_t landed = FaultBytesBeforeStop(at, n);
        if (landed > 0 && pwrite(f.fd, p, landed, static_cast<off_t>(at)) < 0) IoFailure(errno, f.name);
        IoFailure(EIO, f.name);
    }
    const size_t allowed = FaultWriteAllowance(f.name, n);
    size_t done = 0;
    while (done < allowed) {
        const ssize_t r =
            pos == kAtCurrent
                ? write(f.fd, p + done, allowed - done)
                : pwrite(f.fd, p + done, allowed - done, static_cast<off_t>(pos + static_cast<int64_t>(done)));
        if (r > 0) {
            done += static_cast<size_t>(r);
        } else if (r == 0 || IsFullDisk(errno)) {
            break;
        } else if (errno != EINTR) {
            IoFailure(errno, f.name);
        }
    }
    FaultNoteWritten(done);
    if (done < n) f.shortWrite = true;
    return done;
}

}  // namespace

size_t ReadBytes(DataFile& f, void* buf, size_t n) { return ReadFully(f, buf, n, kAtCurrent); }

size_t WriteBytes(DataFile& f, const void* buf, size_t n) { return WriteFully(f, buf, n, kAtCurrent); }

size_t ReadBytesAt(DataFile& f, void* buf, size_t n, int64_t pos) { return ReadFully(f, buf, n, pos); }

size_t WriteBytesAt(DataFile& f, const void* buf, size_t n, int64_t pos) { return WriteFully(f, buf, n, pos); }

int64_t FileSizeBytes(DataFile& f) {
    struct stat st;
    if (fstat(f.fd, &st) != 0) IoFailure(errno, f.name);
    return st.st_size;
}

void SeekBytes(DataFile& f, int64_t pos) {
    if (lseek(f.fd, pos, SEEK_SET) < 0) IoFailure(errno, f.name);
}

int64_t CurrentPosition(DataFile& f) {
    const off_t pos = lseek(f.fd, 0, SEEK_CUR);
    if (pos < 0) IoFailure(errno, f.name);
    return pos;
}

void TruncateAtPosition(DataFile& f) {
    if (ftruncate(f.fd, CurrentPosition(f)) != 0) IoFailure(errno, f.name);
}

void CloseFile(DataFile& f) {
    if (f.fd < 0) return;
    if (!f.tempPath.empty()) {
        DiscardReplacement(f);
        return;
    }
    const int fd = f.fd;
    f.fd = -1;
    if (close(fd) != 0) IoFailure(errno, f.name);
}

namespace {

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

bool KeepBackupOf(std::string_view boardPath, std::string_view backupPath, bool copyOnly) {
    spaceNote = SpaceNote{};
    const std::string old = Resolved(boardPath);
    const std::optional<std::string> backup = MapBoardPath(backupPath);
    if (old.empty() || !backup) {
        if (!backup) errno = ENOENT;
        return false;
    }
    const std::string name(boardPath);
    if (!KeepBackup(old, name, *backup, std::string(backupPath), copyOnly)) return false;
    SyncDirectory(DirectoryOf(*backup), std::string(backupPath));
    return true;
}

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
    Forget(temp);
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

namespace {

// A file with further names than this one (hard links).
bool HasFurtherNames(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1;
}

}  // namespace

WriteWay FindWriteWay(std::string_view boardPath) {
    if (!LinksMayBeFollowed(boardPath)) return WriteWay::Impossible;
    if (CanReplace(boardPath)) {
        // A file with further names is rewritten in place (StartRewrite),
        // which needs it writable.
        DataFile f;
        if (HasFurtherNames(Resolved(boardPath)) && !OpenExisting(f, boardPath)) return WriteWay::Impossible;
        CloseFile(f);
        return WriteWay::Replace;
    }
    const int error = errno;
    // A disk full now may have room by the end; if not, the replacement
    // fails with the old file whole, which a rewrite in place could not.
    if (IsFullDisk(error)) return WriteWay::Replace;
    DataFile f;
    if (!OpenExisting(f, boardPath)) {
        // A file that is not there fails for want of a new one beside it.
        if (errno == ENOENT) errno = error;
        return WriteWay::Impossible;
    }
    CloseFile(f);
    // The directory's refusal tells more than the successful open.
    errno = error;
    return WriteWay::InPlace;
}

WriteWay WayNow(std::string_view boardPath, WriteWay planned) {
    // Checked at the write-back, not at start-up: a link may have been made
    // meanwhile.
    if (planned == WriteWay::Replace && HasFurtherNames(Resolved(boardPath))) return WriteWay::InPlace;
    return planned;
}

bool StartRewrite(DataFile& f, std::string_view boardPath, WriteWay way, int64_t size, bool emptyIfUnfinished) {
    spaceNote = SpaceNote{};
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

bool LinksMayBeFollowed(std::string_view boardPath) {
    const std::optional<std::string> mapped = MapBoardPath(boardPath);
    if (!mapped) return true;  // nothing to follow: the open reports it
    if (FollowLinks(*mapped)) return true;
    return errno != EPERM;  // another error is for the open to report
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

namespace {

// The old file's bytes over the open file to, from its start, cut to
// length and synced.
bool CopyOver(int fromFd, DataFile& to) {
    std::vector<char> block(1 << 16);
    for (off_t offset = 0;;) {
        const ssize_t got = pread(fromFd, block.data(), block.size(), offset);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        if (WriteBytesAt(to, block.data(), static_cast<size_t>(got), offset) != static_cast<size_t>(got)) {
            errno = ENOSPC;
            return false;
        }
        offset += got;
    }
    const off_t end = lseek(fromFd, 0, SEEK_END);
    return end >= 0 && ftruncate(to.fd, end) == 0 && SyncFile(to.fd, to.targetPath) == 0;
}

}  // namespace

bool RewriteAsCopyOf(std::string_view backupPath, std::string_view boardPath) {
    const std::string old = Resolved(boardPath);
    const std::optional<std::string> backup = MapBoardPath(backupPath);
    if (old.empty() || !backup) {
        if (!backup) errno = ENOENT;
        return false;
    }
    // The name itself, a file of its own: not a link, not a second name of
    // another file (which would change along with it).
    DataFile to;
    to.name = std::string(backupPath);
    to.targetPath = *backup;
    to.fd = open(backup->c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
    if (to.fd < 0 || !KeepIfRegular(to.fd)) {
        to.fd = -1;
        return false;
    }
    const int fromFd = open(old.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat was, bak;
    bool done = fromFd >= 0 && fstat(fromFd, &was) == 0 && fstat(to.fd, &bak) == 0;
    if (done && bak.st_nlink > 1) {
        errno = EMLINK;
        done = false;
    }
    // The old bytes may be read by no one who could not read them before:
    // the backup gets the old file's owner and bits, or is not used.
    if (done && (bak.st_uid != was.st_uid || bak.st_gid != was.st_gid) && fchown(to.fd, was.st_uid, was.st_gid) != 0)
        done = false;
    if (done && (bak.st_mode & 07777) != (was.st_mode & 07777) && fchmod(to.fd, was.st_mode & 07777) != 0) done = false;
    done = done && CopyOver(fromFd, to);
    int error = done ? 0 : (errno != 0 ? errno : EIO);
    if (fromFd >= 0) close(fromFd);
    if (close(to.fd) != 0 && error == 0) error = errno;
    errno = error;
    return error == 0;
}

std::string LinuxPathOf(std::string_view boardPath) {
    const std::optional<std::string> path = MapBoardPath(boardPath);
    if (!path) return std::string(boardPath);
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(*path, ec);
    return ec ? *path : full.lexically_normal().string();
}

bool IsFullDiskError(int error) { return IsFullDisk(error); }

void DiscardReplacement(DataFile& f) {
    if (f.fd >= 0) close(f.fd);  // the contents are thrown away; how the close went does not matter
    f.fd = -1;
    f.inPlace = false;
    if (!f.tempPath.empty()) unlink(f.tempPath.c_str());
    ForgetReplacement(f);
}

void RemovePendingReplacements() {
    for (PendingTemp& slot : pendingTemps) {
        if (!slot.used) continue;
        unlink(slot.path);
        slot.used = 0;
    }
    // Emptied where it lies: a rename would need a new file, and the
    // directory may take none. Never created, never waited on.
    for (PendingTemp& slot : staleDescriptions) {
        if (!slot.used) continue;
        const int fd = open(slot.path, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0) {
            if (ftruncate(fd, 0) == 0) fsync(fd);
            close(fd);
        }
        slot.used = 0;
    }
}

bool IsExistingFile(std::string_view boardPath) {
    const std::optional<std::string> path = MapBoardPath(boardPath);
    struct stat st;
    return path && stat(path->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsExistingDirectory(std::string_view boardPath) {
    const std::optional<std::string> path = MapBoardPath(boardPath);
    struct stat st;
    return path && stat(path->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirectory(std::string_view boardPath) {
    const std::optional<std::string> path = MapBoardPath(boardPath);
    return path && mkdir(path->c_str(), 0777) == 0;
}

std::string DirectoryFailureReason(int error) {
    switch (error) {
        case EEXIST:
        case ENOTDIR: return "a file is in the way";
        case EACCES:
        case EPERM: return "permission denied";
        case EROFS: return "the disk is read-only";
        case ENOSPC: return "the disk is full";
        // The disk may have room; the user's share of it is used up.
        case EDQUOT: return "disk quota exceeded";
        case ENAMETOOLONG: return "the name is too long";
        case ELOOP: return "too many symbolic links";
        case ENOENT: return "a directory above it is missing";
        default: break;
    }
    std::string text = std::strerror(error);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

bool MakeDirectory(std::string_view boardPath, std::string& reason) {
    const std::optional<std::string> path = MapBoardPath(boardPath);
    if (!path) {
        // Nothing maps a drive that DAXOR_DRIVES leaves out (or a name with a NUL byte).
        const char letter = boardPath.empty() ? '\0' : boardPath[0];
        const bool drive = boardPath.size() >= 2 && boardPath[1] == ':' &&
                           ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'));
        reason = drive ? std::string("drive ") + static_cast<char>(letter & ~0x20) + " is not mapped"
                       : std::string("the name is not valid");
        return false;
    }
    if (mkdir(path->c_str(), 0777) == 0) return true;
    reason = DirectoryFailureReason(errno);
    return false;
}

// ---- the work copy, its earlier generation, leftovers, failure reports ----

namespace {

// The temporary files CreateTemporaryBeside makes for target: its name with
// a dot in front, ".daxor-" and six letters or digits. Nothing else is ours.
bool IsTemporaryOf(const std::string& name, const std::string& stem) {
    constexpr size_t kSuffix = 6;
    if (name.size() != stem.size() + kSuffix || name.compare(0, stem.size(), stem) != 0) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(stem.size()), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

void RemoveTemporariesBeside(const std::string& target) {
    const std::string dir = DirectoryOf(target);
    const std::string stem = "." + std::filesystem::path(target).filename().string() + ".daxor-";
    std::vector<std::string> found;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d)) {
            if (IsTemporaryOf(e->d_name, stem)) found.push_back(dir + "/" + e->d_name);
        }
        closedir(d);
    }
    for (const std::string& path : found) {
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
    }
}

int FullDiskOr(int error, int otherwise) { return IsFullDisk(error) ? 4 : otherwise; }

// What the file at path is, when it is no regular file or directory.
const char* NonRegularKind(mode_t mode) {
    if (S_ISFIFO(mode)) return "Is a FIFO, not a regular file";
    if (S_ISSOCK(mode)) return "Is a socket, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "Is a device, not a regular file";
    return "Is not a regular file";
}

// The system's reason, or what the file turns out to be where the error
// number of a refused open says too little (the open functions give EACCES
// for a FIFO, ELOOP for a link that the work copy does not follow).
std::string FailureReason(const std::string& path, int error) {
    struct stat st;
    if (error == ELOOP && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        struct stat target;
        if (stat(path.c_str(), &target) == 0 || errno == ENOENT) return "Is a symbolic link, which is not followed";
    }
    if (error == EPERM) {
        std::string untrusted;
        struct stat dir;
        if (!FollowLinks(path, &untrusted) && !untrusted.empty() && lstat(untrusted.c_str(), &st) == 0 &&
            stat(DirectoryOf(untrusted).c_str(), &dir) == 0) {
            const std::string which = untrusted == path ? std::string() : untrusted + ": ";
            return "Is a symbolic link that another user could have made (" + which + "link owner " +
                   std::to_string(st.st_uid) + ", directory owner " + std::to_string(dir.st_uid) +
                   "), which is not followed";
        }
    }
    if (error == EMLINK && lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1) {
        return "Has " + std::to_string(st.st_nlink) + " names (hard links); the work copy must be a file of its own";
    }
    if (error == EACCES && stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        return NonRegularKind(st.st_mode);
    }
    return std::strerror(error);
}

}  // namespace

bool OpenWorkFile(DataFile& f, std::string_view boardPath) {
    const std::optional<std::string> path = PathToOpen(f, boardPath);
    if (!path) return false;
    constexpr int kFlags = O_RDWR | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
    int fd = -1;
    for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
        fd = open(path->c_str(), kFlags);
        if (fd >= 0 || errno != ENOENT) break;
        // Made exclusively: a link put under the name meanwhile is refused
        // (EEXIST), and the next pass finds what is there.
        fd = open(path->c_str(), kFlags | O_CREAT | O_EXCL, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0 || !KeepIfRegular(fd)) return false;
    // Written in place, a file with a second name would change under that
    // name too: the board's own FAREAS.DAT, say, linked into the directory.
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_nlink > 1) {
        close(fd);
        errno = EMLINK;
        return false;
    }
    f.fd = fd;
    return true;
}

int KeepCopyAs(DataFile& source, std::string_view boardPath) {
    const std::optional<std::string> target = MapBoardPath(boardPath);
    if (!target) {
        errno = ENOENT;
        return 3;
    }
    struct stat st;
    if (fstat(source.fd, &st) != 0) IoFailure(errno, source.name);
    DataFile copy;
    copy.name = std::string(boardPath);
    std::string tempPath;
    copy.fd = CreateTemporaryBeside(*target, 0600, tempPath);
    if (copy.fd < 0) return 3;
    std::vector<char> block(1 << 16);
    for (off_t offset = 0;;) {
        const ssize_t got = pread(source.fd, block.data(), block.size(), offset);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) IoFailure(errno, source.name);  // the way out removes the temporary file
        if (got == 0) break;
        if (WriteBytes(copy, block.data(), static_cast<size_t>(got)) != static_cast<size_t>(got)) break;
        offset += got;
    }
    int result = copy.shortWrite ? 4 : 0;
    int error = copy.shortWrite ? ENOSPC : 0;
    if (result == 0 && (fchmod(copy.fd, st.st_mode & 0777) != 0 || fsync(copy.fd) != 0)) {
        error = errno;
        result = FullDiskOr(error, 3);
    }
    if (close(copy.fd) != 0 && result == 0) {
        error = errno;
        result = FullDiskOr(error, 3);
    }
    // rename replaces whatever has the name, a link included, and never
    // writes through it.
    if (result == 0 && rename(tempPath.c_str(), target->c_str()) != 0) {
        error = errno;
        result = FullDiskOr(error, 3);
    }
    if (result != 0) unlink(tempPath.c_str());
    Forget(tempPath);
    if (result == 0) {
        const int dirFd = open(DirectoryOf(*target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            fsync(dirFd);  // the work copy is only overwritten after this; a failure here loses nothing yet
            close(dirFd);
        }
    }
    errno = error;
    return result;
}

bool WriteNoteFile(std::string_view boardPath, std::string_view text) {
    const std::optional<std::string> target = MapBoardPath(boardPath);
    if (!target) {
        errno = ENOENT;
        return false;
    }
    DataFile note;
    note.name = std::string(boardPath);
    std::string tempPath;
    note.fd = CreateTemporaryBeside(*target, 0644, tempPath);
    if (note.fd < 0) return false;
    int error = 0;
    if (WriteBytes(note, text.data(), text.size()) != text.size()) error = ENOSPC;
    if (error == 0 && fsync(note.fd) != 0) error = errno;
    if (close(note.fd) != 0 && error == 0) error = errno;
    // rename replaces whatever has the name, a link included.
    if (error == 0 && rename(tempPath.c_str(), target->c_str()) != 0) error = errno;
    if (error != 0) unlink(tempPath.c_str());
    Forget(tempPath);
    if (error != 0) {
        errno = error;
        return false;
    }
    SyncDirectory(DirectoryOf(*target), std::string(boardPath));
    return true;
}

std::optional<std::string> ReadNoteFile(std::string_view boardPath) {
    const std::optional<std::string> path = MapBoardPath(boardPath);
    if (!path) return std::nullopt;
    const int fd = open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0 || !KeepIfRegular(fd)) return std::nullopt;
    std::string text;
    char block[4096];
    ssize_t got = 0;
    while (text.size() < (1 << 16) && (got = read(fd, block, sizeof block)) > 0) text.append(block, static_cast<size_t>(got));
    close(fd);
    return text;
}

void RemoveNoteFile(std::string_view boardPath) {
    const std::optional<std::string> path = MapBoardPath(boardPath);
    if (!path) return;
    struct stat st;
    if (lstat(path->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (unlink(path->c_str()) == 0) SyncDirectory(DirectoryOf(*path), std::string(boardPath));
}

void RemoveStaleTemporaries(std::string_view boardPath) {
    const std::optional<std::string> path = MapBoardPath(boardPath);
    if (!path) return;
    RemoveTemporariesBeside(*path);
    // A replacement is written beside the file its links lead to.
    const std::optional<std::string> target = FollowLinks(*path);
    if (target && *target != *path) RemoveTemporariesBeside(*target);
}

std::string DescribeFileFailure(std::string_view boardPath, int error) {
    if (IsFullDisk(error) && !spaceNote.text.empty() && spaceNote.forPath == boardPath) return spaceNote.text;
    const std::optional<std::string> path = MapBoardPath(boardPath);
    if (!path) {
        std::string shown;
        for (const char c : boardPath) shown += Cp437ToUtf8(static_cast<uint8_t>(c));
        const char letter = boardPath.empty() ? '\0' : boardPath[0];
        const bool drive = boardPath.size() >= 2 && boardPath[1] == ':' &&
                           ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'));
        if (!drive) return shown + ": Is not a valid file name";
        return shown + ": drive " + static_cast<char>(letter & ~0x20) + " is not mapped (DAXOR_DRIVES)";
    }
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(*path, ec);
    return (ec ? *path : full.string()) + ": " + FailureReason(*path, error);
}
