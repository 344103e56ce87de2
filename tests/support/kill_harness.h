// The real program on a pseudo-terminal, for tests that kill it: started
// in a work directory, its screen read until it shows what the test waits
// for, its files watched with inotify, and the kill sent at a moment
// measured from an event of the file system rather than from a key, so
// that a loaded machine moves the moment with the program. Its output is
// taken all the while, so that the program never waits on a full
// terminal.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/pty_spawn.h"

// The daxor of this build: in DAXOR_BUILD_DIR, as ctest sets it, else
// beside the test program.
std::string DaxorBinary();

// The library that stops the program inside a write (tests/shim/).
std::string WriteStopShim();

// The program on its terminal. Whatever the test does, the destructor
// leaves no process behind.
struct PtyProgram {
    PtyChild child;
    std::string output;     // everything it wrote to the terminal
    size_t scanned = 0;     // how far output was searched for requests to answer
    bool ended = false;
    int status = 0;         // its wait status, once ended
    PtyProgram() = default;
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;
    ~PtyProgram();
};

// Starts binary in dir with exactly env (TERM is added) on an 80 x 25
// terminal.
void StartProgram(PtyProgram& p, const std::string& binary, const std::filesystem::path& dir, std::vector<std::string> env);

// Waits up to `wait` for output and takes all there is; answers the
// terminal's device-attribute request as a terminal would, so that the
// start does not wait for it. False once the terminal is closed.
bool TakeOutput(PtyProgram& p, std::chrono::microseconds wait);

// Takes output for exactly this long.
void TakeOutputFor(PtyProgram& p, std::chrono::microseconds span);

// Waits until the output after byte `from` holds text.
bool WaitForText(PtyProgram& p, std::string_view text, size_t from, std::chrono::milliseconds timeout);

// The browser is up and has counted the work copy: it shows NUMBER OF
// AREAS and then the number of the last area.
bool WaitForBrowser(PtyProgram& p, int32_t areas, std::chrono::milliseconds timeout);

void Type(PtyProgram& p, std::string_view bytes);

// Waits until the program has ended and reaps it.
bool WaitForEnd(PtyProgram& p, std::chrono::milliseconds timeout);

// SIGKILL at once, then reaps it.
void KillNow(PtyProgram& p);

// "exit 0", "killed by signal 9", "still running".
std::string HowItEnded(const PtyProgram& p);
bool EndedByKill(const PtyProgram& p);

// An inotify watch on one path (a file or a directory).
struct FileWatch {
    int fd = -1;
    FileWatch() = default;
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;
    ~FileWatch();
};

bool Watch(FileWatch& w, const std::filesystem::path& path, uint32_t mask);

// Waits for the first event of the watch while taking the program's output.
bool WaitForEvent(PtyProgram& p, FileWatch& w, std::chrono::milliseconds timeout);

// The environment of the write-stopping library: LD_PRELOAD and its
// settings (see tests/shim/write_stop.cpp).
struct WriteStop {
    std::string files;                 // names whose writes count, ':' between them
    std::filesystem::path armFile;     // writes count once this exists
    long stopAt = 0;                   // 0: count only
    uint64_t seed = 0;
    std::filesystem::path log;
};
std::vector<std::string> WriteStopEnvironment(const WriteStop& stop);

struct LoggedWrite {
    long number = 0;
    std::string name;
    int64_t offset = 0;
    int64_t length = 0;
};

struct WriteStopLog {
    std::vector<LoggedWrite> writes;
    bool stopped = false;
    LoggedWrite stop;
    int64_t written = 0;  // of the stopped write
};

WriteStopLog ReadWriteStopLog(const std::filesystem::path& log);

// A file's bytes in one read (a 13 MB work copy is read after every run);
// empty when it cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path);

// One line for a message: "write 12 of FAREAS.DAX, 210432 bytes at 1234, stopped after 4096".
std::string DescribeStop(const WriteStopLog& log);
