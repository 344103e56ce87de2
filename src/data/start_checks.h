// The start-up's judgements of the board's area file and the work copy.
// Each is made from what is on disk and changes nothing, so that `daxor
// paths` tells what a start would do by the rules the start itself follows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "data/session_note.h"
#include "data/write_back.h"
#include "platform/files.h"

// The work copy of an earlier session, kept under this name when it holds
// edits of its own, before the start-up copy overwrites it.
inline constexpr std::string_view kEarlierWorkCopyName = "FAREAS.DAX.prev";

// Whether an area file of that many bytes holds more areas than the tags
// hold and the index numbers in 16 bits.
bool HoldsTooManyAreas(int64_t bytes);

// Whether workCopy holds edits of a session that did not write them back
// (No at the end, a fatal error, a kill, a lost line), which the board's
// area file does not hold. One that holds nothing of its own is not kept,
// lest it take the place of one that does: an empty one (it may be new),
// and the start of the area file cut off inside a record, as a copy at
// start-up that was interrupted leaves it (a session that deleted the last
// areas leaves whole records). False too when the area file cannot be
// read: the copy that follows reports it. Positions are not kept.
bool HoldsEditsOfItsOwn(DataFile& workCopy, std::string_view areaFile);

// What the start does with an earlier session's work copy (after the note
// of an unfinished update, which goes first), by its edits and by the note
// its session left (data/session_note.h).
enum class EarlierWorkCopy {
    NothingOfItsOwn,  // overwritten by the start-up copy (HoldsEditsOfItsOwn is false)
    Offered,          // its session can be continued: FAREAS.DAT is as it was when it began
    BoardChanged,     // kept as FAREAS.DAX.prev: FAREAS.DAT changed since its session began
    OtherBoard,       // kept: its session's note is of another board's FAREAS.DAT
    NoNote,           // kept: no note tells how FAREAS.DAT was (none, or none that can be read)
    NotWhole,         // kept: it ends inside a record or holds more areas than the limit
};
struct EarlierWorkCopyVerdict {
    EarlierWorkCopy what = EarlierWorkCopy::NothingOfItsOwn;
    SessionNote note;  // its session's note, where what names one
};
EarlierWorkCopyVerdict JudgeEarlierWorkCopy(DataFile& workCopy, std::string_view areaFile);

// Whether the start keeps the work copy as FAREAS.DAX.prev before its copy
// (an offered one is kept only when the sysop declines).
bool KeptAsEarlierWorkCopy(EarlierWorkCopy what);

// Whether workCopy's bytes are other than the area file's (also when that
// cannot be read): what a session that is not written back leaves behind.
bool DiffersFromAreaFile(DataFile& workCopy, std::string_view areaFile);

// What the start makes of the note of an update in place that did not
// finish (FindUnfinishedUpdate), for the board whose area file is areaFile
// and a work copy of workCopySize bytes.
enum class UnfinishedUpdateCheck {
    GoesOn,           // the session goes on from the work copy
    OtherBoard,       // the work copy holds another board's areas: left alone
    NoWholeWorkCopy,  // the work copy is not whole records of at most the limit
    NoWorkCopy,       // there was no work copy: the one the start makes holds no edits
    Restoring,        // a restore did not finish: the work copy holds none of its areas
};
UnfinishedUpdateCheck CheckUnfinishedUpdate(const UnfinishedUpdate& unfinished, std::string_view areaFile,
                                            int64_t workCopySize, bool workCopyFound = true);

// Why a start ends at such a note, said of the work copy ("holds the edited
// areas of ..."); "" for GoesOn.
std::string UnfinishedUpdateRefusal(UnfinishedUpdateCheck check, const UnfinishedUpdate& unfinished);
