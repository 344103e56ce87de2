/*
 * Turns what is known of an area file at the start of a session into a short labelled text, reads
 * such a text back, and judges by it whether a file is still the one described. SessionNoteText
 * and ParseSessionNote mirror each other through shared labels and fixed digit widths, so a change
 * to one needs the same in the other. CompareWithNote then goes from the cheapest question to the
 * dearest: path, stamp, and last a hash of the whole file.
 */
#include "data/session_note.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "platform/file_backup.h"

namespace {

// For a sysop who opens the note; a start reads only the labelled lines.
constexpr std::string_view kFirstLine =
    "DAXOR session: FAREAS.DAX beside this note is its work copy, made from this area file, which was then as below.";
// The labels serve the writer and the parser alike, trailing space included; changing one turns
// notes already on disk into no note.
constexpr std::string_view kBoardLabel = "board: ";
constexpr std::string_view kSizeLabel = "size: ";
constexpr std::string_view kModifiedLabel = "modified: ";
constexpr std::string_view kHashLabel = "hash (FNV-1a, 64 bits): ";
constexpr std::string_view kBeganLabel = "began: ";

constexpr uint64_t kFnvOffsetBasis = 14695981039346656037ULL;
constexpr uint64_t kFnvPrime = 1099511628211ULL;
// Only a matter of speed: the hash runs on across blocks, so another size gives the same result.
constexpr size_t kHashBlockBytes = 256 * 1024;

constexpr int kNanosecondDigits = 9;
constexpr int64_t kNanosecondsPerSecond = 1000000000;
constexpr int kHashDigits = 16;
constexpr int kHexBase = 16;
constexpr int kFirstCalendarYear = 1900;  // the year std::tm counts from

// The rest of the line that starts with label; none when no line does.
std::optional<std::string_view> LineAfter(std::string_view text, std::string_view label) {
    for (size_t from = 0; from < text.size();) {
        // A last line without a newline counts too: find gives npos, min makes it the text's size,
        // and from then passes the end.
        const size_t end = std::min(text.find('\n', from), text.size());
        const std::string_view line = text.substr(from, end - from);
        if (line.substr(0, label.size()) == label) return line.substr(label.size());
        from = end + 1;
    }
    return std::nullopt;
}

// The whole of text as a number in that base; none for anything else.
template <typename Number>
std::optional<Number> NumberOf(std::string_view text, int base = 10) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars stops at the first character that does not fit, so "12x" ends short of the text
    // and is refused, as is a number too large for the type.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "seconds.nnnnnnnnn", as the note writes a modification time.
std::string TimeText(const FileStamp& stamp) {
    char nanoseconds[kNanosecondDigits + 1];
    // The zeros in front matter: 5 nanoseconds become "000000005", and ParseTime takes exactly
    // nine characters.
    std::snprintf(nanoseconds, sizeof nanoseconds, "%09lld", static_cast<long long>(stamp.modifiedNanoseconds));
    return std::to_string(stamp.modifiedSeconds) + "." + nanoseconds;
}

bool ParseTime(std::string_view text, FileStamp& stamp) {
    const size_t dot = text.find('.');
    if (dot == std::string_view::npos || text.size() - dot - 1 != kNanosecondDigits) return false;
    const auto seconds = NumberOf<int64_t>(text.substr(0, dot));
    const auto nanoseconds = NumberOf<int64_t>(text.substr(dot + 1));
    // The sign needs its own test, since "-12345678" is nine characters long and a well-formed
    // number.
    if (!seconds || !nanoseconds || *nanoseconds < 0 || *nanoseconds >= kNanosecondsPerSecond) return false;
    stamp.modifiedSeconds = *seconds;
    stamp.modifiedNanoseconds = *nanoseconds;
    return true;
}

std::string HashText(uint64_t hash) {
    char digits[kHashDigits + 1];
    // Padded to sixteen digits, the length ParseSessionNote insists on.
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return digits;
}

std::optional<uint64_t> HashOfFile(std::string_view boardPath) {
    DataFile file;
    if (!OpenForReading(file, boardPath)) return std::nullopt;
    const uint64_t hash = HashOfBytes(file);
    CloseFile(file);
    return hash;
}

// A time the system cannot put in the calendar shows as its start.
std::tm LocalTime(int64_t seconds) {
    const auto t = static_cast<std::time_t>(seconds);
    const std::tm* local = std::localtime(&t);
    // Copied out at once, because localtime hands back storage that its next call overwrites, and
    // SessionTimeText calls this twice.
    return local ? *local : std::tm{};
}

}  // namespace

