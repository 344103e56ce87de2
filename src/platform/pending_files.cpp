#include "platform/pending_files.h"

#include <dirent.h>
#include <fcntl.h>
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

#include "platform/board_path.h"
#include "platform/file_faults.h"
#include "platform/file_internal.h"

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

}  // namespace

void NotePending(const std::string& tempPath) { NoteIn(pendingTemps, tempPath); }

void ForgetPending(const std::string& tempPath) {
    for (PendingTemp& slot : pendingTemps) {
        if (slot.used && std::strcmp(slot.path, tempPath.c_str()) == 0) slot.used = 0;
    }
}

namespace {

// Files that describe another one whose contents have changed (the index
// of a FAREAS.DAT just written) and are not yet written afresh themselves:
// the way out empties them, so that an end at any moment leaves no index
// mapping names to records that have moved. Kept like the pending names,
// for the signal handlers.
PendingTemp staleDescriptions[4];

}  // namespace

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

namespace {

std::string RandomSuffix() {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof kChars - 2);
    std::string suffix;
    for (int i = 0; i < 6; ++i) suffix += kChars[pick(generator)];
    return suffix;
}

}  // namespace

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
        ForgetPending(tempPath);
        errno = error;
        if (error != EEXIST) return -1;
    }
    return -1;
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

}  // namespace

void RemoveStaleTemporaries(std::string_view boardPath) {
    const std::optional<std::string> path = MapBoardPath(boardPath);
    if (!path) return;
    RemoveTemporariesBeside(*path);
    // A replacement is written beside the file its links lead to.
    const std::optional<std::string> target = FollowLinks(*path);
    if (target && *target != *path) RemoveTemporariesBeside(*target);
}
