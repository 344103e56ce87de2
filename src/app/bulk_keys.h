// The questions of the browser's keys for many areas at once: "S" (sort)
// and "I" (import). They ask and prepare; the browser makes the change one
// step of the history.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "data/area_sort.h"

struct SortChoice {
    SortKey key = SortKey::Description;
    bool reverse = false;
};

// Asks what to sort by, with a question first when no area is tagged (all
// count areas would move). Nothing when the sysop says no or leaves the
// list with Esc, or when there are fewer than two areas to sort.
std::optional<SortChoice> AskSortChoice(int32_t count, int32_t tagged);

// "sort by file name, reversed": the step's name.
std::string SortStepName(const SortChoice& choice);
