#include "platform/sound.h"

#include <time.h>

#include "platform/backend_internal.h"

void StartTone(int /*hertz*/) { RingBell(); }

// The bell has no length to end.
void StopTone() {}

void DelayMicroseconds(uint32_t microseconds) {
    // Whatever the pause is for (a refused key's beep) shows meanwhile: the
    // last frame may be held back by the frame-rate limit.
    PresentScreen();
    if (HeadlessActive()) return;  // tests need no real pauses
    timespec ts{static_cast<time_t>(microseconds / 1000000), static_cast<long>(microseconds % 1000000) * 1000};
    while (nanosleep(&ts, &ts) != 0) {
    }
}
