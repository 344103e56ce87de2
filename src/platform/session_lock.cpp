#include "platform/session_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/board_path.h"

namespace {

// Descriptors of this program's own, each holding one of the locks.
std::vector<int> heldLocks;

// Takes the lock on fd and keeps fd for it, or closes fd.
LockOutcome TakeLock(int fd) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        heldLocks.push_back(fd);
        return LockOutcome::Taken;
    }
    const bool inUse = errno == EWOULDBLOCK;
    close(fd);
    // Any other refusal (ENOLCK, or EBADF where the file system emulates
    // flock with byte-range locks) means that nobody can lock here: the
    // session goes on as before there were locks.
    return inUse ? LockOutcome::InUse : LockOutcome::NotLocked;
}

// The directory the file finally lies in, links followed.
std::optional<std::string> RealDirectoryOf(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return std::nullopt;
    const std::string dir = std::filesystem::path(real).parent_path().string();
    std::free(real);
    return dir.empty() ? std::string("/") : dir;
}

}  // namespace

LockOutcome LockBoard(std::string_view boardPath) {
    const std::optional<std::string> path = MapBoardPath(boardPath);
    if (!path) return LockOutcome::NotLocked;
    // Non-blocking, so that a FIFO of the name cannot hold the start up.
    const int fd = open(path->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return LockOutcome::NotLocked;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return LockOutcome::NotLocked;
    }
    const LockOutcome file = TakeLock(fd);
    if (file != LockOutcome::Taken) return file;
    const std::optional<std::string> dir = RealDirectoryOf(*path);
    if (!dir) return file;
    const int dirFd = open(dir->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return file;  // a directory the sysop may not list: the file's lock has to do
    return TakeLock(dirFd) == LockOutcome::InUse ? LockOutcome::InUse : file;
}

LockOutcome LockWorkFile(const DataFile& f) {
    const int fd = fcntl(f.fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return LockOutcome::NotLocked;
    return TakeLock(fd);
}

void ReleaseSessionLocks() {
    // Unlocked explicitly: the work copy's open file stays open in the
    // AreaFile, and its lock would otherwise last as long as that.
    for (const int fd : heldLocks) {
        flock(fd, LOCK_UN);
        close(fd);
    }
    heldLocks.clear();
}
