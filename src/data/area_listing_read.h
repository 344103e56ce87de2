// The two readers of a list of areas (area_listing_json.cpp and
// area_listing_tsv.cpp) and what they share; area_listing.cpp chooses
// between them. Nothing outside the listing's own files includes this.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "data/area_listing.h"

// A whole number of at most nine digits and nothing else: more than any
// record number or byte has, refused before it could overflow.
std::optional<int64_t> ListedWholeNumber(std::string_view text);

// 'text', for a reason.
std::string QuotedListText(std::string_view text);

// The line of the text's byte at offset: lines counted on from where the
// last call stopped, so that a pass over the list counts each once.
int32_t ListingLineAt(ListingReader& reader, size_t offset);

EntryRead RefusedEntry(ListingProblem& problem, int32_t index, int32_t line, std::string reason);

// The JSON reader; `first` is the offset of the array's '['.
bool OpenJsonListing(ListingReader& reader, size_t first, ListingProblem& problem);
EntryRead NextJsonEntry(ListingReader& reader, ListingEntry& entry, ListingProblem& problem);
// "filesPath", "access.sysop".
std::string JsonKeyOf(ListedText text);

// The TSV reader: the header line is read by the open.
bool OpenTsvListing(ListingReader& reader, ListingProblem& problem);
EntryRead NextTsvEntry(ListingReader& reader, ListingEntry& entry, ListingProblem& problem);
// "files_path", "sysop_acs".
std::string TsvColumnOf(ListedText text);
