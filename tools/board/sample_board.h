// Builds boards on disk: the bundled sample board that the run command
// opens, and the small boards the tests make. Outside the program itself,
// so it writes with the standard library directly.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "data/area_record.h"
#include "data/host_records.h"

struct BoardSpec {
    std::filesystem::path root;          // the directory everything goes in
    std::string dataPath;                // as stored in CONFIG.VP, with its trailing separator
    std::string defaultAreaPath;         // as stored in CONFIG.VP
    std::filesystem::path configDir;     // where CONFIG.VP is written
    std::filesystem::path dataDir;       // where dataPath lands on disk
    std::vector<AreaRecord> areas;
    int archiveRecords = 10;             // records of ARCHIVE.DAT; -1 writes none
    std::vector<std::string> archivers;  // extensions of ARCHIVE.DAT's records, "" inactive
};

// An area with every string set and the host's bytes filled with a pattern
// that differs per area, so that a byte lost or moved shows.
AreaRecord MakeArea(int n, const std::string& description, const std::string& fileName);

std::vector<uint8_t> ConfigBytes(const std::string& dataPath, const std::string& defaultAreaPath);

// A file of a board with the bytes it is written with.
struct BoardFile {
    std::filesystem::path path;
    std::vector<uint8_t> bytes;
};

// The files WriteBoard writes for spec (CONFIG.VP, FAREAS.DAT, FAREAS.IDX
// and ARCHIVE.DAT unless archiveRecords is -1), in the order it writes them.
std::vector<BoardFile> BoardFiles(const BoardSpec& spec);

// Writes the file over whatever its path held, into the same file when there
// is one, creating the directories above it; throws when it cannot.
void WriteBoardFile(const BoardFile& file);

void WriteBoard(const BoardSpec& spec);

std::vector<uint8_t> IndexBytes(const std::vector<AreaRecord>& areas);

// The areas of the bundled sample board, each with something of its own to
// show (colour codes, host bits, CD-ROM labels, areas without a name).
constexpr int kSampleAreas = 36;
// The most areas a board can hold: one tag bit each.
constexpr int kMaxBoardAreas = 32000;

// The sample board under root: CONFIG.VP in root/bbs, DOS-style paths on
// drive C: (which the environment maps to root). With areas other than
// kSampleAreas (1..kMaxBoardAreas) it holds as many: the first of the
// bundled ones, then plain areas with names of their own, so that the
// program can be tried at the scale of a large board.
BoardSpec SampleBoard(const std::filesystem::path& root, int areas = kSampleAreas);

// The drives the sample board's paths name and where each lands under the
// board's root: C is the root itself, D a CD-ROM copied to DIR/cdrom.
struct SampleDrive {
    char letter;
    const char* under;
};
inline constexpr SampleDrive kSampleDrives[] = {{'C', ""}, {'D', "cdrom"}};

// The DAXOR_DRIVES value that maps those drives under root.
std::string SampleDriveMap(const std::filesystem::path& root);

// The directories that the areas' files paths and file-list paths name on
// the sample drives, relative to the root, each once and in byte order, in
// lower case as a board copied from DOS has them. Paths on other drives
// and paths without one have none.
std::vector<std::filesystem::path> AreaDirectories(const std::vector<AreaRecord>& areas);
