#include "data/listing_apply.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>

#include "data/listed_text.h"
#include "data/short_string.h"

namespace {

constexpr uint8_t kEveryFlag = 0xFF;
constexpr uint8_t kNamedScanTypes = 3;  // 0, 1 and 2 have names

// A text field of a record: its length byte, characters and capacity.
struct TextSlot {
    uint8_t* length;
    uint8_t* chars;
    size_t capacity;
};

template <size_t N>
TextSlot SlotOf(ShortString<N>& s) {
    return {&s.length, s.chars, N};
}

TextSlot SlotOf(AreaRecord& a, ListedText text) {
    switch (text) {
        case ListedText::RawDescription: return SlotOf(a.description);
        case ListedText::FileName: return SlotOf(a.fileName);
        case ListedText::ListHeader: return SlotOf(a.listHeader);
        case ListedText::FilesPath: return SlotOf(a.filesPath);
        case ListedText::ArchiveType: return SlotOf(a.archiveType);
        case ListedText::SysopAcs: return SlotOf(a.sysopAcs);
        case ListedText::ListAcs: return SlotOf(a.listAcs);
        case ListedText::NamesAcs: return SlotOf(a.namesAcs);
        case ListedText::UploadAcs: return SlotOf(a.uploadAcs);
        case ListedText::DownloadAcs: return SlotOf(a.downloadAcs);
        case ListedText::CdLabel: return SlotOf(a.cdLabel);
        case ListedText::FileListPath:
        case ListedText::Count: break;
    }
    return SlotOf(a.fbPath);
}

// What list shows of the field: a length byte beyond the capacity is
// read as the capacity.
std::string_view Stored(const TextSlot& slot) {
    return {reinterpret_cast<const char*>(slot.chars), std::min<size_t>(*slot.length, slot.capacity)};
}

std::string_view StoredText(const AreaRecord& a, ListedText text) { return Stored(SlotOf(const_cast<AreaRecord&>(a), text)); }

std::optional<ListedText> TextOfField(AreaField field) {
    switch (field) {
        case AreaField::Description: return ListedText::RawDescription;
        case AreaField::FileName: return ListedText::FileName;
        case AreaField::ListHeader: return ListedText::ListHeader;
        case AreaField::FilesPath: return ListedText::FilesPath;
        case AreaField::ArchiveType: return ListedText::ArchiveType;
        case AreaField::SysopAcs: return ListedText::SysopAcs;
        case AreaField::ListAcs: return ListedText::ListAcs;
        case AreaField::NamesAcs: return ListedText::NamesAcs;
        case AreaField::UploadAcs: return ListedText::UploadAcs;
        case AreaField::DownloadAcs: return ListedText::DownloadAcs;
        case AreaField::CdLabel: return ListedText::CdLabel;
        case AreaField::FileListPath: return ListedText::FileListPath;
        case AreaField::Flags:
        case AreaField::ScanType:
        case AreaField::Count: break;
    }
    return std::nullopt;
}

// The work of one object: where it stands, the names its format gives,
// and a buffer its texts are turned into board bytes in.
struct ObjectApply {
    const ListedArea& listed;
    ListFormat format;
    std::string& converted;
    std::string reason;
};

// The description without its colour codes, which has no field of its
// own: named by ListedText's end.
constexpr ListedText kPlainDescription = ListedText::Count;

std::string FieldName(const ObjectApply& o, ListedText text) {
    return text == kPlainDescription ? "description" : ListedTextName(text, o.format);
}

// Whether listed is the stored description without its colour codes.
// Most descriptions hold no code at all, and need no copy to compare.
bool ListedWithoutColors(std::string_view listed, std::string_view stored) {
    if (stored.find_first_of("`\x03") == std::string_view::npos) return ListedAsStored(listed, stored);
    return ListedAsStored(listed, StripColors(stored));
}

std::string NameOf(const ObjectApply& o, std::string_view json, std::string_view tsv) {
    return std::string(o.format == ListFormat::Json ? json : tsv);
}

// The listed text as board bytes in o.converted; false with the reason
// when it has a character the board cannot hold. The field's name is
// made only for a reason: most fields of a list of a whole board are
// taken without one.
bool Convert(ObjectApply& o, ListedText text, std::string_view listed) {
    char32_t offending = 0;
    switch (BoardTextFromUtf8(listed, o.converted, offending)) {
        case TextProblem::None: return true;
        case TextProblem::NotUtf8: {
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned>(offending));
            o.reason = FieldName(o, text) + ": the byte " + std::string(byte) + " begins no UTF-8 character";
            return false;
        }
        case TextProblem::NotInCodePage:
            o.reason = FieldName(o, text) + ": " + CharacterName(offending) + " is no character of code page 437";
            return false;
    }
    return false;
}

