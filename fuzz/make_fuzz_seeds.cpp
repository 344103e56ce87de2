// Writes the seed inputs of every fuzz target into DIR/<target>/: a handful
// of small, well-formed cases in each target's input layout (see the head
// of each *_fuzz.cpp), from which the fuzzer mutates.
//   make_fuzz_seeds DIR
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/sample_board.h"
#include "data/area_record.h"
#include "data/host_records.h"
#include "platform/keyboard.h"
#include "support/program_runner.h"

namespace fs = std::filesystem;

namespace {

fs::path outDir;

void Seed(const std::string& target, const std::string& name, const std::string& bytes) {
    fs::create_directories(outDir / target);
    std::ofstream out(outDir / target / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Low byte first, as TakeWord reads it: 804 gives 24 03 (hex). Bits above the sixteenth are
// dropped, so a length passed here must stay below 65536.
std::string Word(size_t n) { return {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF)}; }

template <typename T>
std::string BytesOf(const std::vector<T>& v) {
    return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
}

std::string RecordBytes(const AreaRecord& a) { return std::string(reinterpret_cast<const char*>(&a), sizeof a); }

// One record per entry, in order; an empty string makes an inactive slot, so the others keep their
// positions. An extension has to fit in rest, as its length is not checked here.
std::string ArchiveTable(const std::vector<std::string>& extensions) {
    std::vector<ArchiveRecord> records(extensions.size());
    for (size_t i = 0; i < records.size(); ++i) {
        std::memset(&records[i], 0, sizeof records[i]);
        records[i].active = extensions[i].empty() ? 0 : 1;
        records[i].extensionLength = static_cast<uint8_t>(extensions[i].size());
        std::memcpy(records[i].rest, extensions[i].data(), extensions[i].size());
    }
    return BytesOf(records);
}

// Script bytes of the whole-program and archive targets: the keys the
// program acts on are the low values (KeyForByte), characters themselves.
namespace k {
// These are indexes into kKeys in KeyForByte and have to change with it: F10 is 13 because it
// stands at index 13 there.
constexpr char Esc = 0, Enter = 1, Up = 2, Down = 3, Ins = 10, Del = 11, F1 = 12, F10 = 13, Tab = 14, Space = 16;
}

void KeyDecoderSeeds() {
    auto seed = [](const std::string& name, const std::string& extra, const std::string& bytes) {
        // extra carries the sequence count and the sequences; the 5 after it is the split seed,
        // which the target reads before the terminal bytes.
        Seed("key_decoder", name, extra + "\x05" + bytes);
    };
    const std::string none(1, '\0');
    seed("typing", none, "Hello, sysop 123");
    seed("csi", none, "\x1b[A\x1b[B\x1b[1;5C\x1b[3~\x1b[5;2~\x1b[Z");
    seed("ss3", none, "\x1bOP\x1bOQ\x1bO5A\x1bOM\x1bOp");
    seed("linux_console", none, "\x1b[[A\x1b[[E\x1b[2$\x1b[7^");
    seed("modified_chars", none, "\x1b[97;5u\x1b[27;3;49~\x1b[13u");
    // The literals are broken up because a hex escape takes every hex digit after it: \x1b1 would
    // be one escape. C3 A9 and E2 96 91 are valid UTF-8, FF never is.
    seed("alt_and_utf8", none, "\x1bx\x1b" "1\x1b" "0\xC3\xA9\xE2\x96\x91\xFF\x1b\x1b[A");
    // The target takes the length byte modulo 6 and adds 1, so 2 announces the three bytes ESC [
    // M; the key byte after them maps to F1.
    seed("terminfo", std::string("\x01\x02\x1b[M", 5) + std::string(1, k::F1), "\x1b[Mx\x1b[M");
}

void AreaRecordSeeds() {
    AreaRecord plain = MakeArea(3, "`0FNew `07uploads", "UPLOADS");
    Seed("area_record", "plain", RecordBytes(plain) + Word(0x7FFF) + "C:\\BBS\\FILES\\NEW\\");
    AreaRecord damaged = MakeArea(7, "Text \x03" "5files`0", "DAMAGED");
    damaged.fileName.length = 200;
    damaged.description.length = 255;
    damaged.cdLabel.length = 12;
    Seed("area_record", "damaged_lengths", RecordBytes(damaged) + Word(0x1001) + "`1F`0xA\x03");
    AreaRecord fresh = MakeArea(0, "", "");
    MakeNewArea(fresh, "D:\\NEW\\");
    Seed("area_record", "new_area", RecordBytes(fresh) + Word(0) + "");
}

void ConfigSeeds() {
    const auto config = ConfigBytes("C:\\BBS\\DATA\\", "C:\\BBS\\FILES\\NEW\\");
    // The target creates bbs but no directory called nothing, so the search has to go past a
    // missing entry to find the file.
    const std::string list = "@/nothing;@/bbs";
    Seed("config_reader", "dos_paths", Word(2) + std::string(1, static_cast<char>(list.size())) + list + BytesOf(config));
    const auto posix = ConfigBytes("/srv/bbs/data/", std::string(255, 'x'));
    // This exact list is the one for which the target insists on a find. The path of 255
    // characters is the longest a length byte can give, and a new area has to take its first 40.
    Seed("config_reader", "posix_long", Word(804) + "\x05" "@/bbs" + BytesOf(posix));
    Seed("config_reader", "short", Word(7075) + "\x04" "@/bb" + BytesOf(config).substr(0, 900));
}

void ArchiveSeeds() {
    const std::string table = ArchiveTable({"ZIP", "", "", "ARJ", "", "", "", "LZH", "", "", "RAR"});
    auto keys = [](const std::string& script) { return std::string(1, static_cast<char>(script.size())) + script; };
    // The extension fills three characters whatever its length byte says, hence the blanks after
    // AB and Z below.
    Seed("archive_table", "pick_second", std::string(1, '\0') + "\x03ZIP" + keys({k::Down, k::Enter}) + table);
    Seed("archive_table", "cancel", std::string(1, '\x02') + "\x02" "AB " + keys({k::Down, k::Up, k::Tab}) + table);
    Seed("archive_table", "long_extension",
         std::string(1, '\0') + std::string("\0   ", 4) + keys({k::Enter}) + ArchiveTable({"", "TARGZIP7Z", "A"}));
    Seed("archive_table", "short_table", std::string(1, '\0') + "\x01Z  " + keys({}) + table.substr(0, 500));
    Seed("archive_table", "no_table", std::string(1, '\x01') + "\x01Z  " + keys({k::Enter}));
}

void BoardPathSeeds() {
    auto seed = [](const std::string& name, char cwd, const std::string& drives, const std::string& path) {
        // The length byte marks where the drive list ends and the path begins: C=@/c;D=@/d counts
        // 11.
        Seed("board_path", name, std::string(1, cwd) + std::string(1, static_cast<char>(drives.size())) + drives + path);
    };
    const std::string both = "C=@/c;D=@/d";
    seed("drive_root", 0, both, "C:\\bbs\\data\\FAREAS.DAT");
    seed("other_case", 0, both, "c:/BBS/files/NEW");
    seed("drive_relative", 3, both, "D:SIMTEL\\x");
    seed("current_root", 0, both, "\\BBS\\DATA\\");
    seed("cp437", 1, both, "C:\\CAF\x82\\\x9A");
    seed("relative_dots", 0, both, "..\\bbs\\.\\Data");
    seed("posix", 2, "C=/;x=y;D=@/d/", "/tmp/../etc");
    seed("unmapped", 0, "C=@/c", "E:\\GAMES");
}

void WholeProgramSeeds() {
    BoardSpec spec = SmallBoard("/nowhere", 8);
    // An unnamed area in the middle: IndexEntriesFor leaves it out yet still counts it, so the
    // area after it keeps number 3.
    Assign(spec.areas[2].fileName, "");
    const std::string dat = BytesOf(spec.areas);
    const std::string table = ArchiveTable({"ZIP", "", "", "ARJ"});
    // Hex 11 is 17, the length of the path; the two have to change together.
    const std::string defaults = "\x11" "C:\\BBS\\FILES\\NEW\\";
    auto seed = [&](const std::string& name, char flags, const std::string& keys, char answer,
                    const std::string& areas) {
        // The parts of varying size carry their length in front, one byte for the keys and a word
        // for the areas. The table has none and therefore comes last.
        Seed("whole_program", name,
             std::string(1, flags) + std::string(1, static_cast<char>(keys.size())) + keys +
                 std::string(1, answer) + defaults + Word(areas.size()) + areas + table);
    };
    seed("move_and_keep", 0, {k::Space, k::Down, k::Space, k::Down, k::Down, 'M', 'y'}, 'y', dat);
    seed("copy_delete_no", 0, {k::Space, 'C', 'y', k::Up, k::Del, 'y'}, 'n', dat);
    seed("insert_edit", 8, {k::Ins, k::Enter, k::Down, 'N', 'E', 'W', k::F10}, 'y', dat);
    seed("archive_pick", 2, {k::Enter, k::Down, k::Down, k::Down, k::Down, k::Down, k::Down, k::Down, k::Down,
                             k::Down, k::Down, k::F1, k::Down, k::Enter, k::F10}, 'y', dat);
    seed("global_change", 16, {'+', 'G', k::Tab, 'X', k::F10, 'y'}, 'y', dat);
    seed("typed_path", 0, {k::Enter, k::Down, k::Down, k::Down, 'C', ':', '\\', 'N', 'E', 'W', k::Enter, 'y', k::F10},
         'y', dat);
    // Three whole records and 100 bytes more, for an area file that ends in the middle of a
    // record.
    seed("odd_size", 1, {k::Down, k::Ins, 'D', 'y'}, 'y', dat.substr(0, 3 * kAreaRecordSize + 100));
    // Esc is the zero byte; the braces build the string from single characters, so it is kept and
    // the script counts 2 keys.
    seed("empty_board", 0, {k::Ins, k::Esc}, 'y', "");
    seed("short_config", 4, {}, 'y', dat);
}

void AreaListingSeeds() {
    // The records differ in how much they say: the first is complete, the second writes one
    // character as UTF-8 and one as a JSON escape, the third has no record number.
    const std::string json =
        "[\n{\"record\":0,\"description\":\"Area 0\",\"rawDescription\":\"`0EArea 0\",\"fileName\":\"AREA0\","
        "\"listHeader\":\"HDR0\",\"filesPath\":\"C:\\\\BBS\\\\FILES\\\\AREA0\\\\\",\"fileListPath\":\"C:\\\\BBS\\\\FB\\\\\","
        "\"archiveType\":\"ZIP\",\"flags\":[\"Visible\"],\"flagByte\":2,\"scanType\":0,\"scanTypeName\":\"Default ON\","
        "\"cdRom\":false,\"cdLabel\":\"\",\"access\":{\"sysop\":\"s255xL\",\"list\":\"s20\",\"names\":\"^\","
        "\"upload\":\"^\",\"download\":\"^\"}},\n{\"record\":2,\"fileName\":\"\xC3\x84\\u263a\"},\n{\"fileName\":\"NEW\"}\n]\n";
    Seed("area_listing", "json", "\x03" + json);
    Seed("area_listing", "json_moved", "\x05[{\"record\":4},{\"record\":0,\"flags\":[\"CdRom\"],\"cdRom\":true},{\"record\":1}]");
    Seed("area_listing", "tsv",
         "\x03record\tdescription\traw_description\tfile_name\tflags\tscan_type\tcd_rom\n"
         "1\tArea 1\t`0EArea 1\tAREA1\tNoRatio,Visible\tDefault OFF\tno\n\t\t\tNEW\t\t7\tyes\n");
    // Combines a file name of 11 characters, record 1 given twice and an array that is never
    // closed.
    Seed("area_listing", "broken", "\x02[{\"record\":1,\"fileName\":\"TOOLONGNAME\"},{\"record\":1}");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds DIR\n");
        return 2;
    }
    outDir = argv[1];
    KeyDecoderSeeds();
    AreaRecordSeeds();
    ConfigSeeds();
    ArchiveSeeds();
    BoardPathSeeds();
    WholeProgramSeeds();
    AreaListingSeeds();
    return 0;
}
