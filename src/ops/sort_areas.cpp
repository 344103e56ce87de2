#include "ops/sort_areas.h"

#include <numeric>
#include <vector>

#include "data/area_file.h"
#include "data/area_permute.h"
#include "data/tag_set.h"
#include "ops/tag_moves.h"
#include "ui/dialogs.h"
#include "ui/window_stack.h"

namespace {

// The new order of the whole file: with tags, the tagged areas' order among
// their own positions; without, every area's.
std::vector<int32_t> NewOrder(const std::vector<AreaRecord>& areas, SortKey key, bool reverse) {
    const auto count = static_cast<int32_t>(areas.size());
    if (CountTagged(count) == 0) return SortedOrder(areas, key, reverse);
    std::vector<int32_t> positions;
    std::vector<AreaRecord> tagged;
    for (int32_t i = 0; i < count; ++i) {
        if (!IsTagged(i)) continue;
        positions.push_back(i);
        tagged.push_back(areas[static_cast<size_t>(i)]);
    }
    const std::vector<int32_t> among = SortedOrder(tagged, key, reverse);
    std::vector<int32_t> order(areas.size());
    std::iota(order.begin(), order.end(), 0);
    for (size_t k = 0; k < positions.size(); ++k) order[static_cast<size_t>(positions[k])] = positions[static_cast<size_t>(among[k])];
    return order;
}

}  // namespace

int32_t SortAreas(SortKey key, bool reverse, int32_t follow) {
    const int32_t count = AreaCount();
    if (count == 0) return follow;
    std::vector<AreaRecord> areas(static_cast<size_t>(count));
    ReadAreasAt(0, areas.data(), count);
    const std::vector<int32_t> order = NewOrder(areas, key, reverse);
    OpenProgress(ProgressBox::Lower);
    int32_t shown = 0;
    PermuteAreas(order, [&](int32_t moved) {
        ShowProgressSteps(shown, moved, count, kLowerBar);
        shown = moved;
    });
    ShowProgress(count, count, kLowerBar);
    RestoreWindow();
    if (follow < 0 || follow >= count) return follow;
    return InverseOrder(order)[static_cast<size_t>(follow)];
}
