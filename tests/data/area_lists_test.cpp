// Reading the lists areas come in as: each format's odd lines (either line
// end, blank lines, comments, either separator, a leading one, a path with
// no description, a byte order mark, DOS's end-of-file mark), code page
// 437 and UTF-8, the lines a list cannot take named with their place and
// why, the format told from the text, and a tree of directories on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/area_lists.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

struct Expected {
    std::string where;
    std::string path;
    std::string description;
    bool wholePath = false;
};

// ASSERT failures leave only this helper, not the calling test, so a test goes on after a failed
// call. The size check comes first because the loop indexes both vectors by the same i. No area
// here may carry a file name, so this helper suits the formats that have none; TSV and JSON
// results, which may set one, are checked by hand.
void ExpectAreas(const ListReading& r, const std::vector<Expected>& expected) {
    // The streamed text is evaluated only when the assertion fails, so r.error is dereferenced
    // only when it is set.
    ASSERT_FALSE(r.error) << r.error->where << ": " << r.error->reason;
    ASSERT_EQ(r.areas.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].where);
        EXPECT_EQ(r.areas[i].where, expected[i].where);
        EXPECT_EQ(r.areas[i].path, expected[i].path);
        EXPECT_EQ(r.areas[i].wholePath, expected[i].wholePath);
        ASSERT_TRUE(r.areas[i].given.description);
        EXPECT_EQ(*r.areas[i].given.description, expected[i].description);
        EXPECT_FALSE(r.areas[i].fileName);
    }
}

TEST(DirsList, OddLinesOfACdList) {
    // The case gathers its odd lines in one text so that each also has to leave the line count
    // right for those after it. The lone 0x84 in SOUND's description makes the whole text code
    // page 437, though it opens with a UTF-8 byte order mark. The mark 0x1A stands in a literal of
    // its own because the A and F of AFTER would otherwise be taken as further hex digits.
    const std::string text =
        "\xEF\xBB\xBF"                                // a byte order mark
        "GAMES     Games for DOS\r\n"                 // DOS line end
        "\\UTILS\\DISK\tDisk   and  file tools\n"     // leading backslash, a tab, inner blanks kept
        "\r\n"                                        // blank lines
        "   \t \n"
        "/win/31//SOUND/   Sound \x84rger  \n"        // slashes, doubled, trailing; code page 437
        "; a comment line\n"
        "  ;indented comment\n"
        "PATHONLY\n"                                  // a path with no description
        "\\\\ The CD's root\n"                        // the root itself
        "\\NOTES\\\n"                                 // path only, with separators
        "D:\\ELSEWHERE  On a drive\n"                 // a drive: the path whole
        "E:  A drive's root\n"
        "LONG 0123456789012345678901234567890123456789XYZ\n"
        "LAST no line end"
        "\x1A" "AFTER the end-of-file mark\n";
    const std::vector<Expected> expected = {
        {"DIRS.TXT:1", "GAMES", "Games for DOS"},
        {"DIRS.TXT:2", "UTILS\\DISK", "Disk   and  file tools"},
        {"DIRS.TXT:5", "win\\31\\SOUND", "Sound \x84rger"},
        {"DIRS.TXT:8", "PATHONLY", "PATHONLY"},
        {"DIRS.TXT:9", "", "The CD's root"},
        {"DIRS.TXT:10", "NOTES", "NOTES"},
        {"DIRS.TXT:11", "D:\\ELSEWHERE\\", "On a drive", true},
        {"DIRS.TXT:12", "E:\\", "A drive's root", true},
        {"DIRS.TXT:13", "LONG", "0123456789012345678901234567890123456789"},
        {"DIRS.TXT:14", "LAST", "no line end"},
    };
    ExpectAreas(ReadList(ListFormat::Dirs, text, "DIRS.TXT"), expected);
}

