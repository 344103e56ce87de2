#include "data/listing_values.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "data/area_record.h"
#include "data/listed_text.h"
#include "data/short_string.h"

namespace {

constexpr uint8_t kEveryFlag = 0xFF;
constexpr uint8_t kNamedScanTypes = 3;  // 0, 1 and 2 have names

// Where each text field lies in a record: its length byte, then as many
// character bytes as it holds.
struct TextPlace {
    size_t offset;
    size_t capacity;
};

constexpr TextPlace kTextPlaces[kListedTexts] = {
    {offsetof(AreaRecord, description), sizeof(AreaRecord::description) - 1},
    {offsetof(AreaRecord, fileName), sizeof(AreaRecord::fileName) - 1},
    {offsetof(AreaRecord, listHeader), sizeof(AreaRecord::listHeader) - 1},
    {offsetof(AreaRecord, filesPath), sizeof(AreaRecord::filesPath) - 1},
    {offsetof(AreaRecord, archiveType), sizeof(AreaRecord::archiveType) - 1},
    {offsetof(AreaRecord, sysopAcs), sizeof(AreaRecord::sysopAcs) - 1},
    {offsetof(AreaRecord, listAcs), sizeof(AreaRecord::listAcs) - 1},
    {offsetof(AreaRecord, namesAcs), sizeof(AreaRecord::namesAcs) - 1},
    {offsetof(AreaRecord, uploadAcs), sizeof(AreaRecord::uploadAcs) - 1},
    {offsetof(AreaRecord, downloadAcs), sizeof(AreaRecord::downloadAcs) - 1},
    {offsetof(AreaRecord, cdLabel), sizeof(AreaRecord::cdLabel) - 1},
    {offsetof(AreaRecord, fbPath), sizeof(AreaRecord::fbPath) - 1},
};

const TextPlace& PlaceOf(ListedText text) { return kTextPlaces[static_cast<size_t>(text)]; }

const uint8_t* BytesOf(const AreaRecord& a, ListedText text) {
    return reinterpret_cast<const uint8_t*>(&a) + PlaceOf(text).offset;
}

// Its length byte and the first bytes.size() characters; the bytes
// behind them stay. bytes fits: Fits has said so.
void StoreText(AreaRecord& a, ListedText text, std::string_view bytes) {
    uint8_t* field = reinterpret_cast<uint8_t*>(&a) + PlaceOf(text).offset;
    field[0] = static_cast<uint8_t>(bytes.size());
    std::memcpy(field + 1, bytes.data(), bytes.size());
}

// The work on one entry: its format's names, the buffers its texts are
// turned into board bytes in, and the reason of a value refused.
struct EntryApply {
    const ListingEntry& entry;
    ListingFormat format;
    std::string& converted;
    std::string& stripped;  // a description without its colour codes
    std::string& reason;
};

// The description without its colour codes, which has no field of its
// own: named by ListedText's end.
constexpr ListedText kPlainDescription = ListedText::Count;

std::string FieldName(const EntryApply& o, ListedText text) {
    return text == kPlainDescription ? "description" : ListedTextName(text, o.format);
}

bool Refuse(EntryApply& o, std::string reason) {
    o.reason = std::move(reason);
    return false;
}

// The listed text as board bytes in o.converted; false with the reason
// when it has a character the board cannot hold. The field's name is
// made only for a reason: most fields of a list of a whole board are
// taken without one.
bool Convert(EntryApply& o, ListedText text, std::string_view listed) {
    char32_t offending = 0;
    switch (BoardTextFromUtf8(listed, o.converted, offending)) {
        case TextProblem::None: return true;
        case TextProblem::NotUtf8: {
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned>(offending));
            return Refuse(o, FieldName(o, text) + ": the byte " + byte + " begins no UTF-8 character");
        }
        case TextProblem::NotInCodePage:
            return Refuse(o, FieldName(o, text) + ": " + CharacterName(offending) + " is no character of code page 437");
    }
    return false;
}

bool Fits(EntryApply& o, ListedText text, size_t capacity) {
    if (o.converted.size() <= capacity) return true;
    return Refuse(o, FieldName(o, text) + ": " + std::to_string(o.converted.size()) + " characters, more than the " +
                         std::to_string(capacity) + " it holds");
}

