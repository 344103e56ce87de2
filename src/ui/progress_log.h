// The bars ShowProgress draws, as the tests see them. Built with
// DAXOR_TEST_SEAMS (the tests' build, see platform/file_faults.h), each
// bar is noted in progressLog while that is set; the shipped program notes
// nothing and has no log.
#pragma once

#include <cstdint>

// The bar's counts and row, and the cells it filled.
void NoteProgress(int32_t done, int32_t total, int row, int cells);

#ifdef DAXOR_TEST_SEAMS
#include <vector>

struct ProgressCall {
    int32_t done;
    int32_t total;
    int row;
    int cells;
};
extern std::vector<ProgressCall>* progressLog;
#endif
