// A list of areas read back (area_listing.h) held up against the board's
// present areas: the new board it describes, and what differs. The
// objects in their order become the areas. An object's record names the
// present area whose bytes it starts from (the host's bytes and the bytes
// behind every length byte kept); one without is a new area, made as Ins
// makes one. A value given that says something other than the stored one
// replaces it (a text: its length byte and characters, nothing else); one
// absent, or one that says what is stored, leaves the stored bytes alone.
// The present areas that no object names are removed.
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
};

struct AppliedListing {
    std::vector<AreaRecord> areas;  // the new board, in order
    // The areas in the new board's order, each with what happened to it
    // (moved before its fields changed, in the record's order), then the
    // removed ones in theirs.
    std::vector<AreaChange> changes;
    int32_t added = 0;
    int32_t removed = 0;
    int32_t moved = 0;
    int32_t changedAreas = 0;
    int32_t changedFields = 0;
};

// The new board that listing describes over present. A new area takes
// MakeNewArea's values over the bytes of the area it lands in front of in
// the new board, or, last of all, over those of the present board's last
// area (none on an empty board: zeros). Moved are the fewest areas that,
// taken out and put back, give the kept areas their new order. False,
// with the problem, for a record named twice or past the board, and for
// a value that cannot be stored: too long for its field, a character code
// page 437 lacks, or flags (scan types) that disagree among themselves.
// Of two ways of saying one thing, one that says something other than the
// stored value changes it; two that do, and disagree, are refused.
// rawDescription is the stored text, description the text without its
// colour codes: a changed rawDescription wins; else a changed description
// is stored as it stands, so that its colour codes are gone.
bool ApplyListing(const std::vector<AreaRecord>& present, const Listing& listing, std::string_view defaultAreaPath,
                  AppliedListing& applied, ListingProblem& problem);
