// Preloaded into the real program by the kill tests: it stops the program
// inside one of its writes to chosen files, as SIGKILL stops a buffered
// write, and kills it there. The kernel copies a write into the page cache
// from low offsets to high and, once the kill is pending, ends the write at
// the next page boundary: the file then holds the write's bytes up to that
// boundary and its old bytes after it. A test can have the program killed
// at any moment of its own choosing with a timer, but hitting the inside of
// a 200 KB write that way is luck; this makes it a choice.
//
// Set in the environment (nothing set: every write passes untouched):
//   DAXOR_STOP_FILES  names (the last part of the path) of the files whose
//                     writes count, separated by ':'; a name ending in '*'
//                     stands for every name that begins with the rest
//   DAXOR_STOP_ARM    a path: writes count only from the first one made
//                     while a file of that name exists (the test creates
//                     it once the program is where the test wants it)
//   DAXOR_STOP_AT     the counted write (1 for the first) inside which the
//                     program stops; 0 or unset: none, the writes are only
//                     counted
//   DAXOR_STOP_SEED   picks the page boundary the write stops at
//   DAXOR_STOP_LOG    a file that gets, when the writes are only counted,
//                     a line for each, "write K NAME OFFSET LENGTH", and
//                     otherwise one for the stop, "stop K NAME OFFSET
//                     LENGTH WRITTEN" (a line per write would slow down
//                     every run that stops late in a long series)
//
// A write that spans no page boundary is done whole or not at all (which
// of the two also follows from the seed) before the kill.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int64_t kPageSize = 4096;

using WriteFn = ssize_t (*)(int, const void*, size_t);
using PwriteFn = ssize_t (*)(int, const void*, size_t, off_t);
using WritevFn = ssize_t (*)(int, const iovec*, int);
using PwritevFn = ssize_t (*)(int, const iovec*, int, off_t);

WriteFn RealWrite() {
    static const auto fn = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
    return fn;
}
PwriteFn RealPwrite() {
    static const auto fn = reinterpret_cast<PwriteFn>(dlsym(RTLD_NEXT, "pwrite64"));
    return fn;
}
WritevFn RealWritev() {
    static const auto fn = reinterpret_cast<WritevFn>(dlsym(RTLD_NEXT, "writev"));
    return fn;
}
PwritevFn RealPwritev() {
    static const auto fn = reinterpret_cast<PwritevFn>(dlsym(RTLD_NEXT, "pwritev64"));
    return fn;
}

struct Settings {
    std::vector<std::string> names;
    std::string armPath;
    long stopAt = 0;
    uint64_t seed = 0;
    std::string logPath;
};

Settings ReadSettings() {
    Settings s;
    if (const char* v = std::getenv("DAXOR_STOP_FILES")) {
        std::string all = v;
        size_t start = 0;
        while (start <= all.size()) {
            const size_t end = std::min(all.find(':', start), all.size());
            if (end > start) s.names.push_back(all.substr(start, end - start));
            start = end + 1;
        }
    }
    if (const char* v = std::getenv("DAXOR_STOP_ARM")) s.armPath = v;
    if (const char* v = std::getenv("DAXOR_STOP_AT")) s.stopAt = std::strtol(v, nullptr, 10);
    if (const char* v = std::getenv("DAXOR_STOP_SEED")) s.seed = std::strtoull(v, nullptr, 10);
    if (const char* v = std::getenv("DAXOR_STOP_LOG")) s.logPath = v;
    return s;
}

const Settings& TheSettings() {
    static const Settings s = ReadSettings();
    return s;
}

bool NameMatches(const char* name, const std::string& pattern) {
    if (!pattern.empty() && pattern.back() == '*') return std::strncmp(name, pattern.c_str(), pattern.size() - 1) == 0;
    return pattern == name;
}

// The last part of the path fd was opened by (or has since been renamed
// to) when writes to fd count, else nullptr. Nothing is allocated on this
// way, which every write of the program takes, the terminal's included.
const char* CountedName(int fd, char (&path)[4096]) {
    const Settings& s = TheSettings();
    if (s.names.empty()) return nullptr;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0 || path[0] != '/') return nullptr;
    path[n] = '\0';
    const char* name = std::strrchr(path, '/') + 1;
    for (const auto& pattern : s.names)
        if (NameMatches(name, pattern)) return name;
    return nullptr;
}

