// `daxor check`: what is wrong with a board, found without changing it.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/cli.h"
#include "data/area_index.h"
#include "data/area_record.h"
#include "data/board_config.h"
#include "data/board_reading.h"
#include "data/host_records.h"
#include "data/short_string.h"
#include "data/tag_set.h"
#include "editors/path_fields.h"
#include "platform/board_path.h"
#include "platform/files.h"
#include "platform/new_directories.h"
#include "platform/shown_text.h"
#include "ui/dialogs.h"

namespace {

struct Report {
    std::ostream& out;
    int problems = 0;

    void Line(const std::string& text) {
        PutLine(out, text);
        ++problems;
    }
    // A line that tells what was done about a problem, which is then none.
    void Note(const std::string& text) { PutLine(out, text); }
};

// What --create-missing asked for, and what it has done so far.
struct Creating {
    const CheckRequest& request;
    // A dry run says each directory once, as a real one makes it once and
    // finds it there for the next area that names it.
    std::set<std::string> foreseen;
};

std::string AreaPrefix(int32_t n) { return "area " + std::to_string(n) + ": "; }

std::string UpperAscii(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

std::string TrimTrailingBlanks(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The board's own way to compare an archive type: the pick-up stores a
// two-letter extension with a trailing blank, typing it by hand does not,
// and DOS names ignore case.
std::string ArchiveKey(const std::string& type) { return UpperAscii(TrimTrailingBlanks(type.substr(0, 3))); }

template <size_t N>
void CheckLength(Report& r, int32_t n, const char* field, const ShortString<N>& s) {
    if (s.length <= N) return;
    r.Line(AreaPrefix(n) + field + ": length byte " + std::to_string(s.length) + " is over the field's " +
           std::to_string(N) + " characters");
}

void CheckLengths(Report& r, int32_t n, const AreaRecord& a) {
    CheckLength(r, n, "description", a.description);
    CheckLength(r, n, "file name", a.fileName);
    CheckLength(r, n, "list header", a.listHeader);
    CheckLength(r, n, "files path", a.filesPath);
    CheckLength(r, n, "archive type", a.archiveType);
    CheckLength(r, n, "sysop access", a.sysopAcs);
    CheckLength(r, n, "list access", a.listAcs);
    CheckLength(r, n, "names access", a.namesAcs);
    CheckLength(r, n, "upload access", a.uploadAcs);
    CheckLength(r, n, "download access", a.downloadAcs);
    CheckLength(r, n, "CD label", a.cdLabel);
    CheckLength(r, n, "file-list path", a.fbPath);
}

std::string WithoutTrailingBackslashes(std::string path) {
    while (!path.empty() && path.back() == '\\') path.pop_back();
    return path;
}

std::string AsciiLowerCase(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// head: "area N: files path C:\X\". Made as the area editor makes a typed
// path, so that new levels follow the case of the directory they go into
// on both ways.
void CreateMissing(Report& r, const std::string& head, const std::string& path, Creating& c) {
    std::string reason;
    if (c.request.dryRun) {
        const std::optional<std::string> target = NewDirectoryLinuxPath(path, reason);
        if (!target || !BoardDirectoriesCouldBeMade(path, reason)) {
            r.Line(head + " cannot be created: " + reason);
        } else if (c.foreseen.insert(AsciiLowerCase(*target)).second) {
            r.Note(head + " would be created: " + *target);
        }
        return;
    }
    // The listings kept for the run gain each level made, so that an area
    // after this one finds it in whatever case it names it, and makes no
    // second one beside it.
    if (MakeBoardDirectories(path, reason)) {
        r.Note(head + " created: " + LinuxPathOf(WithoutTrailingBackslashes(path)));
    } else {
        r.Line(head + " not created: " + reason);
    }
}

// Tested as the area editor tests a typed path, through the drive mapping.
void CheckDirectory(Report& r, int32_t n, const char* field, const std::string& path, Creating& c) {
    if (DirExists(path)) return;
    if (c.request.createMissing) {
        CreateMissing(r, AreaPrefix(n) + field + " " + BoardTextUtf8(path), path, c);
        return;
    }
    const std::string bare = WithoutTrailingBackslashes(path);
    if (!MapBoardPath(bare)) {
        r.Line(AreaPrefix(n) + field + " " + DescribeFileFailure(path, ENOENT));
        return;
    }
    const int error = IsExistingFile(bare) ? ENOTDIR : ENOENT;
    r.Line(AreaPrefix(n) + field + " " + BoardTextUtf8(path) + " does not exist (" + DescribeFileFailure(bare, error) +
           ")");
}

struct ArchiveTable {
    bool read = false;
    std::vector<std::string> keys;
};

void CheckArchiveType(Report& r, int32_t n, const AreaRecord& a, const ArchiveTable& table) {
    if (!table.read) return;
    const std::string key = ArchiveKey(Text(a.archiveType));
    if (key.empty()) return;
    if (std::find(table.keys.begin(), table.keys.end(), key) != table.keys.end()) return;
    r.Line(AreaPrefix(n) + "archive type " + BoardTextUtf8(Text(a.archiveType)) + " is not in ARCHIVE.DAT");
}

// The index as the write-back would make it now, and the area of each of
// its entries (-1 for the header), so that a difference can be named.
struct ExpectedIndex {
    IndexRecord rec;
    std::vector<IndexRecord> records;
    std::vector<int32_t> areas;

    void Add(int32_t area) {
        records.push_back(rec);
        areas.push_back(area);
    }
};

// Whether two records of FAREAS.IDX say the same: the length of the name,
// the characters within it and the record number. The bytes behind a
// name's length are whatever the writer left there (the write-back leaves
// those of the longer name before it) and mean nothing.
bool SameEntry(const IndexRecord& a, const IndexRecord& b) {
    return a.name.length == b.name.length && Text(a.name) == Text(b.name) && GetWord(a.number) == GetWord(b.number);
}

// The records of FAREAS.IDX up to one more than expected (an index that
// runs on), a part record at the end counting as one that differs.
std::vector<IndexRecord> ReadIndexRecords(DataFile& file, size_t expected, bool& partRecord) {
    std::vector<IndexRecord> records(expected + 1);
    const size_t got = ReadBytes(file, records.data(), records.size() * sizeof(IndexRecord));
    records.resize(got / sizeof(IndexRecord));
    partRecord = got % sizeof(IndexRecord) != 0;
    return records;
}

void CheckIndex(Report& r, const ExpectedIndex& expected) {
    const std::string idx = HostFileName("FAREAS.IDX");
    DataFile file;
    if (!OpenForReading(file, idx)) {
        r.Line(BoardTextUtf8(idx) + ": cannot be read (" + DescribeFileFailure(idx, errno) + ")");
        return;
    }
    bool partRecord = false;
    const std::vector<IndexRecord> actual = ReadIndexRecords(file, expected.records.size(), partRecord);
    CloseFile(file);
    const auto diff = std::mismatch(expected.records.begin(), expected.records.end(), actual.begin(), actual.end(),
                                    SameEntry);
    if (diff.first == expected.records.end() && diff.second == actual.end() && !partRecord) return;
    const size_t entry = static_cast<size_t>(diff.first - expected.records.begin());
    std::string where;
    if (entry == 0) {
        where = "its header record differs";
    } else if (entry < expected.areas.size()) {
        where = "it differs from the entry of area " + std::to_string(expected.areas[entry]) + " on";
    } else {
        where = "it has entries after the last area's";
    }
    r.Line(BoardTextUtf8(idx) + ": does not match FAREAS.DAT (stale index: " + where + ")");
}

}  // namespace

int CheckBoard(const CheckRequest& request, std::ostream& out, std::ostream& err) {
    // Each area's paths are looked up in any case; without the listings
    // kept, a board copied in lower case has the directory that holds every
    // area's own read whole once for each area. check reports the board as
    // it was when it started, but for the directories --create-missing
    // makes, which the listings gain.
    const DirectoryListingScope listings;
    Creating creating{request, {}};
    if (const int code = LoadBoardConfig(err); code != 0) return code;
    const std::string dat = HostFileName("FAREAS.DAT");
    AreaReader reader;
    if (!OpenAreaReader(reader, dat)) {
        PutLine(err, "daxor: " + DescribeFileFailure(dat, errno));
        return FatalExitCode(Fatal::AreaFile);
    }
    Report report{out};

    ArchiveTable archives;
    std::vector<std::string> extensions;
    archives.read = ReadActiveArchivers(extensions);
    if (archives.read) {
        for (const std::string& ext : extensions) archives.keys.push_back(ArchiveKey(ext));
    } else {
        const std::string table = HostFileName("ARCHIVE.DAT");
        report.Line(BoardTextUtf8(table) + ": cannot be read (" + DescribeFileFailure(table, errno) +
                    "); archive types not checked");
    }

    ExpectedIndex index;
    StartIndex(index.rec);
    index.Add(-1);
    // File names as DOS compares them: in any case.
    std::map<std::string, int32_t> firstWithName;
    AreaRecord rec;
    while (NextArea(reader, rec)) {
        const int32_t n = reader.delivered - 1;
        CheckLengths(report, n, rec);
        CheckDirectory(report, n, "files path", Text(rec.filesPath), creating);
        CheckDirectory(report, n, "file-list path", Text(rec.fbPath), creating);
        CheckArchiveType(report, n, rec, archives);
        if (!IsEmpty(rec.fileName)) {
            const auto [it, first] = firstWithName.emplace(UpperAscii(Text(rec.fileName)), n);
            if (!first) {
                report.Line(AreaPrefix(n) + "file name " + BoardTextUtf8(Text(rec.fileName)) + " is also that of area " +
                            std::to_string(it->second));
            }
        }
        if (IndexEntry(index.rec, rec, n)) index.Add(n);
    }
    const int32_t count = reader.delivered;
    const int64_t tail = reader.tailBytes;
    CloseAreaReader(reader);

    if (tail != 0) {
        const std::string after = count == 0 ? "and no whole area" : "after area " + std::to_string(count - 1);
        report.Line(BoardTextUtf8(dat) + ": size is not a multiple of " + std::to_string(kAreaRecordSize) + " (" +
                    std::to_string(tail) + " bytes " + after + ")");
    }
    if (count > kMaxAreas) {
        report.Line(BoardTextUtf8(dat) + ": " + std::to_string(count) + " areas, more than " +
                    std::to_string(kMaxAreas) + " (areas " + std::to_string(kMaxAreas) + " and on cannot be opened)");
    }
    CheckIndex(report, index);
    return report.problems == 0 ? 0 : kCheckFoundProblems;
}
