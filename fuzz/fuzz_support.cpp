/*
 * Helpers for running the program over and over inside one fuzzer process. A target cuts its input
 * with the Take functions, which share and advance one position, resets the program's globals,
 * writes its files into the scratch directory and then calls the program's code. The scratch path,
 * made once per process, and the confinement root, which the replacement mkdir consults, carry
 * over from one run to the next. The two index functions turn raw file bytes into lists that can
 * be compared.
 */
#include "fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "app/browser.h"
#include "app/host_config.h"
#include "data/area_file.h"
#include "data/area_record.h"
#include "data/host_records.h"
#include "data/tag_set.h"
#include "editors/global_change.h"
#include "platform/console.h"
#include "platform/file_faults.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/pending_files.h"
#include "ui/dialogs.h"
#include "ui/field_editor.h"
#include "ui/progress_log.h"
#include "ui/screen_primitives.h"
#include "ui/window_stack.h"

namespace fs = std::filesystem;

namespace {
// Taken during static initialization, before main, so it still names the start directory after a
// target has changed to another one.
const std::string startDirectory = fs::current_path().string();
}

void ReturnToStartDirectory() {
    std::error_code ec;
    // The error_code form does not throw: StartDirectoryGuard calls this from its destructor,
    // where an escaping exception would end the process.
    fs::current_path(startDirectory, ec);
}

void FuzzFailure(const char* file, int line, const std::string& what) {
    ReturnToStartDirectory();
    std::fprintf(stderr, "\n%s:%d: fuzz check failed: %s\n", file, line, what.c_str());
    std::fflush(stderr);
    std::abort();
}

uint8_t TakeByte(ByteReader& r) { return r.pos < r.size ? r.data[r.pos++] : 0; }

uint16_t TakeWord(ByteReader& r) {
    // Read in its own statement because the operands of | have no fixed evaluation order. Bytes 34
    // 12 (hex) give 0x1234; a single byte left gives just the low half.
    const uint8_t lo = TakeByte(r);
    return static_cast<uint16_t>(lo | (TakeByte(r) << 8));
}

std::string TakeBytes(ByteReader& r, size_t count) {
    const size_t n = std::min(count, r.size - r.pos);
    std::string out(reinterpret_cast<const char*>(r.data + r.pos), n);
    r.pos += n;
    return out;
}

std::string TakeChunk(ByteReader& r) { return TakeBytes(r, TakeWord(r)); }

std::string TakeRest(ByteReader& r) { return TakeBytes(r, r.size - r.pos); }

bool AtEnd(const ByteReader& r) { return r.pos >= r.size; }

uint16_t KeyForByte(uint8_t b) {
    // The keys of the browser, the editors and the dialogs come first, the
    // most used twice, so that short scripts reach far; Shift+Tab and an
    // unused extended key stand for the keys the program ignores.
    static constexpr std::array<uint16_t, 32> kKeys = {
        key::Esc,   key::Enter, key::Up,      key::Down, key::Left,  key::Right, key::Home,      key::End,
        key::PgUp,  key::PgDn,  key::Ins,     key::Del,  key::F1,    key::F10,   key::Tab,       key::Backspace,
        key::Space, key::CtrlY, key::BackTab, 0xFF00,    key::Enter, key::Down,  key::Esc,       key::Up,
        key::F10,   key::Tab,   key::Space,   key::Del,  key::Enter, key::Down,  key::Backspace, key::F1,
    };
    // Bytes 0 to 31 index the table and the rest are characters: 27 is Del, not Esc, and 65 is A.
    // The zero TakeByte gives past the input's end comes out as Esc.
    if (b < kKeys.size()) return kKeys[b];
    return KeyCodeForChar(b);
}

namespace {
constexpr const char* kScratchPrefix = "daxor-fuzz-";

// Memory when the machine offers it: the program flushes every file it
// writes back, which on a disk would make the whole-program runs crawl.
fs::path ScratchBase() {
    const fs::path shm = "/dev/shm";
    if (access(shm.c_str(), W_OK | X_OK) == 0) return shm;
    return fs::temp_directory_path();
}

// Scratch directories carry their process's id; those of processes gone.
void RemoveStaleScratch() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(ScratchBase(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kScratchPrefix, 0) != 0) continue;
        // atol stops at the dash after the id, so daxor-fuzz-123-AbCdEf gives 123; a name without
        // digits there gives 0 and is left alone.
        const long pid = std::atol(name.c_str() + std::strlen(kScratchPrefix));
        // Signal 0 delivers nothing and only tests whether the process exists. ESRCH alone counts
        // as gone, since EPERM means a living process of another user.
        if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), ec);
    }
}
}  // namespace

