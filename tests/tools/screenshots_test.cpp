// The screenshot tool: its console-font reader, its PNG writer, and the
// pictures it draws of the program.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "terminal/cp437.h"
#include "platform/screen.h"
#include "screenshots/png_image.h"
#include "screenshots/psf_font.h"
#include "screenshots/screen_image.h"
#include "screenshots/shots.h"
#include "support/program_runner.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// ---- fonts made for the test ----

void Put32Le(std::vector<uint8_t>& b, uint32_t v) {
    // Least significant byte first: 0x864AB572 goes out as 72 B5 4A 86.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Appends one character as UTF-8 in one to three bytes, so the caller must stay at or below
// 0xFFFF. For example 0xE9 takes the middle branch: 0xE9 >> 6 is 3 and 0xE9 & 0x3F is 0x29, which
// gives C3 A9.
void PutUtf8(std::vector<uint8_t>& b, char32_t c) {
    if (c < 0x80) {
        b.push_back(static_cast<uint8_t>(c));
    } else if (c < 0x800) {
        b.push_back(static_cast<uint8_t>(0xC0 | (c >> 6)));
        b.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
    } else {
        b.push_back(static_cast<uint8_t>(0xE0 | (c >> 12)));
        b.push_back(static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
        b.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
    }
}

// A font of 8 x 4 glyphs in which glyph g holds the character of code
// page 437 byte 255 - g (with a table) and carries g in its first row, so
// that a byte drawn with the glyph at its own position shows. Glyph 0
// also lists a sequence that starts with 'A', which names no glyph.
std::vector<uint8_t> ReversedFont(int version, bool withTable) {
    std::vector<uint8_t> b;
    const int height = 4;
    if (version == 1) {
        // A version 1 header is four bytes: two of magic, a mode byte in which 0x02 announces the
        // Unicode table, and the height. The width is not stored because it is always 8.
        b = {0x36, 0x04, static_cast<uint8_t>(withTable ? 0x02 : 0x00), height};
    } else {
        Put32Le(b, 0x864AB572);
        // In order: format version, header size, flags (1 announces the table), glyph count, bytes
        // a glyph, height, width. Bytes a glyph equals the height because a row of 8 pixels fills
        // exactly one byte.
        for (uint32_t v : {0u, 32u, withTable ? 1u : 0u, 256u, static_cast<uint32_t>(height), static_cast<uint32_t>(height), 8u})
            Put32Le(b, v);
    }
    // The rows are the glyph's own number, the two edge pixels, nothing, and a full line. The
    // first tells glyphs apart and the others are the same in every glyph.
    for (int g = 0; g < 256; ++g) b.insert(b.end(), {static_cast<uint8_t>(g), 0x81, 0x00, 0xFF});
    if (!withTable) return b;
    for (int g = 0; g < 256; ++g) {
        // Running the table backwards makes a reader that ignores it fail: 'A' is byte 65, so its
        // picture is glyph 190, not glyph 65.
        const char32_t c = Cp437ToUnicode(static_cast<uint8_t>(255 - g));
        if (version == 1) {
            b.insert(b.end(), {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>(c >> 8)});
            // 0xFFFE opens a sequence, here 'A' followed by the combining accent U+0301, and the
            // 0xFFFF below ends the glyph's entry. If the 'A' were taken as a character of its own
            // for glyph 0, FirstRow would give 0 for it instead of 190.
            if (g == 0) b.insert(b.end(), {0xFE, 0xFF, 'A', 0x00, 0x01, 0x03});
            b.insert(b.end(), {0xFF, 0xFF});
        } else {
            PutUtf8(b, c);
            // The same sequence in the version 2 form: 0xFE opens it, CC 81 is U+0301 in UTF-8,
            // and a single 0xFF closes the entry. Neither marker byte can occur in valid UTF-8.
            if (g == 0) b.insert(b.end(), {0xFE, 'A', 0xCC, 0x81});
            b.push_back(0xFF);
        }
    }
    return b;
}

// Recovers the glyph number that ReversedFont stored in row 0 by reading the pixels back as bits,
// leftmost highest. Ink at x = 0 and x = 7 alone gives 0x81, or 129. It relies on glyphs being 8
// pixels wide.
int FirstRow(const Cp437Font& font, uint8_t ch) {
    int v = 0;
    for (int x = 0; x < 8; ++x) v = v << 1 | (Ink(font, ch, x, 0) ? 1 : 0);
    return v;
}

// Runs both header versions with and without a table. With one, a byte must be drawn by a glyph
// whose listed character matches; without one, byte n is simply glyph n.
TEST(ScreenshotFont, GlyphsFollowTheUnicodeTableOfBothVersions) {
    for (int version : {1, 2})
        for (bool withTable : {true, false}) {
            SCOPED_TRACE("version " + std::to_string(version) + (withTable ? " with" : " without") + " a table");
            Cp437Font font;
            std::string error;
            ASSERT_TRUE(ParsePsfFont(ReversedFont(version, withTable), font, error)) << error;
            EXPECT_EQ(font.width, 8);
            EXPECT_EQ(font.height, 4);
            for (int ch = 0; ch < 256; ++ch) {
                const int glyph = FirstRow(font, static_cast<uint8_t>(ch));
                // Bytes that show the same character (0 and the space) may
                // share one glyph.
                if (withTable)
                    ASSERT_EQ(Cp437ToUnicode(static_cast<uint8_t>(255 - glyph)), Cp437ToUnicode(static_cast<uint8_t>(ch)))
                        << "byte " << ch << " drawn with glyph " << glyph;
                else
                    ASSERT_EQ(glyph, ch);
                // The rows below the first come from the same glyph.
                ASSERT_TRUE(Ink(font, static_cast<uint8_t>(ch), 0, 1) && !Ink(font, static_cast<uint8_t>(ch), 1, 1) &&
                            Ink(font, static_cast<uint8_t>(ch), 7, 1) && Ink(font, static_cast<uint8_t>(ch), 4, 3));
            }
        }
}

TEST(ScreenshotFont, DamagedFontsAreRefusedWithAReason) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"no font", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}});
    for (int version : {1, 2}) {
        const std::vector<uint8_t> whole = ReversedFont(version, true);
        // The glyphs end at 4 + 1024 = 1028 bytes in version 1 and at 32 + 1024 = 1056 in version
        // 2; the table starts there.
        const size_t glyphsEnd = (version == 1 ? 4 : 32) + 256 * 4;
        cases.push_back({"ends inside the glyphs", {whole.begin(), whole.begin() + glyphsEnd - 1}});
        // The last byte belongs to the terminator of glyph 255, so only the end of the final entry
        // is missing.
        cases.push_back({"ends inside the table", {whole.begin(), whole.end() - 1}});
    }
    std::vector<uint8_t> few = ReversedFont(2, false);
    few[16] = 200;  // glyph count
    cases.push_back({"fewer than 256 glyphs", few});
    std::vector<uint8_t> sizes = ReversedFont(2, false);
    sizes[20] = 5;  // bytes a glyph, against 8 x 4
    cases.push_back({"glyph size that does not add up", sizes});
    std::vector<uint8_t> tall = ReversedFont(1, false);
    // Byte 3 of the version 1 header is the height.
    tall[3] = 0;
    cases.push_back({"no rows", tall});
    std::vector<uint8_t> badUtf8 = ReversedFont(2, true);
    // Offset 1056 is the first byte of the table. 0xC3 promises one more byte of the form
    // 10xxxxxx, and 0x41 is not one.
    badUtf8[32 + 256 * 4] = 0xC3;  // a lead byte followed by no continuation
    badUtf8[32 + 256 * 4 + 1] = 0x41;
    cases.push_back({"malformed UTF-8 in the table", badUtf8});
    for (const Case& c : cases) {
        Cp437Font font;
        std::string error;
        EXPECT_FALSE(ParsePsfFont(c.bytes, font, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    Cp437Font font;
    std::string error;
    // A file that cannot be opened must be named in the message, so that the user sees which path
    // was wrong.
    EXPECT_FALSE(LoadPsfFont("/nonexistent/font.psf.gz", font, error));
    EXPECT_NE(error.find("/nonexistent/font.psf.gz"), std::string::npos) << error;
}

// ---- reading PNG back ----

uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
    // The top byte is widened to unsigned before the shift, because a value such as 0x89 << 24
    // does not fit a signed int. The caller makes sure that four bytes are there.
    return static_cast<uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

// A decoder for what the writer produces (palette, 4 or 8 bits, no
// interlace, filter type 0); anything else fails the test.
IndexedImage DecodePng(const std::vector<uint8_t>& png) {
    IndexedImage image;
    const std::vector<uint8_t> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The size is tested first, so that the comparison does not run past a short buffer.
    EXPECT_TRUE(png.size() > 8 && std::equal(signature.begin(), signature.end(), png.begin()));
    std::vector<uint8_t> packed;
    std::vector<std::string> order;
    int depth = 0;
    size_t at = 8;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so 12 bytes is the
    // smallest possible one.
    while (at + 12 <= png.size()) {
        const uint32_t length = Be32(png, at);
        // A length that reaches past the end stops the walk; the position then falls short of the
        // file size and the check after the loop reports it.
        if (at + 12 + length > png.size()) break;
        const std::string type(png.begin() + at + 4, png.begin() + at + 8);
        const uint8_t* data = png.data() + at + 8;
        // The CRC covers the type and the data but not the length field, hence the start at 4 and
        // the count of length + 4.
        EXPECT_EQ(crc32(0, png.data() + at + 4, length + 4), Be32(png, at + 8 + length)) << type;
        order.push_back(type);
        if (type == "IHDR") {
            // IHDR holds the width at 0, the height at 4, the bit depth at 8, the colour type at 9
            // (3 means palette) and the interlace method at 12.
            const std::vector<uint8_t> h(data, data + length);
            image.width = static_cast<int>(Be32(h, 0));
            image.height = static_cast<int>(Be32(h, 4));
            depth = h[8];
            EXPECT_EQ(h[9], 3) << "colour type";
            EXPECT_EQ(h[12], 0) << "interlace";
        } else if (type == "PLTE") {
            for (uint32_t i = 0; i + 2 < length; i += 3) image.palette.push_back({data[i], data[i + 1], data[i + 2]});
        } else if (type == "IDAT") {
            packed.insert(packed.end(), data, data + length);
        }
        at += 12 + length;
    }
    EXPECT_EQ(at, png.size()) << "bytes after the last chunk";
    // Comparing the whole list also pins the number of chunks: one IDAT, and nothing optional in
    // between.
    EXPECT_EQ(order, (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
    // Rounds up to whole bytes: 13 pixels of 4 bits are 52 bits, which take 7 bytes.
    const size_t rowBytes = (static_cast<size_t>(image.width) * depth + 7) / 8;
    // Each row has its filter byte in front, so 7 rows of 7 bytes unpack to 56 bytes.
    std::vector<uint8_t> raw((rowBytes + 1) * image.height);
    uLongf rawSize = raw.size();
    // rawSize goes in as the room available and comes back as the bytes produced; too much data
    // fails the call and too little fails the next check.
    EXPECT_EQ(uncompress(raw.data(), &rawSize, packed.data(), packed.size()), Z_OK);
    EXPECT_EQ(rawSize, raw.size());
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* row = raw.data() + y * (rowBytes + 1);
        EXPECT_EQ(row[0], 0) << "filter of row " << y;
        // Two 4-bit pixels share a byte, the left one in the high half. Pixel 5 is the low half of
        // row[3], after the filter byte.
        for (int x = 0; x < image.width; ++x)
            image.pixels.push_back(depth == 8 ? row[1 + x] : (row[1 + x / 2] >> (x % 2 ? 0 : 4)) & 0x0F);
    }
    return image;
}

TEST(ScreenshotPng, PixelsAndPaletteComeBackAtEitherDepth) {
    // A fixed seed gives the same pixels on every run, so a failure can be repeated.
    std::mt19937 random(14);
    // An odd width leaves half a byte at the end of each 4-bit row.
    for (int colours : {16, 17, 256}) {
        // 16 colours is the most that a 4-bit index can address and 17 the first count that needs
        // 8 bits, so both sides of that border are tried, and 256 uses the whole byte.
        SCOPED_TRACE(std::to_string(colours) + " colours");
        IndexedImage image;
        image.width = 13;
        image.height = 7;
        for (int i = 0; i < colours; ++i)
            image.palette.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7)});
        for (int i = 0; i < image.width * image.height; ++i)
            image.pixels.push_back(static_cast<uint8_t>(random() % colours));
        const std::vector<uint8_t> png = EncodePng(image);
        const IndexedImage back = DecodePng(png);
        EXPECT_EQ(back.width, image.width);
        EXPECT_EQ(back.height, image.height);
        EXPECT_EQ(back.palette, image.palette);
        EXPECT_EQ(back.pixels, image.pixels);
        EXPECT_EQ(EncodePng(image), png) << "the same image gave other bytes";
    }
}

