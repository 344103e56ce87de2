/*
 * Holds the terminal's descriptor, its two sets of modes and the bytes written on entering and
 * leaving the screen, all in statics that signal handlers can use without allocating. OpenTty
 * records the modes found and derives the raw ones, SetScreenBytes fills the buffers, and
 * EnterScreen relies on both. screenActive tells whether there is a screen to leave, so a second
 * LeaveScreen does nothing.
 */
#include "terminal/tty.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

// Fixed before the signal handlers are installed, read by them.
int ttyFd = -1;
termios originalModes{}, rawModes{};
// CAN first, which the normal way out skips (see LeaveScreen).
char enterBytes[512];
size_t enterLength = 0;
char leaveBytes[512];
size_t leaveLength = 0;
volatile sig_atomic_t screenActive = 0;

void CopyInto(char* dest, size_t capacity, size_t& length, const std::string& src) {
    length = std::min(src.size(), capacity);
    std::memcpy(dest, src.data(), length);
}

}  // namespace

void WriteAll(int fd, const char* p, size_t n) {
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

bool OpenTty(std::string& errorText) {
    ttyFd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (ttyFd < 0) {
        errorText = std::string("no terminal to run on (/dev/tty: ") + std::strerror(errno) + ")";
        return false;
    }
    if (tcgetattr(ttyFd, &originalModes) != 0) {
        errorText = std::string("/dev/tty is not a terminal (") + std::strerror(errno) + ")";
        close(ttyFd);
        ttyFd = -1;
        return false;
    }
    rawModes = RawModesFrom(originalModes);
    screenActive = 0;
    return true;
}

void CloseTty() {
    if (ttyFd >= 0) close(ttyFd);
    ttyFd = -1;
}

int TtyFd() { return ttyFd; }

termios RawModesFrom(const termios& original) {
    termios t = original;
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);
    t.c_lflag |= ISIG;
    t.c_cc[VINTR] = _POSIX_VDISABLE;
    t.c_cflag &= ~(CSIZE | PARENB);
    t.c_cflag |= CS8;
    // A read blocks until at least one byte is there, so a result of 0 means end of file, as
    // ReadTerminalBytes takes it.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return t;
}

void SetScreenBytes(const std::string& enter, const std::string& leave) {
    CopyInto(enterBytes, sizeof enterBytes, enterLength, enter);
    // The CAN sits at index 0: a leave text of 10 bytes gives leaveLength 11, and the normal way
    // out writes 10 from index 1.
    CopyInto(leaveBytes, sizeof leaveBytes, leaveLength, "\x18" + leave);
}

bool EnterScreen() {
    if (tcsetattr(ttyFd, TCSADRAIN, &rawModes) != 0) return false;
    WriteAll(ttyFd, enterBytes, enterLength);
    screenActive = 1;
    return true;
}

bool ScreenActive() { return screenActive != 0; }

void LeaveScreen(bool fromSignal) {
    if (!screenActive) return;
    if (fromSignal) {
        WriteAll(ttyFd, leaveBytes, leaveLength);
    } else {
        // SetScreenBytes must have run: the CAN keeps leaveLength at 1 or more, so the subtraction
        // cannot wrap.
        WriteAll(ttyFd, leaveBytes + 1, leaveLength - 1);
    }
    tcsetattr(ttyFd, fromSignal ? TCSANOW : TCSADRAIN, &originalModes);
    // Cleared last, so that a fatal signal arriving midway through a suspend's leave still finds
    // it set and restores in full.
    screenActive = 0;
}

void ReenterScreen() {
    tcsetattr(ttyFd, TCSANOW, &rawModes);
    WriteAll(ttyFd, enterBytes, enterLength);
    screenActive = 1;
}

void RestoreRawModes() { tcsetattr(ttyFd, TCSANOW, &rawModes); }

void DiscardTypedInput() { tcflush(ttyFd, TCIFLUSH); }

void TtySize(int& rows, int& cols, int fallbackRows, int fallbackCols) {
    winsize ws{};
    if (ioctl(ttyFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows = ws.ws_row;
        cols = ws.ws_col;
    } else {
        // Also reached when the call succeeds but reports 0 rows or columns.
        rows = fallbackRows;
        cols = fallbackCols;
    }
}
