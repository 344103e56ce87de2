// The work copy's areas in a new order, in place: what a sort does. Every
// record moves once, whole, along the cycles of the new order, with one
// spare slot behind the last record: each copy lands on a slot whose
// record stands in its new place (or in the spare) already, so that a stop
// at any moment leaves every area in the work copy, one of them twice at
// most (or torn in the slot being written). The tags move with their areas.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// The area at record order[i] goes to record i, for every record: order is
// a permutation of 0 .. AreaCount() - 1. The bytes after the last whole
// record are as before afterwards. after, when given, is told now and then
// how many of the records have moved.
void PermuteAreas(const std::vector<int32_t>& order, const std::function<void(int32_t moved)>& after = {});

// The order that puts them back: its inverse.
std::vector<int32_t> InverseOrder(const std::vector<int32_t>& order);
