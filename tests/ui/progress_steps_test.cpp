// A bar advanced a block of steps at a time against the same bar advanced
// step by step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/screen.h"
#include "ui/dialogs.h"
#include "ui/progress_log.h"
#include "ui/screen_primitives.h"

namespace {

using Drawn = std::vector<std::pair<int32_t, int>>;  // step, filled cells

Drawn Logged(const std::vector<ProgressCall>& calls) {
    Drawn out;
    for (const auto& c : calls) out.push_back({c.done, c.cells});
    return out;
}

// Every total up to a few thousand steps (small ones, where each step is
// a new picture, and the rounding boundaries of large ones), in spans of
// several lengths: the steps drawn are those of the step-by-step bar whose
// picture differs from the step before, and the screen ends the same.
TEST(ProgressSteps, DrawTheStepByStepPicturesWhereverTheSpansEnd) {
    InitScreen();
    std::vector<ProgressCall> calls;
    progressLog = &calls;
    for (int32_t total = 1; total <= 3000; total += total < 120 ? 1 : 37) {
        std::memset(screenMemory, 0, kScreenBytes);
        calls.clear();
        for (int32_t done = 0; done < total; ++done) ShowProgress(done, total, kLowerBar);
        Drawn expect;
        for (const auto& step : Logged(calls))
            if (expect.empty() || expect.back().second != step.second) expect.push_back(step);
        const std::vector<uint8_t> screen(screenMemory, screenMemory + kScreenBytes);

        for (int32_t span : {1, 7, 512}) {
            std::memset(screenMemory, 0, kScreenBytes);
            calls.clear();
            for (int32_t first = 0; first < total; first += span)
                ShowProgressSteps(first, std::min(total, first + span), total, kLowerBar);
            ASSERT_EQ(Logged(calls), expect) << total << " in spans of " << span;
            ASSERT_EQ(std::vector<uint8_t>(screenMemory, screenMemory + kScreenBytes), screen) << total;
        }
    }
    progressLog = nullptr;
}

}  // namespace
