#include "data/area_index.h"

#include "data/area_file.h"
#include "data/board_config.h"
#include "data/host_records.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "ui/dialogs.h"
#include "ui/screen_primitives.h"

namespace {

void WriteIndexRecord(DataFile& indexFile, IndexRecord& rec) {
    if (WriteBytes(indexFile, &rec, sizeof rec) != sizeof rec) {
        DiscardReplacement(indexFile);
        IoFailure(101, indexFile.name);
    }
}

}  // namespace

void RebuildIndex(WriteWay way) {
    // The new index is written beside the old one and takes its place only
    // when complete; until then the board keeps a whole index. Where no new
    // file can go it is rewritten in place, with room for the longest index
    // this work copy can give reserved first.
    const int32_t n = AreaCount();
    const int64_t size = static_cast<int64_t>(n + 1) * static_cast<int64_t>(sizeof(IndexRecord));
    DataFile indexFile;
    if (!StartRewrite(indexFile, HostFileName("FAREAS.IDX"), way, size)) {
        // The index written short, as a write that does not fit would be.
        if (IsFullDiskError(errno)) IoFailure(101, indexFile.name);
        NoteFileFailure(indexFile.name, errno);
        FatalError(Fatal::Index);
    }
    PutText("Updating index . . .       ", 13, 7, 0x5F);
    OpenProgress(ProgressBox::Lower);

    IndexRecord rec;
    StartIndex(rec);
    WriteIndexRecord(indexFile, rec);

    AreaRecord area;
    for (int32_t i = 0; i < n; ++i) {
        ReadAreaAt(i, area);
        if (IndexEntry(rec, area, i)) WriteIndexRecord(indexFile, rec);
        // One area gives a total of 0, which the bar shows as finished.
        ShowProgress(i, n - 1, kLowerBar);
    }
    // Only a full disk comes back; every other failure has ended the program.
    if (!CommitReplacement(indexFile)) IoFailure(101, indexFile.name);
}

void StartIndex(IndexRecord& rec) {
    rec = IndexRecord{};
    Assign(rec.name, "Sorted");
    SetWord(rec.number, 1);
}

bool IndexEntry(IndexRecord& rec, const AreaRecord& area, int32_t n) {
    if (IsEmpty(area.fileName)) return false;
    Assign(rec.name, Text(area.fileName));
    SetWord(rec.number, static_cast<uint16_t>(n));
    return true;
}
