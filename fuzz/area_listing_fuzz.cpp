// Any text as a list of areas (daxor apply's input, JSON or TSV), applied
// over a small board: a list refused names an entry of the list (or none)
// and a line of the text; one taken makes a board of no more areas than a
// board holds, names each present area once at most, tells each area
// added, removed or moved, and leaves every byte of a kept area as it was
// but the length byte and characters of the fields it tells as changed.
//
// Input: a byte whose low bits give the number of present areas (0 to 7),
// then the list's text.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "board/sample_board.h"
#include "data/area_listing.h"
#include "data/listing_apply.h"
#include "fuzz_support.h"

namespace {

const std::vector<AreaRecord>& PresentAreas() {
    static const std::vector<AreaRecord> areas = [] {
        std::vector<AreaRecord> a;
        for (int i = 0; i < 7; ++i) a.push_back(MakeArea(i, "`0EArea " + std::to_string(i), "AREA" + std::to_string(i)));
        a[3].fbPath.length = 200;
        Assign(a[5].cdLabel, std::string("\0\x8E\x01", 3));
        return a;
    }();
    return areas;
}

// The bytes of each text field: its length byte and its characters.
struct Span {
    size_t offset;
    size_t capacity;
};

Span SpanOf(AreaField field) {
    switch (field) {
        case AreaField::Description: return {offsetof(AreaRecord, description), 40};
        case AreaField::FileName: return {offsetof(AreaRecord, fileName), 8};
        case AreaField::ListHeader: return {offsetof(AreaRecord, listHeader), 8};
        case AreaField::FilesPath: return {offsetof(AreaRecord, filesPath), 40};
        case AreaField::ArchiveType: return {offsetof(AreaRecord, archiveType), 3};
        case AreaField::Flags: return {offsetof(AreaRecord, areaFlags), 0};
        case AreaField::SysopAcs: return {offsetof(AreaRecord, sysopAcs), 40};
        case AreaField::ListAcs: return {offsetof(AreaRecord, listAcs), 40};
        case AreaField::NamesAcs: return {offsetof(AreaRecord, namesAcs), 40};
        case AreaField::UploadAcs: return {offsetof(AreaRecord, uploadAcs), 40};
        case AreaField::DownloadAcs: return {offsetof(AreaRecord, downloadAcs), 40};
        case AreaField::ScanType: return {offsetof(AreaRecord, scanType), 0};
        case AreaField::CdLabel: return {offsetof(AreaRecord, cdLabel), 11};
        case AreaField::FileListPath: return {offsetof(AreaRecord, fbPath), 40};
        case AreaField::Count: break;
    }
    return {0, 0};
}

void CheckKeptArea(const AreaRecord& before, const AreaRecord& now, const std::vector<AreaField>& changed) {
    const auto* a = reinterpret_cast<const uint8_t*>(&before);
    const auto* b = reinterpret_cast<const uint8_t*>(&now);
    std::vector<bool> mayDiffer(sizeof(AreaRecord), false);
    for (const AreaField f : changed) {
        const Span s = SpanOf(f);
        // A byte field, or a text's length byte and the characters it holds now.
        const size_t end = s.capacity == 0 ? s.offset + 1 : s.offset + 1 + std::min<size_t>(b[s.offset], s.capacity);
        for (size_t i = s.offset; i < end; ++i) mayDiffer[i] = true;
    }
    for (size_t i = 0; i < sizeof(AreaRecord); ++i) {
        FUZZ_CHECK(mayDiffer[i] || a[i] == b[i], "byte " + std::to_string(i) + " of a kept area changed, in no field told");
    }
}

void CheckApplied(const std::vector<AreaRecord>& present, const AppliedListing& applied) {
    FUZZ_CHECK(applied.areas.size() <= 32000, "more areas than a board holds");
    FUZZ_CHECK(applied.origin.size() == applied.areas.size(), "an area without its origin");
    std::set<int32_t> named;
    int32_t added = 0;
    for (const int32_t o : applied.origin) {
        if (o < 0) {
            ++added;
            continue;
        }
        FUZZ_CHECK(static_cast<size_t>(o) < present.size(), "an area from a record past the board");
        FUZZ_CHECK(named.insert(o).second, "a present area taken twice");
    }
    FUZZ_CHECK(applied.added == added, "the added areas miscounted");
    FUZZ_CHECK(applied.removed == static_cast<int32_t>(present.size() - named.size()), "the removed areas miscounted");
    std::vector<std::vector<AreaField>> changed(applied.areas.size());
    int32_t removed = 0;
    for (const AreaChange& c : applied.changes) {
        if (c.kind == ChangeKind::Removed) {
            FUZZ_CHECK(named.count(c.was) == 0, "an area told as removed is on the board");
            ++removed;
            continue;
        }
        FUZZ_CHECK(c.record >= 0 && static_cast<size_t>(c.record) < applied.areas.size(), "a change of no area");
        FUZZ_CHECK(applied.origin[static_cast<size_t>(c.record)] == c.was, "a change tells another area's origin");
        if (c.kind == ChangeKind::Changed) changed[static_cast<size_t>(c.record)].push_back(c.field);
    }
    FUZZ_CHECK(removed == applied.removed, "the removed areas told and counted differ");
    for (size_t i = 0; i < applied.areas.size(); ++i) {
        const int32_t o = applied.origin[i];
        if (o >= 0) CheckKeptArea(present[static_cast<size_t>(o)], applied.areas[i], changed[i]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteReader in{data, size};
    const std::vector<AreaRecord>& all = PresentAreas();
    const size_t areas = std::min<size_t>(TakeByte(in) & 7, all.size());
    const std::vector<AreaRecord> present(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(areas));
    std::vector<AreaRecord> board = present;  // ApplyListing takes it
    const std::string text = TakeRest(in);
    const int32_t lines = 1 + static_cast<int32_t>(std::count(text.begin(), text.end(), '\n'));
    ListingReader reader;
    ListingProblem problem;
    AppliedListing applied;
    const bool taken = OpenListing(text, reader, problem) && ApplyListing(board, reader, "C:\\NEW\\", applied, problem);
    if (!taken) {
        FUZZ_CHECK(!problem.reason.empty(), "a list refused without a reason");
        FUZZ_CHECK(problem.line >= 1 && problem.line <= lines, "a problem on a line the text has not");
        FUZZ_CHECK(problem.index >= -1 && problem.index <= reader.index, "a problem of an entry not read");
        return 0;
    }
    CheckApplied(present, applied);
    return 0;
}
