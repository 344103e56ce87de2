/*
 * Builds a sample board in memory and turns it into the bytes of its files. SampleBoard fills a
 * BoardSpec, BoardFiles converts that into paths and bytes, and WriteBoard hands each one to
 * WriteBoardFile, the one function here that touches the disk. Contents depend on the area number
 * and the arguments alone, so the same call gives the same bytes. The DOS paths stored in the
 * records and the directories on disk must agree; kSampleDrives ties them together for
 * SampleDirectory and SampleDriveMap.
 */
#include "board/sample_board.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

// Bytes behind a string's length are whatever the host left there.
template <size_t N>
void SetWithJunk(ShortString<N>& s, const std::string& text, uint8_t junk) {
    // The junk has to go in first, since filling afterwards would wipe out the text.
    std::memset(s.chars, junk, N);
    Assign(s, text);
}

// Where a DOS path lands under the board's root: the drive's directory,
// then each name in lower case. Empty for a drive the board does not map.
fs::path SampleDirectory(const std::string& dosPath) {
    if (dosPath.size() < 2 || dosPath[1] != ':') return {};
    // The cast matters: toupper is undefined for a negative char, which a byte above 127 can be.
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(dosPath[0])));
    const auto drive = std::find_if(std::begin(kSampleDrives), std::end(kSampleDrives),
                                    [letter](const SampleDrive& d) { return d.letter == letter; });
    if (drive == std::end(kSampleDrives)) return {};
    fs::path dir = drive->under;
    std::string name;
    // The added backslash ends the last name, and empty names are skipped, so a trailing or
    // doubled separator adds nothing. "D:\SIMTEL\" gives cdrom/simtel. "C:\" alone gives an empty
    // path, the same result as an unmapped drive.
    for (const char c : dosPath.substr(2) + "\\") {
        if (c == '\\' || c == '/') {
            if (!name.empty()) dir /= name;
            name.clear();
        } else {
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return dir;
}

// Copies the records as they lie in memory, back to back. This works for plain structs whose
// layout is the file's layout; a member that owns memory would put a pointer into the file.
template <typename Record>
std::vector<uint8_t> RecordBytes(const std::vector<Record>& records) {
    const auto* p = reinterpret_cast<const uint8_t*>(records.data());
    return {p, p + records.size() * sizeof(Record)};
}

}  // namespace

AreaRecord MakeArea(int n, const std::string& description, const std::string& fileName) {
    AreaRecord a;
    // Clears what the lines below do not set, so that no stray memory ends up in the file.
    std::memset(&a, 0, sizeof a);
    // The junk letter changes with the area: 0 gives 'A', 1 gives 'B', and 26 is back at 'A'.
    const uint8_t j = static_cast<uint8_t>(0x41 + n % 26);
    SetWithJunk(a.description, description, j);
    SetWithJunk(a.fileName, fileName, j);
    // An area without a file name has no list header either. Otherwise the last two digits of the
    // number are used, so area 123 gets HDR23.
    SetWithJunk(a.listHeader, fileName.empty() ? "" : "HDR" + std::to_string(n % 100), j);
    SetWithJunk(a.filesPath, "C:\\BBS\\FILES\\AREA" + std::to_string(n) + "\\", j);
    SetWithJunk(a.archiveType, n % 3 == 0 ? "ZIP" : n % 3 == 1 ? "ARJ" : "", j);
    // The casts here and below keep the low bits, so large area numbers wrap: area 112 gives 0x90
    // + 112 = 256, stored as 0.
    a.hostByte = static_cast<uint8_t>(0x90 + n);
    a.areaFlags = static_cast<uint8_t>(n % 4 == 0 ? Visible : Visible | NoRatio);
    SetWithJunk(a.sysopAcs, "s255xL", j);
    SetWithJunk(a.listAcs, n % 5 == 0 ? "s20" : "^", j);
    SetWithJunk(a.namesAcs, "^", j);
    SetWithJunk(a.uploadAcs, n % 2 ? "s10" : "^", j);
    SetWithJunk(a.downloadAcs, "^", j);
    a.scanType = static_cast<uint8_t>(n % 3);
    SetWithJunk(a.cdLabel, "", j);
    SetWord(a.hostWord1, static_cast<uint16_t>(0x1200 + n));
    SetWord(a.hostWord2, static_cast<uint16_t>(0xA000 + n * 3));
    SetWithJunk(a.fbPath, "C:\\BBS\\FB\\", j);
    // Each byte is one more than the byte before it, and the next area starts 7 higher, so a tail
    // that is shifted or swapped with its neighbour's shows.
    for (size_t i = 0; i < sizeof a.hostTail; ++i) a.hostTail[i] = static_cast<uint8_t>(n * 7 + i);
    return a;
}