// A list that is UTF-8 throughout (as export writes it) is read as the
// code page 437 whose pictures it holds; one with a byte that is not
// UTF-8 is code page 437 as it stands, its UTF-8-looking bytes too.
TEST(DirsList, Utf8OrCodePage437) {
    // C3 84 becomes 8E and C3 A4 becomes 84. The smiling face becomes 01, a control code whose
    // picture it is, and the double line becomes CD.
    ExpectAreas(ReadList(ListFormat::Dirs, "\xC3\x84RGER  \xC3\xA4rger \xE2\x98\xBA \xE2\x95\x90\n", "L"),
                {{"L:1", "\x8ERGER", "\x84rger \x01 \xCD"}});
    // The single 0x84 at the end is not valid UTF-8, so the C3 84 at the start stays two
    // characters and is not turned into 8E.
    ExpectAreas(ReadList(ListFormat::Dirs, "\xC3\x84RGER  \xC3\xA4rger \x84\n", "L"), {{"L:1", "\xC3\x84RGER", "\xC3\xA4rger \x84"}});
}

TEST(RaidList, AreaLinesAmongOthers) {
    const std::string text =
        "; FILEBONE.NA\r\n"
        "Area 4DOS       0 ! 4DOS utilities and tools\r\n"
        "AREA NODELIST  10 %  Nodelists\r\n"
        "   area games 0 !\n"          // no description: the tag is one
        "Areas of the network\n"       // no Area line: passed over
        "Some other text line\n"
        "\n"
        ";Area COMMENTED 0 ! not an area\n"
        "Area ONLYTAG\n"
        "Area LONGER12TAGS 0 ! A tag longer than a file name\n";
    ExpectAreas(ReadList(ListFormat::Raid, text, "FILEBONE.NA"),
                {{"FILEBONE.NA:2", "4DOS", "4DOS utilities and tools"},
                 {"FILEBONE.NA:3", "NODELIST", "Nodelists"},
                 {"FILEBONE.NA:4", "games", "games"},
                 {"FILEBONE.NA:9", "ONLYTAG", "ONLYTAG"},
                 {"FILEBONE.NA:10", "LONGER12TAGS", "A tag longer than a file name"}});
}

// Every line a list cannot take stops the reading at that line, with no
// area at all, and says why.
TEST(ListReading, LinesItCannotTakeAreNamedWithTheirPlace) {
    // The header ends its line but row does not, so each case can add a field to the row or close
    // it. Both hold 17 fields, which makes the row with "extra" the one of 18.
    const std::string header(
        "record\tdescription\traw_description\tfile_name\tlist_header\tfiles_path\tfile_list_path\tarchive_type\t"
        "flags\tscan_type\tcd_rom\tcd_label\tsysop_acs\tlist_acs\tnames_acs\tupload_acs\tdownload_acs\n");
    const std::string row = "0\tA\tA\tAREA\t\tC:\\A\\\tC:\\FB\\\t\tVisible\tDefault ON\tno\t\ts255xL\t^\t^\t^\t^";
    struct Case {
        ListFormat format;
        std::string text;
        std::string where;
        std::string reason;  // a part of it
    };
    const Case cases[] = {
        {ListFormat::Dirs, "GOOD one\nBAD\x07 bell\n", "L:2", "the control character 0x07 at column 4"},
        {ListFormat::Dirs, "GOOD one\nUP\\..\\OUT away\n", "L:2", "holds '..'"},
        {ListFormat::Dirs, "\xE2\x82\xAC euro\n", "L:1", "U+20AC"},
        {ListFormat::Raid, "Area\n", "L:1", "without its tag"},
        {ListFormat::Raid, "; ok\nArea   \t\n", "L:2", "without its tag"},
        {ListFormat::Raid, "Area GAMES Games for DOS\n", "L:1", "'Games', is no number"},
        {ListFormat::Tsv, "record\tfile_name\nx\ty\n", "L:1", "no files_path"},
        {ListFormat::Tsv, "files_path\tsize\n", "L:1", "'size', which is no column"},
        {ListFormat::Tsv, header + row + "\n" + row + "\textra\n", "L:3", "18 fields, where the header names 17"},
        {ListFormat::Tsv, header + "\n" + row.substr(0, row.find("Visible")) + "Hidden\tDefault ON\tno\t\ts255xL\t^\t^\t^\t^\n", "L:3",
         "flags: 'Hidden' is no flag"},
        {ListFormat::Tsv, "files_path\tdescription\nC:\\A\\\t" + std::string(41, 'x') + "\n", "L:2", "41 characters, more than the 40"},
        {ListFormat::Tsv, "files_path\tscan_type\nC:\\A\\\t256\n", "L:2", "'256' is no number from 0 to 255"},
        {ListFormat::Tsv, "files_path\tdescription\traw_description\nC:\\A\\\tB\t`0EA\n", "L:2", "description is not raw_description"},
        {ListFormat::Json, "[\n{\"filesPath\": \"C:\\\\A\\\\\"},\n{\"filesPath\": 7}\n]", "L:3", "filesPath: not of the type"},
        {ListFormat::Json, "[\n{\"filesPath\": \"C:\\\\A\\\\\"},\n{\"fileName\": \"X\"}\n]", "L:3", "no filesPath"},
        {ListFormat::Json, "[\n{\"filesPath\": \"A\", \"size\": 1}\n]", "L:2", "size: no key of daxor list"},
        {ListFormat::Json, "[\n{\"filesPath\": \"A\"},\n{\"filesPath\" \"B\"}\n]", "L:3", "not JSON"},
        {ListFormat::Json, "{\"filesPath\": \"A\"}", "L:1", "not a JSON array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ListReading r = ReadList(c.format, c.text, "L");
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->where, c.where);
        EXPECT_NE(r.error->reason.find(c.reason), std::string::npos) << r.error->reason;
        // Several cases have a good line or object before the bad one; its area must be dropped
        // too, so a caller never gets half a list.
        EXPECT_TRUE(r.areas.empty());
    }
}

