#include "data/undo_history.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <optional>
#include <vector>

#include "data/area_blocks.h"
#include "data/area_file.h"
#include "data/area_permute.h"
#include "data/session_state.h"
#include "data/tag_set.h"

namespace {

constexpr int64_t kRecord = static_cast<int64_t>(kAreaRecordSize);

// One change of the work copy as its function made it, with the bytes it
// overwrote or cut off (those that lay within the file), so that it can be
// taken back exactly, and what it wrote, so that it can be made again.
struct Change {
    enum class Kind : uint8_t { Write, Move, Cut, Permute };
    Kind kind = Kind::Write;
    int32_t first = 0;  // Write: the first record written; Move: from
    int32_t count = 0;  // Write: records written; Move: records moved
    int32_t to = 0;     // Move: where they went
    int64_t cutAt = 0;  // Cut: the byte position
    int64_t sizeBefore = 0;       // the file's bytes just before
    int64_t savedAt = 0;          // where `before` lay in the file
    std::vector<uint8_t> before;  // what the change overwrote or cut off
    std::vector<uint8_t> after;   // Write: what it wrote
    std::vector<int32_t> order;   // Permute: where each record came from
};

struct Step {
    std::string what;
    std::vector<Change> changes;
    std::array<uint8_t, kTagSetBytes> tagsBefore{};
    std::array<uint8_t, kTagSetBytes> tagsAfter{};
    uint16_t taggedBefore = 0;
    uint16_t taggedAfter = 0;
    size_t bytes = 0;
};

std::deque<Step> undoable;   // the newest last
std::vector<Step> redoable;  // the newest undone last
std::optional<Step> openStep;
size_t heldBytes = 0;
// Set while a step is undone or redone: its own changes are no new ones.
bool replaying = false;

bool Noting() { return openStep.has_value() && !replaying; }

// The file's bytes [from, to), as far as they are there.
std::vector<uint8_t> BytesOfFile(int64_t from, int64_t to) {
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(to - from, 0)));
    if (!bytes.empty()) bytes.resize(ReadBytesAt(AreaFile, bytes.data(), bytes.size(), from));
    return bytes;
}

size_t BytesOf(const Change& c) {
    return c.before.size() + c.after.size() + c.order.size() * sizeof(int32_t) + sizeof c;
}

void Keep(Change change) {
    openStep->bytes += BytesOf(change);
    openStep->changes.push_back(std::move(change));
}

void CutFileTo(int64_t size) {
    SeekBytes(AreaFile, size);
    TruncateAreaFile();
}

void Restore(const Change& c) {
    if (!c.before.empty()) WriteAreaBytesAt(c.savedAt, c.before.data(), static_cast<int64_t>(c.before.size()));
}

void Undo(const Change& c) {
    switch (c.kind) {
        case Change::Kind::Write: Restore(c); break;
        case Change::Kind::Move:
            // The run goes back, and the records it had overwritten come
            // back under it.
            MoveAreas(c.to, c.count, c.first);
            Restore(c);
            break;
        case Change::Kind::Cut: Restore(c); break;
        case Change::Kind::Permute: PermuteAreas(InverseOrder(c.order)); break;
    }
    if (FileSizeBytes(AreaFile) > c.sizeBefore) CutFileTo(c.sizeBefore);
}

void Redo(const Change& c) {
    switch (c.kind) {
        case Change::Kind::Write:
            WriteAreaBytesAt(static_cast<int64_t>(c.first) * kRecord, c.after.data(), static_cast<int64_t>(c.after.size()));
            break;
        case Change::Kind::Move: MoveAreas(c.first, c.count, c.to); break;
        case Change::Kind::Cut: CutFileTo(c.cutAt); break;
        case Change::Kind::Permute: PermuteAreas(c.order); break;
    }
}

int32_t FirstAreaOf(const Step& step) {
    int32_t first = INT32_MAX;
    for (const Change& c : step.changes) {
        switch (c.kind) {
            case Change::Kind::Write: first = std::min(first, c.first); break;
            case Change::Kind::Move: first = std::min({first, c.first, c.to}); break;
            case Change::Kind::Cut: first = std::min(first, static_cast<int32_t>(c.cutAt / kRecord)); break;
            case Change::Kind::Permute:
                for (size_t i = 0; i < c.order.size(); ++i) {
                    if (c.order[i] != static_cast<int32_t>(i)) {
                        first = std::min(first, static_cast<int32_t>(i));
                        break;
                    }
                }
                break;
        }
    }
    return first == INT32_MAX ? 0 : first;
}

void TakeTags(std::array<uint8_t, kTagSetBytes>& tags, uint16_t& tagged) {
    std::memcpy(tags.data(), TagSet, kTagSetBytes);
    tagged = taggedCount;
}

void PutTags(const std::array<uint8_t, kTagSetBytes>& tags, uint16_t tagged) {
    std::memcpy(TagSet, tags.data(), kTagSetBytes);
    taggedCount = tagged;
}

void DropRedoable() {
    for (const Step& s : redoable) heldBytes -= s.bytes;
    redoable.clear();
}

