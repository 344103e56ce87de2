// The note a session keeps beside its work copy: read back only when whole
// and well formed, the hash of the area file's bytes, and the time the
// sysop is shown.
#include "data/session_note.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/program_runner.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

SessionNote ANote() {
    return {"/srv/bbs/data/FAREAS.DAT", {3288, 1766660520, 7}, 0x0123456789abcdefULL, 1766660580};
}

// The note's text with the line that starts with label given another
// value, or (with nullptr) taken out.
std::string WithLine(const std::string& label, const char* value) {
    std::string text = SessionNoteText(ANote());
    const size_t at = text.find("\n" + label) + 1;
    const size_t end = text.find('\n', at) + 1;
    text.replace(at, end - at, value ? label + value + "\n" : "");
    return text;
}

TEST(SessionNote, ReadsBackWhatWasWrittenAndNothingHalfRight) {
    EXPECT_EQ(ParseSessionNote(SessionNoteText(ANote())), ANote());
    // The nanoseconds keep their leading zeros; the largest values pass.
    SessionNote edge = ANote();
    edge.stamp.modifiedNanoseconds = 999999999;
    edge.hash = ~0ULL;
    EXPECT_EQ(ParseSessionNote(SessionNoteText(edge)), edge);
    EXPECT_NE(SessionNoteText(ANote()).find("modified: 1766660520.000000007\n"), std::string::npos);

    const struct {
        const char* label;
        const char* value;  // nullptr: the line is missing
    } spoiled[] = {
        {"board: ", nullptr},
        {"board: ", ""},
        {"size: ", nullptr},
        {"size: ", "3288 bytes"},
        {"size: ", "-1"},
        {"size: ", ""},
        {"modified: ", nullptr},
        {"modified: ", "1766660520"},
        {"modified: ", "1766660520.00000007"},
        {"modified: ", "1766660520.1000000000"},
        {"modified: ", "1766660520.-00000007"},
        {"modified: ", "x.000000007"},
        {"hash (FNV-1a, 64 bits): ", nullptr},
        {"hash (FNV-1a, 64 bits): ", "123456789abcdef"},
        {"hash (FNV-1a, 64 bits): ", "0123456789abcdeg"},
        {"began: ", nullptr},
        {"began: ", "soon"},
    };
    for (const auto& s : spoiled) {
        const std::string text = WithLine(s.label, s.value);
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseSessionNote(text).has_value());
    }
    EXPECT_FALSE(ParseSessionNote("").has_value());
    EXPECT_FALSE(ParseSessionNote(SessionNoteText(ANote()).substr(0, 100)).has_value());
}

// The published FNV-1a values, and a change in one byte anywhere, the last
// of a file larger than one block included.
TEST(SessionNote, HashOfBytes) {
    ScratchDir dir;
    const fs::path file = dir.path / "FAREAS.DAT";
    const auto hashOf = [&](const std::string& bytes) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        DataFile f;
        EXPECT_TRUE(OpenForReading(f, file.string()));
        const uint64_t hash = HashOfBytes(f);
        CloseFile(f);
        return hash;
    };
    EXPECT_EQ(hashOf(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(hashOf("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(hashOf("foobar"), 0x85944171f73967e8ULL);
    std::string large(256 * 1024 + 411, 'x');
    const uint64_t before = hashOf(large);
    large.back() = 'y';
    EXPECT_NE(hashOf(large), before);
    large.back() = 'x';
    large[256 * 1024] = 'y';
    EXPECT_NE(hashOf(large), before);
}

TEST(SessionNote, TimeInLocalTimeWithTheYearWhenNotThisOne) {
    ScopedEnv zone{"TZ", "UTC"};
    const int64_t christmas2025 = 1766660520;  // 25 Dec 2025, 11:02 UTC
    const int64_t march2026 = 1772694540;      // 5 Mar 2026, 07:09 UTC
    EXPECT_EQ(SessionTimeText(christmas2025, christmas2025 + 3600), "25 Dec 11:02");
    EXPECT_EQ(SessionTimeText(march2026, march2026), "5 Mar 07:09");
    EXPECT_EQ(SessionTimeText(christmas2025, march2026), "25 Dec 2025 11:02");
    ScopedEnv east{"TZ", "EST5"};
    EXPECT_EQ(SessionTimeText(christmas2025, christmas2025), "25 Dec 06:02");
}

}  // namespace
