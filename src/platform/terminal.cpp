// The real-terminal back end: /dev/tty in raw mode on the alternate screen,
// terminfo for what the terminal is, poll() for keys, a self-pipe for the
// signals that need the main loop, and a restore on every way out.
//
// Decisions:
// - Keys: both the normal and the application (keypad-transmit) forms are
//   decoded, so smkx is never sent and nothing has to be undone for it.
// - ISIG stays on: Ctrl+C, Ctrl+\ and Ctrl+Z are signals, and each of them
//   restores the terminal first. IXON, ICRNL, IEXTEN, ECHO, ICANON and OPOST
//   are off; characters are 8 bits.
// - Colours: NO_COLOR (non-empty) gives none; COLORTERM truecolor/24bit gives
//   true colour (not on the Linux console or a terminfo entry without
//   colours); 256 colours or more give the 256-colour palette, whose entries
//   16..255 are the same everywhere, so the VGA colours (brown included) look
//   as they should whatever theme the terminal has; 16 or more, or a name
//   starting with xterm, rxvt or tmux, give the 16 ANSI colours; 8 (linux,
//   screen, ...) give 8; an unknown terminal type is taken as 8 colours;
//   fewer colours give monochrome.
// - Cursor shapes (DECSCUSR): when terminfo has Ss, or TERM starts with
//   xterm, tmux, rxvt, alacritty, kitty or foot, or VTE_VERSION,
//   KONSOLE_VERSION or TMUX is set (tmux passes the shape on to the terminal
//   it runs in, whatever TERM it gives its panes). GNU screen drops them, so
//   TERM=screen* outside tmux gets none. TERM=linux uses the console's own
//   cursor sequences. The way out restores the shape with CSI 0 SP q (the
//   terminal's configured default), not terminfo's Se, which for xterm and
//   tmux is CSI 2 SP q (a steady block).
// - Esc is told from the start of a sequence by waiting 20 ms after the last
//   byte; DAXOR_ESC_DELAY (milliseconds, 0..10000) sets another wait for
//   slow links.
// - A terminal that cannot be written to or read from any more (EIO, hangup)
//   ends the program: what can be restored is, a line goes to standard
//   error, and the exit code is 1.
#include "platform/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/term_input.h"
#include "platform/term_output.h"

// Last: its capability macros (lines, columns, bell, ...) must not meet the
// headers above.
#include <term.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDefaultEscDelayMs = 20;

// ---- state of the open terminal (main program only) ----
bool isOpen = false;
bool atexitRegistered = false;
TermCaps caps;
OutputState outState;
KeyDecoder decoder;
int escDelayMs = kDefaultEscDelayMs;
int fallbackRows = 25, fallbackCols = 80;
Clock::time_point lastByteAt;
bool escWaitDone = false;  // the Esc wait for the pending bytes has been used up
bool redrawPending = false;
std::vector<uint8_t> lastGrid(kScreenBytes, 0);
bool haveLastGrid = false;
int lastCursorRow = 1, lastCursorCol = 1;
CursorLook lastLook = CursorLook::Normal;

// ---- shared with the signal handlers: fixed before they are installed ----
int ttyFd = -1;
int pipeRead = -1, pipeWrite = -1;
termios originalModes{}, rawModes{};
// The bytes that enter our screen (alternate screen) and that leave it
// again (cancel a half-sent sequence, reset attributes and cursor, normal
// screen). The normal close skips the leading CAN.
char enterBytes[256];
size_t enterLength = 0;
char leaveBytes[512];
size_t leaveLength = 0;
volatile sig_atomic_t terminalActive = 0;  // raw mode and alternate screen are on
volatile sig_atomic_t suspended = 0;       // restored for Ctrl+Z, to be set again on SIGCONT

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kOtherSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};

struct Saved {
    int sig;
    struct sigaction old;
    bool installed;
};
Saved savedActions[sizeof kFatalSignals / sizeof kFatalSignals[0] + sizeof kOtherSignals / sizeof kOtherSignals[0]];
size_t savedCount = 0;
struct sigaction suspendAction;

alignas(16) char altStack[64 * 1024];

// ---- async-signal-safe helpers ----

void WriteRaw(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
}

void Notify(char what) {
    if (pipeWrite < 0) return;
    ssize_t r = write(pipeWrite, &what, 1);
    (void)r;  // a full pipe already holds a wake-up
}

