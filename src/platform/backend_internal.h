// What the keyboard and speaker modules need from whichever back end runs.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/backend.h"

// Moves keys that have arrived into queue. With wait set it blocks until at
// least one has; without, it only takes what is already there.
void FetchKeys(std::deque<uint16_t>& queue, bool wait);

void RingBell();

// Empties the keyboard queue (a new headless run starts with no keys).
void DiscardQueuedKeys();
