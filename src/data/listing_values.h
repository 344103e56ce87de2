// The values one entry of a list of areas gives (area_listing.h) over a
// record: a value that says something other than the stored one replaces
// it (a text: its length byte and characters, nothing else); one absent,
// or one that says what is stored in any of list's ways, leaves the
// stored bytes alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "data/area_listing.h"
#include "data/area_record.h"

// Room the texts are turned into board bytes in, kept from entry to entry.
struct ValueBuffers {
    std::string converted;
    std::string stripped;  // a description without its colour codes
};

// The entry's values over rec; false, with the reason, for a value that
// cannot be stored: too long for its field, a character code page 437
// lacks, or two ways of saying one thing (flags, flagByte and cdRom;
// scanType and scanTypeName; rawDescription and description) that both
// change it and disagree. A changed rawDescription is stored; else a
// changed description (the text without colour codes) is stored as it
// stands, its colour codes gone. rec may be half changed then.
bool ApplyListedValues(const ListingEntry& entry, ListingFormat format, AreaRecord& rec, ValueBuffers& buffers, std::string& reason);

// A text field as list shows it: a length byte beyond the field's
// capacity (damaged or foreign data) read as the capacity, as Text reads
// it; and the length byte as it is.
std::string_view StoredText(const AreaRecord& area, ListedText text);
uint8_t StoredLength(const AreaRecord& area, ListedText text);
