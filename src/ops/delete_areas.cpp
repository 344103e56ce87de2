#include "ops/delete_areas.h"

#include "data/area_blocks.h"
#include "data/area_file.h"
#include "data/session_state.h"
#include "data/tag_set.h"
#include "ops/tag_moves.h"
#include "ui/dialogs.h"
#include "ui/window_stack.h"

void RemoveArea(int32_t pos) {
    OpenProgress(ProgressBox::Lower);
    const int32_t last = AreaCount() - 1;
    const int32_t total = last - pos;
    // From pos upwards: each record lands on one already copied down (or on
    // the area removed), so a program stopped at any moment loses no other.
    int32_t shown = 0;
    MoveAreas(pos + 1, total, pos, [&](int32_t moved) {
        ShowProgressSteps(shown, moved, total, kLowerBar);
        shown = moved;
    });
    SeekArea(last);
    TruncateAreaFile();
    ClearTag(last);  // the number names no record any more
    --topArea;
    RestoreWindow();
}

void DeleteTagged(int32_t cursorPos) {
    const int32_t count = AreaCount();
    // Only the tags of existing records count: a bit beyond the last record
    // marks no area, and taking it for a tag would delete nothing at all.
    const int32_t start = CountTagged(count);
    ClearTagsFrom(count);
    if (start == 0) {
        RemoveArea(cursorPos);
        return;
    }
    OpenProgress(ProgressBox::Upper);
    // From the last record down: a removal moves only records already
    // examined, so those still to come keep their numbers.
    int32_t removed = 0;
    for (int32_t i = count - 1; i >= 0; --i) {
        if (IsTagged(i)) {
            ShowProgress(removed, start, kUpperBar);
            RemoveArea(i);
            ++removed;
            if (taggedCount > 0) --taggedCount;
        }
        ClearTag(i);
    }
    // No record is tagged any more, whatever the count said at the start.
    taggedCount = 0;
    RestoreWindow();
}
