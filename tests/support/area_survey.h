// What a program stopped at some moment left of the board: the areas of
// the work copy, slot by slot, against the board's areas, and the pair of
// the board's files after a write-back against the pairs allowed. Plain
// functions of bytes, so that their own tests show what they catch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/area_record.h"

// The records an operation makes itself, which stand in the work copy
// beside the board's areas without being damage: up to count of them,
// each a new area (its description "`0E<< New added area >>") or, where
// copies is set, an area of the board with its file name emptied.
struct MadeRecords {
    int count = 0;
    bool copies = false;
};

struct AreaSurvey {
    std::vector<int32_t> missing;        // areas of the board found whole in no slot
    std::vector<std::string> badSlots;   // every slot that is no area, and what it is
    int made = 0;                        // slots taken as records the operation made
    int32_t slots = 0;                   // whole records in the work copy
};

// Every slot of the work copy (411 bytes; a shorter tail counts as one
// slot) is the first whole copy of an area of the board, a made record,
// or a bad slot: a second copy of an area, a torn record, anything else.
// The board's areas must be distinct.
AreaSurvey SurveyWorkCopy(const std::vector<AreaRecord>& board, const std::vector<uint8_t>& workCopy, MadeRecords made);

// A stop at any moment keeps every area and leaves one bad slot at most.
bool KeepsEveryArea(const AreaSurvey& survey);

// The missing areas (number and file name, the first few) and the bad slots.
std::string Describe(const AreaSurvey& survey, const std::vector<AreaRecord>& board);

// The state of FAREAS.DAT and FAREAS.IDX after a stop in the write-back.
enum class PairState {
    BothOld,       // as before the write-back
    NewWithIndex,  // the work copy and its index: the write-back done
    NewUnindexed,  // the work copy and an empty index
    OldUnindexed,  // the old areas and an empty index
    Broken,        // any other pair
};

struct DatAndIndex {
    std::vector<uint8_t> dat;
    std::vector<uint8_t> idx;
};

PairState ClassifyPair(const DatAndIndex& before, const DatAndIndex& written, const DatAndIndex& found);

// What each file of the pair found is ("FAREAS.DAT: the work copy,
// FAREAS.IDX: 1234 bytes, the old index up to byte 88"), for a message.
std::string DescribePair(const DatAndIndex& before, const DatAndIndex& written, const DatAndIndex& found);

// Whether a record is a new area, by its description.
bool IsNewAreaRecord(const uint8_t* record);

// The board's records in a file's bytes (whole records only).
std::vector<AreaRecord> RecordsOf(const std::vector<uint8_t>& bytes);
