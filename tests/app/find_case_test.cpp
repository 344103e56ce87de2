// The case the browser's "/" ignores: every letter of the alphabet and the
// code page 437 letters that the code page has in both cases, each finding
// its other case and no other letter.
#include "app/find_jump.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "support/board_test.h"
#include "support/program_runner.h"

namespace {

struct CasePair {
    uint8_t upper;
    uint8_t lower;
};

// The code page's accented capitals, each beside its small letter.
constexpr CasePair kCp437Pairs[] = {
    {0x80, 0x87},  // Ç ç
    {0x9A, 0x81},  // Ü ü
    {0x90, 0x82},  // É é
    {0x8E, 0x84},  // Ä ä
    {0x8F, 0x86},  // Å å
    {0x92, 0x91},  // Æ æ
    {0x99, 0x94},  // Ö ö
    {0xA5, 0xA4},  // Ñ ñ
};

std::vector<CasePair> EveryPair() {
    std::vector<CasePair> pairs;
    for (int c = 'A'; c <= 'Z'; ++c) pairs.push_back({static_cast<uint8_t>(c), static_cast<uint8_t>(c - 'A' + 'a')});
    pairs.insert(pairs.end(), std::begin(kCp437Pairs), std::end(kCp437Pairs));
    return pairs;
}

std::string Byte(uint8_t b) { return std::string(1, static_cast<char>(b)); }

std::string Hex(uint8_t b) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string("0x") + kDigits[b >> 4] + kDigits[b & 0xF];
}

// Every byte folds to itself but the capitals of the pairs, which fold to
// their small letters. (The code page's Greek capitals Σ and Φ, 0xE4 and
// 0xE8, and its small σ and φ, 0xE5 and 0xED, are not folded.)
TEST(FindCase, FoldsTheCapitalsOfThePairsAndNoOtherByte) {
    std::array<uint8_t, 256> expected{};
    for (int b = 0; b < 256; ++b) expected[static_cast<size_t>(b)] = static_cast<uint8_t>(b);
    for (const CasePair& p : EveryPair()) expected[p.upper] = p.lower;
    for (int b = 0; b < 256; ++b) {
        const uint8_t byte = static_cast<uint8_t>(b);
        EXPECT_EQ(FoldCase(Byte(byte)), Byte(expected[byte])) << Hex(byte);
    }
}

// Each letter, in either case, in a description finds the area by the
// letter in either case, and no letter of another pair does.
TEST(FindCase, EachLetterFindsItsOtherCaseAndNoOtherLetter) {
    const std::vector<CasePair> pairs = EveryPair();
    for (const CasePair& held : pairs) {
        for (const uint8_t stored : {held.upper, held.lower}) {
            // The letter alone among the fields searched.
            AreaRecord rec = MakeArea(1, "<" + Byte(stored) + ">", "");
            Assign(rec.filesPath, "");
            Assign(rec.fbPath, "");
            for (const CasePair& sought : pairs) {
                for (const uint8_t typed : {sought.upper, sought.lower}) {
                    const bool same = sought.upper == held.upper;
                    EXPECT_EQ(AreaMatches(rec, FoldCase(Byte(typed))), same)
                        << Hex(typed) << " typed, " << Hex(stored) << " in the description";
                }
            }
        }
    }
}

// Through the browser's own prompt: a word typed in one case finds the
// area that holds it in the other, in any of the fields searched.
class FindCaseInTheBrowser : public BoardTest {};

TEST_F(FindCaseInTheBrowser, AWordTypedInOneCaseFindsItInTheOther) {
    enum class Field { Description, FilesPath };
    struct Case {
        const char* name;
        Field field;
        std::string stored;
        std::string typed;
    };
    const Case cases[] = {
        {"small letters find capitals", Field::Description, "\x9A" "BER ALLES", "\x81" "ber"},
        {"capitals find small letters", Field::Description, "\x81" "ber alles", "\x9A" "BER"},
        {"every pair of the code page in one word", Field::Description,
         "\x80\x9A\x90\x8E\x8F\x92\x99\xA5", "\x87\x81\x82\x84\x86\x91\x94\xA4"},
        {"in a files path", Field::FilesPath, "C:\\FILES\\M\x99" "BEL\\", "m\x94" "bel"},
    };
    constexpr int kAreas = 12;
    constexpr int kHolder = 9;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board = SmallBoard(scratch.path, kAreas);
        AreaRecord& holder = board.areas[kHolder];
        if (c.field == Field::Description) Assign(holder.description, c.stored);
        if (c.field == Field::FilesPath) Assign(holder.filesPath, c.stored);
        WriteTheBoard();
        const RunResult r = RunProgramWith(work, {{'/'}, AtOnce(c.typed + "\r"), {key::Esc}, {key::LowerN}});
        ASSERT_FALSE(r.scriptExhausted) << r.failure;
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.bells, 0) << "not found";
        ASSERT_GE(r.frames.size(), 2u);
        // The record number under the cursor in the status line, at the Esc.
        EXPECT_EQ(FrameText(r.frames[r.frames.size() - 2], 25, 50, 54), std::to_string(kHolder) + "    ");
    }
}

}  // namespace
