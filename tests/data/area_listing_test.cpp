// A list of areas read back as apply reads it: JSON as list writes it and
// as a tool rewrites it (white space, a byte-order mark, CR LF, keys in
// another order or left out, every escape), TSV under list's header or a
// part of it; each entry's line; and everything list does not write
// refused with the entry's index, its line and why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/area_listing.h"

namespace {

// A list read to its end: the reader (whose text the entries point into)
// and the entries, or the problem that stopped it.
struct Read {
    std::string text;
    ListingReader reader;
    std::vector<ListingEntry> entries;
    ListingProblem problem;
    bool ok = false;
};

void ReadAllOf(Read& r, std::string text) {
    r.text = std::move(text);
    if (!OpenListing(r.text, r.reader, r.problem)) return;
    ListingEntry entry;
    while (true) {
        const EntryRead read = NextEntry(r.reader, entry, r.problem);
        if (read == EntryRead::Refused) return;
        if (read == EntryRead::End) break;
        r.entries.push_back(entry);
    }
    r.ok = true;
}

std::string TextOf(const ListingEntry& e, ListedText t) {
    const auto& v = e.texts[static_cast<size_t>(t)];
    return v ? std::string(*v) : "(none)";
}

// The same area written as list writes it and as tools rewrite it: each
// gives one entry with the same values, on the line its object begins.
TEST(ListingReader, TakesJsonAsListWritesItAndAsToolsRewriteIt) {
    struct Case {
        const char* name;
        std::string text;
        int32_t line;
    };
    const Case cases[] = {
        {"as list writes it",
         "[\n{\"record\":3,\"description\":\"Games\",\"fileName\":\"GAMES\",\"filesPath\":\"C:\\\\G\\\\\",\"flags\":[\"Visible\",\"Host4\"],"
         "\"flagByte\":6,\"scanType\":1,\"scanTypeName\":\"Default OFF\",\"cdRom\":false,\"access\":{\"sysop\":\"s255\"}}\n]\n",
         2},
        {"pretty, CR LF, a byte-order mark",
         "\xEF\xBB\xBF[\r\n  {\r\n    \"record\" : 3,\r\n    \"description\" : \"Games\",\r\n    \"fileName\" : \"GAMES\",\r\n"
         "    \"filesPath\" : \"C:\\\\G\\\\\",\r\n    \"flags\" : [ \"Visible\" , \"Host4\" ],\r\n    \"flagByte\" : 6,\r\n"
         "    \"scanType\" : 1,\r\n    \"scanTypeName\" : \"Default OFF\",\r\n    \"cdRom\" : false,\r\n"
         "    \"access\" : { \"sysop\" : \"s255\" }\r\n  }\r\n]\r\n",
         2},
        {"keys in another order, every character escaped that can be",
         "[{\"access\":{\"sysop\":\"\\u0073255\"},\"cdRom\":false,\"scanTypeName\":\"Default OFF\",\"scanType\":1,\"flagByte\":6,"
         "\"flags\":[\"Host4\",\"Visible\"],\"filesPath\":\"C:\\u005CG\\\\\",\"fileName\":\"G\\u0041MES\",\"description\":\"\\u0047ames\","
         "\"record\":3}]",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Read r;
        ReadAllOf(r, c.text);
        ASSERT_TRUE(r.ok) << r.problem.line << ": " << r.problem.reason;
        EXPECT_EQ(r.reader.format, ListingFormat::Json);
        ASSERT_EQ(r.entries.size(), 1u);
        const ListingEntry& e = r.entries[0];
        EXPECT_EQ(e.line, c.line);
        EXPECT_EQ(e.record, 3);
        EXPECT_EQ(e.description, "Games");
        EXPECT_EQ(TextOf(e, ListedText::FileName), "GAMES");
        EXPECT_EQ(TextOf(e, ListedText::FilesPath), "C:\\G\\");
        EXPECT_EQ(TextOf(e, ListedText::SysopAcs), "s255");
        EXPECT_EQ(TextOf(e, ListedText::ListAcs), "(none)");
        EXPECT_EQ(TextOf(e, ListedText::RawDescription), "(none)");
        EXPECT_EQ(e.flagsByName, 2 | 4);
        EXPECT_EQ(e.flagByte, 6);
        EXPECT_EQ(e.scanType, 1);
        EXPECT_EQ(e.scanTypeName, 1);
        EXPECT_EQ(e.cdRom, false);
    }
}

// Each escape JSON has, a surrogate pair as one character; the texts
// without escapes and those with them side by side in one list.
TEST(ListingReader, DecodesEveryEscape) {
    struct Case {
        const char* json;
        std::string text;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"a\\\"b\\\\c\\/d", "a\"b\\c/d"},
        {"\\b\\f\\n\\r\\t", "\b\f\n\r\t"},
        {"\\u00e9\\u00C4", "\xC3\xA9\xC3\x84"},
        {"\\u2302\\u0000", "\xE2\x8C\x82" + std::string(1, '\0')},
        {"\\ud83d\\ude00", "\xF0\x9F\x98\x80"},
        {"", ""},
    };
    std::string json = "[";
    for (const Case& c : cases) json += std::string(json.size() > 1 ? "," : "") + "{\"fileName\":\"" + c.json + "\"}";
    Read r;
    ReadAllOf(r, json + "]");
    ASSERT_TRUE(r.ok) << r.problem.reason;
    ASSERT_EQ(r.entries.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(TextOf(r.entries[i], ListedText::FileName), cases[i].text) << cases[i].json;
        EXPECT_FALSE(r.entries[i].record) << "an object without a record is a new area";
    }
}

// A JSON array of no object, and TSV of the header alone, list no area.
TEST(ListingReader, AListOfNoArea) {
    for (const char* text : {"[]", " [\n]\n", "record\tfile_name\n", "record"}) {
        Read r;
        ReadAllOf(r, text);
        EXPECT_TRUE(r.ok) << text << ": " << r.problem.reason;
        EXPECT_TRUE(r.entries.empty()) << text;
    }
}

// TSV as list writes it, and a part of its columns in another order, with
// the CR of a DOS editor: each row an entry on its own line, an empty
// record cell a new area, the flags and scan type by name (or number).
TEST(ListingReader, TakesTsvUnderListsHeaderOrAPartOfIt) {
    Read full;
    ReadAllOf(full,
              "record\tdescription\traw_description\tfile_name\tlist_header\tfiles_path\tfile_list_path\tarchive_type\t"
              "flags\tscan_type\tcd_rom\tcd_label\tsysop_acs\tlist_acs\tnames_acs\tupload_acs\tdownload_acs\n"
              "0\tGames\t`0EGames\tGAMES\tHDR\tC:\\G\\\tC:\\FB\\\tZIP\tVisible,CdRom\tMandatory\tyes\tDISC1\ts255\t^\t^\ts10\t^\n"
              "\tNew\tNew\tNEW\t\t\t\t\t\t7\tno\t\t\t\t\t\t\n");
    ASSERT_TRUE(full.ok) << full.problem.line << ": " << full.problem.reason;
    EXPECT_EQ(full.reader.format, ListingFormat::Tsv);
    ASSERT_EQ(full.entries.size(), 2u);
    const ListingEntry& a = full.entries[0];
    EXPECT_EQ(a.line, 2);
    EXPECT_EQ(a.record, 0);
    EXPECT_EQ(a.description, "Games");
    EXPECT_EQ(TextOf(a, ListedText::RawDescription), "`0EGames");
    EXPECT_EQ(TextOf(a, ListedText::FileListPath), "C:\\FB\\");
    EXPECT_EQ(TextOf(a, ListedText::CdLabel), "DISC1");
    EXPECT_EQ(TextOf(a, ListedText::DownloadAcs), "^");
    EXPECT_EQ(a.flagsByName, 2 | 8);
    EXPECT_EQ(a.scanType, 2);
    EXPECT_EQ(a.cdRom, true);
    const ListingEntry& b = full.entries[1];
    EXPECT_EQ(b.line, 3);
    EXPECT_FALSE(b.record);
    EXPECT_EQ(b.flagsByName, 0);
    EXPECT_EQ(b.scanType, 7);
    EXPECT_EQ(TextOf(b, ListedText::ListHeader), "");

    Read part;
    ReadAllOf(part, "record\tfiles_path\tfile_name\r\n4\tC:\\X\\\tX\r\n2\tC:\\Y\\\tY\r\n");
    ASSERT_TRUE(part.ok) << part.problem.reason;
    ASSERT_EQ(part.entries.size(), 2u);
    EXPECT_EQ(part.entries[1].record, 2);
    EXPECT_EQ(TextOf(part.entries[1], ListedText::FilesPath), "C:\\Y\\");
    EXPECT_EQ(TextOf(part.entries[1], ListedText::FileName), "Y");
    EXPECT_EQ(TextOf(part.entries[1], ListedText::SysopAcs), "(none)");
    EXPECT_FALSE(part.entries[1].description);
}

// The line of each entry, however many lines an object takes.
TEST(ListingReader, GivesTheLineEachEntryBeginsOn) {
    Read r;
    ReadAllOf(r, "[\n  {\n    \"record\": 0\n  },\n\n  {\"record\": 1}, {\"record\": 2},\n  {\n\"record\": 3}\n]");
    ASSERT_TRUE(r.ok) << r.problem.reason;
    std::vector<int32_t> lines;
    for (const ListingEntry& e : r.entries) lines.push_back(e.line);
    EXPECT_EQ(lines, (std::vector<int32_t>{2, 6, 6, 7}));
}

struct Refusal {
    const char* name;
    std::string text;
    int32_t index;  // -1: the list as a whole
    int32_t line;
    std::string reason;
};

void ExpectRefusals(const std::vector<Refusal>& cases) {
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        Read r;
        ReadAllOf(r, c.text);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.problem.reason, c.reason);
        EXPECT_EQ(r.problem.index, c.index);
        EXPECT_EQ(r.problem.line, c.line);
    }
}

