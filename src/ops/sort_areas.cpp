#include "ops/sort_areas.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "data/area_blocks.h"
#include "data/area_file.h"
#include "data/area_permute.h"
#include "data/tag_set.h"
#include "ops/tag_moves.h"
#include "ui/dialogs.h"
#include "ui/window_stack.h"

namespace {

// The sort texts of the areas to sort (the tagged ones, or all) and their
// record numbers, read a block at a time.
void ReadSortTexts(int32_t count, SortKey key, bool tagged, std::vector<int32_t>& positions, SortTexts& texts) {
    std::vector<AreaRecord> block(static_cast<size_t>(std::min(count, kAreaBlockRecords)));
    texts.bytes.reserve(static_cast<size_t>(count) * 24);
    for (int32_t start = 0; start < count; start += kAreaBlockRecords) {
        const int32_t n = std::min(kAreaBlockRecords, count - start);
        ReadAreasAt(start, block.data(), n);
        for (int32_t i = 0; i < n; ++i) {
            if (tagged && !IsTagged(start + i)) continue;
            positions.push_back(start + i);
            AddSortText(texts, block[static_cast<size_t>(i)], key);
        }
    }
}

// The new order of the whole file: with tags, the tagged areas' order among
// their own positions; without, every area's.
std::vector<int32_t> NewOrder(int32_t count, SortKey key, bool reverse) {
    std::vector<int32_t> positions;
    SortTexts texts;
    ReadSortTexts(count, key, CountTagged(count) > 0, positions, texts);
    const std::vector<int32_t> among = SortedOrderOf(texts, reverse);
    std::vector<int32_t> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    for (size_t k = 0; k < positions.size(); ++k) order[static_cast<size_t>(positions[k])] = positions[static_cast<size_t>(among[k])];
    return order;
}

}  // namespace

int32_t SortAreas(SortKey key, bool reverse, int32_t follow) {
    const int32_t count = AreaCount();
    if (count == 0) return follow;
    const std::vector<int32_t> order = NewOrder(count, key, reverse);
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
