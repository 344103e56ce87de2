#include "data/area_file.h"

#include <algorithm>

#include "data/tag_set.h"
#include "data/undo_history.h"
#include "platform/backend.h"
#include "platform/file_shift.h"

DataFile AreaFile;

namespace {
int64_t AreaOffset(int32_t n) { return static_cast<int64_t>(n) * static_cast<int64_t>(kAreaRecordSize); }
}  // namespace

namespace {

// The work copy mapped for the shifts, for as long as it is open: once
// made, its pages stay at hand from one operation to the next. One record
// more than the tags hold, for the spare a move puts behind the last. A
// work copy opened afresh (or one the file system will not map) is looked
// at again.
FileWindow areaWindow;
bool areaWindowRefused = false;

FileWindow* AreaWindow() {
    if (!WindowMaps(areaWindow, AreaFile)) {
        areaWindowRefused = !OpenFileWindow(AreaFile, 0, AreaOffset(kMaxAreas + 1), areaWindow);
    }
    return areaWindowRefused ? nullptr : &areaWindow;
}

}  // namespace

bool OpenAreaFile() {
    // Once open, the work copy stays the file the session works on (and
    // holds its lock on), whatever the name stands for since.
    if (AreaFile.fd >= 0) return true;
    return OpenWorkFile(AreaFile, kWorkCopyName);
}

void CloseAreaFile() {
    CloseFileWindow(areaWindow);
    CloseFile(AreaFile);
}

int32_t AreaCount() { return static_cast<int32_t>(FileSizeBytes(AreaFile) / static_cast<int64_t>(kAreaRecordSize)); }

void SeekArea(int32_t n) { SeekBytes(AreaFile, static_cast<int64_t>(n) * static_cast<int64_t>(kAreaRecordSize)); }

void ReadArea(AreaRecord& rec) {
    if (ReadBytes(AreaFile, &rec, sizeof rec) != sizeof rec) IoFailure(DosError::ShortRead, AreaFile.name);
}

void WriteArea(const AreaRecord& rec) {
    if (WriteBytes(AreaFile, &rec, sizeof rec) != sizeof rec) IoFailure(DosError::ShortWrite, AreaFile.name);
}

void TruncateAreaFile() {
    NoteFileCut(CurrentPosition(AreaFile));
    TruncateAtPosition(AreaFile);
}

void ReadAreaAt(int32_t n, AreaRecord& rec) {
    SeekArea(n);
    ReadArea(rec);
}

void WriteAreaAt(int32_t n, const AreaRecord& rec) {
    NoteRecordWrite(n, rec);
    SeekArea(n);
    WriteArea(rec);
}


void ReadAreasAt(int32_t n, AreaRecord* recs, int32_t count) {
    const size_t bytes = static_cast<size_t>(count) * kAreaRecordSize;
    if (ReadBytesAt(AreaFile, recs, bytes, AreaOffset(n)) != bytes) IoFailure(DosError::ShortRead, AreaFile.name);
}

void WriteAreasAt(int32_t n, const AreaRecord* recs, int32_t count) {
    const size_t bytes = static_cast<size_t>(count) * kAreaRecordSize;
    if (WriteBytesAt(AreaFile, recs, bytes, AreaOffset(n)) != bytes) IoFailure(DosError::ShortWrite, AreaFile.name);
}

void WriteAreaBytesAt(int64_t pos, const void* data, int64_t bytes) {
    const auto n = static_cast<size_t>(bytes);
    if (WriteBytesAt(AreaFile, data, n, pos) != n) IoFailure(DosError::ShortWrite, AreaFile.name);
}

bool ShiftAreasUp(int32_t n, int32_t count, int32_t shift) {
    if (static_cast<int64_t>(n) + count + shift > kMaxAreas + 1) return false;  // beyond what the window holds
    FileWindow* window = AreaWindow();
    if (window == nullptr) return false;
    ShiftBytesUp(*window, AreaOffset(n), AreaOffset(count), AreaOffset(shift), static_cast<int64_t>(kAreaRecordSize));
    return true;
}

void CopyAreasInOrder(const std::vector<std::pair<int32_t, int32_t>>& copies, const std::function<void(int32_t done)>& after) {
    constexpr int32_t kReportEvery = 512;
    const auto tell = [&after](size_t done) {
        if (after && (done % kReportEvery == 0)) after(static_cast<int32_t>(done));
    };
    int32_t highest = 0;
    for (const auto& [from, to] : copies) highest = std::max({highest, from, to});
    FileWindow* window = highest < kMaxAreas + 1 ? AreaWindow() : nullptr;
    if (window != nullptr) {
        int32_t lowest = highest;
        for (const auto& [from, to] : copies) lowest = std::min({lowest, from, to});
        PrepareWindowForWrites(*window, AreaOffset(lowest), AreaOffset(highest + 1));
        RunInWindow(*window, [&](uint8_t* base) {
            for (size_t k = 0; k < copies.size(); ++k) {
                CopyInWindow(*window, base, AreaOffset(copies[k].first), AreaOffset(copies[k].second), kAreaRecordSize);
                tell(k + 1);
            }
        });
    } else {
        AreaRecord rec;
        for (size_t k = 0; k < copies.size(); ++k) {
            ReadAreasAt(copies[k].first, &rec, 1);
            WriteAreasAt(copies[k].second, &rec, 1);
            tell(k + 1);
        }
    }
    if (after) after(static_cast<int32_t>(copies.size()));
}
