// The question put to the terminal at start: which cursor style it shows
// (DECRQSS for DECSCUSR), followed by a request for its primary device
// attributes. Every terminal answers the second, and the answers come in
// the order asked, so its answer ends the wait at once whether or not the
// first was understood; a terminal that answers neither costs at most
// kQueryWaitMs. Pure: the back end writes the question and reads the bytes.
#pragma once

#include <cstddef>
#include <string>

inline constexpr char kCursorStyleQuery[] = "\x1bP$q q\x1b\\\x1b[c";

// The longest the start waits for the answers.
constexpr int kQueryWaitMs = 200;

struct ReplyScan {
    std::string pending;      // the start of what may still be an answer
    std::string typed;        // bytes that are no answer (keys typed meanwhile), in order
    bool attributesSeen = false;  // the device attributes came: nothing more to wait for
    int cursorStyle = -1;     // the style the terminal reported (Ps of DECSCUSR), -1 none
};

// Takes the bytes that arrived: answers are taken out, everything else goes
// to typed as it came.
void ScanReplies(ReplyScan& scan, const char* bytes, size_t count);

// The wait is over: what was held back as the possible start of an answer
// is typed bytes after all.
void EndReplies(ReplyScan& scan);