// What list writes is read back field by field; columns left out keep a
// new area's values, and the record number is not taken.
TEST(ListReading, TsvAndJsonGiveEveryFieldOfList) {
    // The plain and raw descriptions agree once the colour code is taken off, as the reader
    // demands. The row ends in CR LF, so the last field, ^, also shows that the CR is not kept.
    const std::string tsv =
        "record\tdescription\traw_description\tfile_name\tlist_header\tfiles_path\tfile_list_path\tarchive_type\t"
        "flags\tscan_type\tcd_rom\tcd_label\tsysop_acs\tlist_acs\tnames_acs\tupload_acs\tdownload_acs\r\n"
        "7\tNew \xC3\xA4rea\t`0ENew \xC3\xA4rea\tNEWAREA\tHDR\tC:\\NEW\\\tC:\\FB\\\tZIP\tNoRatio,CdRom,Host32\t9\tyes\tDISC1\ts255xL\ts20\t^\ts10\t^\r\n";
    // The object starts on the second line, so both formats report the place L:2 and can share the
    // checks below. Keys that repeat a value in another form, such as flagByte and scanTypeName,
    // are accepted here, and a null name does no harm.
    const std::string json =
        "[\n{\"record\":7,\"description\":\"New \xC3\xA4rea\",\"rawDescription\":\"`0ENew \xC3\xA4rea\",\"fileName\":\"NEWAREA\","
        "\"listHeader\":\"HDR\",\"filesPath\":\"C:\\\\NEW\\\\\",\"fileListPath\":\"C:\\\\FB\\\\\",\"archiveType\":\"ZIP\","
        "\"flags\":[\"NoRatio\",\"CdRom\",\"Host32\"],\"flagByte\":41,\"scanType\":9,\"scanTypeName\":null,\"cdRom\":true,"
        "\"cdLabel\":\"DISC1\",\"access\":{\"sysop\":\"s255xL\",\"list\":\"s20\",\"names\":\"^\",\"upload\":\"s10\",\"download\":\"^\"}}\n]\n";
    for (const auto& [format, text] : {std::pair{ListFormat::Tsv, tsv}, std::pair{ListFormat::Json, json}}) {
        SCOPED_TRACE(text);
        // The format is told from the text alone first, so what list writes can be read back
        // without naming its format.
        EXPECT_EQ(RecognisedFormat(text), format);
        const ListReading r = ReadList(format, text, "L");
        ASSERT_FALSE(r.error) << r.error->reason;
        ASSERT_EQ(r.areas.size(), 1u);
        const ListedArea& a = r.areas[0];
        EXPECT_EQ(a.where, "L:2");
        EXPECT_EQ(a.path, "C:\\NEW\\");
        EXPECT_TRUE(a.wholePath);
        EXPECT_EQ(a.fileName, "NEWAREA");
        const GivenFields& g = a.given;
        // The raw description wins over the plain one, so the colour code survives, and the UTF-8
        // letter arrives as the single byte 84. An unset optional never equals a value, so each
        // comparison from here on also proves that the field was given.
        EXPECT_EQ(g.description, "`0ENew \x84rea");
        EXPECT_EQ(g.listHeader, "HDR");
        EXPECT_EQ(g.fbPath, "C:\\FB\\");
        EXPECT_EQ(g.archiveType, "ZIP");
        // Host32 stands for the bit 32 itself, so a flag without a name of its own survives the
        // way out and back.
        EXPECT_EQ(g.flags, NoRatio | CdRom | 32);
        EXPECT_EQ(g.scanType, 9);
        EXPECT_EQ(g.cdLabel, "DISC1");
        EXPECT_EQ(g.sysopAcs, "s255xL");
        EXPECT_EQ(g.listAcs, "s20");
        EXPECT_EQ(g.namesAcs, "^");
        EXPECT_EQ(g.uploadAcs, "s10");
        EXPECT_EQ(g.downloadAcs, "^");
    }
    // An empty field and a column left out are different things: file_name is present but empty,
    // so it is set to "", while description and flags have no column and stay unset.
    const ListReading few = ReadList(ListFormat::Tsv, "files_path\tfile_name\nC:\\A\\\t\n", "L");
    ASSERT_FALSE(few.error);
    ASSERT_EQ(few.areas.size(), 1u);
    EXPECT_EQ(few.areas[0].fileName, "");
    EXPECT_FALSE(few.areas[0].given.description);
    EXPECT_FALSE(few.areas[0].given.flags);
}

