/*
 * Builds the board's index in memory from the open work copy, then writes it out in one transfer.
 * StartIndex fills the single working record and IndexEntry refills it for area after area, with a
 * copy kept each time, so areas must be taken in record order for the bytes to come out the same.
 */
#include "data/area_index.h"

#include <algorithm>
#include <memory>

#include "data/area_blocks.h"
#include "data/area_file.h"

std::vector<IndexRecord> IndexOfAreaFile() {
    const int32_t n = AreaCount();
    std::vector<IndexRecord> index(1);
    IndexRecord rec;
    StartIndex(rec);
    index[0] = rec;
    const auto block = std::make_unique_for_overwrite<AreaRecord[]>(static_cast<size_t>(kAreaBlockRecords));
    for (int32_t first = 0; first < n; first += kAreaBlockRecords) {
        // The last block is cut to what remains: 1000 areas are read as 512 and then 488.
        const int32_t count = std::min(kAreaBlockRecords, n - first);
        ReadAreasAt(first, block.get(), count);
        for (int32_t i = 0; i < count; ++i) {
            if (IndexEntry(rec, block[static_cast<size_t>(i)], first + i)) index.push_back(rec);
        }
    }
    return index;
}

void WriteIndexRecords(DataFile& indexFile, const std::vector<IndexRecord>& index, int32_t areas,
                       const ProgressReport& report) {
    WriteBytes(indexFile, index.data(), index.size() * sizeof(IndexRecord));
    Tell(report, {.stage = ProgressNote::Stage::Indexed, .part = ProgressNote::Part::Index, .count = areas});
}

void StartIndex(IndexRecord& rec) {
    rec = IndexRecord{};
    Assign(rec.name, "Sorted");
    SetWord(rec.number, 1);
}

bool IndexEntry(IndexRecord& rec, const AreaRecord& area, int32_t n) {
    if (IsEmpty(area.fileName)) return false;
    // Only the name and number are replaced; the record is not cleared first.
    Assign(rec.name, Text(area.fileName));
    SetWord(rec.number, static_cast<uint16_t>(n));
    return true;
}
