#include "data/listing_apply.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "data/area_field_names.h"
#include "data/listed_text.h"
#include "data/listing_values.h"
#include "data/tag_set.h"

namespace {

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
    ValueBuffers buffers;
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
    std::string reason;
    if (ApplyListedValues(entry, pass.format, rec, pass.buffers, reason)) return true;
    return EntryRefused(pass, index, entry, std::move(reason));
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
    return StoredLength(a, text) == StoredLength(b, text) && StoredText(a, text) == StoredText(b, text);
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
    if (field == AreaField::Flags) return FlagNamesText(area.areaFlags);
    if (field == AreaField::ScanType) {
        const std::string name = ScanTypeName(area.scanType);
        return name.empty() ? std::to_string(area.scanType) : name;
    }
    const std::optional<ListedText> text = TextOfField(field);
    return text ? std::string(StoredText(area, *text)) : std::string();
}

bool ApplyListing(std::vector<AreaRecord>& present, ListingReader& reader, std::string_view defaultAreaPath, AppliedListing& applied,
                  ListingProblem& problem) {
    applied = AppliedListing{};
    ListingPass pass{present, reader.format, defaultAreaPath, applied, problem, {}, {}, {}, {}};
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
