/*
 * Judges what a stopped program left of the board by comparing raw bytes, without opening files
 * itself. The work copy is cut into record-sized slots, and each is looked up by its full bytes
 * among the board's areas; what finds no place becomes a bad slot, and areas never found become
 * the missing list. The resulting survey feeds both the pass or fail rule and the message text.
 * The file pair is checked separately, by whole-file equality against the states before and after
 * the write-back.
 */
#include "support/area_survey.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace {

// The marker of a new area, as its description's bytes: length, then text.
constexpr std::string_view kNewAreaText = "`0E<< New added area >>";
constexpr size_t kFileNameLengthOffset = 41;
// Limits both the costly resemblance searches and the entries printed for each list; the survey
// itself still records every bad slot and missing area.
constexpr size_t kDetailedSlots = 5;

// The explicit size keeps zero bytes in the key, so two records are equal only if all their bytes
// are.
std::string Key(const uint8_t* record) { return std::string(reinterpret_cast<const char*>(record), kAreaRecordSize); }

// Clears only the length byte. The name's old characters stay in the key, so a copy matches only
// if they were left in place.
std::string KeyWithoutFileName(const uint8_t* record) {
    std::string key = Key(record);
    key[kFileNameLengthOffset] = 0;
    return key;
}

struct AreaLookup {
    std::unordered_map<std::string, int32_t> whole;
    std::unordered_map<std::string, int32_t> nameless;  // with the file name's length byte 0
};

// emplace keeps the first index when keys repeat. That can happen in nameless, for areas differing
// only in that length byte, and is harmless because only the presence of a key is asked there.
AreaLookup LookupOf(const std::vector<AreaRecord>& board) {
    AreaLookup lookup;
    for (size_t i = 0; i < board.size(); ++i) {
        const auto* p = reinterpret_cast<const uint8_t*>(&board[i]);
        lookup.whole.emplace(Key(p), static_cast<int32_t>(i));
        lookup.nameless.emplace(KeyWithoutFileName(p), static_cast<int32_t>(i));
    }
    return lookup;
}

size_t CommonPrefix(const uint8_t* a, const uint8_t* b, size_t n) {
    size_t k = 0;
    while (k < n && a[k] == b[k]) ++k;
    return k;
}

size_t CommonSuffix(const uint8_t* a, const uint8_t* b, size_t n) {
    size_t k = 0;
    while (k < n && a[n - 1 - k] == b[n - 1 - k]) ++k;
    return k;
}

// What a slot that is no area looks like: a torn record shows the area its
// front came from and the one its back came from.
std::string Resemblance(const uint8_t* slot, size_t n, const std::vector<AreaRecord>& board) {
    size_t bestFront = 0, bestBack = 0;
    int32_t front = -1, back = -1;
    for (size_t i = 0; i < board.size(); ++i) {
        const auto* p = reinterpret_cast<const uint8_t*>(&board[i]);
        const size_t f = CommonPrefix(slot, p, n);
        // A partial record's last byte is not a record's last byte, so comparing ends means
        // something only for a full slot.
        const size_t b = n == kAreaRecordSize ? CommonSuffix(slot, p, n) : 0;
        // The strict comparison keeps the lowest area number on a tie, and leaves front at -1 when
        // not even one byte agrees, so bestFront - 1 below cannot wrap.
        if (f > bestFront) bestFront = f, front = static_cast<int32_t>(i);
        if (b > bestBack) bestBack = b, back = static_cast<int32_t>(i);
    }
    std::string s;
    if (front >= 0) s += ", bytes 0-" + std::to_string(bestFront - 1) + " as area " + std::to_string(front);
    if (back >= 0) s += ", the last " + std::to_string(bestBack) + " bytes as area " + std::to_string(back);
    if (IsNewAreaRecord(slot)) s += ", a new area";
    return s;
}

// How far two byte strings agree from the start.
size_t Agreement(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    return CommonPrefix(a.data(), b.data(), std::min(a.size(), b.size()));
}

std::string DescribeFile(const std::vector<uint8_t>& found, const std::vector<uint8_t>& old, const std::vector<uint8_t>& written,
                         const char* oldName, const char* writtenName) {
    // Tested first, so an empty file reads as "empty" even when the old or written one was empty
    // too.
    if (found.empty()) return "empty";
    if (found == old) return std::string("the ") + oldName;
    if (found == written) return std::string("the ") + writtenName;
    return std::to_string(found.size()) + " bytes, neither the " + oldName + " (" + std::to_string(old.size()) +
           " bytes, the same up to byte " + std::to_string(Agreement(found, old)) + ") nor the " + writtenName + " (" +
           std::to_string(written.size()) + " bytes, the same up to byte " + std::to_string(Agreement(found, written)) + ")";
}

}  // namespace

