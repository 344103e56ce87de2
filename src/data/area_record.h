// The board's 411-byte file-area record, its flag bits, the values a new
// area gets, and the colour codes of descriptions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/short_string.h"

struct AreaRecord {
    ShortString<40> description;
    ShortString<8> fileName;
    ShortString<8> listHeader;
    ShortString<40> filesPath;
    ShortString<3> archiveType;
    uint8_t hostByte;
    uint8_t areaFlags;
    ShortString<40> sysopAcs;
    ShortString<40> listAcs;
    ShortString<40> namesAcs;
    ShortString<40> uploadAcs;
    ShortString<40> downloadAcs;
    uint8_t scanType;
    ShortString<11> cdLabel;
    Word16 hostWord1;
    Word16 hostWord2;
    ShortString<40> fbPath;
    uint8_t hostTail[42];
};

static_assert(sizeof(AreaRecord) == 411);
static_assert(offsetof(AreaRecord, description) == 0);
static_assert(offsetof(AreaRecord, fileName) == 41);
static_assert(offsetof(AreaRecord, listHeader) == 50);
static_assert(offsetof(AreaRecord, filesPath) == 59);
static_assert(offsetof(AreaRecord, archiveType) == 100);
static_assert(offsetof(AreaRecord, hostByte) == 104);
static_assert(offsetof(AreaRecord, areaFlags) == 105);
static_assert(offsetof(AreaRecord, sysopAcs) == 106);
static_assert(offsetof(AreaRecord, listAcs) == 147);
static_assert(offsetof(AreaRecord, namesAcs) == 188);
static_assert(offsetof(AreaRecord, uploadAcs) == 229);
static_assert(offsetof(AreaRecord, downloadAcs) == 270);
static_assert(offsetof(AreaRecord, scanType) == 311);
static_assert(offsetof(AreaRecord, cdLabel) == 312);
static_assert(offsetof(AreaRecord, hostWord1) == 324);
static_assert(offsetof(AreaRecord, hostWord2) == 326);
static_assert(offsetof(AreaRecord, fbPath) == 328);
static_assert(offsetof(AreaRecord, hostTail) == 369);

constexpr size_t kAreaRecordSize = sizeof(AreaRecord);

// areaFlags bits the editors show; 4, 32, 64 and 128 belong to the host.
constexpr uint8_t NoRatio = 1;
constexpr uint8_t Visible = 2;
constexpr uint8_t CdRom = 8;
constexpr uint8_t GifSpec = 16;

// The description of a new area: colour code 0x0E and the marker text.
inline constexpr std::string_view kNewAreaDescription = "`0E<< New added area >>";

// Gives rec the values of a new area; hostByte, hostTail and the bytes
// behind each string's length keep what rec held.
void MakeNewArea(AreaRecord& rec, std::string_view defaultAreaPath);

// A colour code as the screen reads it, at a backquote: the backquote and
// the (up to) two characters after it, which are consumed whatever they are.
// It is valid when at least one character follows and every one that does
// is a hexadecimal digit, and then sets attr. An invalid code still shows
// its backquote and the character after it; the one after those is lost.
// WriteColored draws with this and StripColors measures with it, so that the
// two never disagree on an incomplete code at a text's end ("end`", "ab`X").
struct ColorCode {
    size_t length;  // characters consumed: 3, fewer at the text's end
    size_t shown;   // characters of it that reach the screen: 0, 1 or 2
    bool valid;
    uint8_t attr;   // when valid
};
ColorCode ReadColorCode(std::string_view text, size_t at);

// Whether StripColors drops the host's codes (byte 3 and one character) as
// the board does, or keeps them as the program's own screen shows them.
enum class HostCodes : uint8_t { Drop, Shown };

// The text without its colour codes: what the screen shows of a
// description. With HostCodes::Shown its length is exactly the number of
// cells WriteColored fills.
std::string StripColors(std::string_view text, HostCodes hostCodes = HostCodes::Drop);

// The same, appended to out: for many texts into one buffer.
void AppendWithoutColors(std::string_view text, HostCodes hostCodes, std::string& out);
