// Key scripts for the headless back end made from the bytes a terminal
// sends, through the real decoder: what reaches the program is then exactly
// what the terminal back end would hand on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "terminal/key_decoder.h"

// The keys of bytes that arrive in one read, the Esc wait running out after
// them.
inline std::vector<uint16_t> DecodedKeys(const std::string& bytes) {
    KeyDecoder d;
    FeedBytes(d, bytes.data(), bytes.size(), 0);
    std::vector<uint16_t> keys;
    uint16_t code = 0;
    for (bool timedOut : {false, true})
        while (NextKey(d, timedOut, code)) keys.push_back(code);
    return keys;
}

// The keys of text pasted into a terminal that brackets pastes.
inline std::vector<uint16_t> PastedText(const std::string& text) {
    return DecodedKeys("\x1b[200~" + text + "\x1b[201~");
}
