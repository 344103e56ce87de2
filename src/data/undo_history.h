// The session's changes to the work copy, step by step, so that the sysop
// can take a wrong key back (undo) and put it back again (redo). A step is
// one change of the board, whatever its size: an insertion, a deletion of
// many areas, a move, a global change, an edit. While a step is open, the
// work copy's own changes (a record written, a run of records moved, the
// file cut) are noted with what they overwrote, so that undoing them in
// reverse order gives back every byte, the host's bytes and the bytes
// behind the length bytes included, and the number of areas. Undo and redo
// change the work copy through the same moves and record writes as the
// operations, with the same promise: a stop at any moment leaves every area
// in the work copy, one of them twice at most. The tags come back as they
// were just before the step (on undo) or just after it (on redo).
//
// The history lives in memory and ends with the session. It keeps at least
// the last kKeptSteps steps and at least kKeptBytes of saved records; when
// it holds more of both, the oldest step goes first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/area_record.h"

inline constexpr size_t kKeptSteps = 100;
inline constexpr size_t kKeptBytes = size_t{64} << 20;
// Beyond this even the last steps give way, oldest first: a history of a
// hundred global changes of a full board would otherwise take gigabytes.
inline constexpr size_t kMostBytes = size_t{1} << 30;

// Forgets every step: the session has begun, written back or ended.
void ClearHistory();

// Opens a step: the work copy's changes from now on are noted, and the
// tags as they are now are kept for its undo.
void BeginStep();

// Closes the open step, named for what it did ("delete of 5 areas"). A step
// that changed nothing is dropped; one that did drops what could be redone.
void EndStep(const std::string& what);

// The records the open step has written one by one (a global change's
// count of changed areas).
int32_t RecordsWrittenInStep();

// What an undo or redo did: the step's name, and the first area it
// touched, for the cursor.
struct StepDone {
    std::string what;
    int32_t firstArea = 0;
};

// Undoes the last step not undone, or redoes the last one undone. False
// when there is none.
bool UndoStep(StepDone& done);
bool RedoStep(StepDone& done);

// The steps there are to undo and to redo, and the bytes they hold.
size_t StepsToUndo();
size_t StepsToRedo();
size_t HistoryBytes();

// ---- what the work copy's own functions tell the history ----
// Each is called just before the change it names, and does nothing while
// no step is open (or while a step is being undone or redone).

// Record n is about to be written with rec.
void NoteRecordWrite(int32_t n, const AreaRecord& rec);
// MoveAreas(from, count, to) is about to run.
void NoteRecordMove(int32_t from, int32_t count, int32_t to);
// The file is about to be cut at byte position.
void NoteFileCut(int64_t position);
// PermuteAreas(order) is about to run.
void NoteRecordPermute(const std::vector<int32_t>& order);
