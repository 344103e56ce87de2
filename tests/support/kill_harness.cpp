/*
 * Drives a program on a pseudo-terminal and lets a test wait for text, for a file event or for the
 * program's end while its output keeps being taken. These waits go through PollBoth, which appends
 * what the terminal holds to PtyProgram::output and has attribute requests in it answered. Once
 * Reap has collected the exit status, ended keeps later calls from signalling or waiting for a pid
 * the system may have given to another process. The write-stop functions build the environment for
 * StartProgram and read back the log.
 */
#include "support/kill_harness.h"

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The request for the terminal's primary device attributes, and an answer
// of a VT220-class terminal.
constexpr std::string_view kAttributesRequest = "\x1b[c";
constexpr std::string_view kAttributesAnswer = "\x1b[?62;22c";

void AnswerRequests(PtyProgram& p) {
    // Backs up two bytes, one less than the request's length, to find a request split between two
    // reads. After 10 scanned bytes the search starts at 8; a request starting at 7 was already
    // whole last time, so none is answered twice.
    const size_t from = p.scanned >= kAttributesRequest.size() ? p.scanned - (kAttributesRequest.size() - 1) : 0;
    for (size_t at = p.output.find(kAttributesRequest, from); at != std::string::npos;
         at = p.output.find(kAttributesRequest, at + 1))
        Type(p, kAttributesAnswer);
    p.scanned = p.output.size();
}

timespec AsTimespec(std::chrono::nanoseconds d) {
    // A deadline can pass between the caller's check and this call, and ppoll rejects a negative
    // time. 1.5 s becomes 1 s and 500000000 ns.
    if (d.count() < 0) d = std::chrono::nanoseconds(0);
    timespec ts;
    ts.tv_sec = static_cast<time_t>(d.count() / 1000000000);
    ts.tv_nsec = static_cast<long>(d.count() % 1000000000);
    return ts;
}

// Reads what the terminal holds now; false once it is closed.
bool ReadAvailable(PtyProgram& p) {
    char buf[65536];
    const ssize_t n = read(p.child.master, buf, sizeof buf);
    // An interrupted or empty read leaves the terminal open. Any other error counts as closed;
    // Linux reports EIO on the master once the program's side is gone.
    if (n <= 0) return n < 0 && (errno == EINTR || errno == EAGAIN);
    p.output.append(buf, static_cast<size_t>(n));
    AnswerRequests(p);
    return true;
}

// Waits up to `wait` on the terminal and, when given, one more descriptor;
// takes the output. Sets `other` when that descriptor became readable.
bool PollBoth(PtyProgram& p, int otherFd, bool& other, std::chrono::nanoseconds wait) {
    pollfd fds[2] = {{p.child.master, POLLIN, 0}, {otherFd, POLLIN, 0}};
    const timespec ts = AsTimespec(wait);
    // With no second descriptor the count of 1 keeps ppoll from looking at fds[1].
    const int r = ppoll(fds, otherFd >= 0 ? 2 : 1, &ts, nullptr);
    other = false;
    if (r <= 0) return true;
    if (otherFd >= 0 && (fds[1].revents & POLLIN)) other = true;
    // A hangup can come while output is still waiting, so it leads to a read as well; closure is
    // reported only when that read fails.
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) return ReadAvailable(p);
    return true;
}

void Reap(PtyProgram& p, int options) {
    if (p.ended || p.child.pid <= 0) return;
    int status = 0;
    // With WNOHANG waitpid returns 0 while the program still runs, so ended is set only when a
    // status was really collected.
    if (waitpid(p.child.pid, &status, options) == p.child.pid) {
        p.ended = true;
        p.status = status;
    }
}

}  // namespace

std::string DaxorBinary() {
    if (const char* dir = std::getenv("DAXOR_BUILD_DIR")) return (fs::path(dir) / "daxor").string();
    std::error_code ec;
    // /proc/self/exe links to the running test program. If the link cannot be read, ec takes the
    // error instead of an exception and the result is plain "daxor".
    return (fs::read_symlink("/proc/self/exe", ec).parent_path() / "daxor").string();
}

std::string WriteStopShim() {
#ifdef DAXOR_WRITE_STOP_SHIM
    return DAXOR_WRITE_STOP_SHIM;
#else
    return "";
#endif
}

PtyProgram::~PtyProgram() {
    // A program already reaped is left alone. Otherwise the wait after the kill keeps a zombie
    // from staying behind.
    if (child.pid > 0 && !ended) {
        kill(child.pid, SIGKILL);
        waitpid(child.pid, nullptr, 0);
    }
    if (child.master >= 0) close(child.master);
}

void StartProgram(PtyProgram& p, const std::string& binary, const fs::path& dir, std::vector<std::string> env) {
    env.push_back("TERM=xterm");
    p.child = SpawnOnPty(binary, dir, env, 25, 80);
}

bool TakeOutput(PtyProgram& p, std::chrono::microseconds wait) {
    bool unused = false;
    return PollBoth(p, -1, unused, wait);
}

void TakeOutputFor(PtyProgram& p, std::chrono::microseconds span) {
    const auto until = Clock::now() + span;
    for (auto now = Clock::now(); now < until; now = Clock::now()) {
        bool unused = false;
        // On a closed terminal the poll would return at once each time, so the rest of the span is
        // slept through instead of spun away.
        if (!PollBoth(p, -1, unused, until - now)) {
            // The terminal is closed: nothing more to take, only the time to let pass.
            const timespec ts = AsTimespec(until - Clock::now());
            nanosleep(&ts, nullptr);
            return;
        }
    }
}