// Leaves our screen and modes; async-signal-safe.
void LeaveTerminal(bool fromSignal) {
    if (!terminalActive) return;
    if (fromSignal) {
        WriteRaw(ttyFd, leaveBytes, leaveLength);
    } else {
        WriteRaw(ttyFd, leaveBytes + 1, leaveLength - 1);
    }
    tcsetattr(ttyFd, fromSignal ? TCSANOW : TCSADRAIN, &originalModes);
    terminalActive = 0;
}

// Back into raw mode and the alternate screen after a suspend; the main
// loop redraws everything when it sees the byte on the pipe.
void ReenterTerminal() {
    tcsetattr(ttyFd, TCSANOW, &rawModes);
    WriteRaw(ttyFd, enterBytes, enterLength);
    suspended = 0;
    terminalActive = 1;
    Notify('C');
}

void OnFatalSignal(int sig) {
    int savedErrno = errno;
    // Half-written replacements would stay beside the board's files, as
    // large as they are, and fill a nearly full disk for the next session.
    RemovePendingReplacements();
    if (terminalActive) {
        LeaveTerminal(true);
        tcflush(ttyFd, TCIFLUSH);
    }
    // SA_RESETHAND has put back the default action; the signal is blocked
    // until this handler returns, and then it ends the process as it would
    // have without us (a crash signal also comes again from the faulting
    // instruction).
    signal(sig, SIG_DFL);
    raise(sig);
    errno = savedErrno;
}

volatile sig_atomic_t inSuspend = 0;  // OnSuspend is running
volatile sig_atomic_t continued = 0;  // a SIGCONT came since OnSuspend began

// Ctrl+Z: the terminal as it was, stop, and on SIGCONT all set up again.
// The shell may see the process stopped (and send SIGCONT) before this
// handler has come to the stop itself, when the program runs under a
// wrapper the shell waits for instead; a SIGCONT seen already means that
// the stop is over before it began.
void OnSuspend(int) {
    int savedErrno = errno;
    inSuspend = 1;
    continued = 0;
    bool wasActive = terminalActive != 0;
    if (wasActive) {
        LeaveTerminal(true);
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
    if (suspended) ReenterTerminal();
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
        ReenterTerminal();
    } else if (terminalActive) {
        // Stopped from outside (SIGSTOP): the shell may have changed the
        // modes meanwhile, and the screen may show anything.
        tcsetattr(ttyFd, TCSANOW, &rawModes);
        Notify('C');
    }
    errno = savedErrno;
}

void OnWindowChange(int) {
    int savedErrno = errno;
    Notify('W');
    errno = savedErrno;
}

// ---- main-program helpers ----

std::string Capability(const char* name) {
    char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return "";
    // Drop padding ($<5>, $<2*/>): delays a terminal emulator never needs.
    std::string out;
    for (const char* p = s; *p;) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = std::strchr(p, '>');
            if (end) {
                p = end + 1;
                continue;
            }
        }
        out += *p++;
    }
    return out;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

