// A list held up against the present areas: a value changed replaces its
// length byte and characters and nothing else, one that says what is
// stored (in whichever of list's ways) leaves every byte; new areas are
// made as Ins makes them, over the bytes of the area after them; the
// fewest areas count as moved; and what cannot be stored is refused with
// the first entry's index, its line and why.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/sample_board.h"
#include "data/area_listing.h"
#include "data/listing_apply.h"
#include "terminal/cp437.h"

namespace {

constexpr const char* kNewPath = "C:\\BBS\\FILES\\NEW\\";

struct Outcome {
    bool ok = false;
    AppliedListing applied;
    ListingProblem problem;
};

// Over a copy of present, which ApplyListing takes.
Outcome Apply(std::vector<AreaRecord> present, const std::string& text) {
    Outcome o;
    ListingReader reader;
    if (!OpenListing(text, reader, o.problem)) return o;
    o.ok = ApplyListing(present, reader, kNewPath, o.applied, o.problem);
    return o;
}

std::vector<AreaRecord> Areas(int n) {
    std::vector<AreaRecord> areas;
    for (int i = 0; i < n; ++i) areas.push_back(MakeArea(i, "`0EArea " + std::to_string(i), "AREA" + std::to_string(i)));
    return areas;
}

bool SameBytes(const AreaRecord& a, const AreaRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string Utf8(std::string_view cp437) {
    std::string s;
    for (const char c : cp437) s += Cp437ToUtf8(static_cast<uint8_t>(c));
    return s;
}

// A JSON string's inside: its quotes and backslashes escaped.
std::string JsonEscaped(const std::string& text) {
    std::string s;
    for (const char c : text) {
        if (c == '"' || c == '\\') s += '\\';
        s += c;
    }
    return s;
}

AreaRecord NewAreaOver(AreaRecord lender) {
    MakeNewArea(lender, kNewPath);
    return lender;
}

AreaRecord Zeros() {
    AreaRecord a;
    std::memset(&a, 0, sizeof a);
    return a;
}

std::vector<AreaChange> ChangesOf(const Outcome& o) { return o.applied.changes; }

// The values given replace the stored ones, each its length byte and
// characters: the bytes behind the new length, the host's bytes and every
// field not given stay as they were; the changes name each field.
TEST(ListingApply, AChangedValueReplacesItsLengthAndCharactersOnly) {
    const std::vector<AreaRecord> present = Areas(3);
    const Outcome o = Apply(present,
                            "[{\"record\":0},\n"
                            "{\"record\":1,\"fileName\":\"NEW\",\"filesPath\":\"D:\\\\A\\\\LONGER\\\\PATH\\\\\",\"flags\":[\"CdRom\",\"Host128\"],"
                            "\"scanTypeName\":\"Mandatory\",\"access\":{\"upload\":\"s99\"},\"cdLabel\":\"DISC\"},\n"
                            "{\"record\":2,\"archiveType\":\"RAR\",\"description\":\"Plain\"}]");
    ASSERT_TRUE(o.ok) << o.problem.reason;
    ASSERT_EQ(o.applied.areas.size(), 3u);
    EXPECT_TRUE(SameBytes(o.applied.areas[0], present[0]));
    AreaRecord one = present[1];
    Assign(one.fileName, "NEW");
    Assign(one.filesPath, "D:\\A\\LONGER\\PATH\\");
    one.areaFlags = CdRom | 128;
    one.scanType = 2;
    Assign(one.uploadAcs, "s99");
    Assign(one.cdLabel, "DISC");
    EXPECT_TRUE(SameBytes(o.applied.areas[1], one));
    AreaRecord two = present[2];
    Assign(two.archiveType, "RAR");
    Assign(two.description, "Plain");
    EXPECT_TRUE(SameBytes(o.applied.areas[2], two));
    using K = ChangeKind;
    using F = AreaField;
    EXPECT_EQ(ChangesOf(o), (std::vector<AreaChange>{{K::Changed, 1, 1, F::FileName, 0},
                                                     {K::Changed, 1, 1, F::FilesPath, 0},
                                                     {K::Changed, 1, 1, F::Flags, 0},
                                                     {K::Changed, 1, 1, F::UploadAcs, 0},
                                                     {K::Changed, 1, 1, F::ScanType, 0},
                                                     {K::Changed, 1, 1, F::CdLabel, 0},
                                                     {K::Changed, 2, 2, F::Description, 1},
                                                     {K::Changed, 2, 2, F::ArchiveType, 1}}));
    // The areas as they were, for telling the changes.
    ASSERT_EQ(o.applied.told.size(), 2u);
    EXPECT_TRUE(SameBytes(o.applied.told[0], present[1]));
    EXPECT_TRUE(SameBytes(o.applied.told[1], present[2]));
    EXPECT_EQ(o.applied.changedAreas, 2);
    EXPECT_EQ(o.applied.changedFields, 8);
    EXPECT_EQ(AreaFieldText(o.applied.areas[1], F::Flags), "CdRom,Host128");
    EXPECT_EQ(AreaFieldText(o.applied.areas[1], F::ScanType), "Mandatory");
}

// Values that say what is stored, however list shows it, leave every byte
// of the record: a length byte beyond its field read as the field, byte 0
// shown as a space, code page 437's pictures, a description without its
// colour codes, the flags and the scan type in all their ways.
TEST(ListingApply, ValuesThatSayWhatIsStoredLeaveEveryByte) {
    std::vector<AreaRecord> present = Areas(2);
    present[0].fbPath.length = 200;
    Assign(present[0].listHeader, std::string("A\0B", 3));
    Assign(present[0].cdLabel, "\x8E\x01\x7F\xFF\x0A");
    Assign(present[1].description, "`0EGa`1Fmes \x03" "5now");
    present[1].areaFlags = Visible | CdRom | 64;
    present[1].scanType = 7;
    const std::string fbPath = JsonEscaped(Utf8(Text(present[0].fbPath)));
    ASSERT_EQ(Text(present[0].fbPath).size(), 40u);
    const Outcome o = Apply(present, "[{\"record\":0,\"fileListPath\":\"" + fbPath + "\",\"listHeader\":\"A B\",\"cdLabel\":\"" +
                                         Utf8("\x8E\x01\x7F\xFF\x0A") + "\"},\n" +
                                         "{\"record\":1,\"description\":\"Games now\",\"rawDescription\":\"`0EGa`1Fmes \\u2665" +
                                         "5now\",\"flags\":[\"Visible\",\"CdRom\",\"Host64\"],\"flagByte\":74,\"cdRom\":true,"
                                         "\"scanType\":7,\"scanTypeName\":null}]");
    ASSERT_TRUE(o.ok) << o.problem.reason;
    EXPECT_TRUE(o.applied.changes.empty());
    ASSERT_EQ(o.applied.areas.size(), 2u);
    EXPECT_TRUE(SameBytes(o.applied.areas[0], present[0]));
    EXPECT_TRUE(SameBytes(o.applied.areas[1], present[1]));
}

// Every byte but 0 comes back from the picture list shows for it (a
// space from byte 32), and the PC's sharp s from beta too; a text of as
// many characters as its field holds fits, whatever its UTF-8 length.
TEST(ListingApply, StoresCodePage437FromItsPictures) {
    std::string json = "[";
    for (int b = 1; b <= 255; ++b) {
        const std::string picture = JsonEscaped(Utf8(std::string(1, static_cast<char>(b))));
        json += (b > 1 ? ",\n" : "") + std::string("{\"fileName\":\"") + picture + "\"}";
    }
    json += ",\n{\"fileName\":\"\xCE\xB2\"},\n{\"fileName\":\"\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\"}]";
    const Outcome o = Apply({}, json);
    ASSERT_TRUE(o.ok) << o.problem.reason;
    ASSERT_EQ(o.applied.areas.size(), 257u);
    for (int b = 1; b <= 255; ++b) EXPECT_EQ(Text(o.applied.areas[static_cast<size_t>(b - 1)].fileName), std::string(1, static_cast<char>(b))) << b;
    EXPECT_EQ(Text(o.applied.areas[255].fileName), "\xE1");
    EXPECT_EQ(Text(o.applied.areas[256].fileName), std::string(8, '\x8E'));
}

// An entry without a record is a new area, made as Ins makes one: the new
// area's values over the bytes of the area after it in the new board (its
// host's bytes, the bytes behind its lengths), or over zeros at the end;
// then its own values. The area no entry names is removed.
TEST(ListingApply, NewAreasAreMadeAsInsMakesThemOverTheAreaAfterThem) {
    const std::vector<AreaRecord> present = Areas(3);
    const Outcome o = Apply(present, "[{\"record\":0},{\"fileName\":\"NEW1\",\"description\":\"Uploads\"},{\"record\":2},{},"
                                     "{\"record\":null,\"fileName\":\"LAST\"}]");
    ASSERT_TRUE(o.ok) << o.problem.reason;
    ASSERT_EQ(o.applied.areas.size(), 5u);
    EXPECT_TRUE(SameBytes(o.applied.areas[0], present[0]));
    AreaRecord added = NewAreaOver(present[2]);
    Assign(added.fileName, "NEW1");
    Assign(added.description, "Uploads");
    EXPECT_TRUE(SameBytes(o.applied.areas[1], added));
    EXPECT_TRUE(SameBytes(o.applied.areas[2], present[2]));
    AreaRecord last = NewAreaOver(Zeros());
    Assign(last.fileName, "LAST");
    EXPECT_TRUE(SameBytes(o.applied.areas[4], last));
    // Lent the bytes of the one after it, "LAST" behind its empty name too.
    EXPECT_TRUE(SameBytes(o.applied.areas[3], NewAreaOver(last)));
    using K = ChangeKind;
    EXPECT_EQ(ChangesOf(o), (std::vector<AreaChange>{{K::Added, 1, -1}, {K::Added, 3, -1}, {K::Added, 4, -1},
                                                     {K::Removed, -1, 1, AreaField::Count, 0}}));
    ASSERT_EQ(o.applied.told.size(), 1u);
    EXPECT_TRUE(SameBytes(o.applied.told[0], present[1]));
    EXPECT_EQ(o.applied.added, 3);
    EXPECT_EQ(o.applied.removed, 1);
    EXPECT_EQ(o.applied.moved, 0);
}

// Moved are the fewest areas that, taken out and put back, give the kept
// areas their new order; the new and removed ones move none. Each kept
// area is its present record, whether the board is put together anew or
// is the present one with the removed areas' gaps closed.
TEST(ListingApply, MovesTheFewestAreas) {
    struct Case {
        std::vector<int> order;  // -1: a new area
        std::vector<int> moved;  // the present records that count as moved
    };
    const Case cases[] = {
        {{0, 1, 2, 3, 4}, {}},
        {{4, 0, 1, 2, 3}, {4}},
        {{1, 2, 3, 4, 0}, {0}},
        {{0, 3, 1, 2, 4}, {3}},
        {{4, 3, 2, 1, 0}, {4, 3, 2, 1}},
        {{-1, 0, 2, -1, 4}, {}},
        {{0, 2, 4}, {}},
        {{1, 3}, {}},
        {{}, {}},
        {{2, 3, 4, 0, 1}, {0, 1}},
    };
    const std::vector<AreaRecord> present = Areas(5);
    for (const Case& c : cases) {
        std::string json = "[";
        for (const int r : c.order) json += (json.size() > 1 ? "," : "") + (r < 0 ? std::string("{}") : "{\"record\":" + std::to_string(r) + "}");
        SCOPED_TRACE(json);
        const Outcome o = Apply(present, json + "]");
        ASSERT_TRUE(o.ok) << o.problem.reason;
        std::vector<int> moved;
        for (const AreaChange& ch : o.applied.changes) {
            if (ch.kind != ChangeKind::Moved) continue;
            moved.push_back(ch.was);
            EXPECT_EQ(c.order[static_cast<size_t>(ch.record)], ch.was);
        }
        EXPECT_EQ(moved, c.moved);
        EXPECT_EQ(o.applied.moved, static_cast<int32_t>(c.moved.size()));
        for (size_t i = 0; i < c.order.size(); ++i) {
            if (c.order[i] >= 0) {
                EXPECT_TRUE(SameBytes(o.applied.areas[i], present[static_cast<size_t>(c.order[i])])) << i;
            }
        }
    }
}

// Two ways of saying one thing: the one that changes the stored value
// wins over one that still says the stored value, and two that change it
// alike are taken.
TEST(ListingApply, OfTwoWaysOfSayingOneThingTheOneThatChangesItCounts) {
    struct Case {
        const char* name;
        std::string members;
        uint8_t flags;
        uint8_t scanType;
        std::string description;
    };
    // The area's stored values: Visible | NoRatio, scan type 1, "`0EArea 1".
    const Case cases[] = {
        {"the flags by name, the byte and cdRom as they were", "\"flags\":[\"Visible\",\"CdRom\"],\"flagByte\":3,\"cdRom\":false", 2 | 8, 1,
         "`0EArea 1"},
        {"the byte, the names as they were", "\"flags\":[\"NoRatio\",\"Visible\"],\"flagByte\":131", 131, 1, "`0EArea 1"},
        {"cdRom alone", "\"flags\":[\"NoRatio\",\"Visible\"],\"cdRom\":true", 11, 1, "`0EArea 1"},
        {"all three alike", "\"flags\":[\"GifSpec\"],\"flagByte\":16,\"cdRom\":false", 16, 1, "`0EArea 1"},
        {"the scan type by name", "\"scanType\":1,\"scanTypeName\":\"Mandatory\"", 3, 2, "`0EArea 1"},
        {"the scan type by number, to one without a name", "\"scanType\":9,\"scanTypeName\":null", 3, 9, "`0EArea 1"},
        {"the description without its codes", "\"description\":\"Games\",\"rawDescription\":\"`0EArea 1\"", 3, 1, "Games"},
        {"the raw description", "\"description\":\"Area 1\",\"rawDescription\":\"`1FGames\"", 3, 1, "`1FGames"},
        {"both descriptions alike", "\"description\":\"Games\",\"rawDescription\":\"`1FGa`0Emes\"", 3, 1, "`1FGa`0Emes"},
    };
    const std::vector<AreaRecord> present = Areas(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = Apply(present, "[{\"record\":0},{\"record\":1," + c.members + "}]");
        ASSERT_TRUE(o.ok) << o.problem.reason;
        const AreaRecord& a = o.applied.areas[1];
        EXPECT_EQ(a.areaFlags, c.flags);
        EXPECT_EQ(a.scanType, c.scanType);
        EXPECT_EQ(Text(a.description), c.description);
    }
}

struct Refusal {
    const char* name;
    std::string text;
    int32_t index;
    int32_t line;
    std::string reason;
};

// What cannot be stored, and records that are not the board's or are
// named twice: refused with the entry's index and line, the first in the
// list told, new areas' problems among them.
TEST(ListingApply, RefusesWhatCannotBeStored) {
    const std::string before = "[{\"record\":0},\n";
    const auto second = [&](const std::string& members) { return before + "{\"record\":1," + members + "}]"; };
    const std::string nine = "\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84";
    const Refusal cases[] = {
        {"a name too long", second("\"fileName\":\"TOOLONGNAME\""), 1, 2, "fileName: 11 characters, more than the 8 it holds"},
        {"nine characters of two bytes each", second("\"fileName\":\"" + nine + "\""), 1, 2, "fileName: 9 characters, more than the 8 it holds"},
        {"a description too long", second("\"description\":\"" + std::string(41, 'x') + "\""), 1, 2,
         "description: 41 characters, more than the 40 it holds"},
        {"a character code page 437 lacks", second("\"access\":{\"sysop\":\"s\xE2\x82\xAC\"}"), 1, 2,
         "access.sysop: U+20AC is no character of code page 437"},
        {"a tab", second("\"filesPath\":\"C:\\t\""), 1, 2, "filesPath: U+0009 is no character of code page 437"},
        {"byte 0", second("\"cdLabel\":\"\\u0000\""), 1, 2, "cdLabel: U+0000 is no character of code page 437"},
        {"DEL", second("\"cdLabel\":\"\x7F\""), 1, 2, "cdLabel: U+007F is no character of code page 437"},
        {"bytes that are no UTF-8", second("\"listHeader\":\"a\xFF\""), 1, 2, "listHeader: the byte 0xFF begins no UTF-8 character"},
        {"a UTF-8 character cut short", second("\"description\":\"\xC3\""), 1, 2, "description: the byte 0xC3 begins no UTF-8 character"},
        {"a record past the board", before + "{\"record\":3}]", 1, 2, "record 3 is not on the board, which holds 3 areas (0 to 2)"},
        {"a record named twice", before + "{\"record\":2},\n{\"record\":0}]", 2, 3, "record 0 is named twice: by object 0 (line 1) too"},
        {"flags that disagree", second("\"flags\":[\"CdRom\"],\"flagByte\":1"), 1, 2, "flagByte and flags both change the flags, and disagree"},
        {"cdRom against the flags", second("\"flags\":[],\"cdRom\":true"), 1, 2, "flags and cdRom both change the flags, and disagree"},
        {"scan types that disagree", second("\"scanType\":0,\"scanTypeName\":\"Mandatory\""), 1, 2,
         "scanType and scanTypeName both change the scan type, and disagree"},
        {"a scan type said to have no name", second("\"scanTypeName\":null"), 1, 2, "scanTypeName: null names no scan type (scanType takes a number)"},
        {"descriptions that disagree", second("\"description\":\"One\",\"rawDescription\":\"`0ETwo\""), 1, 2,
         "rawDescription and description both change the description, and disagree"},
        {"the first of two told", before + "{\"fileName\":\"TOOLONGNAME\"},\n{\"record\":1,\"fileName\":\"ALSOTOOLONG\"}]", 1, 2,
         "fileName: 11 characters, more than the 8 it holds"},
        {"a new area's", before + "{\"record\":1},\n{\"cdLabel\":\"\\u0007\"}]", 2, 3, "cdLabel: U+0007 is no character of code page 437"},
        {"a TSV column's name", "record\tfile_name\n0\tOK\n1\tTOOLONGNAME\n", 1, 3, "file_name: 11 characters, more than the 8 it holds"},
        {"a TSV row named twice", "record\tfile_name\n0\tOK\n0\tOK\n", 1, 3, "record 0 is named twice: by row 0 (line 2) too"},
    };
    const std::vector<AreaRecord> present = Areas(3);
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = Apply(present, c.text);
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.problem.reason, c.reason);
        EXPECT_EQ(o.problem.index, c.index);
        EXPECT_EQ(o.problem.line, c.line);
    }
    const Outcome empty = Apply({}, "[{\"record\":0}]");
    EXPECT_EQ(empty.problem.reason, "record 0 is not on the board, which holds no area");
}

// As many areas as a board holds are taken, one more is refused where it
// stands in the list.
TEST(ListingApply, NoMoreAreasThanABoardHolds) {
    std::string json = "[";
    for (int i = 0; i < kMaxBoardAreas; ++i) json += i == 0 ? "{}" : ",{}";
    const Outcome full = Apply({}, json + "]");
    ASSERT_TRUE(full.ok) << full.problem.reason;
    EXPECT_EQ(full.applied.areas.size(), static_cast<size_t>(kMaxBoardAreas));
    const Outcome more = Apply({}, json + ",\n{}]");
    EXPECT_FALSE(more.ok);
    EXPECT_EQ(more.problem.index, kMaxBoardAreas);
    EXPECT_EQ(more.problem.line, 2);
    EXPECT_EQ(more.problem.reason, "more areas than the 32000 a board holds");
}

}  // namespace