bool Armed() {
    static bool armed = false;
    if (!armed) {
        const std::string& path = TheSettings().armPath;
        armed = path.empty() || access(path.c_str(), F_OK) == 0;
    }
    return armed;
}

void Log(const std::string& line) {
    const std::string& path = TheSettings().logPath;
    if (path.empty()) return;
    static int fd = -1;
    if (fd < 0) fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) RealWrite()(fd, line.data(), line.size());
}

uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// How many bytes of a write of length bytes at offset go to the file
// before the stop: up to one of the page boundaries strictly inside it,
// or, when there is none, all or nothing.
size_t BytesBeforeStop(int64_t offset, size_t length) {
    const uint64_t r = Mix(TheSettings().seed);
    const int64_t end = offset + static_cast<int64_t>(length);
    const int64_t firstBoundary = (offset / kPageSize + 1) * kPageSize;
    if (firstBoundary >= end) return (r & 1) ? length : 0;
    const int64_t boundaries = (end - 1) / kPageSize - offset / kPageSize;
    const int64_t boundary = firstBoundary + static_cast<int64_t>(r % static_cast<uint64_t>(boundaries)) * kPageSize;
    return static_cast<size_t>(boundary - offset);
}

void WriteAllAt(int fd, const char* p, size_t n, int64_t offset) {
    size_t done = 0;
    while (done < n) {
        const ssize_t w = RealPwrite()(fd, p + done, n - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (w > 0) {
            done += static_cast<size_t>(w);
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
}

// Counts a write of the bytes at offset to fd; when it is the one to stop
// in, writes its first part and kills the program, and does not return.
void CountWrite(int fd, const char* name, const char* bytes, size_t length, int64_t offset) {
    if (!Armed()) return;
    static long counted = 0;
    ++counted;
    const long stopAt = TheSettings().stopAt;
    if (stopAt != 0 && counted != stopAt) return;
    const std::string where = std::to_string(counted) + " " + std::string(name) + " " + std::to_string(offset) + " " + std::to_string(length);
    if (stopAt == 0) {
        Log("write " + where + "\n");
        return;
    }
    const size_t written = BytesBeforeStop(offset, length);
    WriteAllAt(fd, bytes, written, offset);
    Log("stop " + where + " " + std::to_string(written) + "\n");
    kill(getpid(), SIGKILL);
    for (;;) pause();
}

int64_t CurrentOffset(int fd) {
    const off_t pos = lseek(fd, 0, SEEK_CUR);
    return pos < 0 ? 0 : static_cast<int64_t>(pos);
}

// A gathered write counts as one write of its bytes laid end to end.
std::vector<char> Gathered(const iovec* iov, int count) {
    std::vector<char> all;
    for (int i = 0; i < count; ++i) {
        const auto* p = static_cast<const char*>(iov[i].iov_base);
        all.insert(all.end(), p, p + iov[i].iov_len);
    }
    return all;
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t n) {
    char path[4096];
    if (const char* name = CountedName(fd, path)) CountWrite(fd, name, static_cast<const char*>(buf), n, CurrentOffset(fd));
    return RealWrite()(fd, buf, n);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) {
    char path[4096];
    if (const char* name = CountedName(fd, path)) CountWrite(fd, name, static_cast<const char*>(buf), n, offset);
    return RealPwrite()(fd, buf, n, offset);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off_t offset) { return pwrite(fd, buf, n, offset); }

ssize_t writev(int fd, const iovec* iov, int count) {
    char path[4096];
    if (const char* name = CountedName(fd, path)) {
        const std::vector<char> all = Gathered(iov, count);
        CountWrite(fd, name, all.data(), all.size(), CurrentOffset(fd));
    }
    return RealWritev()(fd, iov, count);
}

ssize_t pwritev(int fd, const iovec* iov, int count, off_t offset) {
    char path[4096];
    if (const char* name = CountedName(fd, path)) {
        const std::vector<char> all = Gathered(iov, count);
        CountWrite(fd, name, all.data(), all.size(), offset);
    }
    return RealPwritev()(fd, iov, count, offset);
}

ssize_t pwritev64(int fd, const iovec* iov, int count, off_t offset) { return pwritev(fd, iov, count, offset); }

}  // extern "C"
