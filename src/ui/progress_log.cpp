/*
 * Records each bar's numbers through a pointer that starts null, or does nothing without
 * DAXOR_TEST_SEAMS.
 */
#include "ui/progress_log.h"

#ifdef DAXOR_TEST_SEAMS

std::vector<ProgressCall>* progressLog = nullptr;

void NoteProgress(int32_t done, int32_t total, int row, int cells) {
    if (progressLog != nullptr) progressLog->push_back({done, total, row, cells});
}

#else

void NoteProgress(int32_t, int32_t, int, int) {}

#endif
