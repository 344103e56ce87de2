// ARCHIVE.DAT of any bytes through the archive pick-up (F1 in the archive
// type field), with any keys in the list: the list shows the extensions of
// the active archivers among the first ten whole records in file order,
// the field gets nothing but one of them, and the screen and the window
// stack are as they were when the list has closed.
//
// Input: a flag byte (bit 0: no ARCHIVE.DAT, bit 1: the global change
// editor's columns), the field's four bytes, a key count byte and the key
// bytes (an Esc always follows them), then the file's bytes.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/board_config.h"
#include "data/host_records.h"
#include "data/session_state.h"
#include "editors/archive_pick.h"
#include "fuzz_support.h"
#include "platform/backend.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "ui/pick_menu.h"
#include "ui/screen_primitives.h"
#include "ui/window_stack.h"

namespace fs = std::filesystem;

namespace {

// The items the table must give, worked out from its bytes.
std::vector<std::string> ExpectedItems(const std::string& table) {
    std::vector<std::string> items;
    for (size_t n = 0; n < 10 && (n + 1) * sizeof(ArchiveRecord) <= table.size(); ++n) {
        const size_t at = n * sizeof(ArchiveRecord);
        if (table[at] == 0) continue;
        const size_t length = std::min<size_t>(static_cast<uint8_t>(table[at + 1]), sizeof(ArchiveRecord) - 2);
        const std::string item = " " + table.substr(at + 2, length) + " ";
        items.push_back(item.substr(0, kMenuItemLength));
    }
    return items;
}

void SetDataPath(const std::string& dir) {
    configRecord = ConfigRecord{};
    configRecord.bytes[kDataPathOffset] = static_cast<uint8_t>(dir.size());
    std::memcpy(configRecord.bytes + kDataPathOffset + 1, dir.data(), dir.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartDirectoryGuard back;
    DescriptorGuard descriptors;
    ByteReader in{data, size};
    const uint8_t flags = TakeByte(in);
    const std::string field = TakeBytes(in, 4);
    std::vector<KeyBatch> keys;
    const std::string keyBytes = TakeBytes(in, TakeByte(in) % 24);
    for (unsigned char b : keyBytes) keys.push_back({KeyForByte(b)});
    keys.push_back({key::Esc});
    const std::string table = TakeRest(in);
    const bool noTable = flags & 1;
    const int menuCol = (flags & 2) ? 60 : 56;

    const fs::path root = FuzzScratch();
    EmptyDirectory(root);
    fs::create_directories(root / "data");
    if (!noTable) WriteBytesTo(root / "data" / "ARCHIVE.DAT", table);
    ResetProgramState();
    SetDataPath((root / "data").string() + "/");
    std::memcpy(&editRecord.archiveType, field.data(), field.size());
    const ShortString<3> before = editRecord.archiveType;

    InitScreen();
    for (int i = 0; i < kScreenBytes; ++i) screenMemory[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> screenBefore(screenMemory, screenMemory + kScreenBytes);

    StartHeadlessBackend(keys);
    bool exhausted = false;
    try {
        PickArchiveType(menuCol);
    } catch (const KeyScriptExhausted&) {
        exhausted = true;
    }
    const std::vector<std::vector<uint8_t>> frames = HeadlessFrames();
    StopHeadlessBackend();
    FUZZ_CHECK(!exhausted, "the pick-up still waited for keys after Esc");
    FUZZ_CHECK(windowStackTop == nullptr, "a window of the pick-up was left open");

    const bool unchanged = std::memcmp(&before, &editRecord.archiveType, sizeof before) == 0;
    const std::vector<std::string> items = noTable ? std::vector<std::string>{} : ExpectedItems(table);
    if (items.empty()) {
        FUZZ_CHECK(unchanged, "the field changed without a list");
        FUZZ_CHECK(noTable || frames.empty(), "a list was shown for a table without an active archiver");
        return 0;
    }

    FUZZ_CHECK(!frames.empty(), "no list was shown");
    const std::vector<uint8_t>& shown = frames.front();
    for (size_t i = 0; i < items.size(); ++i) {
        const int row = 13 + static_cast<int>(i);
        for (size_t k = 0; k < items[i].size() && menuCol + 1 + k <= 80; ++k) {
            const uint8_t cell = shown[((row - 1) * 80 + (menuCol + k)) * 2];
            FUZZ_CHECK(cell == static_cast<uint8_t>(items[i][k]), "item " + std::to_string(i + 1) + " shown wrong");
        }
    }
    FUZZ_CHECK(std::memcmp(screenBefore.data(), screenMemory, kScreenBytes) == 0,
               "the screen is not as it was after the list closed");

    if (keys.front().front() == key::Enter) {
        FUZZ_CHECK(Text(editRecord.archiveType) == items[0].substr(1, 3), "Enter did not take the first item");
    }
    if (!unchanged) {
        bool isItem = false;
        for (const auto& item : items) isItem = isItem || Text(editRecord.archiveType) == item.substr(1, 3);
        FUZZ_CHECK(isItem, "the field got a value that is no item");
    }
    return 0;
}
