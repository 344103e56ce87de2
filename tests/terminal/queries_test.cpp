/*
 * Runs terminal answers mixed with typed keys through the reply scanner and checks what it sorts
 * out: the cursor style, whether the attributes answer came, and the bytes left over as typing.
 * Each case in the table is repeated for every split into two reads, with a new scan state each
 * time. EndReplies closes each run, so bytes still held as a possible answer are given back before
 * the results are read.
 */
#include "terminal/queries.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kStyle2 = "\x1bP1$r2 q\x1b\\";
const std::string kAttributes = "\x1b[?62;22c";

struct Scanned {
    std::string typed;
    int style;
    bool attributes;
};

Scanned Scan(const std::string& bytes, size_t cut) {
    ReplyScan scan;
    ScanReplies(scan, bytes.data(), cut);
    ScanReplies(scan, bytes.data() + cut, bytes.size() - cut);
    EndReplies(scan);
    return {scan.typed, scan.cursorStyle, scan.attributesSeen};
}

// The answers are taken out wherever the reads split them, the style only
// from an answer that gives one, and every other byte -- keys typed while
// the program waited, escape sequences included -- is kept in order.
TEST(TermQuery, AnswersAreTakenOutAndTypedBytesKept) {
    // A style of -1 means that no answer gave a number. Where an escape comes before the letter b
    // the literal is broken in two, because b is a hex digit and would be read into \x1b.
    const struct {
        const char* what;
        std::string bytes;
        std::string typed;
        int style;
        bool attributes;
    } cases[] = {
        {"both answers", kStyle2 + kAttributes, "", 2, true},
        {"a blinking underline", "\x1bP1$r3 q\x1b\\" + kAttributes, "", 3, true},
        {"only the attributes", "\x1b[?1;2c", "", -1, true},
        {"request not understood", "\x1bP0$r\x1b\\" + kAttributes, "", -1, true},
        {"another setting's answer", "\x1bP1$r0m\x1b\\" + kAttributes, "", -1, true},
        {"no style number", "\x1bP1$r q\x1b\\" + kAttributes, "", -1, true},
        {"keys around the answers", "a\x1b[A" + kStyle2 + "\x1b" "b" + kAttributes + "\r", "a\x1b[A\x1b" "b\r", 2,
         true},
        {"an Esc before an answer", "\x1b" + kStyle2 + kAttributes, "\x1b", 2, true},
        {"no answer, only keys", "\x1b[6~x\x1bOP", "\x1b[6~x\x1bOP", -1, false},
        {"a key that looks like a start", "\x1bP\x1b[?x", "\x1bP\x1b[?x", -1, false},
        {"an answer cut short", "\x1bP1$r2 ", "\x1bP1$r2 ", -1, false},
        {"secondary attributes are no answer", "\x1b[>0;95;0c", "\x1b[>0;95;0c", -1, false},
    };
    for (const auto& c : cases) {
        // Both ends are included, so one of the reads is empty there: the 19 bytes of "both
        // answers" give 20 runs.
        for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            const Scanned got = Scan(c.bytes, cut);
            EXPECT_EQ(got.typed, c.typed) << c.what << ", cut at " << cut;
            EXPECT_EQ(got.style, c.style) << c.what << ", cut at " << cut;
            EXPECT_EQ(got.attributes, c.attributes) << c.what << ", cut at " << cut;
        }
    }
}

}  // namespace
