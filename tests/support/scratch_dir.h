// Directories a test may fill and throw away, and file systems mounted for
// a test with chosen flags.
#pragma once

#include <filesystem>
#include <set>
#include <string>

// A temporary directory that removes itself with everything in it. Its path
// is canonical, as getcwd() reports it once a test has moved into it.
struct ScratchDir {
    std::filesystem::path path;
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
};

// Every directory below root, each as its path relative to root: what a
// test compares before and after a step that may make directories.
std::set<std::string> DirectoriesBelow(const std::filesystem::path& root);

// A tmpfs mounted over a directory for the life of the object, with the
// given mount(2) flags (MS_SYNCHRONOUS for a disk that writes every change
// through) and options ("size=64k" for a disk that fills up). Mounting needs
// privileges a test may lack: `mounted` says whether it worked, and a test
// skips when it did not.
struct ScratchMount {
    std::filesystem::path point;
    bool mounted = false;
    ScratchMount(const std::filesystem::path& at, unsigned long flags, const char* options = "size=1m");
    ~ScratchMount();
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;
};
