#include "platform/file_backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/board_path.h"
#include "platform/file_faults.h"
#include "platform/file_internal.h"

namespace {

// Link errors after which a copy can still keep the old file: another file
// system, or one that has no hard links (or refuses them to this user).
bool CannotLinkHere(int error) {
    return error == EXDEV || error == EPERM || error == EMLINK || error == EOPNOTSUPP || error == ENOSYS;
}

// A second name for the old file's inode, beside tempNear (in the
// directory of backupTarget, which it is to take the place of): the backup
// then has the old file's bits, owner and bytes and costs no space.
bool LinkBeside(const std::string& oldPath, const std::string& tempNear, std::string& temp) {
    if (FaultRefusesTempIn(DirectoryOf(tempNear))) {
        errno = EACCES;
        return false;
    }
    if (FaultRefusesHardLinks()) {
        errno = EXDEV;
        return false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = TempNameBeside(tempNear);
        NotePending(temp);
        if (link(oldPath.c_str(), temp.c_str()) == 0) return true;
        const int error = errno;
        ForgetPending(temp);
        errno = error;
        if (error != EEXIST) return false;
    }
    return false;
}

// Where no link can be made: the old file's bytes, synced, with its
// attributes, in a new file beside tempNear that is to become backupTarget.
bool CopyBeside(const std::string& oldPath, const std::string& oldName, const std::string& backupTarget,
                const std::string& backupName, const std::string& tempNear, std::string& temp) {
    DataFile from;
    from.name = oldName;
    from.fd = open(oldPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (from.fd < 0) return false;
    DataFile to;
    to.name = backupName;
    to.fd = CreateTemporaryBeside(tempNear, 0600, temp);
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
    ForgetPending(temp);
    errno = error;
    return false;
}

// Keeps the file at oldPath as backupTarget, which is replaced in one
// rename (a link of that name included, never what it names). False
// (errno) with nothing changed when that cannot be done.
// With copyOnly the backup is always a file of its own, even where it is
// a second name of the old file already: the old file is about to be
// rewritten in place, and a second name would change along with it. The
// temporary file is named after tempNear, a file of the same directory.
bool KeepBackup(const std::string& oldPath, const std::string& oldName, const std::string& backupTarget,
                const std::string& backupName, bool copyOnly, const std::string& tempNear) {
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
        if (!CopyBeside(oldPath, oldName, backupTarget, backupName, tempNear, temp)) {
            if (IsFullDisk(errno)) NoteSpaceNeeded(oldName, backupTarget, backupName, old.st_size, errno);
            return false;
        }
    } else if (!LinkBeside(oldPath, tempNear, temp)) {
        if (!CannotLinkHere(errno) || !CopyBeside(oldPath, oldName, backupTarget, backupName, tempNear, temp)) {
            if (IsFullDisk(errno)) NoteSpaceNeeded(oldName, backupTarget, backupName, old.st_size, errno);
            return false;
        }
    }
    if (RenameInto(temp, backupTarget) != 0) {
        const int error = errno;
        unlink(temp.c_str());
        ForgetPending(temp);
        errno = error;
        return false;
    }
    ForgetPending(temp);
    return true;
}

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

KeptCopy FullDiskOr(int error) { return IsFullDisk(error) ? KeptCopy::DiskFull : KeptCopy::NotMade; }

}  // namespace

bool KeepBackupOf(std::string_view boardPath, std::string_view backupPath, bool copyOnly) {
    ForgetSpaceNote();
    const std::string old = Resolved(boardPath);
    const std::optional<std::string> backup = MapBoardPath(backupPath);
    if (old.empty() || !backup) {
        if (!backup) errno = ENOENT;
        return false;
    }
    const std::string name(boardPath);
    if (!KeepBackup(old, name, *backup, std::string(backupPath), copyOnly, *backup)) return false;
    SyncDirectory(DirectoryOf(*backup), std::string(backupPath));
    return true;
}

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

