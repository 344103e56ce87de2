// CONFIG.VP of any bytes, found along a search list of any text: the search
// gives an absolute path to the file or nothing, a file shorter than the
// record ends the program with the short-read code, and the two paths
// taken from a whole one never reach past the record.
//
// Input: a word with an offset for ConfigString, a length byte and that
// many bytes of the VP search list ("@" standing for the scratch
// directory), then the file's bytes.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "app/host_config.h"
#include "data/area_record.h"
#include "data/host_records.h"
#include "fuzz_support.h"
#include "platform/backend.h"

namespace fs = std::filesystem;

namespace {

// The string the record holds at offset, read by hand.
std::string StringAt(const std::string& record, size_t offset) {
    const size_t n = std::min<size_t>(static_cast<uint8_t>(record[offset]), record.size() - offset - 1);
    return record.substr(offset + 1, n);
}

std::string ReplaceAt(const std::string& list, const std::string& dir) {
    std::string out;
    for (char c : list) out += c == '@' ? dir : std::string(1, c);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartDirectoryGuard back;
    DescriptorGuard descriptors;
    ByteReader in{data, size};
    const uint16_t offset = TakeWord(in);
    const std::string list = TakeBytes(in, TakeByte(in) % 64);
    const std::string bytes = TakeRest(in);

    const fs::path root = FuzzScratch();
    EmptyDirectory(root);
    fs::create_directories(root / "bbs");
    fs::create_directories(root / "work");
    WriteBytesTo(root / "bbs" / "CONFIG.VP", bytes);
    ResetProgramState();

    // The search, from a directory without a CONFIG.VP of its own.
    fs::current_path(root / "work");
    setenv("BBS", "", 1);
    setenv("PATH", "", 1);
    setenv("VP", ReplaceAt(list, root.string()).c_str(), 1);
    const std::string found = LocateConfig();
    if (!found.empty()) {
        struct stat st;
        FUZZ_CHECK(found[0] == '/', "LocateConfig gave a relative path: " + found);
        FUZZ_CHECK(stat(found.c_str(), &st) == 0 && S_ISREG(st.st_mode), "LocateConfig gave no file: " + found);
        FUZZ_CHECK(fs::path(found).filename() == "CONFIG.VP", "LocateConfig found another file: " + found);
    }
    if (list == "@/bbs") FUZZ_CHECK(!found.empty(), "CONFIG.VP not found along VP=" + list);

    configPath = (root / "bbs" / "CONFIG.VP").string();
    StartHeadlessBackend({});
    bool ended = false;
    int code = 0;
    try {
        ReadConfig();
    } catch (const ProgramExit& e) {
        ended = true;
        code = e.code;
    }
    StopHeadlessBackend();
    fs::current_path(root);

    if (bytes.size() < sizeof(ConfigRecord)) {
        FUZZ_CHECK(ended && code == 100, "a short CONFIG.VP did not end with the short-read code");
        return 0;
    }
    FUZZ_CHECK(!ended, "a whole CONFIG.VP ended the program with " + std::to_string(code));
    const std::string record = bytes.substr(0, sizeof(ConfigRecord));
    FUZZ_CHECK(std::memcmp(configRecord.bytes, record.data(), record.size()) == 0, "the record is not the file's start");

    FUZZ_CHECK(DataPath() == StringAt(record, kDataPathOffset), "dataPath is not the string at offset 2");
    FUZZ_CHECK(DefaultAreaPath() == StringAt(record, kDefaultAreaPathOffset), "defaultAreaPath off offset 804");
    const std::string dat = HostFileName("FAREAS.DAT");
    FUZZ_CHECK(dat == (DataPath() + "FAREAS.DAT").substr(0, 255), "a host file name is not dataPath + name");

    const std::string at = ConfigString(configRecord, offset);
    if (offset >= sizeof(ConfigRecord)) {
        FUZZ_CHECK(at.empty(), "ConfigString past the record gave text");
    } else {
        FUZZ_CHECK(at == StringAt(record, offset), "ConfigString reached past the record");
    }

    // A new area takes the default path's first 40 characters.
    AreaRecord area{};
    MakeNewArea(area, DefaultAreaPath());
    FUZZ_CHECK(Text(area.filesPath) == DefaultAreaPath().substr(0, 40), "a new area's files path");
    return 0;
}