TEST(ListReading, TheFormatIsToldFromTheText) {
    struct Case {
        std::string text;
        ListFormat format;
    };
    // Dirs is the answer when nothing else fits, even for an empty text. One Area line is enough
    // for Raid, wherever it stands, but the word needs a blank after it, which AREA51 lacks, and
    // in "Area 51 is no raid line" the tag 51 is not followed by a number. JSON is found behind a
    // byte order mark and blanks, and a TSV header needs no rows.
    const Case cases[] = {
        {"", ListFormat::Dirs},
        {"GAMES  Games\nUTILS  Utilities\n", ListFormat::Dirs},
        {"AREA51 Aliens\n", ListFormat::Dirs},
        {"Area 51 is no raid line\n", ListFormat::Dirs},
        {"; FILEBONE.NA\r\n\r\nArea 4DOS 0 ! 4DOS\r\n", ListFormat::Raid},
        {"Some header\nAREA GAMES 5 ! Games\n", ListFormat::Raid},
        {"\xEF\xBB\xBF\n  [ {\"filesPath\": \"A\"} ]", ListFormat::Json},
        {"record\tdescription\traw_description\tfile_name\tlist_header\tfiles_path\tfile_list_path\tarchive_type\t"
         "flags\tscan_type\tcd_rom\tcd_label\tsysop_acs\tlist_acs\tnames_acs\tupload_acs\tdownload_acs\n",
         ListFormat::Tsv},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RecognisedFormat(c.text), c.format);
    }
}