void TerminalSize(int& rowsOut, int& colsOut) {
    winsize ws{};
    if (ioctl(ttyFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rowsOut = ws.ws_row;
        colsOut = ws.ws_col;
    } else {
        rowsOut = fallbackRows;
        colsOut = fallbackCols;
    }
}

[[noreturn]] void TerminalLost(const char* what, int err) {
    TerminalClose();
    std::fprintf(stderr, "daxor: the terminal failed (%s: %s)\n", what, std::strerror(err));
    std::exit(1);
}

void WriteOrFail(const std::string& bytes) {
    const char* p = bytes.data();
    size_t n = bytes.size();
    while (n > 0) {
        ssize_t w = write(ttyFd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd pfd{ttyFd, POLLOUT, 0};
                poll(&pfd, 1, 100);
                continue;
            }
            TerminalLost("write", errno);
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
}

void Draw(const uint8_t* grid, int row, int col, CursorLook look) {
    std::string frame;
    frame.reserve(8192);
    AppendFrame(frame, outState, caps, grid, row, col, look);
    if (!frame.empty()) WriteOrFail(frame);
}

// Takes the wake-ups the signal handlers left: a new size or a resume means
// that the terminal's contents are unknown and the next frame repaints all.
void HandleSignalEvents() {
    char buf[64];
    bool repaint = false;
    for (;;) {
        ssize_t n = read(pipeRead, buf, sizeof buf);
        if (n > 0) {
            repaint = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    if (!repaint) return;
    int r = 0, c = 0;
    TerminalSize(r, c);
    InvalidateOutput(outState, r, c);
    redrawPending = true;
}

void RedrawIfPending() {
    if (!redrawPending) return;
    redrawPending = false;
    if (haveLastGrid) Draw(lastGrid.data(), lastCursorRow, lastCursorCol, lastLook);
}

void AddTerminfoKeys() {
    struct Named {
        const char* cap;
        uint16_t code;
    };
    static const Named keys[] = {
        {"kcuu1", key::Up},   {"kcud1", key::Down}, {"kcub1", key::Left}, {"kcuf1", key::Right},
        {"khome", key::Home}, {"kend", key::End},   {"kich1", key::Ins},  {"kdch1", key::Del},
        {"kpp", key::PgUp},   {"knp", key::PgDn},   {"kf1", 0x3B00},      {"kf2", 0x3C00},
        {"kf3", 0x3D00},      {"kf4", 0x3E00},      {"kf5", 0x3F00},      {"kf6", 0x4000},
        {"kf7", 0x4100},      {"kf8", 0x4200},      {"kf9", 0x4300},      {"kf10", 0x4400},
        {"kbs", key::Backspace}, {"kcbt", 0x0F00},
    };
    for (const Named& k : keys) {
        std::string seq = Capability(k.cap);
        if (seq.empty()) continue;
        // Only escape sequences, and kbs as a single control byte: an entry
        // naming a character (kcub1=^H on old terminals) would take the key
        // the character stands for away.
        bool backspace = std::strcmp(k.cap, "kbs") == 0 && (seq == "\x08" || seq == "\x7f");
        if (seq[0] != '\x1b' && !backspace) continue;
        if (seq == "\x1b") continue;
        AddKeySequence(decoder, seq, k.code);
    }
}

void HandledSignals(sigset_t& set);

void InstallHandler(int sig, void (*handler)(int), int flags, bool keepIgnored, bool blockOthers) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) != 0) return;
    // A signal the program was started with ignored (nohup, a background job
    // without job control) stays ignored.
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
    savedActions[savedCount++] = Saved{sig, old, true};
    if (sig == SIGTSTP) suspendAction = sa;
}

void HandledSignals(sigset_t& set) {
    sigemptyset(&set);
    for (int s : kFatalSignals) sigaddset(&set, s);
    for (int s : kOtherSignals) sigaddset(&set, s);
}

bool IsCrashSignal(int sig) {
    for (int s : kCrashSignals) {
        if (s == sig) return true;
    }
    return false;
}

void CopyInto(char* dest, size_t capacity, size_t& length, const std::string& src) {
    length = std::min(src.size(), capacity);
    std::memcpy(dest, src.data(), length);
}

}  // namespace

