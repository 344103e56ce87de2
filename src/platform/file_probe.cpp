#include "platform/file_probe.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>

#include "platform/board_path.h"
#include "platform/file_faults.h"
#include "platform/files.h"

namespace {

// The kernel lists every lock held in the system there, with the device and
// inode of its file: a lock can be seen without trying to take it. Only
// flock locks count, the kind a session takes (record locks of other
// programs do not stand in its way).
bool LockedInKernel(const struct stat& st) {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        if (line.find(" FLOCK ") == std::string::npos) continue;
        std::istringstream fields(line);
        for (std::string field; fields >> field;) {
            unsigned major = 0, minor = 0;
            unsigned long long inode = 0;
            char tail = 0;
            if (std::sscanf(field.c_str(), "%x:%x:%llu%c", &major, &minor, &inode, &tail) != 3) continue;
            if (major == ::major(st.st_dev) && minor == ::minor(st.st_dev) && inode == st.st_ino) return true;
            break;  // one device and inode per lock
        }
    }
    return false;
}

std::string Where(const std::string& linuxPath) {
    std::unique_ptr<char, decltype(&std::free)> real(realpath(linuxPath.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : linuxPath;
}

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

FileProbe ProbeBoardFile(std::string_view boardPath) {
    FileProbe p;
    const std::optional<std::string> mapped = MapBoardPath(boardPath);
    if (!mapped) {
        p.error = ENOENT;
        return p;
    }
    p.linuxPath = *mapped;
    struct stat link {};
    if (lstat(p.linuxPath.c_str(), &link) != 0) {
        p.error = errno;
    } else {
        p.exists = true;
        p.symlink = S_ISLNK(link.st_mode);
        struct stat st {};
        if (stat(p.linuxPath.c_str(), &st) == 0) {
            p.regular = S_ISREG(st.st_mode);
            p.directory = S_ISDIR(st.st_mode);
            p.size = st.st_size;
            p.names = st.st_nlink;
            p.lockedByAnother = LockedInKernel(st);
        }
    }
    // Opened as the program opens it, so that what refuses the program
    // (a read-only file, a FIFO, the tests' faults) refuses here too.
    DataFile f;
    if (OpenForReading(f, boardPath)) {
        p.readable = true;
        CloseFile(f);
        if (OpenExisting(f, boardPath)) {
            p.writable = true;
            CloseFile(f);
        } else {
            p.error = errno;
        }
    } else {
        p.error = errno;
    }
    const std::string dir = DirectoryOf(p.exists ? Where(p.linuxPath) : p.linuxPath);
    p.directoryTakesNewFile = access(dir.c_str(), W_OK | X_OK) == 0 && !FaultRefusesTempIn(dir);
    return p;
}

bool DirectoryLockedByAnother(std::string_view boardPath) {
    const std::optional<std::string> mapped = MapBoardPath(boardPath);
    if (!mapped) return false;
    const std::string file = Where(*mapped);
    struct stat st {};
    return stat(DirectoryOf(file).c_str(), &st) == 0 && LockedInKernel(st);
}