const fs::path& FuzzScratch() {
    static const fs::path dir = [] {
        RemoveStaleScratch();
        std::string templ =
            (ScratchBase() / (kScratchPrefix + std::to_string(getpid()) + "-XXXXXX")).string();
        if (mkdtemp(templ.data()) == nullptr) FuzzFailure(__FILE__, __LINE__, "mkdtemp failed");
        // The real path, so that paths the program builds compare with it.
        const fs::path real = fs::canonical(templ);
        std::atexit([] {
            std::error_code ec;
            fs::current_path(fs::temp_directory_path(), ec);
            fs::remove_all(FuzzScratch(), ec);
        });
        return real;
    }();
    return dir;
}

void EmptyDirectory(const fs::path& dir) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) fs::remove_all(entry.path(), ec);
}

void WriteBytesTo(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    FUZZ_CHECK(out.good(), "cannot write " + path.string());
}

std::string ReadBytesFrom(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {
std::string confinedRoot;

bool InsideConfinement(const char* path) {
    if (confinedRoot.empty()) return true;
    std::error_code ec;
    fs::path p(path);
    if (p.is_relative()) p = fs::current_path(ec) / p;
    const std::string normal = p.lexically_normal().string();
    // The text is compared after .. is resolved, and the next character must end the path or be a
    // slash: with root /a/b, /a/b/c passes while /a/bc and /a/b/../c do not.
    return normal.compare(0, confinedRoot.size(), confinedRoot) == 0 &&
           (normal.size() == confinedRoot.size() || normal[confinedRoot.size()] == '/');
}
}  // namespace

// The comparison is by text, so root has to be a real path without a trailing slash, as
// FuzzScratch gives it. ResetProgramState does not lift the confinement.
void ConfineDirectoriesTo(const fs::path& root) { confinedRoot = root.empty() ? "" : root.lexically_normal().string(); }

// Every directory the program creates goes through mkdir: outside the
// confinement it fails as on a directory the sysop may not write, so that
// random keys typing "/x" or "..\.." create nothing on the machine.
extern "C" int mkdir(const char* path, mode_t mode) {
    if (!InsideConfinement(path)) {
        errno = EACCES;
        return -1;
    }
    // The system call is made directly because calling mkdir here would come back to this
    // function; syscall sets errno and returns -1 on failure, as mkdir does.
    return static_cast<int>(syscall(SYS_mkdirat, AT_FDCWD, path, mode));
}

std::set<int> OpenDescriptors() {
    std::set<int> fds;
    DIR* d = opendir("/proc/self/fd");
    if (d == nullptr) return fds;
    // The listing includes the descriptor opendir itself uses, which is closed below and must not
    // be reported as open.
    const int own = dirfd(d);
    while (const dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        const int fd = std::atoi(e->d_name);
        if (fd != own) fds.insert(fd);
    }
    closedir(d);
    return fds;
}

void CloseDescriptorsSince(const std::set<int>& before) {
    for (int fd : OpenDescriptors()) {
        if (!before.count(fd)) close(fd);
    }
}

void ResetProgramState() {
    if (AreaFile.fd >= 0) CloseFile(AreaFile);
    AreaFile = DataFile{};
    RemovePendingReplacements();
    EmptyWindowStack();
    fileFaults = FileFaults{};
    UntagAll();
    globalMask = 0;
    EditExit = exits::Stay;
    insertMode = true;
    textAttr = 0x07;
    topArea = 1;
    cursorRow = 1;
    areaCount = 0;
    taggedCount = 0;
    browserKey = 0;
    for (auto& d : rowDescriptions) d.clear();
    editRecord = AreaRecord{};
    // Emptied here, so a target sets configPath after the reset, not before.
    configPath.clear();
    configRecord = ConfigRecord{};
    progressLog = nullptr;
}

std::vector<IndexEntry> IndexEntriesOf(const std::string& indexBytes) {
    std::vector<IndexEntry> entries;
    // Only whole records count; a shorter tail is ignored.
    for (size_t at = 0; at + sizeof(IndexRecord) <= indexBytes.size(); at += sizeof(IndexRecord)) {
        IndexRecord rec;
        std::memcpy(&rec, indexBytes.data() + at, sizeof rec);
        entries.push_back({Text(rec.name), GetWord(rec.number)});
    }
    return entries;
}

std::vector<IndexEntry> IndexEntriesFor(const std::string& areaBytes) {
    std::vector<IndexEntry> entries{{"Sorted", 1}};
    // n also counts the unnamed records, so the numbers are positions in the area file: names A,
    // empty, B give A 0 and B 2.
    for (size_t at = 0, n = 0; at + kAreaRecordSize <= areaBytes.size(); at += kAreaRecordSize, ++n) {
        AreaRecord rec;
        std::memcpy(&rec, areaBytes.data() + at, sizeof rec);
        if (!IsEmpty(rec.fileName)) entries.push_back({Text(rec.fileName), static_cast<uint16_t>(n)});
    }
    return entries;
}