bool TerminalOpen() {
    if (isOpen) return true;
    ttyFd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (ttyFd < 0) {
        std::fprintf(stderr, "daxor: no terminal to run on (/dev/tty: %s)\n", std::strerror(errno));
        return false;
    }
    if (tcgetattr(ttyFd, &originalModes) != 0) {
        std::fprintf(stderr, "daxor: /dev/tty is not a terminal (%s)\n", std::strerror(errno));
        close(ttyFd);
        ttyFd = -1;
        return false;
    }

    // What the terminal is.
    const char* termEnv = std::getenv("TERM");
    std::string term = termEnv ? termEnv : "";
    int setupError = 0;
    bool haveTerminfo = !term.empty() && setupterm(nullptr, ttyFd, &setupError) == 0;  // OK
    if (haveTerminfo && Capability("cup").empty()) {
        std::fprintf(stderr, "daxor: the terminal type \"%s\" cannot place the cursor; run it in a full-screen terminal\n",
                     term.c_str());
        close(ttyFd);
        ttyFd = -1;
        return false;
    }
    int colours = haveTerminfo ? tigetnum("colors") : -1;
    fallbackRows = 25;
    fallbackCols = 80;
    if (haveTerminfo) {
        if (tigetnum("lines") > 0) fallbackRows = tigetnum("lines");
        if (tigetnum("cols") > 0) fallbackCols = tigetnum("cols");
    }

    caps = TermCaps{};
    caps.linuxConsole = term == "linux";
    bool nameAnsi16 = StartsWith(term, "xterm") || StartsWith(term, "rxvt") || StartsWith(term, "tmux");
    const char* colorTerm = std::getenv("COLORTERM");
    bool trueColour = colorTerm && (std::strcmp(colorTerm, "truecolor") == 0 || std::strcmp(colorTerm, "24bit") == 0);
    if (EnvSet("NO_COLOR")) {
        caps.depth = ColorDepth::None;
    } else if (trueColour && !caps.linuxConsole && (!haveTerminfo || colours >= 8)) {
        caps.depth = ColorDepth::TrueColor;
    } else if (colours >= 256) {
        caps.depth = ColorDepth::Color256;
    } else if (colours >= 16 || nameAnsi16) {
        caps.depth = ColorDepth::Ansi16;
    } else if (colours >= 8 || !haveTerminfo) {
        caps.depth = ColorDepth::Ansi8;
    } else {
        caps.depth = ColorDepth::None;
    }
    std::string shapeSet = haveTerminfo ? Capability("Ss") : "";
    caps.cursorShapes = !caps.linuxConsole &&
                        (!shapeSet.empty() || StartsWith(term, "xterm") || StartsWith(term, "tmux") ||
                         StartsWith(term, "rxvt") || StartsWith(term, "alacritty") || StartsWith(term, "kitty") ||
                         StartsWith(term, "foot") || EnvSet("VTE_VERSION") || EnvSet("KONSOLE_VERSION") ||
                         EnvSet("TMUX"));
    // Left empty, so that the way out sends CSI 0 SP q, the user's own
    // cursor: terminfo's Se for xterm and tmux is CSI 2 SP q, a steady
    // block whatever the terminal was set to show.
    caps.cursorShapeReset.clear();

    decoder = KeyDecoder{};
    if (haveTerminfo) AddTerminfoKeys();

    escDelayMs = kDefaultEscDelayMs;
    if (const char* delay = std::getenv("DAXOR_ESC_DELAY"); delay && *delay) {
        char* end = nullptr;
        long v = std::strtol(delay, &end, 10);
        if (end && *end == '\0' && v >= 0 && v <= 10000) escDelayMs = static_cast<int>(v);
    }

    // The sequences the handlers write.
    std::string enter = haveTerminfo ? Capability("smcup") : "";
    std::string leave = haveTerminfo ? Capability("rmcup") : "";
    if (enter.empty()) {
        // No alternate screen known (the Linux console has none): ask for
        // xterm's anyway, and clear on the way out so that nothing is left.
        enter = "\x1b[?1049h";
        leave = "\x1b[H\x1b[2J\x1b[?1049l";
    }
    CopyInto(enterBytes, sizeof enterBytes, enterLength, enter);
    CopyInto(leaveBytes, sizeof leaveBytes, leaveLength, "\x18" + ResetSequence(caps) + leave);

    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        std::fprintf(stderr, "daxor: cannot create a pipe (%s)\n", std::strerror(errno));
        close(ttyFd);
        ttyFd = -1;
        return false;
    }
    pipeRead = fds[0];
    pipeWrite = fds[1];

    rawModes = originalModes;
    rawModes.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    rawModes.c_oflag &= ~OPOST;
    rawModes.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);
    rawModes.c_lflag |= ISIG;
    rawModes.c_cflag &= ~(CSIZE | PARENB);
    rawModes.c_cflag |= CS8;
    rawModes.c_cc[VMIN] = 1;
    rawModes.c_cc[VTIME] = 0;

    // Handlers first, with the signals held back until the terminal is set
    // up, so that no signal finds it half done.
    sigset_t handled, oldMask;
    HandledSignals(handled);
    sigprocmask(SIG_BLOCK, &handled, &oldMask);

    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof altStack;
    ss.ss_flags = 0;
    bool haveAltStack = sigaltstack(&ss, nullptr) == 0;
    savedCount = 0;
    for (int sig : kFatalSignals) {
        bool crash = IsCrashSignal(sig);
        int flags = SA_RESETHAND | (crash && haveAltStack ? SA_ONSTACK : 0);
        InstallHandler(sig, OnFatalSignal, flags, !crash, true);
    }
    InstallHandler(SIGTSTP, OnSuspend, SA_RESTART, true, false);
    InstallHandler(SIGCONT, OnContinue, SA_RESTART, false, false);
    InstallHandler(SIGWINCH, OnWindowChange, SA_RESTART, false, false);

    if (tcsetattr(ttyFd, TCSADRAIN, &rawModes) != 0) {
        int err = errno;
        for (size_t i = 0; i < savedCount; ++i) sigaction(savedActions[i].sig, &savedActions[i].old, nullptr);
        savedCount = 0;
        sigprocmask(SIG_SETMASK, &oldMask, nullptr);
        close(pipeRead);
        close(pipeWrite);
        pipeRead = pipeWrite = -1;
        close(ttyFd);
        ttyFd = -1;
        std::fprintf(stderr, "daxor: cannot set the terminal's modes (%s)\n", std::strerror(err));
        return false;
    }
    WriteRaw(ttyFd, enterBytes, enterLength);
    terminalActive = 1;
    suspended = 0;
    isOpen = true;

    int r = 0, c = 0;
    TerminalSize(r, c);
    InvalidateOutput(outState, r, c);
    haveLastGrid = false;
    redrawPending = false;
    escWaitDone = false;
    lastByteAt = Clock::now();

    if (!atexitRegistered) {
        atexitRegistered = true;
        std::atexit(TerminalClose);
    }
    sigprocmask(SIG_SETMASK, &oldMask, nullptr);
    return true;
}

