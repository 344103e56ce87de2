#include "data/board_reading.h"

#include "data/board_config.h"
#include "data/host_records.h"

namespace {

// 1024 records (411 KB) per read: a board of 32000 areas is 32 reads.
constexpr size_t kBlockRecords = 1024;
constexpr int kArchiverRecords = 10;  // the host defines at most ten archivers

// Refills the block; a read that ends inside a record is the end of the
// file, and the part record is only counted.
void ReadBlock(AreaReader& reader) {
    reader.block.resize(kBlockRecords);
    const size_t want = kBlockRecords * kAreaRecordSize;
    const size_t got = ReadBytes(reader.file, reader.block.data(), want);
    const size_t whole = got / kAreaRecordSize;
    reader.block.resize(whole);
    reader.next = 0;
    if (got < want) {
        reader.atEnd = true;
        reader.tailBytes = static_cast<int64_t>(got % kAreaRecordSize);
    }
}

// Closes the table however the reading ends: a failed read ends a session
// through an exception when it runs headless.
struct OpenTable {
    DataFile file;
    ~OpenTable() { CloseFile(file); }
};

}  // namespace

bool OpenAreaReader(AreaReader& reader, std::string_view boardPath) {
    reader = AreaReader{};
    return OpenForReading(reader.file, boardPath);
}

bool NextArea(AreaReader& reader, AreaRecord& rec) {
    if (reader.next == reader.block.size()) {
        if (reader.atEnd) return false;
        ReadBlock(reader);
        if (reader.block.empty()) return false;
    }
    rec = reader.block[reader.next++];
    ++reader.delivered;
    return true;
}

void CloseAreaReader(AreaReader& reader) {
    CloseFile(reader.file);
    reader.block.clear();
    reader.block.shrink_to_fit();
}

bool ReadActiveArchivers(std::vector<std::string>& extensions) {
    OpenTable table;
    if (!OpenForReading(table.file, HostFileName("ARCHIVE.DAT"))) return false;
    for (int n = 0; n < kArchiverRecords; ++n) {
        ArchiveRecord rec;
        if (ReadBytes(table.file, &rec, sizeof rec) < sizeof rec) break;
        if (rec.active != 0) extensions.push_back(ArchiveExtension(rec));
    }
    return true;
}