// Text that is no JSON, or not JSON as a list of areas: the object it
// stopped in (or none), the line and column, and what was expected there.
TEST(ListingReader, RefusesJsonThatIsNoList) {
    const std::string area = "{\"record\":1}";
    ExpectRefusals({
        {"no comma between objects", "[" + area + area + "]", 1, 1, "not JSON as list writes it (column 14): ',' or ']' expected"},
        {"a comma after the last member", "[\n{\"record\":1,}\n]", 0, 2, "not JSON as list writes it (column 13): a key expected"},
        {"a comma after the last object", "[" + area + ",\n]", 1, 2, "an object expected, not no value"},
        {"a string cut short", "[{\"fileName\":\"AB", 0, 1, "not JSON as list writes it (column 17): the end of a string expected"},
        {"an object cut short", "[\n" + area.substr(0, 11), 0, 2, "not JSON as list writes it (column 12): ',' or '}' expected"},
        {"an array cut short", "[" + area + "\n", 1, 2, "not JSON as list writes it (column 1): ',' or ']' expected"},
        {"no colon", "[{\"record\" 1}]", 0, 1, "not JSON as list writes it (column 12): ':' expected"},
        {"an escape JSON has not", "[{\"fileName\":\"a\\x\"}]", 0, 1, "not JSON as list writes it (column 17): an escape expected"},
        {"a low surrogate alone", "[{\"fileName\":\"\\udc00\"}]", 0, 1,
         "not JSON as list writes it (column 21): a high surrogate before a low one expected"},
        {"a high surrogate alone", "[{\"fileName\":\"\\ud800x\"}]", 0, 1,
         "not JSON as list writes it (column 21): a low surrogate after a high one expected"},
        {"too few hexadecimal digits", "[{\"fileName\":\"\\u12\"}]", 0, 1,
         "not JSON as list writes it (column 20): four hexadecimal digits after \\u expected"},
        {"a tab in a string", "[{\"fileName\":\"a\tb\"}]", 0, 1,
         "not JSON as list writes it (column 16): an escape for a control character expected"},
        {"something after the array", "[" + area + "]\n[]", -1, 2, "not JSON as list writes it (column 1): nothing after the array expected"},
        {"a number for an area", "[" + area + ",\n 5]", 1, 2, "an object expected, not a number"},
        {"a misspelt literal", "[{\"cdRom\":fals}]", 0, 1, "not JSON as list writes it (column 11): a value expected"},
        {"no list at all", "hello\n", -1, 1, "neither a JSON array nor tab-separated lines under list's header line (record first)"},
        {"nothing", " \r\n\t", -1, 1, "empty: no list of areas"},
    });
}

