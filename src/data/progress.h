// How the long pieces of work of the data layer (the whole-file copies, the
// index, the write-back) tell their caller how far they have come. The
// data layer draws nothing: the caller alone decides what the sysop sees,
// the session the progress boxes of the design (ui/progress_view.h), the
// command line nothing at all.
#pragma once

#include <cstdint>
#include <functional>

struct ProgressNote {
    enum class Stage : uint8_t {
        Begin,    // a whole-file copy, or the index, begins
        Block,    // a block of a copy is written: from position, count bytes
                  // read, written of them on the disk (fewer: it filled)
        Ended,    // a copy found the end of its source at position
        Indexed,  // the index is written: count areas indexed
        Done,     // a copy is over, whatever came of it
    };
    enum class Part : uint8_t { Copy, Index };
    Stage stage = Stage::Begin;
    Part part = Part::Copy;
    int64_t position = 0;
    int64_t count = 0;
    int64_t written = 0;
    int64_t total = 0;  // a copy's whole size in bytes
};

// Told each note as it happens; none (empty) when nobody looks.
using ProgressReport = std::function<void(const ProgressNote&)>;

inline void Tell(const ProgressReport& report, const ProgressNote& note) {
    if (report) report(note);
}