// The oldest steps go while there are more than the kept number of them and
// more than the kept bytes, or more bytes than ever allowed.
void DropOldest() {
    while (undoable.size() > 1 && ((undoable.size() > kKeptSteps && heldBytes > kKeptBytes) || heldBytes > kMostBytes)) {
        heldBytes -= undoable.front().bytes;
        undoable.pop_front();
    }
}

// Runs changes back or forth with the history's own noting off.
struct Replaying {
    Replaying() { replaying = true; }
    ~Replaying() { replaying = false; }
    Replaying(const Replaying&) = delete;
    Replaying& operator=(const Replaying&) = delete;
};

}  // namespace

void ClearHistory() {
    undoable.clear();
    redoable.clear();
    openStep.reset();
    heldBytes = 0;
}

void BeginStep() {
    openStep = Step{};
    TakeTags(openStep->tagsBefore, openStep->taggedBefore);
}

void EndStep(const std::string& what) {
    if (!openStep) return;
    Step step = std::move(*openStep);
    openStep.reset();
    if (step.changes.empty()) return;
    step.what = what;
    TakeTags(step.tagsAfter, step.taggedAfter);
    step.bytes += 2 * kTagSetBytes;
    DropRedoable();
    heldBytes += step.bytes;
    undoable.push_back(std::move(step));
    DropOldest();
}

int32_t RecordsWrittenInStep() {
    if (!openStep) return 0;
    int32_t written = 0;
    for (const Change& c : openStep->changes)
        if (c.kind == Change::Kind::Write) written += c.count;
    return written;
}

bool UndoStep(StepDone& done) {
    if (undoable.empty()) return false;
    Step step = std::move(undoable.back());
    undoable.pop_back();
    {
        const Replaying quiet;
        for (auto c = step.changes.rbegin(); c != step.changes.rend(); ++c) Undo(*c);
    }
    PutTags(step.tagsBefore, step.taggedBefore);
    done = {step.what, FirstAreaOf(step)};
    redoable.push_back(std::move(step));
    return true;
}

bool RedoStep(StepDone& done) {
    if (redoable.empty()) return false;
    Step step = std::move(redoable.back());
    redoable.pop_back();
    {
        const Replaying quiet;
        for (const Change& c : step.changes) Redo(c);
    }
    PutTags(step.tagsAfter, step.taggedAfter);
    done = {step.what, FirstAreaOf(step)};
    undoable.push_back(std::move(step));
    return true;
}

size_t StepsToUndo() { return undoable.size(); }
size_t StepsToRedo() { return redoable.size(); }
size_t HistoryBytes() { return heldBytes; }

void NoteRecordWrite(int32_t n, const AreaRecord& rec) {
    if (!Noting()) return;
    const int64_t size = FileSizeBytes(AreaFile);
    const int64_t at = static_cast<int64_t>(n) * kRecord;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&rec);
    // A record written right after the last one written, inside the file,
    // joins it: a global change is then one run, undone in a few writes.
    if (!openStep->changes.empty()) {
        Change& last = openStep->changes.back();
        if (last.kind == Change::Kind::Write && last.first + last.count == n && last.sizeBefore == size &&
            at + kRecord <= size && static_cast<int64_t>(last.before.size()) == static_cast<int64_t>(last.count) * kRecord) {
            const std::vector<uint8_t> old = BytesOfFile(at, at + kRecord);
            last.before.insert(last.before.end(), old.begin(), old.end());
            last.after.insert(last.after.end(), bytes, bytes + kRecord);
            ++last.count;
            openStep->bytes += 2 * static_cast<size_t>(kRecord);
            return;
        }
    }
    Change c;
    c.kind = Change::Kind::Write;
    c.first = n;
    c.count = 1;
    c.sizeBefore = size;
    c.savedAt = at;
    c.before = BytesOfFile(at, std::min(size, at + kRecord));
    c.after.assign(bytes, bytes + kRecord);
    Keep(std::move(c));
}

void NoteRecordMove(int32_t from, int32_t count, int32_t to) {
    if (!Noting() || count <= 0 || from == to) return;
    Change c;
    c.kind = Change::Kind::Move;
    c.first = from;
    c.count = count;
    c.to = to;
    c.sizeBefore = FileSizeBytes(AreaFile);
    // The records the run lands on that are not its own: moving up, those
    // above its old end; moving down, those below its old start.
    const int32_t lostFirst = to > from ? std::max(from + count, to) : to;
    const int32_t lostEnd = to > from ? to + count : std::min(from, to + count);
    c.savedAt = static_cast<int64_t>(lostFirst) * kRecord;
    c.before = BytesOfFile(c.savedAt, std::min(c.sizeBefore, static_cast<int64_t>(lostEnd) * kRecord));
    Keep(std::move(c));
}

void NoteFileCut(int64_t position) {
    if (!Noting()) return;
    Change c;
    c.kind = Change::Kind::Cut;
    c.cutAt = position;
    c.sizeBefore = FileSizeBytes(AreaFile);
    c.savedAt = position;
    c.before = BytesOfFile(position, c.sizeBefore);
    Keep(std::move(c));
}

void NoteRecordPermute(const std::vector<int32_t>& order) {
    if (!Noting()) return;
    Change c;
    c.kind = Change::Kind::Permute;
    c.sizeBefore = FileSizeBytes(AreaFile);
    c.order = order;
    Keep(std::move(c));
}
