/*
 * Reads a list of areas from text in memory, one entry at a time. OpenListing picks JSON or TSV by
 * the first character that is not blank, and NextEntry then passes each call to that format's
 * reader. The ListingReader carries position, format and line count between calls, so OpenListing
 * must have succeeded first.
 */
#include "data/area_listing.h"

#include <cstring>

#include "data/area_listing_read.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Nine digits reach at most 999999999, which still fits an int32_t; ten could go past 2147483647.
// Leading zeros count as digits too.
constexpr size_t kMostDigits = 9;

}  // namespace

std::optional<int64_t> ListedWholeNumber(std::string_view text) {
    if (text.empty() || text.size() > kMostDigits) return std::nullopt;
    int64_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::string QuotedListText(std::string_view text) { return "'" + std::string(text) + "'"; }

// Counts only the line ends between the last offset asked for and this one, so no stretch is
// scanned twice. Offsets must therefore never go backwards: end - p would turn negative and become
// a huge length. A line end standing at offset itself is left for the next call.
int32_t ListingLineAt(ListingReader& reader, size_t offset) {
    const char* p = reader.text.data() + reader.counted;
    const char* const end = reader.text.data() + offset;
    while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) != nullptr) {
        ++reader.line;
        ++p;
    }
    reader.counted = offset;
    return reader.line;
}

EntryRead RefusedEntry(ListingProblem& problem, int32_t index, int32_t line, std::string reason) {
    problem = {index, line, std::move(reason)};
    return EntryRead::Refused;
}

bool OpenListing(std::string_view text, ListingReader& reader, ListingProblem& problem) {
    reader = ListingReader{};
    // A byte-order mark, as an editor on another system may put first,
    // is no part of the list; the lines are counted from it all the same.
    const size_t start = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    reader.text = text;
    reader.at = start;
    reader.counted = start;
    // Blanks are passed over only to choose the format; reader.at stays at start, and the JSON
    // side is handed first separately.
    const size_t first = text.find_first_not_of(" \t\r\n", start);
    if (first == std::string_view::npos) {
        problem = {-1, 1, "empty: no list of areas"};
        return false;
    }
    if (text[first] == '[') {
        reader.format = ListingFormat::Json;
        return OpenJsonListing(reader, first, problem);
    }
    reader.format = ListingFormat::Tsv;
    return OpenTsvListing(reader, problem);
}

EntryRead NextEntry(ListingReader& reader, ListingEntry& entry, ListingProblem& problem) {
    if (reader.ended) return EntryRead::End;
    return reader.format == ListingFormat::Json ? NextJsonEntry(reader, entry, problem) : NextTsvEntry(reader, entry, problem);
}

std::string ListedTextName(ListedText text, ListingFormat format) {
    return format == ListingFormat::Json ? JsonKeyOf(text) : TsvColumnOf(text);
}

// The index is printed as passed in, so the caller decides where counting begins.
std::string ListingEntryName(ListingFormat format, int32_t index) {
    return (format == ListingFormat::Json ? "object " : "row ") + std::to_string(index);
}
