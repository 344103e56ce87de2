// The note a session keeps beside its work copy: which FAREAS.DAT the copy
// was made from and how that file was at that moment. A later start that
// finds edits in the work copy which were never written back may offer to
// continue them only when the note shows, for certain, that FAREAS.DAT is
// still the file they were made against: writing them back over any other
// would throw away whatever changed it since.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_stamp.h"
#include "platform/files.h"

// In the work directory, beside FAREAS.DAX.
inline constexpr std::string_view kSessionNoteName = "FAREAS.DAX.session";

struct SessionNote {
    std::string board;  // the Linux path of the FAREAS.DAT the work copy was made from
    FileStamp stamp;    // its size and modification time then
    uint64_t hash = 0;  // HashOfBytes of the bytes the work copy got
    int64_t began = 0;  // when the session began, in seconds since the epoch
    bool operator==(const SessionNote&) const = default;
};

// The note as it is written, and read back; a text that is not a whole,
// well-formed note (a line missing, a number that is none) is no note.
std::string SessionNoteText(const SessionNote& note);
std::optional<SessionNote> ParseSessionNote(std::string_view text);

// The note in the current directory: none when there is none or it cannot
// be read or understood. Writing it is written beside its name and renamed
// into place (false, errno telling why); removing it removes a regular
// file only.
std::optional<SessionNote> ReadSessionNote();
bool WriteSessionNote(const SessionNote& note);
void RemoveSessionNote();

// A 64-bit FNV-1a hash of the whole file (its position is kept). Each step
// of it is a one-to-one function of the hash so far, so two files of the
// same length that differ in a single byte never hash alike.
uint64_t HashOfBytes(DataFile& file);

// What has become of the area file the note describes.
enum class AreaFileSince {
    Unchanged,   // the same path, size, time to the nanosecond, and bytes
    Changed,     // any of those but the path differs, or it cannot be read
    OtherBoard,  // the note is of another board's FAREAS.DAT
};
AreaFileSince CompareWithNote(const SessionNote& note, std::string_view areaFile);

// When a session began, for the sysop, in local time: "25 Dec 11:02", with
// the year ("25 Dec 2025 11:02") when it is not the year of now.
std::string SessionTimeText(int64_t began, int64_t now);
