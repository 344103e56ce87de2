/*
 * Turns raw terminal bytes into queued key codes. ReadTerminalBytes stamps each batch with the
 * clock and feeds it to the decoder, and ReaderTake drains the finished keys. ReaderWaitMs tells
 * the caller how long WaitForInput may sleep before ReaderTake has to run again for a pending Esc.
 * lastByteAt and escWaitDone carry that timing from call to call.
 */
#include "terminal/reader.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include "terminal/key_codes.h"

namespace {

long long MsSince(ReaderClock::time_point then, ReaderClock::time_point now) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - then).count();
}

void Deliver(uint16_t code, std::deque<uint16_t>& keys) {
    static const uint16_t ctrlC = KeyCodeForChar(0x03);
    keys.push_back(code == ctrlC ? key::Esc : code);
}

}  // namespace

KeyReader ReaderFor(const TerminalSetup& setup) {
    KeyReader r;
    for (const auto& [sequence, code] : setup.keys) AddKeySequence(r.decoder, sequence, code);
    r.escDelayMs = setup.escDelayMs;
    return r;
}

void ReaderFeed(KeyReader& r, const char* bytes, size_t count, ReaderClock::time_point now) {
    // An empty feed must not restart the Esc wait.
    if (count == 0) return;
    FeedBytes(r.decoder, bytes, count,
              std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
    r.lastByteAt = now;
    r.escWaitDone = false;
}

void ReaderTake(KeyReader& r, ReaderClock::time_point now, std::deque<uint16_t>& keys) {
    uint16_t code = 0;
    while (NextKey(r.decoder, false, code)) Deliver(code, keys);
    // With escDelayMs 50 and the last byte at 1000 ms, a take at 1049 leaves the bytes pending and
    // one at 1050 forces them out.
    if (!r.decoder.pending.empty() && !r.escWaitDone && MsSince(r.lastByteAt, now) >= r.escDelayMs) {
        while (NextKey(r.decoder, true, code)) Deliver(code, keys);
        // What is still pending (a sequence cut after its introducer) waits
        // for the byte that ends it, however long that takes.
        r.escWaitDone = true;
    }
}

int ReaderWaitMs(const KeyReader& r, ReaderClock::time_point now) {
    if (r.decoder.pending.empty() || r.escWaitDone) return -1;
    // An overdue wait gives 0, since poll would take a negative timeout as no limit.
    return static_cast<int>(std::max<long long>(r.escDelayMs - MsSince(r.lastByteAt, now), 0));
}

bool WaitForInput(int ttyFd, int pipeFd, int waitMs, bool& ttyReady) {
    pollfd fds[2] = {{ttyFd, POLLIN, 0}, {pipeFd, POLLIN, 0}};
    ttyReady = false;
    int n = poll(fds, 2, waitMs);
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    // Hangup and error count as ready, so that the read that follows reports the loss.
    ttyReady = n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
    return true;
}

bool ReadTerminalBytes(int ttyFd, KeyReader& r) {
    char buf[4096];
    ssize_t got = read(ttyFd, buf, sizeof buf);
    if (got > 0) {
        ReaderFeed(r, buf, static_cast<size_t>(got), ReaderClock::now());
        return true;
    }
    if (got == 0) {
        errno = EIO;
        return false;
    }
    return errno == EINTR || errno == EAGAIN;
}
