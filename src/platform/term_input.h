// The input decoder: turns the bytes a terminal sends into PC key codes.
// Pure: bytes go in, key codes come out; the back end does the reading and
// the waiting for a lone Esc.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct KeyDecoder {
    std::string pending;                                  // bytes not yet decoded
    std::vector<std::pair<std::string, uint16_t>> extra;  // sequences terminfo names
};

// Adds a sequence (for example from terminfo's kf1) that decodes to code.
void AddKeySequence(KeyDecoder& d, const std::string& sequence, uint16_t code);

void FeedBytes(KeyDecoder& d, const char* bytes, size_t count);

// Takes the next complete key off the front of the pending bytes. When the
// bytes so far are the beginning of a longer sequence it returns false and
// waits for more, unless escTimedOut is set: then the pending Esc (and what
// follows it) is decoded as it stands, so a lone Esc becomes the Esc key.
bool NextKey(KeyDecoder& d, bool escTimedOut, uint16_t& code);
