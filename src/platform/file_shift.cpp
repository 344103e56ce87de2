#include "platform/file_shift.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/backend.h"
#include "platform/file_faults.h"

namespace {

// A page of the file under the mapping that cannot be read or written (a
// disk error, no room on a file system that copies on write) raises
// SIGBUS in the middle of a copy; the handler jumps back out of it, so that
// the program ends with an I/O failure instead of a crash.
sigjmp_buf busEscape;
volatile sig_atomic_t copying = 0;

void OnBusError(int) {
    if (copying) siglongjmp(busEscape, 1);
    signal(SIGBUS, SIG_DFL);
    raise(SIGBUS);
}

// The bus-error handler for as long as one copy lasts; the one before it
// (the terminal's, which restores it on a crash) comes back afterwards.
struct BusErrorGuard {
    struct sigaction old {};
    BusErrorGuard() {
        struct sigaction sa {};
        sa.sa_handler = OnBusError;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_NODEFER;
        sigaction(SIGBUS, &sa, &old);
    }
    ~BusErrorGuard() { sigaction(SIGBUS, &old, nullptr); }
    BusErrorGuard(const BusErrorGuard&) = delete;
    BusErrorGuard& operator=(const BusErrorGuard&) = delete;
};

// Marks the copy as under way for the bus-error handler, whichever way it
// is left.
struct Copying {
    Copying() { copying = 1; }
    ~Copying() { copying = 0; }
    Copying(const Copying&) = delete;
    Copying& operator=(const Copying&) = delete;
};

// The units from the top down. A stop the tests ask for lands a unit's
// first bytes only, as a kill in the middle of a copy would.
void CopyUnitsDown(uint8_t* base, int64_t from, int64_t length, int64_t shift, int64_t unit, DataFile& f) {
    for (int64_t at = from + length - unit; at >= from; at -= unit) {
        if (FaultStopsWrite()) {
            std::memcpy(base + at + shift, base + at, FaultBytesBeforeStop(at + shift, static_cast<size_t>(unit)));
            IoFailure(EIO, f.name);
        }
        std::memcpy(base + at + shift, base + at, static_cast<size_t>(unit));
    }
}

}  // namespace

FileWindow::~FileWindow() { CloseFileWindow(*this); }

void CloseFileWindow(FileWindow& window) {
    if (window.at != nullptr) munmap(window.at, window.span);
    window.file = nullptr;
    window.at = nullptr;
    window.span = 0;
    window.start = 0;
    window.device = 0;
    window.inode = 0;
}

bool WindowMaps(const FileWindow& window, const DataFile& f) {
    struct stat st;
    return window.at != nullptr && f.fd >= 0 && fstat(f.fd, &st) == 0 && st.st_dev == window.device &&
           st.st_ino == window.inode;
}

bool OpenFileWindow(DataFile& f, int64_t from, int64_t end, FileWindow& window) {
    CloseFileWindow(window);
    struct stat st;
    if (fstat(f.fd, &st) != 0) return false;
    const int64_t page = sysconf(_SC_PAGESIZE);
    const int64_t start = from / page * page;
    const auto span = static_cast<size_t>(end - start);
    void* at = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_SHARED, f.fd, static_cast<off_t>(start));
    if (at == MAP_FAILED) return false;
    window.file = &f;
    window.at = at;
    window.device = st.st_dev;
    window.inode = st.st_ino;
    window.span = span;
    window.start = start;
    return true;
}

void ShiftBytesUp(FileWindow& window, int64_t from, int64_t length, int64_t shift, int64_t unit) {
    if (length <= 0) return;
    uint8_t* const base = static_cast<uint8_t*>(window.at) - window.start;
    const BusErrorGuard guard;
    if (sigsetjmp(busEscape, 1) != 0) {
        copying = 0;
        IoFailure(EIO, window.file->name);
    }
    const Copying marked;
    CopyUnitsDown(base, from, length, shift, unit, *window.file);
}

void RunInWindow(FileWindow& window, const std::function<void(uint8_t* base)>& work) {
    uint8_t* const base = static_cast<uint8_t*>(window.at) - window.start;
    const BusErrorGuard guard;
    if (sigsetjmp(busEscape, 1) != 0) {
        copying = 0;
        IoFailure(EIO, window.file->name);
    }
    const Copying marked;
    work(base);
}

void PrepareWindowForWrites(FileWindow& window, int64_t from, int64_t end) {
#ifdef MADV_POPULATE_WRITE
    const int64_t page = sysconf(_SC_PAGESIZE);
    const int64_t first = std::max(from, window.start) / page * page;
    const int64_t last = std::min(end, window.start + static_cast<int64_t>(window.span));
    if (last <= first) return;
    // A failure leaves the pages to fault in one by one; the bytes are the
    // same either way.
    madvise(static_cast<uint8_t*>(window.at) + (first - window.start), static_cast<size_t>(last - first),
            MADV_POPULATE_WRITE);
#else
    (void)window, (void)from, (void)end;
#endif
}

void CopyInWindow(FileWindow& window, uint8_t* base, int64_t from, int64_t to, size_t n) {
    if (FaultStopsWrite()) {
        std::memcpy(base + to, base + from, FaultBytesBeforeStop(to, n));
        IoFailure(EIO, window.file->name);
    }
    std::memcpy(base + to, base + from, n);
}