// Both paths must fit their fields, and their lengths must fit one byte.
std::vector<uint8_t> ConfigBytes(const std::string& dataPath, const std::string& defaultAreaPath) {
    // A little longer than the record: the host's file has more after it.
    std::vector<uint8_t> bytes(sizeof(ConfigRecord) + 64);
    // The pattern covers the whole buffer before the paths go in, so bytes outside them can be
    // recognised: offset 9 holds 279 - 256 = 23.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31);
    // Strings are stored as a length byte followed by the characters, with no terminating zero.
    bytes[kDataPathOffset] = static_cast<uint8_t>(dataPath.size());
    std::memcpy(&bytes[kDataPathOffset + 1], dataPath.data(), dataPath.size());
    bytes[kDefaultAreaPathOffset] = static_cast<uint8_t>(defaultAreaPath.size());
    std::memcpy(&bytes[kDefaultAreaPathOffset + 1], defaultAreaPath.data(), defaultAreaPath.size());
    return bytes;
}

std::vector<uint8_t> IndexBytes(const std::vector<AreaRecord>& areas) {
    std::vector<uint8_t> out;
    IndexRecord rec{};
    auto put = [&](const std::string& name, uint16_t number) {
        Assign(rec.name, name);
        SetWord(rec.number, number);
        const auto* p = reinterpret_cast<const uint8_t*>(&rec);
        out.insert(out.end(), p, p + sizeof rec);
    };
    // The index opens with this entry of its own, ahead of the areas.
    put("Sorted", 1);
    // The number is the area's position counted from 0, and areas without a name are skipped but
    // still counted. In the bundled board area 24 has no name and BUSINESS keeps number 25; its 34
    // named areas make 35 records.
    for (size_t i = 0; i < areas.size(); ++i)
        if (!IsEmpty(areas[i].fileName)) put(Text(areas[i].fileName), static_cast<uint16_t>(i));
    return out;
}

std::vector<BoardFile> BoardFiles(const BoardSpec& spec) {
    std::vector<BoardFile> files;
    files.push_back({spec.configDir / "CONFIG.VP", ConfigBytes(spec.dataPath, spec.defaultAreaPath)});
    files.push_back({spec.dataDir / "FAREAS.DAT", RecordBytes(spec.areas)});
    files.push_back({spec.dataDir / "FAREAS.IDX", IndexBytes(spec.areas)});
    // Zero differs from -1: it gives an ARCHIVE.DAT with no records, while a negative count leaves
    // the file out.
    if (spec.archiveRecords >= 0) {
        std::vector<ArchiveRecord> records(static_cast<size_t>(spec.archiveRecords));
        for (size_t i = 0; i < records.size(); ++i) {
            std::memset(&records[i], 0, sizeof records[i]);
            // Records past the end of the list become inactive, just like those with an empty
            // extension.
            const std::string ext = i < spec.archivers.size() ? spec.archivers[i] : "";
            records[i].active = ext.empty() ? 0 : 1;
            records[i].extensionLength = static_cast<uint8_t>(ext.size());
            std::memcpy(records[i].rest, ext.data(), ext.size());
        }
        files.push_back({spec.dataDir / "ARCHIVE.DAT", RecordBytes(records)});
    }
    return files;
}

