// Keys that reach the program together, as over a slow link or from a quick
// typist: the whole program on the headless back end, each burst one batch
// of keys, and what the write-back leaves in FAREAS.DAT.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/area_record.h"
#include "platform/keyboard.h"
#include "support/board_test.h"
#include "support/key_script.h"
#include "support/program_runner.h"

namespace {

class BurstKeys : public BoardTest {};

KeyBatch Burst(std::initializer_list<std::vector<uint16_t>> parts) {
    KeyBatch out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<AreaRecord> Records(const std::vector<uint8_t>& bytes) {
    std::vector<AreaRecord> out(bytes.size() / sizeof(AreaRecord));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(AreaRecord));
    return out;
}

TEST_F(BurstKeys, EveryKeyOfABurstIsTakenInOrder) {
    struct Case {
        const char* name;
        std::vector<KeyBatch> keys;  // up to the editor's end; the quit and its Yes follow
        std::function<void(const std::vector<AreaRecord>&)> check;
        bool everyArea = false;  // the change reaches every area, not area 0 alone
    };
    const Case cases[] = {
        // Down, q, q: the q's go into the file name the Down moved to.
        {"DownThenTextInTheAreaEditor",
         {{key::Enter}, Burst({{key::Down}, AtOnce("qq"), {key::F10}})},
         [](const auto& r) { EXPECT_EQ(Text(r[0].fileName), "QQ"); }},
        // Four Downs move four slots, to the list ACS, which the text and Tab then mark.
        {"FourDownsInTheGlobalChange",
         {{'G'}, Burst({{key::Down, key::Down, key::Down, key::Down}, AtOnce("s9"), {key::Tab, key::F10}})},
         [](const auto& r) {
             for (const AreaRecord& a : r) EXPECT_EQ(Text(a.listAcs), "s9");
             for (const AreaRecord& a : r) EXPECT_NE(Text(a.listHeader), "S9");
         },
         true},
        // The keys after the Enter that leaves a field go to the next one.
        {"EnterThenTheNextField",
         {{key::Enter}, Burst({AtOnce("AB"), {key::Enter}, AtOnce("c"), {key::F10}})},
         [](const auto& r) {
             EXPECT_EQ(Text(r[0].description), "AB");
             EXPECT_EQ(Text(r[0].fileName), "C");
         }},
        // Up wraps to the CD-ROM toggle, Space sets the bit and opens the
        // label, Down moves into it and the text is the label.
        {"ThroughAToggleSlot",
         {{key::Enter}, Burst({{key::Up, key::Space, key::Down}, AtOnce("cd"), {key::F10}})},
         [](const auto& r) {
             EXPECT_TRUE(r[0].areaFlags & CdRom);
             EXPECT_EQ(Text(r[0].cdLabel), "cd");
         }},
        // The keys that came with E are the description edit's.
        {"TheBrowsersDescriptionEdit",
         {Burst({AtOnce("E"), {key::End}, AtOnce("!"), {key::Enter}})},
         [](const auto& r) { EXPECT_EQ(Text(r[0].description), "Area 0!"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh work directory: no work copy of the case before.
        std::filesystem::remove_all(work);
        std::filesystem::create_directories(work);
        WriteTheBoard();
        const RunResult r = RunProgramWith(work, Joined({c.keys, {{key::Esc}, AtOnce("y")}}));
        if (r.scriptExhausted) {
            ADD_FAILURE() << "keys ran out: " << r.failure;
            continue;
        }
        EXPECT_EQ(r.exitCode, 0);
        const std::vector<AreaRecord> records = Records(ReadAll(board.dataDir / "FAREAS.DAT"));
        ASSERT_EQ(records.size(), board.areas.size());
        c.check(records);
        // The records the burst had no business with are as they were.
        for (size_t i = 1; i < records.size() && !c.everyArea; ++i)
            EXPECT_EQ(std::memcmp(&records[i], &board.areas[i], sizeof(AreaRecord)), 0) << i;
    }
}

}  // namespace
