// A list of areas read back (area_listing.h) held up against the board's
// present areas: the new board it describes, and what differs. The
// entries in their order become the areas. An entry's record names the
// present area whose bytes it starts from (the host's bytes and the bytes
// behind every length byte kept); one without is a new area, made as Ins
// makes one. A value given that says something other than the stored one
// replaces it (a text: its length byte and characters, nothing else); one
// absent, or one that says what is stored, leaves the stored bytes alone.
// The present areas that no entry names are removed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/area_listing.h"
#include "data/area_record.h"

// The fields a change can be told of, in the order of the record.
enum class AreaField : uint8_t {
    Description,
    FileName,
    ListHeader,
    FilesPath,
    ArchiveType,
    Flags,
    SysopAcs,
    ListAcs,
    NamesAcs,
    UploadAcs,
    DownloadAcs,
    ScanType,
    CdLabel,
    FileListPath,
    Count
};

// The field's key as list's JSON names it ("filesPath", "access.sysop").
std::string_view AreaFieldName(AreaField field);

// The field's value as the board holds it: a text as its code page 437
// bytes, the flags by name ("Visible,CdRom", "" for none), the scan type by
// name or, without one, as its number.
std::string AreaFieldText(const AreaRecord& area, AreaField field);

enum class ChangeKind : uint8_t { Added, Removed, Moved, Changed };

struct AreaChange {
    ChangeKind kind;
    int32_t record;  // in the new board; -1 for one removed
    int32_t was;     // in the present board; -1 for one added
    AreaField field = AreaField::Count;  // for Changed
    int32_t told = -1;  // for Changed and Removed: the area as it was, in AppliedListing::told
    bool operator==(const AreaChange&) const = default;
};

struct AppliedListing {
    std::vector<AreaRecord> areas;  // the new board, in order
    std::vector<int32_t> origin;    // for each, the present record it was; -1 for one added
    // The areas in the new board's order, each with what happened to it
    // (moved before its fields changed, in the record's order), then the
    // removed ones in theirs. Empty: the new board is the present one.
    std::vector<AreaChange> changes;
    // The areas changed and removed as they were, for telling them: the
    // present ones are the new board's now.
    std::vector<AreaRecord> told;
    int32_t added = 0;
    int32_t removed = 0;
    int32_t moved = 0;
    int32_t changedAreas = 0;
    int32_t changedFields = 0;
};

// The new board that the rest of reader's list describes over present,
// which it takes: the areas are edited where they are and, where the
// list keeps their order, become the new board themselves, so that a few
// values changed on a whole board do not copy it; present holds nothing
// that counts afterwards, whatever the outcome. A new area takes
// MakeNewArea's values over the bytes of the area it lands in front of in
// the new board, as Ins gives it those of the area under the cursor; last
// of all, over zeros. Moved are the fewest areas that, taken out and put
// back, give the kept areas their new order. False, with the problem (the
// first in the list), for a list the reader refuses, more entries than a
// board holds areas, a record named twice or past the board, and a value
// that cannot be stored (listing_values.h).
bool ApplyListing(std::vector<AreaRecord>& present, ListingReader& reader, std::string_view defaultAreaPath,
                  AppliedListing& applied, ListingProblem& problem);
