#include "data/area_index.h"

#include "app/host_config.h"
#include "data/area_file.h"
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

void RebuildIndex() {
    // The new index is written beside the old one and takes its place only
    // when complete; until then the board keeps a whole index.
    DataFile indexFile;
    if (!CreateReplacement(indexFile, HostFileName("FAREAS.IDX"))) FatalError(6);
    if (!OpenAreaFile()) {
        DiscardReplacement(indexFile);
        FatalError(3);
    }
    const int32_t n = AreaCount();
    PutText("Updating index . . .       ", 13, 7, 0x5F);
    OpenProgress(2);

    IndexRecord rec{};
    Assign(rec.name, "Sorted");
    SetWord(rec.number, 1);
    WriteIndexRecord(indexFile, rec);

    AreaRecord area;
    for (int32_t i = 0; i < n; ++i) {
        ReadAreaAt(i, area);
        if (!IsEmpty(area.fileName)) {
            Assign(rec.name, Text(area.fileName));
            SetWord(rec.number, static_cast<uint16_t>(i));
            WriteIndexRecord(indexFile, rec);
        }
        // One area gives a total of 0, which the bar shows as finished.
        ShowProgress(i, n - 1, 17, 16, 0x5B, 0x53, 2);
    }
    if (!CommitReplacement(indexFile)) IoFailure(101, indexFile.name);
}