// A key list does not write, a key twice, and a value of a type list does
// not give the key: the object, the line of the value, and why.
TEST(ListingReader, RefusesJsonKeysAndValuesListDoesNotWrite) {
    const auto one = [](const std::string& members) { return "[{\"record\":0},\n{" + members + "}]"; };
    ExpectRefusals({
        {"a key twice", one("\"fileName\":\"A\",\"fileName\":\"B\""), 1, 2, "key 'fileName' given twice"},
        {"a key twice, out of order", one("\"fileName\":\"A\",\"record\":2,\"fileName\":\"B\""), 1, 2, "key 'fileName' given twice"},
        {"an unknown key", one("\"fileName\":\"A\",\"FileName\":\"B\""), 1, 2, "unknown key 'FileName'"},
        {"an unknown access key", one("\"access\":{\"sysop\":\"s1\",\"admin\":\"s2\"}"), 1, 2,
         "access: unknown key 'admin' (sysop, list, names, upload or download)"},
        {"a number for a text", one("\"fileName\":5"), 1, 2, "fileName: a string expected, not a number"},
        {"null for an access text", one("\"access\":{\"sysop\":null}"), 1, 2, "access.sysop: a string expected, not null"},
        {"an array for the description", one("\"description\":[]"), 1, 2, "description: a string expected, not an array"},
        {"an array for access", one("\"access\":[]"), 1, 2, "access: an object expected, not an array"},
        {"a string for the flags", one("\"flags\":\"Visible\""), 1, 2, "flags: an array of flag names expected, not a string"},
        {"a number among the flags", one("\"flags\":[\"Visible\",2]"), 1, 2, "flags: a flag name expected, not a number"},
        {"an unknown flag", one("\"flags\":[\"Visible\",\"Hidden\"]"), 1, 2, "flags: unknown flag 'Hidden'"},
        {"a flag in another case", one("\"flags\":[\"visible\"]"), 1, 2, "flags: unknown flag 'visible'"},
        {"a negative record", one("\"record\":-1"), 1, 2, "record: a whole number from 0 to 2147483647 expected, not -1"},
        {"a record with a fraction", one("\"record\":1.5"), 1, 2, "record: a whole number from 0 to 2147483647 expected, not 1.5"},
        {"a record in exponent form", one("\"record\":1e3"), 1, 2, "record: a whole number from 0 to 2147483647 expected, not 1e3"},
        {"a record of ten digits", one("\"record\":1234567890"), 1, 2,
         "record: a whole number from 0 to 2147483647 expected, not 1234567890"},
        {"a record as a string", one("\"record\":\"1\""), 1, 2, "record: a record number or null expected, not a string"},
        {"a flag byte above 255", one("\"flagByte\":256"), 1, 2, "flagByte: a whole number from 0 to 255 expected, not 256"},
        {"a scan type as a string", one("\"scanType\":\"1\""), 1, 2, "scanType: a number expected, not a string"},
        {"an unknown scan type name", one("\"scanTypeName\":\"Sometimes\""), 1, 2,
         "scanTypeName: unknown scan type 'Sometimes' (Default ON, Default OFF or Mandatory)"},
        {"a string for cdRom", one("\"cdRom\":\"yes\""), 1, 2, "cdRom: true or false expected, not a string"},
    });
}

