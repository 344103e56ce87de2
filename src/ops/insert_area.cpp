#include "ops/insert_area.h"

#include <cstring>

#include "data/area_blocks.h"
#include "data/area_file.h"
#include "data/board_config.h"
#include "data/session_state.h"
#include "data/tag_set.h"
#include "ui/dialogs.h"
#include "ui/window_stack.h"

void InsertArea(int32_t pos) {
    OpenProgress(ProgressBox::Lower);
    AreaRecord buffer;
    // Behind the last record there is nothing to copy the host's bytes from.
    std::memset(&buffer, 0, sizeof buffer);
    const int32_t n = AreaCount();
    // From the end towards pos, so that no record is overwritten before it
    // has been copied up: a program stopped at any moment leaves every area
    // in the file, one of them twice at most. The bar shows each record's
    // step once its block is written.
    int32_t shown = 0;
    MoveAreas(pos, n - pos, pos + 1, [&](int32_t moved) {
        ShowProgressSteps(shown, moved, n - pos, kLowerBar);
        shown = moved;
    });
    // The former record pos, one place on now, lends the new area its bytes.
    if (pos < n) ReadAreaAt(pos + 1, buffer);
    // Nothing beyond the new last record may stay tagged.
    ClearTagsFrom(n + 1);
    ++topArea;
    MakeNewArea(buffer, DefaultAreaPath());
    WriteAreaAt(pos, buffer);
    ClearTag(pos);
    RestoreWindow();
}

void InsertAreas(int32_t pos, const std::vector<AreaRecord>& areas) {
    const auto added = static_cast<int32_t>(areas.size());
    if (added == 0) return;
    OpenProgress(ProgressBox::Lower);
    const int32_t n = AreaCount();
    // As for one area: from the end towards pos, the records beyond the end
    // written first, so that a stop leaves every area in the file.
    int32_t shown = 0;
    MoveAreas(pos, n - pos, pos + added, [&](int32_t moved) {
        ShowProgressSteps(shown, moved, n - pos + added, kLowerBar);
        shown = moved;
    });
    ShowProgressSteps(shown, n - pos, n - pos + added, kLowerBar);
    WriteAreasAt(pos, areas.data(), added);
    ShowProgress(n - pos + added, n - pos + added, kLowerBar);
    ClearTagsFrom(0);
    for (int32_t i = pos; i < pos + added; ++i) SetTag(i);
    taggedCount = static_cast<uint16_t>(added);
    RestoreWindow();
}
