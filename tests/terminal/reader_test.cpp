#include "terminal/reader.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace {

using std::chrono::milliseconds;

// Bytes arriving at a time (ms from the start of the case).
struct Arrival {
    int atMs;
    const char* bytes;
};

// Runs the reader as the terminal's read loop does: it wakes when bytes
// arrive and when the Esc wait it asked for runs out, and takes the keys
// complete at each wake-up.
std::vector<uint16_t> ReadAll(KeyReader r, const std::vector<Arrival>& arrivals) {
    const auto t0 = ReaderClock::time_point{} + std::chrono::hours(1);
    auto now = t0;
    std::deque<uint16_t> keys;
    auto wakeForEsc = [&](ReaderClock::time_point until) {
        for (;;) {
            const int wait = ReaderWaitMs(r, now);
            if (wait < 0 || now + milliseconds(wait) > until) return;
            now += milliseconds(wait);
            ReaderTake(r, now, keys);
        }
    };
    for (const Arrival& a : arrivals) {
        wakeForEsc(t0 + milliseconds(a.atMs));
        now = t0 + milliseconds(a.atMs);
        const std::string bytes = a.bytes;
        ReaderFeed(r, bytes.data(), bytes.size(), now);
        ReaderTake(r, now, keys);
    }
    wakeForEsc(now + std::chrono::hours(1));
    return {keys.begin(), keys.end()};
}

KeyReader WithDelay(int ms) {
    KeyReader r;
    r.escDelayMs = ms;
    return r;
}

struct Case {
    const char* what;
    int escDelayMs;
    std::vector<Arrival> arrivals;
    std::vector<uint16_t> keys;
};

TEST(TermReader, EscWaitAndSplitKeys) {
    const Case cases[] = {
        // A loaded SSH link: 30 ms between the bytes of one key.
        {"Down split 30 ms apart", kDefaultEscDelayMs, {{0, "\x1b"}, {30, "["}, {60, "B"}}, {key::Down}},
        {"F1 split 90 ms after Esc", kDefaultEscDelayMs, {{0, "\x1b"}, {90, "OP"}}, {key::F1}},
        {"a lone Esc", kDefaultEscDelayMs, {{0, "\x1b"}}, {key::Esc}},
        {"Esc then a key after the wait", kDefaultEscDelayMs, {{0, "\x1b"}, {150, "n"}}, {key::Esc, 0x316E}},
        {"Esc then 1 within the wait is Alt+1", kDefaultEscDelayMs, {{0, "\x1b"}, {60, "1"}}, {key::F1}},
        {"two keys in one read", kDefaultEscDelayMs, {{0, "\x1b[A\x1b[B"}}, {key::Up, key::Down}},
        {"a shorter wait set", 30, {{0, "\x1b"}, {40, "n"}}, {key::Esc, 0x316E}},
        {"a longer wait set", 500, {{0, "\x1b"}, {400, "OP"}}, {key::F1}},
        // Ctrl+C is not a signal in raw mode; it acts as Esc everywhere.
        {"Ctrl+C", kDefaultEscDelayMs, {{0, "\x03"}}, {key::Esc}},
        {"Ctrl+C among keys", kDefaultEscDelayMs, {{0, "a\x03" "b"}}, {0x1E61, key::Esc, 0x3062}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadAll(WithDelay(c.escDelayMs), c.arrivals), c.keys) << c.what;
    }
}

// The loop is told how long to sleep: until the Esc wait is over, and not
// at all while nothing is pending.
TEST(TermReader, WaitEndsWithTheEscWait) {
    KeyReader r = WithDelay(kDefaultEscDelayMs);
    const auto t0 = ReaderClock::time_point{} + std::chrono::hours(1);
    EXPECT_EQ(ReaderWaitMs(r, t0), -1);
    ReaderFeed(r, "\x1b", 1, t0);
    std::deque<uint16_t> keys;
    ReaderTake(r, t0 + milliseconds(40), keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(ReaderWaitMs(r, t0 + milliseconds(40)), 60);
    ReaderTake(r, t0 + milliseconds(99), keys);
    EXPECT_TRUE(keys.empty());
    ReaderTake(r, t0 + milliseconds(100), keys);
    EXPECT_EQ(std::vector<uint16_t>(keys.begin(), keys.end()), std::vector<uint16_t>{key::Esc});
    EXPECT_EQ(ReaderWaitMs(r, t0 + milliseconds(100)), -1);
}

}  // namespace
