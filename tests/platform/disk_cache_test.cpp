/*
 * Checks whether the file system of the working directory is reported as writing through, that is,
 * mounted sync. One test takes the temporary directory as it finds it, the other mounts a tmpfs
 * with and without the sync flag, and both skip where the machine does not allow the check.
 */
#include "platform/disk_cache.h"

#include <gtest/gtest.h>

#include "support/guards.h"
#include "support/scratch_dir.h"
#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The options of the mount that holds path, from the kernel's mount table.
std::string MountOptionsOf(const std::string& path) {
    std::ifstream mounts("/proc/self/mounts");
    std::string line, bestOptions;
    size_t bestLength = 0;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device, point, type, options;
        fields >> device >> point >> type >> options;
        // The added slash keeps /tmp from claiming /tmpfoo.
        const bool holds = point == "/" || path == point || path.rfind(point + "/", 0) == 0;
        // The longest mount point wins; at equal length the later line does, as it is mounted over
        // the earlier.
        if (holds && point.size() >= bestLength) {
            bestLength = point.size();
            // Outer commas let a search for ",sync," match a whole option at either end.
            bestOptions = "," + options + ",";
        }
    }
    return bestOptions;
}

TEST(DiskCache, TempDirectoryIsNotWrittenThrough) {
    const std::string tmp = fs::canonical(fs::temp_directory_path()).string();
    if (MountOptionsOf(tmp).find(",sync,") != std::string::npos) GTEST_SKIP() << tmp << " is mounted sync";
    CwdGuard cwd;
    fs::current_path(tmp);
    EXPECT_FALSE(CurrentFileSystemWritesThrough());
}

TEST(DiskCache, SyncMountIsWrittenThrough) {
    const ScratchDir dir;
    CwdGuard cwd;
    for (unsigned long flags : {0ul, static_cast<unsigned long>(MS_SYNCHRONOUS)}) {
        const ScratchMount disk(dir.path, flags);
        if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs here";
        fs::current_path(dir.path);
        const bool writesThrough = CurrentFileSystemWritesThrough();
        // Leaves before disk goes out of scope, since a working directory keeps its mount busy.
        fs::current_path(cwd.saved);
        EXPECT_EQ(writesThrough, flags != 0) << "mount flags " << flags;
    }
}

}  // namespace
