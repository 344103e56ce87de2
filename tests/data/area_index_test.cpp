// FAREAS.IDX as the write-back writes it from the open work copy: the
// "Sorted" header, then one entry per named area in record order.
#include "data/area_index.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "data/area_file.h"
#include "data/board_config.h"
#include "data/host_records.h"
#include "platform/file_replace.h"
#include "support/board_test.h"
#include "support/program_runner.h"
#include "support/screen_support.h"
#include "ui/dialogs.h"
#include "ui/progress_view.h"
#include "ui/screen_primitives.h"
#include "ui/window_stack.h"

namespace fs = std::filesystem;

namespace {

using Entries = std::vector<std::pair<std::string, int>>;

// The index read back record by record; a partial record at the end shows
// as an entry of its own so that it cannot pass unseen.
Entries EntriesOf(const std::vector<uint8_t>& bytes) {
    Entries out;
    for (size_t at = 0; at < bytes.size(); at += sizeof(IndexRecord)) {
        if (bytes.size() - at < sizeof(IndexRecord)) {
            out.push_back({"<partial record>", -1});
            break;
        }
        IndexRecord rec;
        std::memcpy(&rec, bytes.data() + at, sizeof rec);
        out.push_back({Text(rec.name), GetWord(rec.number)});
    }
    return out;
}

class AreaIndex : public BoardSessionTest {
protected:
    // Rebuilds the index from a work copy whose areas have these file names.
    std::vector<uint8_t> IndexOf(const std::vector<std::string>& fileNames) {
        std::vector<AreaRecord> areas;
        for (size_t i = 0; i < fileNames.size(); ++i)
            areas.push_back(MakeArea(static_cast<int>(i), "Area " + std::to_string(i), fileNames[i]));
        std::ofstream(work / "FAREAS.DAX", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(areas.data()), static_cast<std::streamsize>(areas.size() * sizeof(AreaRecord)));
        EXPECT_TRUE(OpenAreaFile());
        FillScreen(' ', 0x07);
        OpenProgress(ProgressBox::Lower);
        DataFile indexFile;
        EXPECT_TRUE(StartRewrite(indexFile, HostFileName("FAREAS.IDX"), WriteWay::Replace, 0));
        WriteIndexRecords(indexFile, IndexOfAreaFile(), static_cast<int32_t>(areas.size()), ShowInLowerBox);
        EXPECT_TRUE(CommitReplacement(indexFile));
        return ReadAll(board.dataDir / "FAREAS.IDX");
    }
};

TEST_F(AreaIndex, OneEntryPerNamedAreaInRecordOrder) {
    struct Case {
        const char* name;
        std::vector<std::string> fileNames;
        Entries entries;
    };
    const Case cases[] = {
        {"one name thrice",
         {"TWINAREA", "TWINAREA", "OTHER", "TWINAREA"},
         {{"Sorted", 1}, {"TWINAREA", 0}, {"TWINAREA", 1}, {"OTHER", 2}, {"TWINAREA", 3}}},
        {"names out of order", {"ZETA", "", "ALPHA"}, {{"Sorted", 1}, {"ZETA", 0}, {"ALPHA", 2}}},
        {"no names", {"", "", ""}, {{"Sorted", 1}}},
        {"one named area", {"ONLY"}, {{"Sorted", 1}, {"ONLY", 0}}},
        {"one unnamed area", {""}, {{"Sorted", 1}}},
        {"no areas", {}, {{"Sorted", 1}}},
    };
    for (const Case& c : cases) {
        const auto bytes = IndexOf(c.fileNames);
        EXPECT_EQ(bytes.size(), c.entries.size() * sizeof(IndexRecord)) << c.name;
        EXPECT_EQ(EntriesOf(bytes), c.entries) << c.name;
        // The lower bar is full once the last area is indexed, one area
        // (a total of 0) included.
        if (!c.fileNames.empty()) {
            EXPECT_EQ(RowBytes(16, 67, 73), "  100% ") << c.name << ScreenDump();
        }
        CloseAreaFile();
        EmptyWindowStack();
    }
}

}  // namespace
