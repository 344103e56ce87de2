/*
 * Ties temporary directories and tmpfs mounts to object lifetimes; a directory that cannot be made
 * throws, a failed mount is only recorded.
 */
#include "support/scratch_dir.h"

#include <stdlib.h>
#include <sys/mount.h>

#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
    std::string templ = (fs::temp_directory_path() / "daxor-test-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    // Only now, since canonical() needs an existing path and mkdtemp has filled in the X's in
    // place.
    path = fs::canonical(templ);
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // The error_code form, since an exception leaving a destructor would end the program.
    fs::remove_all(path, ec);
}

ScratchMount::ScratchMount(const fs::path& at, unsigned long flags, const char* options) : point(at) {
    mounted = mount("tmpfs", point.c_str(), "tmpfs", flags, options) == 0;
}

// Detached, so that it goes even while a failed test holds a file open.
ScratchMount::~ScratchMount() {
    if (mounted) umount2(point.c_str(), MNT_DETACH);
}

std::set<std::string> DirectoriesBelow(const std::filesystem::path& root) {
    std::set<std::string> dirs;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        // With a/b below root this adds "a" and "a/b", not root itself.
        if (entry.is_directory()) dirs.insert(std::filesystem::relative(entry.path(), root).string());
    }
    return dirs;
}