void WriteBoardFile(const BoardFile& file) {
    fs::create_directories(file.path.parent_path());
    std::ofstream out(file.path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
    // A failed open leaves the stream in the same failed state as a failed write, so one test
    // reports both.
    if (!out) throw std::runtime_error("cannot write " + file.path.string());
}

void WriteBoard(const BoardSpec& spec) {
    for (const BoardFile& file : BoardFiles(spec)) WriteBoardFile(file);
}

BoardSpec SampleBoard(const fs::path& root, int areas) {
    if (areas < 1 || areas > kMaxBoardAreas) throw std::invalid_argument("a board holds 1 to 32000 areas");
    BoardSpec spec;
    spec.root = root;
    // This path and dataDir below name the same place: C: is the root, and the names are lower
    // case on disk.
    spec.dataPath = "C:\\BBS\\DATA\\";
    spec.defaultAreaPath = "C:\\BBS\\FILES\\NEW\\";
    // The board came from a DOS disk: the names on disk are lower case.
    spec.configDir = root / "bbs";
    spec.dataDir = root / "bbs" / "data";
    // The empty entries keep the others in their places: counted from 0, LZH is record 3, RAR 7
    // and ARC 9.
    spec.archivers = {"ZIP", "ARJ", "", "LZH", "", "", "", "RAR", "", "ARC"};

    struct Sample {
        const char* description;
        const char* fileName;
    };
    // The position in this list is the area number. The changes further down pick areas by fixed
    // number, so a sample inserted in the middle would move them to the wrong areas.
    const Sample samples[] = {
        {"`0FNew `07uploads", "UPLOADS"},          {"`0EBBS utilities", "BBSUTIL"},
        {"`0BCommunications programs", "COMMS"},   {"Door games", "DOORS"},
        {"`0AAnsi and Rip artwork", "ARTWORK"},    {"`0CVirus scanners", "VIRUS"},
        {"Disk and file utilities", "DISKUTIL"},   {"`1FSysop only`07 - incoming", "SYSOP"},
        {"Programming: C and Pascal", "PROGRAM"},  {"`0DMusic modules", "MUSIC"},
        {"Text files and e-zines", "TEXTS"},       {"Graphics viewers", "GFXVIEW"},
        {"Windows 3.1 programs", "WIN31"},         {"OS/2 programs", "OS2"},
        {"Linux and Unix", "LINUX"},               {"`0EHam radio", "HAMRADIO"},
        {"Amiga corner", "AMIGA"},                 {"Atari ST corner", "ATARI"},
        {"`02Nodelists", "NODELIST"},              {"Fidonet info", "FIDO"},
        {"Shareware games", "GAMES"},              {"Editors and word processors", "EDITORS"},
        {"Databases and spreadsheets", "DATABASE"}, {"Printer drivers", "PRINTER"},
        {"`4FDamaged uploads - do not use", ""},    {"Business and finance", "BUSINESS"},
        {"Education", "EDUCATE"},                  {"Religion", "RELIGION"},
        {"`0BScience and maths", "SCIENCE"},       {"Sound blaster stuff", "SOUND"},
        {"Screen savers", "SCREENS"},              {"Area without a name", ""},
        {"`0ECD-ROM: Simtel collection", "SIMTEL"}, {"`0ECD-ROM: Garbo archive", "GARBO"},
        {"Local files", "LOCAL"},                  {"Net mail archives", "NETMAIL"},
    };
    // The cut to size and the loop for further areas both count on kSampleAreas being the length
    // of this list.
    static_assert(std::size(samples) == kSampleAreas);
    int n = 0;
    for (const auto& s : samples) spec.areas.push_back(MakeArea(n++, s.description, s.fileName));

    // A description with the host's own code (byte 3 and one character).
    Assign(spec.areas[10].description, "Text files \x03" "5and e-zines");
    // Flag bits of the host's own (4, 32, 64, 128).
    spec.areas[3].areaFlags |= 4;
    spec.areas[5].areaFlags |= 32;
    spec.areas[9].areaFlags |= 64 | GifSpec;
    spec.areas[11].areaFlags |= 128 | GifSpec;
    // CD-ROM areas.
    for (int cd : {32, 33}) {
        spec.areas[cd].areaFlags |= CdRom;
        Assign(spec.areas[cd].cdLabel, cd == 32 ? "SIMTEL9603" : "GARBO96");
        // These replace the drive C: path from MakeArea, so both areas lead to directories under
        // cdrom.
        Assign(spec.areas[cd].filesPath, cd == 32 ? "D:\\SIMTEL\\" : "D:\\GARBO\\");
    }
    // Cutting comes last because the changes above reach up to area 33 and need the full list.
    // With 5 areas the first five stay; with more than 36 nothing is cut.
    spec.areas.resize(static_cast<size_t>(std::min(areas, kSampleAreas)));
    // Every fifth description coloured, as on a board that uses the codes
    // here and there; "FA" and the number keep the names unique within the
    // eight characters a name has.
    for (n = kSampleAreas; n < areas; ++n) {
        const std::string text = "File area " + std::to_string(n);
        spec.areas.push_back(MakeArea(n, n % 5 == 0 ? "`0B" + text : text, "FA" + std::to_string(n)));
    }
    return spec;
}

std::string SampleDriveMap(const fs::path& root) {
    std::string map;
    for (const SampleDrive& drive : kSampleDrives) {
        // Joining with an empty name would leave a separator at the end, so the root is used as it
        // is. For a root of /b the map is C=/b;D=/b/cdrom.
        const fs::path dir = *drive.under ? root / drive.under : root;
        map += (map.empty() ? "" : ";") + std::string(1, drive.letter) + "=" + dir.string();
    }
    return map;
}

std::vector<fs::path> AreaDirectories(const std::vector<AreaRecord>& areas) {
    // The set drops repeats: MakeArea gives all areas the same list path, so the bundled board
    // comes to 34 + 2 + 1 = 37 directories.
    std::set<fs::path> dirs;
    for (const AreaRecord& a : areas)
        for (const std::string& path : {Text(a.filesPath), Text(a.fbPath)})
            if (fs::path dir = SampleDirectory(path); !dir.empty()) dirs.insert(dir);
    return {dirs.begin(), dirs.end()};
}
