#include "platform/keyboard.h"

#include <deque>

#include "platform/backend_internal.h"

namespace {
std::deque<uint16_t> queue;
// The scan code of an extended key whose zero ReadKey has already returned.
int pendingScan = -1;

uint16_t TakeKey() {
    while (queue.empty()) FetchKeys(queue, true);
    uint16_t code = queue.front();
    queue.pop_front();
    return code;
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
    if (queue.empty()) FetchKeys(queue, false);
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
    while (queue.empty()) FetchKeys(queue, true);
}

void DiscardQueuedKeys() {
    queue.clear();
    pendingScan = -1;
}