// ---- the tool ----

fs::path ToolBinary() {
    // The environment variable wins; otherwise the tool is looked for beside the running test
    // program.
    if (const char* dir = std::getenv("DAXOR_BUILD_DIR")) return fs::path(dir) / "daxor_screenshots";
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path() / "daxor_screenshots";
}

#ifdef DAXOR_SCREENSHOT_FONT

// The main screen the tool drew, pixel by pixel against the screen the
// program showed: every cell in its own two colours, blanks in the
// background only, a letter with some foreground.
TEST(ScreenshotTool, DrawsEachCellOfTheMainScreenInItsColours) {
    ScratchDir scratch;
    const fs::path out = scratch.path / "pictures";
    // The single quotes keep a path with spaces together as one argument in the shell.
    const std::string command = "'" + ToolBinary().string() + "' '" DAXOR_SCREENSHOT_FONT "' '" + out.string() + "'";
    const int status = std::system(command.c_str());
    // The exit code has a meaning only if the process ended by itself, so WIFEXITED is asked
    // first.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    for (const Shot& shot : Shots()) EXPECT_GT(fs::file_size(out / shot.fileName), 1000u) << shot.fileName;

    std::vector<uint8_t> grid;
    std::string error;
    // Captures the first shot again inside the test, to have the characters and attributes that
    // the picture is measured against. Both captures must show the same screen.
    ASSERT_TRUE(CaptureShot(Shots().front(), scratch.path / "boards", grid, error)) << error;
    const IndexedImage image = DecodePng(ReadAll(out / Shots().front().fileName));
    Cp437Font font;
    ASSERT_TRUE(LoadPsfFont(DAXOR_SCREENSHOT_FONT, font, error)) << error;
    // The pixel index in the loop below is computed from these sizes, so a mismatch has to stop
    // the test here.
    ASSERT_EQ(image.width, kScreenCols * font.width);
    ASSERT_EQ(image.height, kScreenRows * font.height);
    // The VGA's own colours: blue, brown (not dark yellow) and bright white.
    ASSERT_EQ(image.palette.size(), 16u);
    EXPECT_EQ(image.palette[1], (Rgb{0x00, 0x00, 0xAA}));
    EXPECT_EQ(image.palette[6], (Rgb{0xAA, 0x55, 0x00}));
    EXPECT_EQ(image.palette[15], (Rgb{0xFF, 0xFF, 0xFF}));

    // The status line is white on blue.
    EXPECT_EQ(grid[((25 - 1) * kScreenCols + (10 - 1)) * 2 + 1], 0x1F) << GridAsText(grid.data(), true);
    int wrong = 0;
    for (int row = 0; row < kScreenRows; ++row)
        for (int col = 0; col < kScreenCols; ++col) {
            const uint8_t ch = grid[(row * kScreenCols + col) * 2];
            const uint8_t attr = grid[(row * kScreenCols + col) * 2 + 1];
            // The low half of the attribute is the foreground and the whole high half the
            // background: 0x1F is colour 15 on colour 1.
            const Rgb fg = kVgaPalette[attr & 0x0F], bg = kVgaPalette[attr >> 4];
            int foreground = 0, other = 0;
            for (int y = 0; y < font.height; ++y)
                for (int x = 0; x < font.width; ++x) {
                    const Rgb px = image.palette[image.pixels[(row * font.height + y) * image.width + col * font.width + x]];
                    // Where both colours are equal nothing counts as foreground, which is why the
                    // letter check below asks for fg != bg.
                    if (px == fg && px != bg) ++foreground;
                    else if (px != bg) ++other;
                }
            const bool blank = ch == ' ' || ch == 0 || ch == 0xFF;
            const bool letter = std::isalnum(ch) != 0;
            // A cell is wrong if it has a pixel of a third colour, if a blank shows ink, or if a
            // visible letter or digit shows none.
            if (other > 0 || (blank && foreground > 0) || (letter && fg != bg && foreground == 0)) {
                // Only the first five bad cells are described, to keep the output readable; the
                // final check gives the full count.
                if (++wrong <= 5)
                    ADD_FAILURE() << "row " << row + 1 << ", column " << col + 1 << " ('" << Cp437ToUtf8(ch) << "', "
                                  << std::hex << int(attr) << "): " << std::dec << foreground << " foreground and "
                                  << other << " stray pixels";
            }
        }
    EXPECT_EQ(wrong, 0);
}

#endif

// Needs no real font, so it stands outside the #ifdef. The tool must exit with 1, and its message
// is discarded by the shell.
TEST(ScreenshotTool, RefusesAMissingFontWithoutWritingPictures) {
    ScratchDir scratch;
    const fs::path out = scratch.path / "pictures";
    const std::string command = "'" + ToolBinary().string() + "' '" + (scratch.path / "none.psf").string() + "' '" +
                                out.string() + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_FALSE(fs::exists(out / Shots().front().fileName));
}

}  // namespace
