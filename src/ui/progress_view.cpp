#include "ui/progress_view.h"

#include <algorithm>

#include "ui/dialogs.h"
#include "ui/window_stack.h"

namespace {

// The bar moves in steps of 2048 bytes, one picture per step, as it always
// has, however large the blocks the bytes move in.
constexpr int64_t kCopyStep = 2048;

void ShowCopyProgress(int64_t position, int64_t size) {
    ShowProgress(static_cast<int32_t>(position), static_cast<int32_t>(size), kLowerBar);
}

void ShowCopiedBlock(const ProgressNote& note) {
    for (int64_t step = 0; step < note.count; step += kCopyStep) {
        ShowCopyProgress(note.position + step, note.total);
        const int64_t stepEnd = std::min(step + kCopyStep, note.count);
        if (note.written < stepEnd) {
            ShowCopyProgress(note.position + stepEnd, note.total);
            return;
        }
    }
}

}  // namespace

void ShowInLowerBox(const ProgressNote& note) {
    switch (note.stage) {
        case ProgressNote::Stage::Begin: OpenProgress(ProgressBox::Lower); return;
        case ProgressNote::Stage::Block: ShowCopiedBlock(note); return;
        case ProgressNote::Stage::Ended:
            // The step that found the end, then the finished bar.
            ShowCopyProgress(note.position, note.total);
            ShowCopyProgress(note.position, note.total);
            return;
        case ProgressNote::Stage::Indexed: {
            // After every area, indexed or not, reaching 100 % with the last
            // one; one area gives a total of 0, shown as finished.
            const auto areas = static_cast<int32_t>(note.count);
            ShowProgressSteps(0, areas, std::max(areas - 1, 0), kLowerBar);
            return;
        }
        case ProgressNote::Stage::Done: RestoreWindow(); return;
    }
}
