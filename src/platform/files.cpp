#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/backend.h"
#include "platform/board_path.h"
#include "platform/file_faults.h"
#include "platform/file_internal.h"
#include "platform/file_replace.h"
#include "terminal/cp437.h"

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

namespace {

bool OpenRegular(DataFile& f, std::string_view boardPath, int access, int extraFlags) {
    const std::optional<std::string> path = PathToOpen(f, boardPath);
    if (!path) return false;
    const int fd = open(path->c_str(), access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | extraFlags, 0666);
    if (fd < 0 || !KeepIfRegular(fd)) return false;
    f.fd = fd;
    return true;
}

}  // namespace

// The errors after which the file simply holds no more: the caller sees a
// short write and tells the sysop, instead of the program ending.
bool IsFullDisk(int error) { return error == ENOSPC || error == EFBIG || error == EDQUOT; }

std::string DirectoryOf(const std::string& path) {
    const std::string dir = std::filesystem::path(path).parent_path().string();
    return dir.empty() ? std::string(".") : dir;
}

namespace {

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

}  // namespace

// Follows symbolic links from path to the file they finally name, which may
// not exist yet (a dangling link is followed too, so that it stays a link).
// A link that is not trusted is not followed (EPERM); untrusted, when
// given, then receives its name.
std::optional<std::string> FollowLinks(std::string path, std::string* untrusted) {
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

namespace {

// The room a write afresh lacked on a full disk, kept for the report on
// the file being written (DescribeFileFailure).
struct SpaceNote {
    std::string forPath;  // the board path being written afresh
    std::string text;
};

SpaceNote spaceNote;

}  // namespace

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
    if (rc == 0) FaultNoteDirectorySync(fd, dir);
    close(fd);
    if (rc != 0 && error != EINVAL && error != EROFS) IoFailure(error, name);
}

int SyncFile(int fd, const std::string& target) {
    if (const int error = FaultCommitError(target, CommitStep::Sync)) {
        errno = error;
        return -1;
    }
    const int rc = fsync(fd);
    if (rc == 0) FaultNoteFileSync(fd, target);
    return rc;
}

int RenameInto(const std::string& from, const std::string& target) {
    if (const int error = FaultCommitError(target, CommitStep::Rename)) {
        errno = error;
        return -1;
    }
    const int rc = rename(from.c_str(), target.c_str());
    if (rc == 0) FaultNoteRename(target);
    return rc;
}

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

bool LinksMayBeFollowed(std::string_view boardPath) {
    const std::optional<std::string> mapped = MapBoardPath(boardPath);
    if (!mapped) return true;  // nothing to follow: the open reports it
    if (FollowLinks(*mapped)) return true;
    return errno != EPERM;  // another error is for the open to report
}

std::string LinuxPathOf(std::string_view boardPath) {
    const std::optional<std::string> path = MapBoardPath(boardPath);
    if (!path) return std::string(boardPath);
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(*path, ec);
    return ec ? *path : full.lexically_normal().string();
}

bool IsFullDiskError(int error) { return IsFullDisk(error); }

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

namespace {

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

bool OpenScratchFile(DataFile& f, std::string_view name) {
    f = DataFile{};
    f.name = std::string(name);
    int fd = open(".", O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
    if (fd < 0) {
        // A file system without unnamed files: a named one, unlinked at once.
        std::error_code ec;
        std::string path = (std::filesystem::temp_directory_path(ec) / "daxor-scratch-XXXXXX").string();
        fd = mkostemp(path.data(), O_CLOEXEC);
        if (fd >= 0) unlink(path.c_str());
    }
    if (fd < 0) return false;
    f.fd = fd;
    return true;
}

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

void ForgetSpaceNote() { spaceNote = SpaceNote{}; }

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
