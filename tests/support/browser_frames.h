// What a frame of the browser shows, read back for the tests of its keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/program_runner.h"

inline std::string TrimBlanks(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    return s;
}

// The lower box's middle row, where a note stands.
inline std::string NoteOf(const std::vector<uint8_t>& frame) { return TrimBlanks(FrameText(frame, 18, 37, 76)); }

// The description on the highlighted row of the upper box.
inline std::string CursorAreaOf(const std::vector<uint8_t>& frame) {
    for (int r = 1; r <= 6; ++r) {
        if (frame[((r + 7 - 1) * 80 + 37 - 1) * 2 + 1] == 0x3B) return TrimBlanks(FrameText(frame, r + 7, 37, 76));
    }
    return "";
}
