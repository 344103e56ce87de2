// The real-terminal back end: /dev/tty in raw mode on the alternate screen,
// terminfo for what the terminal is, poll() for keys, a self-pipe for the
// signals that need the main loop, and a restore on every way out. The
// concerns live in their own files: capabilities (what the terminal is and
// what follows), queries (what it answers at start), tty (the device and
// its modes), signals, reader (keys and the Esc wait), cell_writer and
// key_decoder (the pure writer and decoder), cp437 (the characters). This
// file joins them up.
//
// - A terminal that cannot be written to or read from any more (EIO, hangup)
//   ends the program: what can be restored is, a line goes to standard
//   error, and the exit code is 1.
// - While the program's screen is not shown (the terminal is too small and
//   shows a message instead), no key reaches the program: each batch of
//   keys that arrives then is thrown away with a bell, so that nothing is
//   done to the board unseen. A resize that makes the screen fit redraws it
//   before any later key is taken.
#include "terminal/terminal.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "terminal/capabilities.h"
#include "terminal/cell_writer.h"
#include "terminal/key_codes.h"
#include "terminal/mouse_event.h"
#include "terminal/queries.h"
#include "terminal/reader.h"
#include "terminal/signals.h"
#include "terminal/tty.h"

namespace {

using Clock = ReaderClock;

bool isOpen = false;
bool atexitRegistered = false;
TerminalSetup setup;
OutputState outState;
KeyReader reader;
bool redrawPending = false;
std::vector<uint8_t> lastGrid(kScreenBytes, 0);
bool haveLastGrid = false;
int lastCursorRow = 1, lastCursorCol = 1;
CursorLook lastLook = CursorLook::Normal;
ClickTracker clicks;

void CurrentSize(int& rows, int& cols) { TtySize(rows, cols, setup.fallbackRows, setup.fallbackCols); }

[[noreturn]] void TerminalLost(const char* what, int err) {
    TerminalClose();
    std::fprintf(stderr, "daxor: the terminal failed (%s: %s)\n", what, std::strerror(err));
    std::exit(1);
}

void WriteOrFail(const std::string& bytes) {
    const char* p = bytes.data();
    size_t n = bytes.size();
    while (n > 0) {
        ssize_t w = write(TtyFd(), p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd pfd{TtyFd(), POLLOUT, 0};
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
    AppendFrame(frame, outState, setup.caps, grid, row, col, look);
    if (!frame.empty()) WriteOrFail(frame);
}

// A new size or a resume means that the terminal's contents are unknown and
// the next frame repaints all.
void HandleSignalEvents() {
    if (!TakeSignalEvents()) return;
    int r = 0, c = 0;
    CurrentSize(r, c);
    InvalidateOutput(outState, r, c);
    redrawPending = true;
}

void RedrawIfPending() {
    if (!redrawPending) return;
    redrawPending = false;
    if (haveLastGrid) Draw(lastGrid.data(), lastCursorRow, lastCursorCol, lastLook);
}

void Fail(const std::string& text) { std::fprintf(stderr, "daxor: %s\n", text.c_str()); }

// Asks the terminal which cursor style it shows, so that the way out can
// give that style back, and waits for the answers (at most kQueryWaitMs).
// What is typed meanwhile arrives among them and goes to the keys.
void AskCursorStyle(const TermEnv& env, const TerminfoSnapshot& ti) {
    if (setup.startQuery.empty()) return;
    WriteOrFail(setup.startQuery);
    ReplyScan scan;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(kQueryWaitMs);
    while (!scan.attributesSeen) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) break;
        pollfd pfd{TtyFd(), POLLIN, 0};
        const int ready = poll(&pfd, 1, static_cast<int>(left));
        if (ready < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (ready < 0) TerminalLost("poll", errno);
        if (ready == 0) break;
        char buf[256];
        const ssize_t got = read(TtyFd(), buf, sizeof buf);
        if (got > 0) {
            ScanReplies(scan, buf, static_cast<size_t>(got));
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
            TerminalLost("read", got == 0 ? EIO : errno);
        }
    }
    EndReplies(scan);
    if (!scan.typed.empty()) ReaderFeed(reader, scan.typed.data(), scan.typed.size(), Clock::now());
    if (scan.cursorStyle >= 0) {
        setup = DetectTerminal(env, ti, scan.cursorStyle);
        SetScreenBytes(setup.enterBytes, setup.leaveBytes);
    }
}

int64_t SteadyMs(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// The keys as the program takes them: a mouse report goes after its
// key::Mouse on the cell of the screen it points at (as the writer lays the
// screen out for this size), or goes unseen when it points at none.
void HandOver(const std::deque<uint16_t>& arrived, Clock::time_point now, std::deque<uint16_t>& keys) {
    std::deque<MouseEvent>& mice = reader.decoder.mice;
    for (const uint16_t code : arrived) {
        if (code != key::Mouse) {
            keys.push_back(code);
            continue;
        }
        if (mice.empty()) continue;
        MouseEvent e = mice.front();
        mice.pop_front();
        if (!GridCellAt(outState, e.row, e.col, e.row, e.col)) continue;
        MarkDoubleClick(clicks, e, SteadyMs(now));
        const auto words = MouseWords(e);
        keys.insert(keys.end(), words.begin(), words.end());
    }
}

}  // namespace

bool TerminalOpen(void (*cleanupOnFatalSignal)()) {
    if (isOpen) return true;
    std::string error;
    if (!OpenTty(error)) {
        Fail(error);
        return false;
    }

    const TermEnv env = ReadTermEnv();
    const TerminfoSnapshot terminfo = LoadTerminfo(env.term, TtyFd());
    setup = DetectTerminal(env, terminfo);
    if (!setup.canPlaceCursor) {
        Fail("the terminal type \"" + env.term + "\" cannot place the cursor; run it in a full-screen terminal");
        CloseTty();
        return false;
    }
    reader = ReaderFor(setup);
    SetScreenBytes(setup.enterBytes, setup.leaveBytes);

    if (!OpenSignalPipe(error)) {
        Fail(error);
        CloseTty();
        return false;
    }

    // Handlers first, with the signals held back until the terminal is set
    // up, so that no signal finds it half done.
    sigset_t oldMask;
    BlockHandledSignals(oldMask);
    InstallSignalHandlers(cleanupOnFatalSignal);
    if (!EnterScreen()) {
        int err = errno;
        RemoveSignalHandlers();
        RestoreSignalMask(oldMask);
        CloseSignalPipe();
        CloseTty();
        Fail(std::string("cannot set the terminal's modes (") + std::strerror(err) + ")");
        return false;
    }
    isOpen = true;

    int r = 0, c = 0;
    CurrentSize(r, c);
    InvalidateOutput(outState, r, c);
    haveLastGrid = false;
    redrawPending = false;
    reader.lastByteAt = Clock::now();
    AskCursorStyle(env, terminfo);

    if (!atexitRegistered) {
        atexitRegistered = true;
        std::atexit(TerminalClose);
    }
    RestoreSignalMask(oldMask);
    return true;
}

void TerminalClose() {
    if (!isOpen) return;
    sigset_t oldMask;
    BlockHandledSignals(oldMask);
    LeaveScreen(false);
    // Keys typed but not read would land in the shell.
    DiscardTypedInput();
    RemoveSignalHandlers();
    CloseSignalPipe();
    CloseTty();
    isOpen = false;
    reader = KeyReader{};
    clicks = ClickTracker{};
    haveLastGrid = false;
    // Signals that came meanwhile now meet the program's old handlers.
    RestoreSignalMask(oldMask);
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
    std::deque<uint16_t> arrived;
    for (;;) {
        HandleSignalEvents();
        RedrawIfPending();

        const Clock::time_point now = Clock::now();
        arrived.clear();
        ReaderTake(reader, now, arrived);
        if (!arrived.empty()) {
            if (!ProgramScreenShown(outState)) {
                reader.decoder.mice.clear();
                TerminalBell();
            } else {
                HandOver(arrived, now, keys);
            }
        }
        if (keys.size() > before) return;

        int wait = -1;
        if (timeoutMs >= 0) {
            auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
            long long left = timeoutMs - elapsed;
            if (left <= 0 && polled) return;
            wait = static_cast<int>(std::max<long long>(left, 0));
        }
        const int escLeft = ReaderWaitMs(reader, now);
        if (escLeft >= 0) wait = wait < 0 ? escLeft : std::min(wait, escLeft);

        bool ttyReady = false;
        if (!WaitForInput(TtyFd(), SignalPipeFd(), wait, ttyReady)) TerminalLost("poll", errno);
        polled = true;
        if (ttyReady && !ReadTerminalBytes(TtyFd(), reader)) TerminalLost("read", errno);
    }
}

void TerminalBell() {
    if (!isOpen) return;
    WriteOrFail("\a");
}