void TerminalClose() {
    if (!isOpen) return;
    sigset_t handled, oldMask;
    HandledSignals(handled);
    sigprocmask(SIG_BLOCK, &handled, &oldMask);
    LeaveTerminal(false);
    suspended = 0;
    // Keys typed but not read would land in the shell.
    tcflush(ttyFd, TCIFLUSH);
    for (size_t i = 0; i < savedCount; ++i) sigaction(savedActions[i].sig, &savedActions[i].old, nullptr);
    savedCount = 0;
    close(pipeRead);
    close(pipeWrite);
    pipeRead = pipeWrite = -1;
    close(ttyFd);
    ttyFd = -1;
    isOpen = false;
    decoder.pending.clear();
    haveLastGrid = false;
    // Signals that came meanwhile now meet the program's old handlers.
    sigprocmask(SIG_SETMASK, &oldMask, nullptr);
}

void TerminalPresent(const uint8_t* grid, int cursorRow, int cursorCol, CursorLook look) {
    if (!isOpen) return;
    if (grid != lastGrid.data()) std::memcpy(lastGrid.data(), grid, kScreenBytes);
    haveLastGrid = true;
    lastCursorRow = cursorRow;
    lastCursorCol = cursorCol;
    lastLook = look;
    HandleSignalEvents();
    redrawPending = false;  // this frame is the redraw
    Draw(lastGrid.data(), cursorRow, cursorCol, look);
}

void TerminalReadKeys(int timeoutMs, std::deque<uint16_t>& keys) {
    if (!isOpen) return;
    const size_t before = keys.size();
    const Clock::time_point start = Clock::now();
    bool polled = false;
    for (;;) {
        HandleSignalEvents();
        RedrawIfPending();

        uint16_t code = 0;
        while (NextKey(decoder, false, code)) keys.push_back(code);
        Clock::time_point now = Clock::now();
        auto sinceByte = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastByteAt).count();
        if (!decoder.pending.empty() && !escWaitDone && sinceByte >= escDelayMs) {
            while (NextKey(decoder, true, code)) keys.push_back(code);
            // What is still pending (a sequence cut after its introducer)
            // waits for the byte that ends it.
            escWaitDone = true;
        }
        if (keys.size() > before) return;

        int wait = -1;
        if (timeoutMs >= 0) {
            auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
            long long left = timeoutMs - elapsed;
            if (left <= 0 && polled) return;
            wait = static_cast<int>(std::max<long long>(left, 0));
        }
        if (!decoder.pending.empty() && !escWaitDone) {
            int escLeft = static_cast<int>(std::max<long long>(escDelayMs - sinceByte, 0));
            wait = wait < 0 ? escLeft : std::min(wait, escLeft);
        }

        pollfd fds[2] = {{ttyFd, POLLIN, 0}, {pipeRead, POLLIN, 0}};
        int n = poll(fds, 2, wait);
        polled = true;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            TerminalLost("poll", errno);
        }
        if (n == 0) continue;
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
            char buf[4096];
            ssize_t got = read(ttyFd, buf, sizeof buf);
            if (got > 0) {
                FeedBytes(decoder, buf, static_cast<size_t>(got));
                lastByteAt = Clock::now();
                escWaitDone = false;
            } else if (got == 0) {
                TerminalLost("read", EIO);
            } else if (errno != EINTR && errno != EAGAIN) {
                TerminalLost("read", errno);
            }
        }
    }
}

void TerminalBell() {
    if (!isOpen) return;
    WriteOrFail("\a");
}
