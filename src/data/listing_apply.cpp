#include "data/listing_apply.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "data/listed_text.h"
#include "data/short_string.h"
#include "data/tag_set.h"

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

// What list shows of the field: a length byte beyond the capacity
// (damaged or foreign data) is read as the capacity, as Text reads it.
std::string_view StoredText(const AreaRecord& a, ListedText text) {
    const uint8_t* bytes = BytesOf(a, text);
    return {reinterpret_cast<const char*>(bytes + 1), std::min<size_t>(bytes[0], PlaceOf(text).capacity)};
}

// Its length byte and the first bytes.size() characters; the bytes
// behind them stay. bytes fits: Fits has said so.
void StoreText(AreaRecord& a, ListedText text, std::string_view bytes) {
    uint8_t* field = reinterpret_cast<uint8_t*>(&a) + PlaceOf(text).offset;
    field[0] = static_cast<uint8_t>(bytes.size());
    std::memcpy(field + 1, bytes.data(), bytes.size());
}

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

// The work on one entry: its format's names, and a buffer its texts are
// turned into board bytes in.
struct EntryApply {
    const ListingEntry& entry;
    ListingFormat format;
    std::string& converted;
    std::string& stripped;  // a description without its colour codes
    std::string reason;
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

// The one pass over the list, and what it keeps for the steps after it.
struct ListingPass {
    std::vector<AreaRecord>& present;
    ListingFormat format;
    std::string_view defaultAreaPath;
    AppliedListing& applied;
    ListingProblem& problem;
    // For each present record, the entry that names it (-1: none yet), and its line.
    std::vector<std::pair<int32_t, int32_t>> namedBy;
    std::vector<ListingEntry> fresh;        // the entries without a record, in order
    std::vector<AreaChange> fieldChanges;  // in the order of the entries
    std::string converted, stripped;
};

bool EntryRefused(ListingPass& pass, int32_t index, const ListingEntry& entry, std::string reason) {
    pass.problem = {index, entry.line, std::move(reason)};
    return false;
}

std::string AreasText(size_t n) { return n == 0 ? "no area" : n == 1 ? "1 area" : std::to_string(n) + " areas"; }

// The record exists and no entry before named it.
bool CheckRecord(ListingPass& pass, int32_t index, const ListingEntry& entry) {
    const int32_t record = *entry.record;
    const size_t count = pass.present.size();
    if (static_cast<size_t>(record) >= count) {
        return EntryRefused(pass, index, entry,
                            "record " + std::to_string(record) + " is not on the board, which holds " + AreasText(count) +
                                (count > 0 ? " (0 to " + std::to_string(count - 1) + ")" : ""));
    }
    auto& [by, line] = pass.namedBy[static_cast<size_t>(record)];
    if (by >= 0) {
        return EntryRefused(pass, index, entry,
                            "record " + std::to_string(record) + " is named twice: by " + ListingEntryName(pass.format, by) +
                                " (line " + std::to_string(line) + ") too");
    }
    by = index;
    line = entry.line;
    return true;
}

// The entry's fields over rec.
bool Fill(ListingPass& pass, int32_t index, const ListingEntry& entry, AreaRecord& rec) {
    EntryApply o{entry, pass.format, pass.converted, pass.stripped, {}};
    if (ApplyFields(o, rec)) return true;
    return EntryRefused(pass, index, entry, std::move(o.reason));
}

// A new area over the bytes of lender, as Ins makes one.
AreaRecord NewAreaOver(const AreaRecord& lender, std::string_view defaultAreaPath) {
    AreaRecord rec = lender;
    MakeNewArea(rec, defaultAreaPath);
    return rec;
}

AreaRecord Zeros() {
    AreaRecord rec;
    std::memset(&rec, 0, sizeof rec);
    return rec;
}

bool SameField(const AreaRecord& a, const AreaRecord& b, AreaField field) {
    if (field == AreaField::Flags) return a.areaFlags == b.areaFlags;
    if (field == AreaField::ScanType) return a.scanType == b.scanType;
    const ListedText text = *TextOfField(field);
    return BytesOf(a, text)[0] == BytesOf(b, text)[0] && StoredText(a, text) == StoredText(b, text);
}

// Each field of the area the new board's record takes from present record
// was that differs from before, with before kept for telling it.
void NoteFieldChanges(ListingPass& pass, int32_t record, int32_t was, const AreaRecord& before, const AreaRecord& now) {
    // Most areas of an edited list are as they were, to the byte.
    if (std::memcmp(&now, &before, sizeof now) == 0) return;
    AppliedListing& applied = pass.applied;
    const auto told = static_cast<int32_t>(applied.told.size());
    bool changed = false;
    for (size_t f = 0; f < static_cast<size_t>(AreaField::Count); ++f) {
        const auto field = static_cast<AreaField>(f);
        if (SameField(before, now, field)) continue;
        pass.fieldChanges.push_back({ChangeKind::Changed, record, was, field, told});
        ++applied.changedFields;
        changed = true;
    }
    if (!changed) return;
    applied.told.push_back(before);
    ++applied.changedAreas;
}

// Every entry in order, each refused at once where it cannot be taken, so
// that the first problem is the one told. A kept area is edited where it
// is among the present ones, each of which one entry names at most. A new
// area is made over zeros for now: what it lends from the area after it
// is not there yet, and lends it nothing that decides whether its values
// can be stored.
bool ReadAllEntries(ListingPass& pass, ListingReader& reader) {
    std::vector<int32_t>& origin = pass.applied.origin;
    ListingEntry entry;
    while (true) {
        const EntryRead read = NextEntry(reader, entry, pass.problem);
        if (read == EntryRead::End) return true;
        if (read == EntryRead::Refused) return false;
        const auto index = static_cast<int32_t>(origin.size());
        if (index >= kMaxAreas) {
            return EntryRefused(pass, index, entry, "more areas than the " + std::to_string(kMaxAreas) + " a board holds");
        }
        if (!entry.record) {
            AreaRecord rec = NewAreaOver(Zeros(), pass.defaultAreaPath);
            if (!Fill(pass, index, entry, rec)) return false;
            pass.fresh.push_back(entry);
            origin.push_back(-1);
            continue;
        }
        if (!CheckRecord(pass, index, entry)) return false;
        AreaRecord& stored = pass.present[static_cast<size_t>(*entry.record)];
        AreaRecord rec = stored;
        if (!Fill(pass, index, entry, rec)) return false;
        NoteFieldChanges(pass, index, *entry.record, stored, rec);
        stored = rec;
        origin.push_back(*entry.record);
    }
}

// The present areas that no entry names, kept for telling them.
void NoteRemoved(ListingPass& pass, std::vector<AreaChange>& removed) {
    AppliedListing& applied = pass.applied;
    for (size_t r = 0; r < pass.present.size(); ++r) {
        if (pass.namedBy[r].first >= 0) continue;
        removed.push_back({ChangeKind::Removed, -1, static_cast<int32_t>(r), AreaField::Count, static_cast<int32_t>(applied.told.size())});
        applied.told.push_back(pass.present[r]);
        ++applied.removed;
    }
}

// The kept areas in their present order, some perhaps left out, and none
// added: the new board is the present one with the gaps closed, each area
// copied onto a place at or before its own, which it has left already.
bool KeptInPresentOrder(const std::vector<int32_t>& origin) {
    for (size_t i = 0; i < origin.size(); ++i) {
        if (origin[i] < 0 || (i > 0 && origin[i] < origin[i - 1])) return false;
    }
    return true;
}

// The new board: the present areas themselves where the list keeps their
// order (a whole board is not copied for a few values changed), else put
// together from them from the last towards the first, so that the area a
// new one lands in front of, whose bytes it takes, is there already.
bool MakeNewBoard(ListingPass& pass) {
    const std::vector<int32_t>& origin = pass.applied.origin;
    std::vector<AreaRecord>& present = pass.present;
    std::vector<AreaRecord>& areas = pass.applied.areas;
    if (KeptInPresentOrder(origin)) {
        for (size_t i = 0; i < origin.size(); ++i) {
            if (origin[i] != static_cast<int32_t>(i)) present[i] = present[static_cast<size_t>(origin[i])];
        }
        present.resize(origin.size());
        areas = std::move(present);
        return true;
    }
    areas.resize(origin.size());
    size_t next = pass.fresh.size();
    for (size_t i = areas.size(); i-- > 0;) {
        if (origin[i] >= 0) {
            areas[i] = present[static_cast<size_t>(origin[i])];
            continue;
        }
        areas[i] = NewAreaOver(i + 1 < areas.size() ? areas[i + 1] : Zeros(), pass.defaultAreaPath);
        if (!Fill(pass, static_cast<int32_t>(i), pass.fresh[--next], areas[i])) return false;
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
        if (it == tails.end()) {
            tails.push_back(i);
        } else {
            *it = i;
        }
    }
    std::vector<bool> kept(was.size(), false);
    for (int64_t i = tails.empty() ? -1 : static_cast<int64_t>(tails.back()); i >= 0; i = before[static_cast<size_t>(i)]) {
        kept[static_cast<size_t>(i)] = true;
    }
    return kept;
}

// The changes in the new board's order: each area added, or moved and
// then its fields; the removed ones after them.
void NoteChanges(ListingPass& pass, std::vector<AreaChange>& removed) {
    AppliedListing& applied = pass.applied;
    const std::vector<int32_t>& origin = applied.origin;
    std::vector<int32_t> was;
    for (const int32_t o : origin) {
        if (o >= 0) was.push_back(o);
    }
    const std::vector<bool> inOrder = KeptInOrder(was);
    size_t kept = 0;
    auto fields = pass.fieldChanges.begin();
    for (size_t i = 0; i < origin.size(); ++i) {
        const auto record = static_cast<int32_t>(i);
        if (origin[i] < 0) {
            applied.changes.push_back({ChangeKind::Added, record, -1});
            ++applied.added;
            continue;
        }
        if (!inOrder[kept++]) {
            applied.changes.push_back({ChangeKind::Moved, record, origin[i]});
            ++applied.moved;
        }
        for (; fields != pass.fieldChanges.end() && fields->record == record; ++fields) applied.changes.push_back(*fields);
    }
    applied.changes.insert(applied.changes.end(), removed.begin(), removed.end());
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
    if (field == AreaField::Flags) return ListedFlagsText(area.areaFlags);
    if (field == AreaField::ScanType) {
        const std::string_view name = ListedScanTypeText(area.scanType);
        return name.empty() ? std::to_string(area.scanType) : std::string(name);
    }
    const std::optional<ListedText> text = TextOfField(field);
    return text ? std::string(StoredText(area, *text)) : std::string();
}

bool ApplyListing(std::vector<AreaRecord>& present, ListingReader& reader, std::string_view defaultAreaPath, AppliedListing& applied,
                  ListingProblem& problem) {
    applied = AppliedListing{};
    ListingPass pass{present, reader.format, defaultAreaPath, applied, problem, {}, {}, {}, {}, {}};
    pass.namedBy.assign(present.size(), {-1, 0});
    // A list names each area once, mostly: room for as many.
    applied.origin.reserve(present.size());
    if (!ReadAllEntries(pass, reader)) return false;
    std::vector<AreaChange> removed;
    NoteRemoved(pass, removed);
    if (!MakeNewBoard(pass)) return false;
    NoteChanges(pass, removed);
    return true;
}
