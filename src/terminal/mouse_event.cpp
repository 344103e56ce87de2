/*
 * Packs a mouse event into tagged 16-bit words for the key queue and unpacks it again, and pairs
 * left presses into double-clicks through a tracker the caller keeps between calls.
 */
#include "terminal/mouse_event.h"

#include <algorithm>

namespace {

constexpr uint16_t kPayloadTag = 0xFB00;

uint16_t Payload(int v) { return static_cast<uint16_t>(kPayloadTag | std::clamp(v, 0, 255)); }
int FromPayload(uint16_t w) { return w & 0xFF; }

}  // namespace

std::array<uint16_t, kMouseWords> MouseWords(const MouseEvent& e) {
    // Kind takes bits 0-2, button bits 3-4, the double-click bit 5: WheelDown (4) with None (3)
    // gives 0x1C, sent as 0xFB1C.
    const int flags = static_cast<int>(e.kind) | static_cast<int>(e.button) << 3 | (e.doubleClick ? 0x20 : 0);
    return {key::Mouse, Payload(flags), Payload(e.mods), Payload(e.col), Payload(e.row)};
}

MouseEvent MouseFromWords(const uint16_t* w) {
    MouseEvent e;
    const int flags = FromPayload(w[1]);
    // Three bits can hold 5 to 7, which name no kind, so these become WheelDown.
    e.kind = static_cast<MouseKind>(std::min(flags & 7, static_cast<int>(MouseKind::WheelDown)));
    e.button = static_cast<MouseButton>(flags >> 3 & 3);
    e.doubleClick = (flags & 0x20) != 0;
    e.mods = FromPayload(w[2]) & (kMouseShift | kMouseAlt | kMouseCtrl);
    e.col = FromPayload(w[3]);
    e.row = FromPayload(w[4]);
    return e;
}

void MarkDoubleClick(ClickTracker& t, MouseEvent& e, int64_t nowMs) {
    // Other events leave the tracker alone, so the release between two left presses does not break
    // the pair.
    if (e.kind != MouseKind::Press || e.button != MouseButton::Left) return;
    e.doubleClick = t.havePress && t.col == e.col && t.row == e.row && nowMs - t.atMs <= kDoubleClickMs;
    // Presses on one cell at 0, 300 and 600 ms come out single, double, single.
    t = e.doubleClick ? ClickTracker{} : ClickTracker{true, e.col, e.row, nowMs};
}
