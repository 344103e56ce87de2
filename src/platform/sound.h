// Speaker and timed wait.
#pragma once

#include <cstdint>

// A terminal has no speaker: the tone becomes the terminal's bell.
void StartTone(int hertz);
void StopTone();

void DelayMicroseconds(uint32_t microseconds);
