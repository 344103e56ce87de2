// Reading keys from the terminal: the bytes that arrive go into the decoder,
// and a lone Esc is told from the start of a key sequence by the time since
// the last byte. The timing works on times passed in, so that it can be
// checked with any clock; only WaitForInput and ReadTerminalBytes do I/O.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "terminal/capabilities.h"
#include "terminal/key_decoder.h"

using ReaderClock = std::chrono::steady_clock;

struct KeyReader {
    KeyDecoder decoder;
    int escDelayMs = kDefaultEscDelayMs;
    ReaderClock::time_point lastByteAt{};
    bool escWaitDone = false;  // the Esc wait for the pending bytes has been used up
};

// A reader for the terminal: its key strings and its Esc wait.
KeyReader ReaderFor(const TerminalSetup& setup);

void ReaderFeed(KeyReader& r, const char* bytes, size_t count, ReaderClock::time_point now);

// Appends every key complete at now. Once the Esc wait has passed since the
// last byte, what is pending is taken as it stands (a lone Esc is the Esc
// key). Ctrl+C, a byte in raw mode, comes out as Esc: it is the key a
// person presses to get out of anything.
void ReaderTake(KeyReader& r, ReaderClock::time_point now, std::deque<uint16_t>& keys);

// Milliseconds from now until the Esc wait for the pending bytes ends; -1
// when nothing waits on time.
int ReaderWaitMs(const KeyReader& r, ReaderClock::time_point now);

// Waits up to waitMs milliseconds (-1: no limit) until the terminal or the
// signal pipe has something. False, with errno set, on a failure that is
// not an interrupted wait.
bool WaitForInput(int ttyFd, int pipeFd, int waitMs, bool& ttyReady);

// Reads what the terminal has into the reader. False, with errno set, when
// the terminal is gone (end of file counts as EIO).
bool ReadTerminalBytes(int ttyFd, KeyReader& r);