// A tree on disk: one area per directory below the top that holds a
// file (not the top's own files, not a directory of directories only),
// in the order of their paths, the directory's name the description.
TEST(TreeList, DirectoriesHoldingFiles) {
    ScratchDir dir;
    const fs::path top = dir.path / "cd";
    // The directories only and only/dirs hold nothing but directories, so they give no area
    // themselves, yet the walk must pass through them to reach below.
    for (const char* d : {"games/dos", "games/win", "empty", "only/dirs/below", "utils"}) fs::create_directories(top / d);
    for (const char* f : {"top.txt", "games/dos/a.zip", "games/win/b.zip", "only/dirs/below/c.zip", "utils/d.zip", "utils/e.zip"})
        std::ofstream(top / f) << "x";
    // If the link were entered, link\dos and link\win would make six areas instead of four.
    fs::create_directory_symlink(top / "games", top / "link");  // not entered
    // A closing slash on the given path must change neither the places nor the relative paths.
    for (const std::string& given : {top.string(), top.string() + "/"}) {
        SCOPED_TRACE(given);
        const ListReading r = ReadTreeAt(given);
        // The place is the directory's path on the host, while the area's path is relative to the
        // top and written with backslashes.
        ExpectAreas(r, {{(top / "games/dos").string(), "games\\dos", "dos"},
                        {(top / "games/win").string(), "games\\win", "win"},
                        {(top / "only/dirs/below").string(), "only\\dirs\\below", "below"},
                        {(top / "utils").string(), "utils", "utils"}});
    }
    // Added only now, because one directory name with a blank stops the whole reading, and the
    // comparisons above need it to succeed.
    fs::create_directories(top / "with blank");
    std::ofstream(top / "with blank" / "f") << "x";
    const ListReading refused = ReadTreeAt(top.string());
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->where, (top / "with blank").string());
    EXPECT_NE(refused.error->reason.find("blank"), std::string::npos);
}

TEST(ListRoots, DosRootAndExportLines) {
    std::string why;
    EXPECT_EQ(DosRoot("D:", why), "D:\\");
    EXPECT_EQ(DosRoot("C:/FILES", why), "C:\\FILES\\");
    EXPECT_EQ(DosRoot("C:\\FILES\\", why), "C:\\FILES\\");
    EXPECT_FALSE(DosRoot("", why));
    EXPECT_FALSE(DosRoot("C:\\MY FILES", why));
    // The root is measured with its closing backslash: 3 characters for the drive, 37 of X and 1
    // more make 41, one over the limit of 40.
    EXPECT_FALSE(DosRoot("C:\\" + std::string(37, 'X'), why));
    EXPECT_NE(why.find("41 characters"), std::string::npos) << why;

    AreaRecord a{};
    Assign(a.description, "`0EGames `1Ffor DOS");
    Assign(a.fileName, "GAMES");
    Assign(a.filesPath, "c:\\files\\GAMES\\DOS\\");
    // The root is matched without regard to case and taken off, and the colour codes go from the
    // description. The path is padded to 30 characters so that descriptions line up.
    EXPECT_EQ(ExportLine(ListFormat::Dirs, a, "C:\\FILES\\", why), "GAMES\\DOS                     Games for DOS");
    // The area is not below this root, so its path is written whole, less the closing backslash.
    EXPECT_EQ(ExportLine(ListFormat::Dirs, a, "D:\\", why), "c:\\files\\GAMES\\DOS            Games for DOS");
    Assign(a.filesPath, "D:\\A\\RATHER\\LONG\\PATH\\OF\\SUBDIRS\\");
    // This path has 29 characters, and padding to 30 would leave a single blank, so two are
    // written and the description moves one column to the right.
    EXPECT_EQ(ExportLine(ListFormat::Dirs, a, "D:\\", why), "A\\RATHER\\LONG\\PATH\\OF\\SUBDIRS  Games for DOS");
    EXPECT_EQ(ExportLine(ListFormat::Raid, a, "", why), "Area GAMES 0 ! Games for DOS");
    Assign(a.filesPath, "C:\\FILES\\");
    // An area at the root itself has no path left and is written as a lone backslash, which the
    // Dirs reader takes as the root again.
    EXPECT_EQ(ExportLine(ListFormat::Dirs, a, "C:\\FILES\\", why), "\\                             Games for DOS");
    Assign(a.filesPath, "FILES\\X\\");
    // A files path without a drive is neither below the root nor whole, so no line can be made of
    // it; a Raid line likewise needs a file name for its tag.
    EXPECT_FALSE(ExportLine(ListFormat::Dirs, a, "C:\\", why));
    Assign(a.fileName, "");
    EXPECT_FALSE(ExportLine(ListFormat::Raid, a, "", why));
}

}  // namespace