AreaSurvey SurveyWorkCopy(const std::vector<AreaRecord>& board, const std::vector<uint8_t>& workCopy, MadeRecords made) {
    const AreaLookup lookup = LookupOf(board);
    std::vector<uint8_t> seen(board.size(), 0);
    AreaSurvey survey;
    survey.slots = static_cast<int32_t>(workCopy.size() / kAreaRecordSize);
    auto bad = [&](int32_t slot, const uint8_t* p, size_t n, const std::string& what) {
        std::string line = "slot " + std::to_string(slot) + ": " + what;
        // Each resemblance scans the whole board, so only early bad slots get one; a second copy
        // needs none, its area being known already.
        if (survey.badSlots.size() < kDetailedSlots && what.rfind("a second copy", 0) != 0) line += Resemblance(p, n, board);
        survey.badSlots.push_back(line);
    };
    for (int32_t slot = 0; slot < survey.slots; ++slot) {
        const uint8_t* p = workCopy.data() + static_cast<size_t>(slot) * kAreaRecordSize;
        const auto whole = lookup.whole.find(Key(p));
        // Board areas are claimed before made records are considered, so an area that itself looks
        // new does not use up the allowance.
        if (whole != lookup.whole.end() && !seen[static_cast<size_t>(whole->second)]) {
            seen[static_cast<size_t>(whole->second)] = 1;
            continue;
        }
        // A copy of an area whose file name was empty already is that area
        // once more: the first such slot is the area, the next the copy.
        const bool isCopy = made.copies && p[kFileNameLengthOffset] == 0 && lookup.nameless.count(KeyWithoutFileName(p)) != 0;
        // With a count of 1 and two unclaimed new areas, the first raises made to 1 and the second
        // becomes a bad slot.
        if ((IsNewAreaRecord(p) || isCopy) && survey.made < made.count) {
            ++survey.made;
            continue;
        }
        if (whole != lookup.whole.end()) {
            bad(slot, p, kAreaRecordSize, "a second copy of area " + std::to_string(whole->second));
        } else {
            bad(slot, p, kAreaRecordSize, "no area");
        }
    }
    // With 411-byte records, 1333 bytes give slots 0 to 2 and a tail of 100 bytes, reported as
    // slot 3.
    if (const size_t tail = workCopy.size() % kAreaRecordSize) {
        bad(survey.slots, workCopy.data() + workCopy.size() - tail, tail, "a partial record of " + std::to_string(tail) + " bytes at the end");
    }
    for (size_t i = 0; i < board.size(); ++i)
        if (!seen[i]) survey.missing.push_back(static_cast<int32_t>(i));
    return survey;
}

bool IsNewAreaRecord(const uint8_t* record) {
    return record[0] == kNewAreaText.size() && std::memcmp(record + 1, kNewAreaText.data(), kNewAreaText.size()) == 0;
}

bool KeepsEveryArea(const AreaSurvey& survey) { return survey.missing.empty() && survey.badSlots.size() <= 1; }

// The board must be the one surveyed, since the missing numbers index into it.
std::string Describe(const AreaSurvey& survey, const std::vector<AreaRecord>& board) {
    std::string s = std::to_string(survey.slots) + " whole slots, " + std::to_string(survey.made) + " made record(s)";
    s += "; " + std::to_string(survey.missing.size()) + " area(s) missing";
    for (size_t i = 0; i < survey.missing.size() && i < kDetailedSlots; ++i) {
        const int32_t a = survey.missing[i];
        s += (i == 0 ? ": " : ", ") + std::string("area ") + std::to_string(a) + " (" + Text(board[static_cast<size_t>(a)].fileName) + ")";
    }
    if (survey.missing.size() > kDetailedSlots) s += ", ...";
    s += "; " + std::to_string(survey.badSlots.size()) + " bad slot(s)";
    for (size_t i = 0; i < survey.badSlots.size() && i < kDetailedSlots; ++i) s += (i == 0 ? ": " : "; ") + survey.badSlots[i];
    if (survey.badSlots.size() > kDetailedSlots) s += "; ...";
    return s;
}

PairState ClassifyPair(const DatAndIndex& before, const DatAndIndex& written, const DatAndIndex& found) {
    // The order decides when states coincide: a write-back that changed nothing counts as BothOld,
    // and an empty index that was expected counts as a full match, not as unindexed.
    if (found.dat == before.dat && found.idx == before.idx) return PairState::BothOld;
    if (found.dat == written.dat && found.idx == written.idx) return PairState::NewWithIndex;
    if (found.dat == written.dat && found.idx.empty()) return PairState::NewUnindexed;
    if (found.dat == before.dat && found.idx.empty()) return PairState::OldUnindexed;
    return PairState::Broken;
}

std::string DescribePair(const DatAndIndex& before, const DatAndIndex& written, const DatAndIndex& found) {
    return "FAREAS.DAT: " + DescribeFile(found.dat, before.dat, written.dat, "old FAREAS.DAT", "work copy") +
           "; FAREAS.IDX: " + DescribeFile(found.idx, before.idx, written.idx, "old index", "new index");
}

std::vector<AreaRecord> RecordsOf(const std::vector<uint8_t>& bytes) {
    std::vector<AreaRecord> records(bytes.size() / kAreaRecordSize);
    // The guard avoids handing memcpy null pointers from empty vectors.
    if (!records.empty()) std::memcpy(records.data(), bytes.data(), records.size() * kAreaRecordSize);
    return records;
}