// o.converted into the slot: its length byte and characters.
bool Store(ObjectApply& o, ListedText text, TextSlot slot) {
    if (o.converted.size() > slot.capacity) {
        o.reason = FieldName(o, text) + ": " + std::to_string(o.converted.size()) + " characters, more than the " +
                   std::to_string(slot.capacity) + " it holds";
        return false;
    }
    std::memcpy(slot.chars, o.converted.data(), o.converted.size());
    *slot.length = static_cast<uint8_t>(o.converted.size());
    return true;
}

// Whether listed is stored as it stands: printable ASCII that list writes
// as it is. Most fields of an edited list are, and need no conversion.
bool ListedAsItStands(std::string_view listed, std::string_view stored) {
    if (listed != stored) return false;
    return std::all_of(stored.begin(), stored.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

// A text given: stored when it says something else than the slot holds.
bool ApplyText(ObjectApply& o, AreaRecord& rec, ListedText text, std::string_view listed) {
    if (ListedAsItStands(listed, Stored(SlotOf(rec, text)))) return true;
    if (!Convert(o, text, listed)) return false;
    const TextSlot slot = SlotOf(rec, text);
    if (ListedAsStored(o.converted, Stored(slot))) return true;
    return Store(o, text, slot);
}

// rawDescription, if it changes the stored text; else description, if it
// changes the text without its colour codes.
bool ApplyDescription(ObjectApply& o, AreaRecord& rec) {
    const std::optional<std::string_view>& raw = o.listed.texts[static_cast<size_t>(ListedText::RawDescription)];
    const TextSlot slot = SlotOf(rec.description);
    if (raw && !ListedAsItStands(*raw, Stored(slot))) {
        if (!Convert(o, ListedText::RawDescription, *raw)) return false;
        if (!ListedAsStored(o.converted, Stored(slot))) return Store(o, ListedText::RawDescription, slot);
    }
    if (!o.listed.description) return true;
    if (!Convert(o, kPlainDescription, *o.listed.description)) return false;
    if (ListedWithoutColors(o.converted, Stored(slot))) return true;
    return Store(o, kPlainDescription, slot);
}

// One way of saying some of the flag bits: the bits it speaks of, and
// what it says they are.
enum class FlagWay : uint8_t { FlagByte, Names, CdRom };

struct FlagClaim {
    FlagWay way;
    uint8_t mask;
    uint8_t value;
};

std::string FlagWayName(const ObjectApply& o, FlagWay way) {
    switch (way) {
        case FlagWay::FlagByte: return "flagByte";
        case FlagWay::Names: return "flags";
        case FlagWay::CdRom: break;
    }
    return NameOf(o, "cdRom", "cd_rom");
}

bool ApplyFlags(ObjectApply& o, AreaRecord& rec) {
    const ListedArea& l = o.listed;
    std::array<FlagClaim, 3> changing{};
    size_t count = 0;
    auto claim = [&](FlagWay way, uint8_t mask, uint8_t value) {
        if ((value & mask) != (rec.areaFlags & mask)) changing[count++] = {way, mask, value};
    };
    if (l.flagByte) claim(FlagWay::FlagByte, kEveryFlag, *l.flagByte);
    if (l.flagsByName) claim(FlagWay::Names, kEveryFlag, *l.flagsByName);
    if (l.cdRom) claim(FlagWay::CdRom, CdRom, *l.cdRom ? CdRom : 0);
    for (size_t a = 0; a < count; ++a) {
        for (size_t b = a + 1; b < count; ++b) {
            const uint8_t both = changing[a].mask & changing[b].mask;
            if (((changing[a].value ^ changing[b].value) & both) != 0) {
                o.reason = FlagWayName(o, changing[a].way) + " and " + FlagWayName(o, changing[b].way) +
                           " both change the flags, and disagree";
                return false;
            }
        }
    }
    for (size_t c = 0; c < count; ++c) {
        rec.areaFlags = static_cast<uint8_t>((rec.areaFlags & ~changing[c].mask) | (changing[c].value & changing[c].mask));
    }
    return true;
}

bool ApplyScanType(ObjectApply& o, AreaRecord& rec) {
    const ListedArea& l = o.listed;
    const bool storedNamed = rec.scanType < kNamedScanTypes;
    const bool byNumber = l.scanType && *l.scanType != rec.scanType;
    bool byName = false;
    if (l.scanTypeName) byName = *l.scanTypeName == kUnnamedScanType ? storedNamed : *l.scanTypeName != rec.scanType;
    if (byName && *l.scanTypeName == kUnnamedScanType) {
        if (byNumber && *l.scanType >= kNamedScanTypes) {
            rec.scanType = *l.scanType;
            return true;
        }
        o.reason = "scanTypeName: null names no scan type (scanType takes a number)";
        return false;
    }
    if (byNumber && byName && *l.scanType != *l.scanTypeName) {
        o.reason = "scanType and scanTypeName both change the scan type, and disagree";
        return false;
    }
    if (byNumber) rec.scanType = *l.scanType;
    if (byName) rec.scanType = static_cast<uint8_t>(*l.scanTypeName);
    return true;
}

bool ApplyFields(ObjectApply& o, AreaRecord& rec) {
    if (!ApplyDescription(o, rec)) return false;
    for (size_t t = 0; t < kListedTexts; ++t) {
        const auto text = static_cast<ListedText>(t);
        if (text == ListedText::RawDescription || !o.listed.texts[t]) continue;
        if (!ApplyText(o, rec, text, *o.listed.texts[t])) return false;
    }
    return ApplyFlags(o, rec) && ApplyScanType(o, rec);
}

std::string WhereText(ListFormat format, int32_t where) {
    return (format == ListFormat::Json ? "object " : "line ") + std::to_string(where);
}

// Every record named at most once, and each one of the board.
bool CheckRecords(const std::vector<AreaRecord>& present, const Listing& listing, ListingProblem& problem) {
    std::vector<int32_t> namedBy(present.size(), -1);
    const auto count = static_cast<int64_t>(present.size());
    for (const ListedArea& l : listing.areas) {
        if (!l.record) continue;
        if (*l.record >= count) {
            problem = {l.where, "record " + std::to_string(*l.record) + " is past the board, which holds " + std::to_string(count) +
                                    (count == 1 ? " area" : " areas")};
            return false;
        }
        int32_t& by = namedBy[static_cast<size_t>(*l.record)];
        if (by >= 0) {
            problem = {l.where, "record " + std::to_string(*l.record) + " is named twice (by " + WhereText(listing.format, by) + " too)"};
            return false;
        }
        by = l.where;
    }
    return true;
}

// Which of the kept areas keep their place: the longest run of them whose
// present record numbers rise, in the new order (patience sorting).
std::vector<bool> KeptInOrder(const std::vector<int32_t>& was) {
    std::vector<size_t> tails;  // the position ending the best run of each length
    std::vector<int64_t> before(was.size(), -1);
    for (size_t i = 0; i < was.size(); ++i) {
        const auto it = std::lower_bound(tails.begin(), tails.end(), was[i], [&](size_t t, int32_t v) { return was[t] < v; });
        if (it != tails.begin()) before[i] = static_cast<int64_t>(*(it - 1));
        if (it == tails.end()) tails.push_back(i);
        else *it = i;
    }
    std::vector<bool> kept(was.size(), false);
    for (int64_t i = tails.empty() ? -1 : static_cast<int64_t>(tails.back()); i >= 0; i = before[static_cast<size_t>(i)]) kept[static_cast<size_t>(i)] = true;
    return kept;
}

bool SameField(const AreaRecord& a, const AreaRecord& b, AreaField field) {
    if (field == AreaField::Flags) return a.areaFlags == b.areaFlags;
    if (field == AreaField::ScanType) return a.scanType == b.scanType;
    const ListedText text = *TextOfField(field);
    const TextSlot x = SlotOf(const_cast<AreaRecord&>(a), text), y = SlotOf(const_cast<AreaRecord&>(b), text);
    return *x.length == *y.length && Stored(x) == Stored(y);
}

void NoteChanges(const std::vector<AreaRecord>& present, const Listing& listing, AppliedListing& applied) {
    std::vector<int32_t> was;
    for (const ListedArea& l : listing.areas) {
        if (l.record) was.push_back(*l.record);
    }
    const std::vector<bool> inOrder = KeptInOrder(was);
    std::vector<bool> named(present.size(), false);
    size_t kept = 0;
    for (size_t i = 0; i < listing.areas.size(); ++i) {
        const auto record = static_cast<int32_t>(i);
        const ListedArea& l = listing.areas[i];
        if (!l.record) {
            applied.changes.push_back({ChangeKind::Added, record, -1});
            ++applied.added;
            continue;
        }
        named[static_cast<size_t>(*l.record)] = true;
        if (!inOrder[kept++]) {
            applied.changes.push_back({ChangeKind::Moved, record, *l.record});
            ++applied.moved;
        }
        const AreaRecord& before = present[static_cast<size_t>(*l.record)];
        bool changed = false;
        for (size_t f = 0; f < static_cast<size_t>(AreaField::Count); ++f) {
            const auto field = static_cast<AreaField>(f);
            if (SameField(before, applied.areas[i], field)) continue;
            applied.changes.push_back({ChangeKind::Changed, record, *l.record, field});
            ++applied.changedFields;
            changed = true;
        }
        if (changed) ++applied.changedAreas;
    }
    for (size_t r = 0; r < present.size(); ++r) {
        if (named[r]) continue;
        applied.changes.push_back({ChangeKind::Removed, -1, static_cast<int32_t>(r)});
        ++applied.removed;
    }
}

}  // namespace

std::string_view AreaFieldName(AreaField field) {
    switch (field) {
        case AreaField::Description: return "description";
        case AreaField::FileName: return "fileName";
        case AreaField::ListHeader: return "listHeader";
        case AreaField::FilesPath: return "filesPath";
        case AreaField::ArchiveType: return "archiveType";
        case AreaField::Flags: return "flags";
        case AreaField::SysopAcs: return "access.sysop";
        case AreaField::ListAcs: return "access.list";
        case AreaField::NamesAcs: return "access.names";
        case AreaField::UploadAcs: return "access.upload";
        case AreaField::DownloadAcs: return "access.download";
        case AreaField::ScanType: return "scanType";
        case AreaField::CdLabel: return "cdLabel";
        case AreaField::FileListPath: return "fileListPath";
        case AreaField::Count: break;
    }
    return "";
}

std::string AreaFieldText(const AreaRecord& area, AreaField field) {
    if (field == AreaField::Flags) return FlagNamesText(area.areaFlags);
    if (field == AreaField::ScanType) {
        const std::string_view name = ScanTypeText(area.scanType);
        return name.empty() ? std::to_string(area.scanType) : std::string(name);
    }
    const std::optional<ListedText> text = TextOfField(field);
    return text ? std::string(StoredText(area, *text)) : std::string();
}

bool ApplyListing(const std::vector<AreaRecord>& present, const Listing& listing, std::string_view defaultAreaPath,
                  AppliedListing& applied, ListingProblem& problem) {
    applied = AppliedListing{};
    if (!CheckRecords(present, listing, problem)) return false;
    const size_t n = listing.areas.size();
    applied.areas.resize(n);
    std::string converted;
    // From the last towards the first, so that the area a new one lands in
    // front of is made already; the first problem in the list is told.
    bool refused = false;
    for (size_t i = n; i-- > 0;) {
        const ListedArea& l = listing.areas[i];
        AreaRecord& rec = applied.areas[i];
        if (l.record) {
            rec = present[static_cast<size_t>(*l.record)];
        } else {
            if (i + 1 < n) rec = applied.areas[i + 1];
            else if (!present.empty()) rec = present.back();
            else std::memset(&rec, 0, sizeof rec);
            MakeNewArea(rec, defaultAreaPath);
        }
        ObjectApply o{l, listing.format, converted, {}};
        if (!ApplyFields(o, rec)) {
            problem = {l.where, o.reason};
            refused = true;
        }
    }
    if (refused) return false;
    NoteChanges(present, listing, applied);
    return true;
}