// TSV list does not write: a header it does not know, a row with another
// number of cells, an empty row, and a cell it cannot take.
TEST(ListingReader, RefusesTsvListDoesNotWrite) {
    const std::string header = "record\tfile_name\tflags\tscan_type\tcd_rom\n";
    const std::string row = "1\tA\tVisible\t0\tno\n";
    ExpectRefusals({
        {"an unknown column", "record\tfile_name\tsize\n", -1, 1, "unknown column 'size'"},
        {"a column twice", "record\tfile_name\tfile_name\n", -1, 1, "column 'file_name' twice"},
        {"record not first", "file_name\trecord\n", -1, 1,
         "neither a JSON array nor tab-separated lines under list's header line (record first)"},
        {"a cell too few", header + row + "2\tB\tVisible\t0\n", 1, 3, "4 cells, where the header names 5"},
        {"a cell too many", header + "2\tB\tVisible\t0\tno\t\n", 0, 2, "6 cells, where the header names 5"},
        {"an empty row", header + row + "\n" + row, 1, 3, "an empty line"},
        {"a record that is no number", header + "x\tB\t\t0\tno\n", 0, 2, "record: a record number or nothing expected, not 'x'"},
        {"a negative record", header + "-1\tB\t\t0\tno\n", 0, 2, "record: a record number or nothing expected, not '-1'"},
        {"an unknown flag", header + row + "2\tB\tVisible,Hidden\t0\tno\n", 1, 3, "flags: unknown flag 'Hidden'"},
        {"an empty flag name", header + "2\tB\tVisible,\t0\tno\n", 0, 2, "flags: unknown flag ''"},
        {"a scan type above 255", header + "2\tB\t\t256\tno\n", 0, 2,
         "scan_type: Default ON, Default OFF, Mandatory or a number to 255 expected, not '256'"},
        {"an unknown scan type", header + "2\tB\t\tdefault on\tno\n", 0, 2,
         "scan_type: Default ON, Default OFF, Mandatory or a number to 255 expected, not 'default on'"},
        {"cd_rom neither yes nor no", header + "2\tB\t\t0\ttrue\n", 0, 2, "cd_rom: yes or no expected, not 'true'"},
    });
}

}  // namespace