std::string SessionNoteText(const SessionNote& note) {
    return std::string(kFirstLine) + "\n" + std::string(kBoardLabel) + note.board + "\n" + std::string(kSizeLabel) +
           std::to_string(note.stamp.size) + "\n" + std::string(kModifiedLabel) + TimeText(note.stamp) + "\n" +
           std::string(kHashLabel) + HashText(note.hash) + "\n" + std::string(kBeganLabel) +
           std::to_string(note.began) + "\n";
}

std::optional<SessionNote> ParseSessionNote(std::string_view text) {
    const auto board = LineAfter(text, kBoardLabel);
    const auto size = LineAfter(text, kSizeLabel);
    const auto modified = LineAfter(text, kModifiedLabel);
    const auto hash = LineAfter(text, kHashLabel);
    const auto began = LineAfter(text, kBeganLabel);
    if (!board || !size || !modified || !hash || !began || board->empty()) return std::nullopt;
    SessionNote note;
    note.board = std::string(*board);
    const auto bytes = NumberOf<int64_t>(*size);
    // The length is asked first because a hash line cut short would still read as a number, only a
    // wrong one.
    const auto hashValue = hash->size() == kHashDigits ? NumberOf<uint64_t>(*hash, kHexBase) : std::nullopt;
    const auto beganAt = NumberOf<int64_t>(*began);
    // ParseTime comes last and fills the two time fields of the stamp; the size is added below.
    if (!bytes || *bytes < 0 || !hashValue || !beganAt || !ParseTime(*modified, note.stamp)) return std::nullopt;
    note.stamp.size = *bytes;
    note.hash = *hashValue;
    note.began = *beganAt;
    return note;
}

std::optional<SessionNote> ReadSessionNote() {
    const std::optional<std::string> text = ReadNoteFile(kSessionNoteName);
    if (!text) return std::nullopt;
    return ParseSessionNote(*text);
}

bool WriteSessionNote(const SessionNote& note) { return WriteNoteFile(kSessionNoteName, SessionNoteText(note)); }

void RemoveSessionNote() { RemoveNoteFile(kSessionNoteName); }

uint64_t HashOfBytes(DataFile& file) {
    const std::unique_ptr<uint8_t[]> block(new uint8_t[kHashBlockBytes]);
    uint64_t hash = kFnvOffsetBasis;
    int64_t at = 0;
    // Reads on from wherever the last read ended until one brings nothing: a file of 600 KB comes
    // as 256, 256 and 88 KB.
    for (size_t got; (got = ReadBytesAt(file, block.get(), kHashBlockBytes, at)) > 0; at += static_cast<int64_t>(got)) {
        // The exclusive or before the multiplication is what makes this FNV-1a; the product is
        // meant to wrap at 64 bits. An empty file hashes to the offset basis.
        for (size_t i = 0; i < got; ++i) hash = (hash ^ block[i]) * kFnvPrime;
    }
    return hash;
}

AreaFileSince CompareWithNote(const SessionNote& note, std::string_view areaFile) {
    // Asked before the stamp, so that another board's file is not reported as a changed one.
    if (LinuxPathOf(areaFile) != note.board) return AreaFileSince::OtherBoard;
    // The size and the time are asked first: they tell most changes without
    // reading the file; the hash tells a file put in its place that has the
    // same size and time.
    const std::optional<FileStamp> stamp = StampOfFile(areaFile);
    if (!stamp || *stamp != note.stamp) return AreaFileSince::Changed;
    const std::optional<uint64_t> hash = HashOfFile(areaFile);
    // A file that cannot be read counts as changed, so Unchanged is answered only after its bytes
    // were hashed.
    if (!hash || *hash != note.hash) return AreaFileSince::Changed;
    return AreaFileSince::Unchanged;
}

std::string SessionTimeText(int64_t began, int64_t now) {
    const std::tm at = LocalTime(began);
    char month[sizeof "Dec"];
    char clock[sizeof "11:02"];
    // The buffers fit three letters and five characters. When a locale's month name is longer,
    // strftime returns 0 and leaves the buffer undefined, so it is made empty.
    if (std::strftime(month, sizeof month, "%b", &at) == 0) month[0] = '\0';
    if (std::strftime(clock, sizeof clock, "%H:%M", &at) == 0) clock[0] = '\0';
    std::string text = std::to_string(at.tm_mday) + " " + month + " ";
    // Both years are taken in local time; tm_year 125 is written as 2025.
    if (at.tm_year != LocalTime(now).tm_year) text += std::to_string(at.tm_year + kFirstCalendarYear) + " ";
    return text + clock;
}
