// The whole program, headless, on a board of random bytes driven by random
// keys. Whatever happens, the board's files stay whole: FAREAS.DAT is
// either the bytes it had or exactly the work copy's, FAREAS.IDX indexes
// the FAREAS.DAT beside it (or is empty, or is still missing), and
// the files the program only reads keep every byte.
//
// Input:
//   flags byte   bit 0: no ARCHIVE.DAT; bit 1: no FAREAS.IDX; bit 2: a
//                CONFIG.VP too short to read; bit 3: dataPath as a POSIX
//                path instead of "C:\BBS\DATA\"; bit 4: an old FAREAS.DAX
//                of junk in the work directory
//   key count byte, the key bytes (see KeyForByte), then the answer byte:
//                the script is the keys, Esc, the answer
//   defaultAreaPath: its length byte as stored, then up to 64 characters
//   FAREAS.DAT: a length word (cut to 24 records' worth) and the bytes
//   ARCHIVE.DAT: the rest
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/sample_board.h"
#include "data/area_record.h"
#include "data/host_records.h"
#include "fuzz_support.h"
#include "platform/backend.h"
#include "platform/keyboard.h"
#include "support/program_runner.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxDatBytes = 24 * kAreaRecordSize;

std::string IndexFileFor(const std::string& dat) {
    std::vector<AreaRecord> areas(dat.size() / kAreaRecordSize);
    if (!areas.empty()) std::memcpy(areas.data(), dat.data(), areas.size() * kAreaRecordSize);
    const std::vector<uint8_t> bytes = IndexBytes(areas);
    return std::string(bytes.begin(), bytes.end());
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartDirectoryGuard back;
    DescriptorGuard descriptors;
    ByteReader in{data, size};
    const uint8_t flags = TakeByte(in);
    std::vector<uint16_t> keys;
    const std::string keyBytes = TakeBytes(in, TakeByte(in));
    for (unsigned char b : keyBytes) keys.push_back(KeyForByte(b));
    keys.push_back(key::Esc);
    keys.push_back(KeyForByte(TakeByte(in)));
    const uint8_t defaultLength = TakeByte(in);
    const std::string defaultChars = TakeBytes(in, std::min<size_t>(defaultLength, 64));
    const std::string oldDat = TakeChunk(in).substr(0, kMaxDatBytes);
    const std::string archive = TakeRest(in);

    const fs::path root = FuzzScratch();
    const fs::path drive = root / "c";
    const fs::path bbs = drive / "bbs";
    const fs::path dataDir = bbs / "data";
    const fs::path work = drive / "work";
    fs::current_path(root);
    EmptyDirectory(root);
    fs::create_directories(dataDir);
    fs::create_directories(work);

    // The configuration: the board's bytes with the two strings put in.
    const std::string dataPath = (flags & 8) ? dataDir.string() + "/" : "C:\\BBS\\DATA\\";
    std::vector<uint8_t> config = ConfigBytes(dataPath, "");
    config[kDefaultAreaPathOffset] = defaultLength;
    std::memcpy(&config[kDefaultAreaPathOffset + 1], defaultChars.data(), defaultChars.size());
    if (flags & 4) config.resize(sizeof(ConfigRecord) - 1);
    const std::string configBytes(config.begin(), config.end());
    WriteBytesTo(bbs / "CONFIG.VP", configBytes);

    WriteBytesTo(dataDir / "FAREAS.DAT", oldDat);
    const bool hadIndex = !(flags & 2);
    const std::string oldIndex = hadIndex ? IndexFileFor(oldDat) : std::string();
    if (hadIndex) WriteBytesTo(dataDir / "FAREAS.IDX", oldIndex);
    if (!(flags & 1)) WriteBytesTo(dataDir / "ARCHIVE.DAT", archive);
    if (flags & 16) WriteBytesTo(work / "FAREAS.DAX", archive.substr(0, 1000));

    // Nothing but the board may be found or written.
    setenv("BBS", "", 1);
    setenv("PATH", "", 1);
    setenv("VP", bbs.c_str(), 1);
    setenv("DAXOR_DRIVES", ("C=" + drive.string()).c_str(), 1);
    ConfineDirectoriesTo(root);
    ResetProgramState();

    const RunResult result = RunProgramWith(work, Typed(keys));

    ResetProgramState();
    ConfineDirectoriesTo("");
    fs::current_path(root);

    const std::string what = " (exit " + std::to_string(result.exitCode) + (result.scriptExhausted ? ", keys ran out" : "") + ")";
    const std::string newDat = ReadBytesFrom(dataDir / "FAREAS.DAT");
    const std::string workCopy = ReadBytesFrom(work / "FAREAS.DAX");
    // Tracing, for a sysop replaying one input: how the run ended.
    if (std::getenv("DAXOR_FUZZ_TRACE")) {
        std::fprintf(stderr, "run:%s, FAREAS.DAT %s\n", what.c_str(), newDat == oldDat ? "unchanged" : "written back");
        if (result.scriptExhausted) std::fprintf(stderr, "%s\n", result.failure.c_str());
    }
    FUZZ_CHECK(Exists(dataDir / "FAREAS.DAT"), "FAREAS.DAT is gone" + what);
    FUZZ_CHECK(newDat == oldDat || newDat == workCopy,
               "FAREAS.DAT is neither its old bytes nor the work copy" + what);

    if (Exists(dataDir / "FAREAS.IDX")) {
        const std::string index = ReadBytesFrom(dataDir / "FAREAS.IDX");
        FUZZ_CHECK(index.size() % sizeof(IndexRecord) == 0, "FAREAS.IDX holds a partial record" + what);
        // An empty index is one the board lives with until the next write-back.
        FUZZ_CHECK(index.empty() || IndexEntriesOf(index) == IndexEntriesFor(newDat),
                   "FAREAS.IDX does not index FAREAS.DAT" + what);
    } else {
        FUZZ_CHECK(!hadIndex, "FAREAS.IDX is gone" + what);
        FUZZ_CHECK(newDat == oldDat, "FAREAS.DAT was written back without an index" + what);
    }
    FUZZ_CHECK(ReadBytesFrom(bbs / "CONFIG.VP") == configBytes, "CONFIG.VP changed" + what);
    if (!(flags & 1)) FUZZ_CHECK(ReadBytesFrom(dataDir / "ARCHIVE.DAT") == archive, "ARCHIVE.DAT changed" + what);
    if (flags & 4) FUZZ_CHECK(result.exitCode == 100 && newDat == oldDat, "a short CONFIG.VP did not stop the start" + what);
    return 0;
}
