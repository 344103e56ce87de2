#include "terminal/signals.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "terminal/tty.h"

namespace {

int pipeRead = -1, pipeWrite = -1;
volatile sig_atomic_t suspended = 0;  // restored for Ctrl+Z, to be set again on SIGCONT
volatile sig_atomic_t inSuspend = 0;  // OnSuspend is running
volatile sig_atomic_t continued = 0;  // a SIGCONT came since OnSuspend began

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kOtherSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};

struct Saved {
    int sig;
    struct sigaction old;
};
Saved savedActions[sizeof kFatalSignals / sizeof kFatalSignals[0] + sizeof kOtherSignals / sizeof kOtherSignals[0]];
size_t savedCount = 0;
struct sigaction suspendAction;

alignas(16) char altStack[64 * 1024];

void (*fatalSignalCleanup)() = nullptr;

void Notify(char what) {
    if (pipeWrite < 0) return;
    ssize_t r = write(pipeWrite, &what, 1);
    (void)r;  // a full pipe already holds a wake-up
}

// Back into raw mode and the program's screen after a suspend; the main
// loop redraws everything when it sees the byte on the pipe.
void Reenter() {
    ReenterScreen();
    suspended = 0;
    Notify('C');
}

void OnFatalSignal(int sig) {
    int savedErrno = errno;
    if (fatalSignalCleanup != nullptr) fatalSignalCleanup();
    if (ScreenActive()) {
        LeaveScreen(true);
        DiscardTypedInput();
    }
    // SA_RESETHAND has put back the default action; the signal is blocked
    // until this handler returns, and then it ends the process as it would
    // have without us (a crash signal also comes again from the faulting
    // instruction).
    signal(sig, SIG_DFL);
    raise(sig);
    errno = savedErrno;
}

// Ctrl+Z: the terminal as it was, stop, and on SIGCONT all set up again.
// The shell may see the process stopped (and send SIGCONT) before this
// handler has come to the stop itself, when the program runs under a
// wrapper the shell waits for instead; a SIGCONT seen already means that
// the stop is over before it began.
void OnSuspend(int) {
    int savedErrno = errno;
    inSuspend = 1;
    continued = 0;
    if (ScreenActive()) {
        LeaveScreen(true);
        suspended = 1;
    }
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    if (!continued) raise(SIGTSTP);  // stops here until SIGCONT
    // Continued (or never stopped: an orphaned process group ignores
    // SIGTSTP). In the background, setting the modes stops the process
    // again (SIGTTOU) until it is brought to the foreground.
    if (suspended) Reenter();
    sigaction(SIGTSTP, &suspendAction, nullptr);
    inSuspend = 0;
    errno = savedErrno;
}

void OnContinue(int) {
    int savedErrno = errno;
    continued = 1;
    if (inSuspend) {
        // OnSuspend, interrupted by this handler, sets the terminal up.
    } else if (suspended) {
        Reenter();
    } else if (ScreenActive()) {
        // Stopped from outside (SIGSTOP): the shell may have changed the
        // modes meanwhile, and the screen may show anything.
        RestoreRawModes();
        Notify('C');
    }
    errno = savedErrno;
}

void OnWindowChange(int) {
    int savedErrno = errno;
    Notify('W');
    errno = savedErrno;
}

void HandledSignals(sigset_t& set) {
    sigemptyset(&set);
    for (int s : kFatalSignals) sigaddset(&set, s);
    for (int s : kOtherSignals) sigaddset(&set, s);
}

void InstallHandler(int sig, void (*handler)(int), int flags, bool keepIgnored, bool blockOthers) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) != 0) return;
    if (keepIgnored && old.sa_handler == SIG_IGN && !(old.sa_flags & SA_SIGINFO)) return;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    // A fatal signal's restore is not interrupted by another signal's.
    if (blockOthers) {
        HandledSignals(sa.sa_mask);
    } else {
        sigemptyset(&sa.sa_mask);
    }
    sa.sa_flags = flags;
    if (sigaction(sig, &sa, nullptr) != 0) return;
    savedActions[savedCount++] = Saved{sig, old};
    if (sig == SIGTSTP) suspendAction = sa;
}

bool IsCrashSignal(int sig) {
    for (int s : kCrashSignals) {
        if (s == sig) return true;
    }
    return false;
}

}  // namespace

bool OpenSignalPipe(std::string& errorText) {
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        errorText = std::string("cannot create a pipe (") + std::strerror(errno) + ")";
        return false;
    }
    pipeRead = fds[0];
    pipeWrite = fds[1];
    return true;
}

void CloseSignalPipe() {
    if (pipeRead >= 0) close(pipeRead);
    if (pipeWrite >= 0) close(pipeWrite);
    pipeRead = pipeWrite = -1;
}

int SignalPipeFd() { return pipeRead; }

bool TakeSignalEvents() {
    char buf[64];
    bool any = false;
    for (;;) {
        ssize_t n = read(pipeRead, buf, sizeof buf);
        if (n > 0) {
            any = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return any;
    }
}

void BlockHandledSignals(sigset_t& oldMask) {
    sigset_t handled;
    HandledSignals(handled);
    sigprocmask(SIG_BLOCK, &handled, &oldMask);
}

void RestoreSignalMask(const sigset_t& oldMask) { sigprocmask(SIG_SETMASK, &oldMask, nullptr); }

void InstallSignalHandlers(void (*cleanup)()) {
    fatalSignalCleanup = cleanup;
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof altStack;
    ss.ss_flags = 0;
    const bool haveAltStack = sigaltstack(&ss, nullptr) == 0;
    savedCount = 0;
    suspended = 0;
    for (int sig : kFatalSignals) {
        const bool crash = IsCrashSignal(sig);
        const int flags = SA_RESETHAND | (crash && haveAltStack ? SA_ONSTACK : 0);
        InstallHandler(sig, OnFatalSignal, flags, !crash, true);
    }
    InstallHandler(SIGTSTP, OnSuspend, SA_RESTART, true, false);
    InstallHandler(SIGCONT, OnContinue, SA_RESTART, false, false);
    InstallHandler(SIGWINCH, OnWindowChange, SA_RESTART, false, false);
}

void RemoveSignalHandlers() {
    for (size_t i = 0; i < savedCount; ++i) sigaction(savedActions[i].sig, &savedActions[i].old, nullptr);
    savedCount = 0;
    suspended = 0;
}
