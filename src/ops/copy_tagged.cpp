#include "ops/copy_tagged.h"

#include "data/area_file.h"
#include "data/session_state.h"
#include "data/tag_set.h"
#include "ops/insert_area.h"
#include "ops/tag_moves.h"
#include "ui/dialogs.h"
#include "ui/window_stack.h"

void CopyAreaTo(int32_t from, int32_t to) {
    AreaRecord rec;
    ReadAreaAt(from, rec);
    rec.fileName.length = 0;  // the characters behind it stay as they were
    WriteAreaAt(to, rec);
}

void CopyTagged(int32_t c) {
    const int32_t count = AreaCount();
    // The copies go into records made for them, as many as there are tagged
    // areas: a count that disagreed with the tags would otherwise leave
    // surplus new areas or copy over existing ones.
    const int32_t n = CountTagged(count);
    if (count + n > kMaxAreas) {
        Beep();
        return;
    }
    // Bits beyond the last record mark no area; the insertions below would
    // otherwise leave them standing beyond the new last record.
    ClearTagsFrom(count);
    taggedCount = static_cast<uint16_t>(n);
    OpenProgress(ProgressBox::Upper);
    for (int32_t k = 1; k <= n; ++k) {
        ShowProgress(k, n, kUpperBar);
        InsertArea(c);
    }
    // The new records are untagged, so the scan never copies a copy; tagged
    // areas are found in file order, which keeps the copies in that order.
    const int32_t last = count + n - 1;
    int32_t copied = 0;
    for (int32_t i = 0; i <= last && copied < n; ++i) {
        if (!IsTagged(i)) continue;
        ShowProgress(copied, n, kUpperBar);
        CopyAreaTo(i, c + copied);
        ClearTag(i);
        ++copied;
        --taggedCount;
    }
    RestoreWindow();
}
