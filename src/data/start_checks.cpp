/*
 * Compares the work copy with the area file, byte for byte and by size, and turns the result and
 * any notes found into one verdict for the start. JudgeEarlierWorkCopy builds on
 * HoldsEditsOfItsOwn and asks for the session's note only once the copy proves whole.
 * CheckUnfinishedUpdate judges the other kind of note, and UnfinishedUpdateRefusal puts its
 * verdict into words.
 */
#include "data/start_checks.h"

#include <optional>

#include "data/area_record.h"
#include "data/file_copy.h"
#include "data/tag_set.h"

namespace {

constexpr auto kRecordBytes = static_cast<int64_t>(kAreaRecordSize);

}  // namespace

// The division drops a partial record, so callers that need whole records test the remainder
// themselves.
bool HoldsTooManyAreas(int64_t bytes) { return bytes / kRecordBytes > kMaxAreas; }

bool HoldsEditsOfItsOwn(DataFile& workCopy, std::string_view areaFile) {
    const int64_t size = FileSizeBytes(workCopy);
    if (size == 0) return false;
    DataFile board;
    if (!OpenForReading(board, areaFile)) return false;
    // With ten areas on the board, an identical start of four and a half records is an interrupted
    // copy, but one of exactly four records is a session that deleted six.
    const bool nothingOwn = BeginsWith(board, workCopy) && (size == FileSizeBytes(board) || size % kRecordBytes != 0);
    CloseFile(board);
    return !nothingOwn;
}

EarlierWorkCopyVerdict JudgeEarlierWorkCopy(DataFile& workCopy, std::string_view areaFile) {
    if (!HoldsEditsOfItsOwn(workCopy, areaFile)) return {};
    // A session killed while it wrote may leave part of a record at the
    // end: no session goes on from a work copy its write-back would copy
    // that into FAREAS.DAT from.
    const int64_t size = FileSizeBytes(workCopy);
    // Tested before the note is read, so a damaged copy is not offered even when its note still
    // matches.
    if (size % kRecordBytes != 0 || HoldsTooManyAreas(size)) return {EarlierWorkCopy::NotWhole, {}};
    const std::optional<SessionNote> note = ReadSessionNote();
    if (!note) return {EarlierWorkCopy::NoNote, {}};
    switch (CompareWithNote(*note, areaFile)) {
        case AreaFileSince::Unchanged: return {EarlierWorkCopy::Offered, *note};
        case AreaFileSince::Changed: return {EarlierWorkCopy::BoardChanged, *note};
        case AreaFileSince::OtherBoard: return {EarlierWorkCopy::OtherBoard, *note};
    }
    return {EarlierWorkCopy::NoNote, {}};
}

bool KeptAsEarlierWorkCopy(EarlierWorkCopy what) {
    return what != EarlierWorkCopy::NothingOfItsOwn && what != EarlierWorkCopy::Offered;
}

bool DiffersFromAreaFile(DataFile& workCopy, std::string_view areaFile) {
    DataFile board;
    // Unreadable counts as different here, whereas HoldsEditsOfItsOwn answers false for it.
    if (!OpenForReading(board, areaFile)) return true;
    const bool same = FileSizeBytes(board) == FileSizeBytes(workCopy) && BeginsWith(board, workCopy);
    CloseFile(board);
    return !same;
}

UnfinishedUpdateCheck CheckUnfinishedUpdate(const UnfinishedUpdate& unfinished, std::string_view areaFile,
                                            int64_t workCopySize, bool workCopyFound) {
    // A restore is recognised by this field alone, before the board or the work copy is looked at.
    if (!unfinished.restoredBoard.empty()) return UnfinishedUpdateCheck::Restoring;
    if (unfinished.board != LinuxPathOf(areaFile)) return UnfinishedUpdateCheck::OtherBoard;
    // One removed by hand and made afresh by the start holds no session's
    // edits: going on from it would empty the board.
    if (!workCopyFound) return UnfinishedUpdateCheck::NoWorkCopy;
    // Zero bytes pass both tests, so the size cannot tell a fresh empty copy; that is why
    // workCopyFound is asked first.
    if (workCopySize % kRecordBytes != 0 || HoldsTooManyAreas(workCopySize)) {
        return UnfinishedUpdateCheck::NoWholeWorkCopy;
    }
    return UnfinishedUpdateCheck::GoesOn;
}

std::string UnfinishedUpdateRefusal(UnfinishedUpdateCheck check, const UnfinishedUpdate& unfinished) {
    switch (check) {
        case UnfinishedUpdateCheck::GoesOn: return "";
        case UnfinishedUpdateCheck::OtherBoard: {
            const std::string board = unfinished.board.empty() ? std::string("a board") : unfinished.board;
            return "holds the edited areas of " + board + ", whose update in place did not finish";
        }
        case UnfinishedUpdateCheck::NoWholeWorkCopy:
            return "is no whole work copy, and the update in place of " + unfinished.board + " did not finish";
        case UnfinishedUpdateCheck::NoWorkCopy:
            return "was not there, and the update in place of " + unfinished.board +
                   " did not finish: its edited areas are gone with it";
        case UnfinishedUpdateCheck::Restoring:
            return "holds none of the areas of the restore of " + unfinished.restoredBoard + " from " +
                   unfinished.restoredFrom + ", which did not finish: `daxor restore " + unfinished.restoredFrom +
                   "` finishes it";
    }
    return "";
}
