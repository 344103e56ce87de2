#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/board_path.h"

FileFaults fileFaults;

namespace {

bool Refused(std::string_view boardPath) {
    return !fileFaults.refuseOpen.empty() && boardPath == fileFaults.refuseOpen;
}

// Temporary files of replacements not yet committed or discarded: removed
// on the way out, so that a program ending in the middle of a write-back
// leaves no stray file beside the board's own.
std::vector<std::string> pendingTemps;

void Forget(const std::string& tempPath) {
    pendingTemps.erase(std::remove(pendingTemps.begin(), pendingTemps.end(), tempPath), pendingTemps.end());
}

// Opens the file with the access and extra flags; only a regular file counts.
bool OpenRegular(DataFile& f, std::string_view boardPath, int access, int extraFlags) {
    f = DataFile{};
    f.name = std::string(boardPath);
    if (Refused(boardPath)) {
        errno = EACCES;
        return false;
    }
    const std::optional<std::string> path = MapBoardPath(boardPath);
    if (!path) {
        errno = ENOENT;
        return false;
    }
    const int fd = open(path->c_str(), access | O_CLOEXEC | O_NOCTTY | extraFlags, 0666);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EACCES;  // a device or pipe is no data file, as DOS refused them
        return false;
    }
    f.fd = fd;
    return true;
}

// The errors after which the file simply holds no more: the caller sees a
// short write and tells the sysop, instead of the program ending.
bool IsFullDisk(int error) { return error == ENOSPC || error == EFBIG || error == EDQUOT; }

size_t WriteAllowance(size_t n) {
    if (fileFaults.writeBudget < 0) return n;
    return static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), fileFaults.writeBudget));
}

// Follows symbolic links from path to the file they finally name, which may
// not exist yet (a dangling link is followed too, so that it stays a link).
std::optional<std::string> FollowLinks(std::string path) {
    namespace fs = std::filesystem;
    for (int hop = 0; hop < 40; ++hop) {  // the kernel's own limit
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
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

std::string DirectoryOf(const std::string& path) {
    const std::string dir = std::filesystem::path(path).parent_path().string();
    return dir.empty() ? std::string(".") : dir;
}

std::string RandomSuffix() {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof kChars - 2);
    std::string suffix;
    for (int i = 0; i < 6; ++i) suffix += kChars[pick(generator)];
    return suffix;
}

// A new file beside target, hidden (leading dot) from the board's listings.
int CreateTemporaryBeside(const std::string& target, mode_t mode, std::string& tempPath) {
    const std::filesystem::path t(target);
    const std::string stem = "." + t.filename().string() + ".daxor-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = (t.parent_path() / (stem + RandomSuffix())).string();
        const int fd = open(tempPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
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

// Discards the replacement keeping the errno of what went wrong.
bool FailReplacement(DataFile& f) {
    const int error = errno;
    DiscardReplacement(f);
    errno = error;
    return false;
}

}  // namespace

bool OpenExisting(DataFile& f, std::string_view boardPath) { return OpenRegular(f, boardPath, O_RDWR, 0); }

bool OpenForReading(DataFile& f, std::string_view boardPath) { return OpenRegular(f, boardPath, O_RDONLY, 0); }

bool CreateEmpty(DataFile& f, std::string_view boardPath) { return OpenRegular(f, boardPath, O_RDWR, O_CREAT | O_TRUNC); }

size_t ReadBytes(DataFile& f, void* buf, size_t n) {
    auto* p = static_cast<char*>(buf);
    size_t done = 0;
    while (done < n) {
        const ssize_t r = read(f.fd, p + done, n - done);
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

size_t WriteBytes(DataFile& f, const void* buf, size_t n) {
    if (fileFaults.writesBeforeStop == 0) IoFailure(EIO, f.name);
    if (fileFaults.writesBeforeStop > 0) --fileFaults.writesBeforeStop;
    const auto* p = static_cast<const char*>(buf);
    const size_t allowed = WriteAllowance(n);
    size_t done = 0;
    while (done < allowed) {
        const ssize_t r = write(f.fd, p + done, allowed - done);
        if (r > 0) {
            done += static_cast<size_t>(r);
        } else if (r == 0 || IsFullDisk(errno)) {
            break;
        } else if (errno != EINTR) {
            IoFailure(errno, f.name);
        }
    }
    if (fileFaults.writeBudget >= 0) fileFaults.writeBudget -= static_cast<int64_t>(done);
    if (done < n) f.shortWrite = true;
    return done;
}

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

bool CreateReplacement(DataFile& f, std::string_view boardPath) {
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
    std::string tempPath;
    const int fd = CreateTemporaryBeside(*target, exists ? 0600 : 0666, tempPath);
    if (fd < 0) return false;
    f.fd = fd;
    f.tempPath = tempPath;
    pendingTemps.push_back(tempPath);
    f.targetPath = *target;
    return true;
}

bool CommitReplacement(DataFile& f) {
    if (f.tempPath.empty()) {
        CloseFile(f);
        errno = EINVAL;
        return false;
    }
    if (f.shortWrite) {
        DiscardReplacement(f);
        errno = ENOSPC;
        return false;
    }
    if (fsync(f.fd) != 0 || !TakeOverAttributes(f.fd, f.targetPath)) return FailReplacement(f);
    const int fd = f.fd;
    f.fd = -1;
    if (close(fd) != 0 || rename(f.tempPath.c_str(), f.targetPath.c_str()) != 0) return FailReplacement(f);
    const std::string dir = DirectoryOf(f.targetPath);
    ForgetReplacement(f);
    SyncDirectory(dir, f.name);
    return true;
}

void DiscardReplacement(DataFile& f) {
    if (f.fd >= 0) close(f.fd);  // the contents are thrown away; how the close went does not matter
    f.fd = -1;
    if (!f.tempPath.empty()) unlink(f.tempPath.c_str());
    ForgetReplacement(f);
}

void RemovePendingReplacements() {
    for (const std::string& temp : pendingTemps) unlink(temp.c_str());
    pendingTemps.clear();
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