bool WaitForText(PtyProgram& p, std::string_view text, size_t from, std::chrono::milliseconds timeout) {
    const auto until = Clock::now() + timeout;
    while (p.output.find(text, from) == std::string::npos) {
        // Each turn waits at most 20 ms and then searches again from the same byte, so text that
        // arrives in several reads is still found. A closed terminal ends the wait before the
        // timeout.
        if (Clock::now() >= until || !TakeOutput(p, std::chrono::milliseconds(20))) return p.output.find(text, from) != std::string::npos;
    }
    return true;
}

bool WaitForBrowser(PtyProgram& p, int32_t areas, std::chrono::milliseconds timeout) {
    const auto until = Clock::now() + timeout;
    if (!WaitForText(p, "NUMBER OF AREAS", 0, timeout)) return false;
    const size_t label = p.output.find("NUMBER OF AREAS");
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    // Areas count from 0, so 11 areas wait for "10 "; the blank keeps the start of a longer number
    // such as "100" from matching. Both waits share one timeout, and if the label used it up, the
    // output already taken is still searched once.
    return WaitForText(p, std::to_string(areas - 1) + " ", label, left);
}

void Type(PtyProgram& p, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part of the bytes; done marks where the next one goes on.
        const ssize_t w = write(p.child.master, bytes.data() + done, bytes.size() - done);
        if (w <= 0) {
            if (w < 0 && errno == EINTR) continue;
            return;  // the terminal is closed: the program has gone
        }
        done += static_cast<size_t>(w);
    }
}

bool WaitForEnd(PtyProgram& p, std::chrono::milliseconds timeout) {
    const auto until = Clock::now() + timeout;
    for (;;) {
        Reap(p, WNOHANG);
        if (p.ended) return true;
        if (Clock::now() >= until) return false;
        // The terminal can close shortly before the program can be reaped. The poll no longer
        // waits then, so a 1 ms pause keeps the loop from spinning.
        if (!TakeOutput(p, std::chrono::milliseconds(5))) {
            const timespec ts = AsTimespec(std::chrono::milliseconds(1));
            nanosleep(&ts, nullptr);
        }
    }
}

void KillNow(PtyProgram& p) {
    if (p.child.pid <= 0 || p.ended) return;
    kill(p.child.pid, SIGKILL);
    // Blocks until the process is gone, so it can write nothing more to its files once KillNow
    // returns.
    Reap(p, 0);
}

std::string HowItEnded(const PtyProgram& p) {
    if (!p.ended) return "still running";
    if (WIFEXITED(p.status)) return "exit " + std::to_string(WEXITSTATUS(p.status));
    if (WIFSIGNALED(p.status)) return "killed by signal " + std::to_string(WTERMSIG(p.status));
    return "wait status " + std::to_string(p.status);
}

bool EndedByKill(const PtyProgram& p) { return p.ended && WIFSIGNALED(p.status) && WTERMSIG(p.status) == SIGKILL; }

FileWatch::~FileWatch() {
    if (fd >= 0) close(fd);
}

bool Watch(FileWatch& w, const fs::path& path, uint32_t mask) {
    // Non-blocking, because WaitForEvent reads until the queue is empty and would otherwise hang
    // on the last read. Only events after the watch is set are seen, so it must be in place before
    // the action it waits for.
    w.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    return w.fd >= 0 && inotify_add_watch(w.fd, path.c_str(), mask) >= 0;
}

bool WaitForEvent(PtyProgram& p, FileWatch& w, std::chrono::milliseconds timeout) {
    const auto until = Clock::now() + timeout;
    for (auto now = Clock::now(); now < until; now = Clock::now()) {
        bool event = false;
        const bool open = PollBoth(p, w.fd, event, until - now);
        // Looked at before the closed terminal, so an event that comes together with the program's
        // end still counts.
        if (event) {
            alignas(inotify_event) char buf[4096];
            // Empties the whole queue: events that have piled up count as one, and the next call
            // waits for a later one.
            while (read(w.fd, buf, sizeof buf) > 0) {
            }
            return true;
        }
        // With the terminal closed the program has gone: no event will come.
        if (!open) return false;
    }
    return false;
}

std::vector<std::string> WriteStopEnvironment(const WriteStop& stop) {
    return {"LD_PRELOAD=" + WriteStopShim(),
            "DAXOR_STOP_FILES=" + stop.files,
            "DAXOR_STOP_ARM=" + stop.armFile.string(),
            "DAXOR_STOP_AT=" + std::to_string(stop.stopAt),
            "DAXOR_STOP_SEED=" + std::to_string(stop.seed),
            "DAXOR_STOP_LOG=" + stop.log.string()};
}

WriteStopLog ReadWriteStopLog(const fs::path& log) {
    WriteStopLog out;
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind;
        LoggedWrite w;
        // "write 12 FAREAS.DAX 1234 210432" is write 12, at offset 1234, of 210432 bytes; a "stop"
        // line adds how many bytes were written. A line lacking one of the first five fields is
        // skipped.
        fields >> kind >> w.number >> w.name >> w.offset >> w.length;
        if (!fields) continue;
        if (kind == "write") {
            out.writes.push_back(w);
        } else if (kind == "stop") {
            out.stopped = true;
            out.stop = w;
            fields >> out.written;
        }
    }
    return out;
}

std::string DescribeStop(const WriteStopLog& log) {
    if (!log.stopped) return "no write was stopped";
    return "write " + std::to_string(log.stop.number) + " of " + log.stop.name + ", " + std::to_string(log.stop.length) +
           " bytes at " + std::to_string(log.stop.offset) + ", stopped after " + std::to_string(log.written);
}

std::vector<uint8_t> ReadFileBytes(const fs::path& path) {
    // Opened at the end so that tellg gives the size for a single read; a read that comes up short
    // returns empty, like a file that cannot be opened.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in) return {};
    return bytes;
}
