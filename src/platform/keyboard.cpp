#include "platform/keyboard.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "platform/backend_internal.h"

namespace {
std::deque<uint16_t> queue;
// The scan code of an extended key whose zero ReadKey has already returned.
int pendingScan = -1;
bool textEntry = false;
bool mouseWanted = false;
MouseEvent lastMouse;

// Whether the reader gets the key at all: what only a field can use is
// dropped for everyone else, and the mouse for a reader that has no use
// for it (a question, "any key").
bool Wanted(uint16_t code) {
    if (code == key::Mouse) return mouseWanted;
    return textEntry || (!IsPastedKey(code) && code != key::Untypeable);
}

// The words a key at the front takes in the queue: a mouse event's come
// after its key::Mouse.
size_t WordsAtFront() {
    return queue.front() == key::Mouse ? std::min<size_t>(kMouseWords, queue.size()) : 1;
}

// A pasted character reaches a field as if it had been typed.
uint16_t AsTyped(uint16_t code) { return IsPastedKey(code) ? KeyCodeForChar(code & 0xFF) : code; }

void DropUnwanted() {
    while (!queue.empty() && !Wanted(queue.front())) queue.erase(queue.begin(), queue.begin() + WordsAtFront());
}

uint16_t TakeKey() {
    for (DropUnwanted(); queue.empty(); DropUnwanted()) FetchKeys(queue, true);
    uint16_t code = queue.front();
    const size_t words = WordsAtFront();
    if (code == key::Mouse && words == kMouseWords) {
        const std::vector<uint16_t> record(queue.begin(), queue.begin() + kMouseWords);
        lastMouse = MouseFromWords(record.data());
    }
    queue.erase(queue.begin(), queue.begin() + words);
    return AsTyped(code);
}
}  // namespace

uint8_t ReadKey() {
    if (pendingScan >= 0) {
        uint8_t scan = static_cast<uint8_t>(pendingScan);
        pendingScan = -1;
        return scan;
    }
    uint16_t code = TakeKey();
    uint8_t ch = code & 0xFF;
    if (ch == 0) pendingScan = code >> 8;
    return ch;
}

bool KeyPressed() {
    if (pendingScan >= 0) return true;
    DropUnwanted();
    if (queue.empty()) {
        FetchKeys(queue, false);
        DropUnwanted();
    }
    return !queue.empty();
}

uint16_t WaitKeyCode() {
    // Half of an extended key already taken by ReadKey completes that key.
    if (pendingScan >= 0) {
        uint16_t code = static_cast<uint16_t>(pendingScan << 8);
        pendingScan = -1;
        return code;
    }
    return TakeKey();
}

void WaitUntilKeyAvailable() {
    if (pendingScan >= 0) return;
    for (DropUnwanted(); queue.empty(); DropUnwanted()) FetchKeys(queue, true);
}

bool SetMouseWanted(bool on) {
    const bool was = mouseWanted;
    mouseWanted = on;
    return was;
}

const MouseEvent& LastMouseEvent() { return lastMouse; }

bool SetTextEntry(bool on) {
    const bool was = textEntry;
    textEntry = on;
    return was;
}

void DiscardQueuedKeys() {
    queue.clear();
    pendingScan = -1;
    mouseWanted = false;
    lastMouse = MouseEvent{};
}