KeptCopy KeepCopyAs(DataFile& source, std::string_view boardPath) {
    const std::optional<std::string> target = MapBoardPath(boardPath);
    if (!target) {
        errno = ENOENT;
        return KeptCopy::NotMade;
    }
    struct stat st;
    if (fstat(source.fd, &st) != 0) IoFailure(errno, source.name);
    DataFile copy;
    copy.name = std::string(boardPath);
    std::string tempPath;
    copy.fd = CreateTemporaryBeside(*target, 0600, tempPath);
    if (copy.fd < 0) return KeptCopy::NotMade;
    std::vector<char> block(1 << 16);
    for (off_t offset = 0;;) {
        const ssize_t got = pread(source.fd, block.data(), block.size(), offset);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) IoFailure(errno, source.name);  // the way out removes the temporary file
        if (got == 0) break;
        if (WriteBytes(copy, block.data(), static_cast<size_t>(got)) != static_cast<size_t>(got)) break;
        offset += got;
    }
    KeptCopy result = copy.shortWrite ? KeptCopy::DiskFull : KeptCopy::Kept;
    int error = copy.shortWrite ? ENOSPC : 0;
    if (result == KeptCopy::Kept && (fchmod(copy.fd, st.st_mode & 0777) != 0 || fsync(copy.fd) != 0)) {
        error = errno;
        result = FullDiskOr(error);
    }
    if (close(copy.fd) != 0 && result == KeptCopy::Kept) {
        error = errno;
        result = FullDiskOr(error);
    }
    // rename replaces whatever has the name, a link included, and never
    // writes through it.
    if (result == KeptCopy::Kept && rename(tempPath.c_str(), target->c_str()) != 0) {
        error = errno;
        result = FullDiskOr(error);
    }
    if (result != KeptCopy::Kept) unlink(tempPath.c_str());
    ForgetPending(tempPath);
    if (result == KeptCopy::Kept) {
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
    ForgetPending(tempPath);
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

void RemoveNoteFile(std::string_view boardPath) { RemoveKeptFile(boardPath); }

KeptFile LookAtKeptFile(std::string_view boardPath) {
    KeptFile kept;
    const std::optional<std::string> path = MapBoardPath(boardPath);
    struct stat st;
    if (!path || lstat(path->c_str(), &st) != 0) return kept;
    kept.exists = true;
    kept.regular = S_ISREG(st.st_mode);
    kept.size = st.st_size;
    kept.modified = st.st_mtim.tv_sec;
    kept.names = st.st_nlink;
    return kept;
}

namespace {

// A kept file to move or copy: both names mapped, and what fromPath itself
// holds (never followed). None, errno telling why, for a name that maps to
// nothing.
struct KeptPair {
    std::string from;
    std::string to;
    bool regular = false;
    nlink_t names = 0;
};

std::optional<KeptPair> MapKeptPair(std::string_view fromPath, std::string_view toPath) {
    const std::optional<std::string> from = MapBoardPath(fromPath);
    const std::optional<std::string> to = MapBoardPath(toPath);
    if (!from || !to) {
        errno = ENOENT;
        return std::nullopt;
    }
    KeptPair pair{*from, *to};
    struct stat st;
    if (lstat(from->c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        pair.regular = true;
        pair.names = st.st_nlink;
    }
    return pair;
}

}  // namespace

bool MoveKeptFile(std::string_view fromPath, std::string_view toPath) {
    const std::optional<KeptPair> pair = MapKeptPair(fromPath, toPath);
    if (!pair) return false;
    if (!pair->regular) return true;
    if (RenameInto(pair->from, pair->to) != 0) return false;
    SyncDirectory(DirectoryOf(pair->to), std::string(toPath));
    return true;
}

bool CopyKeptFile(std::string_view fromPath, std::string_view toPath) {
    ForgetSpaceNote();
    const std::optional<KeptPair> pair = MapKeptPair(fromPath, toPath);
    if (!pair) return false;
    if (!pair->regular) return true;
    if (!KeepBackup(pair->from, std::string(fromPath), pair->to, std::string(toPath), pair->names > 1, pair->from)) return false;
    SyncDirectory(DirectoryOf(pair->to), std::string(toPath));
    return true;
}

namespace {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> IdentityOfName(std::string_view keptPath) {
    const std::optional<std::string> path = MapBoardPath(keptPath);
    struct stat st;
    if (!path || lstat(path->c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

}  // namespace

bool IsSameFile(std::string_view keptPath, std::string_view boardPath) {
    const std::optional<FileIdentity> kept = IdentityOfName(keptPath);
    const std::string target = Resolved(boardPath);
    struct stat st;
    return kept && !target.empty() && stat(target.c_str(), &st) == 0 && *kept == FileIdentity{st.st_dev, st.st_ino};
}

bool IsOpenFile(std::string_view keptPath, const DataFile& f) {
    const std::optional<FileIdentity> kept = IdentityOfName(keptPath);
    struct stat st;
    return kept && f.fd >= 0 && fstat(f.fd, &st) == 0 && *kept == FileIdentity{st.st_dev, st.st_ino};
}

bool OpenKeptFile(DataFile& f, std::string_view boardPath) {
    f = DataFile{};
    f.name = std::string(boardPath);
    const std::optional<std::string> path = MapBoardPath(boardPath);
    if (!path) {
        errno = ENOENT;
        return false;
    }
    const int fd = open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0 || !KeepIfRegular(fd)) return false;
    f.fd = fd;
    return true;
}

bool RemoveKeptFile(std::string_view boardPath) {
    const std::optional<std::string> path = MapBoardPath(boardPath);
    if (!path) return false;
    struct stat st;
    if (lstat(path->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (unlink(path->c_str()) != 0) return false;
    SyncDirectory(DirectoryOf(*path), std::string(boardPath));
    return true;
}
