#include "ops/move_tagged.h"

#include "data/area_blocks.h"
#include "data/area_file.h"
#include "data/session_state.h"
#include "data/tag_set.h"
#include "ops/tag_moves.h"
#include "ui/dialogs.h"
#include "ui/window_stack.h"

void MoveArea(int32_t from, int32_t to) {
    if (from == to) return;
    AreaRecord moving;
    ReadAreaAt(from, moving);
    // While the others shift over its place, the moving area also stands
    // behind the last record, so that it is never only in memory: a
    // program stopped part-way leaves every area in the file.
    const int32_t spare = AreaCount();
    WriteAreaAt(spare, moving);
    if (from < to) {
        MoveAreas(from + 1, to - 1 - from, from);
        WriteAreaAt(to - 1, moving);
    } else {
        MoveAreas(to, from - to, to + 1);
        WriteAreaAt(to, moving);
    }
    SeekArea(spare);
    TruncateAreaFile();
}

void MoveTagged(int32_t target) {
    OpenProgress(ProgressBox::Upper);
    const int32_t last = AreaCount() - 1;
    // The bar's total is the tagged areas there are, whatever the count says.
    const int32_t start = CountTagged(last + 1);
    ClearTagsFrom(last + 1);
    int32_t moved = 0;
    int32_t scan = 0;
    while (scan <= last) {
        const int32_t i = scan;
        if (IsTagged(i)) {
            ShowProgress(moved, start, kUpperBar);
            MoveArea(i, target);
            ClearTag(i < target ? target - 1 : target);
            ++moved;
            if (taggedCount > 0) --taggedCount;
            if (i > target) ++target;
            // Position i is examined again: it now holds the next record of
            // the shift, or the cursor's own area, untagged.
        } else {
            ++scan;
        }
    }
    taggedCount = 0;
    RestoreWindow();
}
