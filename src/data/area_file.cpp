#include "data/area_file.h"

#include "platform/backend.h"

DataFile AreaFile;

bool OpenAreaFile() {
    // Once open, the work copy stays the file the session works on (and
    // holds its lock on), whatever the name stands for since.
    if (AreaFile.fd >= 0) return true;
    return OpenWorkFile(AreaFile, kWorkCopyName);
}

void CloseAreaFile() { CloseFile(AreaFile); }

int32_t AreaCount() { return static_cast<int32_t>(FileSizeBytes(AreaFile) / static_cast<int64_t>(kAreaRecordSize)); }

void SeekArea(int32_t n) { SeekBytes(AreaFile, static_cast<int64_t>(n) * static_cast<int64_t>(kAreaRecordSize)); }

void ReadArea(AreaRecord& rec) {
    if (ReadBytes(AreaFile, &rec, sizeof rec) != sizeof rec) IoFailure(DosError::ShortRead, AreaFile.name);
}

void WriteArea(const AreaRecord& rec) {
    if (WriteBytes(AreaFile, &rec, sizeof rec) != sizeof rec) IoFailure(DosError::ShortWrite, AreaFile.name);
}

void TruncateAreaFile() { TruncateAtPosition(AreaFile); }

void ReadAreaAt(int32_t n, AreaRecord& rec) {
    SeekArea(n);
    ReadArea(rec);
}

void WriteAreaAt(int32_t n, const AreaRecord& rec) {
    SeekArea(n);
    WriteArea(rec);
}

namespace {
int64_t AreaOffset(int32_t n) { return static_cast<int64_t>(n) * static_cast<int64_t>(kAreaRecordSize); }
}  // namespace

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