// Whether listed is stored as it stands: printable ASCII, which list
// writes as it is. Most fields of an edited list are, and need no
// conversion.
bool ListedAsItStands(std::string_view listed, std::string_view stored) {
    if (listed != stored) return false;
    return std::all_of(stored.begin(), stored.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

// A text given: stored when it says something else than the field
// holds; changed tells whether it was.
bool ApplyText(EntryApply& o, AreaRecord& rec, ListedText text, std::string_view listed, bool& changed) {
    changed = false;
    if (ListedAsItStands(listed, StoredText(rec, text))) return true;
    if (!Convert(o, text, listed)) return false;
    if (ListedAsStored(o.converted, StoredText(rec, text))) return true;
    if (!Fits(o, text, PlaceOf(text).capacity)) return false;
    StoreText(rec, text, o.converted);
    changed = true;
    return true;
}

template <size_t N>
std::string_view ViewOf(const ShortString<N>& s) {
    return {reinterpret_cast<const char*>(s.chars), std::min<size_t>(s.length, N)};
}

// Whether the listed bytes are what the stored description shows, its
// colour codes left out. Most descriptions hold no code at all, and are
// compared as they stand.
bool ShowsAsListed(EntryApply& o, std::string_view listed, std::string_view stored) {
    if (stored.find_first_of("`\x03") == std::string_view::npos) return ListedAsStored(listed, stored);
    o.stripped.clear();
    AppendWithoutColors(stored, HostCodes::Drop, o.stripped);
    return ListedAsStored(listed, o.stripped);
}

// rawDescription, if it changes the stored text; description (without
// colour codes), if it changes what the stored text shows: the one or
// the other, or both when they say the same.
bool ApplyDescription(EntryApply& o, AreaRecord& rec) {
    const ShortString<40> before = rec.description;
    bool rawChanged = false;
    const auto& raw = o.entry.texts[static_cast<size_t>(ListedText::RawDescription)];
    if (raw && !ApplyText(o, rec, ListedText::RawDescription, *raw, rawChanged)) return false;
    if (!o.entry.description) return true;
    if (!Convert(o, kPlainDescription, *o.entry.description)) return false;
    if (ShowsAsListed(o, o.converted, ViewOf(before))) return true;
    if (rawChanged) {
        if (ShowsAsListed(o, o.converted, ViewOf(rec.description))) return true;
        return Refuse(o, FieldName(o, ListedText::RawDescription) + " and description both change the description, and disagree");
    }
    if (!Fits(o, kPlainDescription, PlaceOf(ListedText::RawDescription).capacity)) return false;
    StoreText(rec, ListedText::RawDescription, o.converted);
    return true;
}

// One way of saying some of the flag bits: the bits it speaks of, and
// what it says they are.
enum class FlagWay : uint8_t { FlagByte, Names, CdRom };

struct FlagClaim {
    FlagWay way;
    uint8_t mask;
    uint8_t value;
};

std::string FlagWayName(const EntryApply& o, FlagWay way) {
    const bool json = o.format == ListingFormat::Json;
    switch (way) {
        case FlagWay::FlagByte: return "flagByte";
        case FlagWay::Names: return "flags";
        case FlagWay::CdRom: break;
    }
    return json ? "cdRom" : "cd_rom";
}

bool ApplyFlags(EntryApply& o, AreaRecord& rec) {
    const ListingEntry& e = o.entry;
    FlagClaim changing[3]{};
    size_t count = 0;
    const auto claim = [&](FlagWay way, uint8_t mask, uint8_t value) {
        if ((value & mask) != (rec.areaFlags & mask)) changing[count++] = {way, mask, value};
    };
    if (e.flagByte) claim(FlagWay::FlagByte, kEveryFlag, *e.flagByte);
    if (e.flagsByName) claim(FlagWay::Names, kEveryFlag, *e.flagsByName);
    if (e.cdRom) claim(FlagWay::CdRom, CdRom, *e.cdRom ? CdRom : 0);
    for (size_t a = 0; a < count; ++a) {
        for (size_t b = a + 1; b < count; ++b) {
            const uint8_t both = changing[a].mask & changing[b].mask;
            if (((changing[a].value ^ changing[b].value) & both) != 0) {
                return Refuse(o, FlagWayName(o, changing[a].way) + " and " + FlagWayName(o, changing[b].way) +
                                     " both change the flags, and disagree");
            }
        }
    }
    for (size_t c = 0; c < count; ++c) {
        rec.areaFlags = static_cast<uint8_t>((rec.areaFlags & ~changing[c].mask) | (changing[c].value & changing[c].mask));
    }
    return true;
}

bool ApplyScanType(EntryApply& o, AreaRecord& rec) {
    const ListingEntry& e = o.entry;
    const bool storedNamed = rec.scanType < kNamedScanTypes;
    const bool byNumber = e.scanType && *e.scanType != rec.scanType;
    const bool unnamed = e.scanTypeName && *e.scanTypeName == kUnnamedScanType;
    // null says "a value without a name": a change only where the stored one has a name.
    const bool byName = e.scanTypeName && (unnamed ? storedNamed : *e.scanTypeName != rec.scanType);
    if (byName && unnamed) {
        if (byNumber && *e.scanType >= kNamedScanTypes) {
            rec.scanType = *e.scanType;
            return true;
        }
        return Refuse(o, "scanTypeName: null names no scan type (scanType takes a number)");
    }
    if (byNumber && byName && *e.scanType != *e.scanTypeName) {
        return Refuse(o, "scanType and scanTypeName both change the scan type, and disagree");
    }
    if (byNumber) rec.scanType = *e.scanType;
    if (byName) rec.scanType = static_cast<uint8_t>(*e.scanTypeName);
    return true;
}

bool ApplyFields(EntryApply& o, AreaRecord& rec) {
    if (!ApplyDescription(o, rec)) return false;
    for (size_t t = 0; t < kListedTexts; ++t) {
        const auto text = static_cast<ListedText>(t);
        bool changed = false;
        if (text == ListedText::RawDescription || !o.entry.texts[t]) continue;
        if (!ApplyText(o, rec, text, *o.entry.texts[t], changed)) return false;
    }
    return ApplyFlags(o, rec) && ApplyScanType(o, rec);
}

}  // namespace

std::string_view StoredText(const AreaRecord& a, ListedText text) {
    const uint8_t* bytes = BytesOf(a, text);
    return {reinterpret_cast<const char*>(bytes + 1), std::min<size_t>(bytes[0], PlaceOf(text).capacity)};
}

uint8_t StoredLength(const AreaRecord& a, ListedText text) { return BytesOf(a, text)[0]; }

bool ApplyListedValues(const ListingEntry& entry, ListingFormat format, AreaRecord& rec, ValueBuffers& buffers, std::string& reason) {
    EntryApply o{entry, format, buffers.converted, buffers.stripped, reason};
    return ApplyFields(o, rec);
}
