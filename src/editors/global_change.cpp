/*
 * Applies chosen fields of one template record to many area records. GlobalChange resets the
 * template in editRecord and the marks in globalMask, and the slot engine lets the user fill in
 * both. Unless Esc ended the editor, ApplyToAreas walks the area file and calls ApplyGlobal for
 * the chosen areas, which copies the marked slots by going through the same table that drew the
 * form. Both globals are read again for each area, so they must not change until the walk is over.
 */
#include "editors/global_change.h"

#include <cstring>
#include <string>

#include "data/area_file.h"
#include "data/session_state.h"
#include "data/tag_set.h"
#include "editors/slot_engine.h"
#include "ui/colors.h"
#include "ui/dialogs.h"
#include "ui/field_editor.h"
#include "ui/window_stack.h"

// Cleared when GlobalChange starts, not when it ends, so the marks of the last run stay here and a
// direct call of ApplyGlobal acts on them.
uint16_t globalMask = 0;

namespace {

constexpr HelpText kHelp[] = {
    {20, 10, color::HelpKey, "UP, DOWN"}, {20, 20, color::HelpAction, "Move cursor"},
    {21, 10, color::HelpKey, "ENTER"},    {21, 20, color::HelpAction, "Change/Accept changes"},
    {22, 10, color::HelpKey, "TAB"},      {22, 20, color::HelpAction, "Toggle tag for Global Change"},
    {20, 42, color::HelpKey, "F10"},      {20, 47, color::HelpAction, "Process changes"},
    {21, 42, color::HelpKey, "ESC"},      {21, 47, color::HelpAction, "Abort changes"},
};

// File names are never changed globally: there is no slot for them. The
// order of the slots is also the order in which ApplyGlobal copies.
constexpr Slot kSlots[] = {
    {.kind = SlotKind::Description, .row = 5, .col = 29, .label = "[ ] Description  :", .labelCol = 10,
     .markBit = mask::Description},
    {.kind = SlotKind::Text, .field = TextField::ListHeader, .row = 7, .col = 29, .label = "[ ] List header  :",
     .labelCol = 10, .charClass = CharClass::FileName, .upperCase = true, .markBit = mask::ListHeader},
    {.kind = SlotKind::Path, .field = TextField::FbPath, .row = 8, .col = 29, .label = "[ ] *.FB? path   :",
     .labelCol = 10, .markBit = mask::FbPath},
    {.kind = SlotKind::Path, .field = TextField::FilesPath, .row = 9, .col = 29, .label = "[ ] Files path   :",
     .labelCol = 10, .markBit = mask::FilesPath},
    {.kind = SlotKind::Text, .field = TextField::ListAcs, .row = 10, .col = 29, .label = "[ ] List ACS     :",
     .labelCol = 10, .charClass = CharClass::AnyText, .markBit = mask::ListAcs},
    {.kind = SlotKind::Text, .field = TextField::NamesAcs, .row = 11, .col = 29, .label = "[ ] Names ACS    :",
     .labelCol = 10, .charClass = CharClass::AnyText, .markBit = mask::NamesAcs},
    {.kind = SlotKind::Text, .field = TextField::UploadAcs, .row = 12, .col = 29, .label = "[ ] Upload ACS   :",
     .labelCol = 10, .charClass = CharClass::AnyText, .markBit = mask::UploadAcs},
    {.kind = SlotKind::Text, .field = TextField::DownloadAcs, .row = 13, .col = 29, .label = "[ ] Download ACS :",
     .labelCol = 10, .charClass = CharClass::AnyText, .markBit = mask::DownloadAcs},
    {.kind = SlotKind::Text, .field = TextField::SysopAcs, .row = 14, .col = 29, .label = "[ ] SysOp ACS    :",
     .labelCol = 10, .charClass = CharClass::AnyText, .markBit = mask::SysopAcs},
    {.kind = SlotKind::ScanType, .row = 15, .col = 29, .label = "[ ] Scan type    :", .labelCol = 10,
     .markBit = mask::ScanType},
    {.kind = SlotKind::ArchiveType, .row = 15, .col = 61, .label = "[ ] Archive type :", .labelCol = 42,
     .markBit = mask::ArchiveType},
    // The three flags share one mark.
    {.kind = SlotKind::Flag, .row = 16, .col = 29, .label = "[ ] Flags        : NoRatio [ ]  Visible [ ]  GifSpec [ ]",
     .labelCol = 10, .bit = NoRatio, .markBit = mask::Flags},
    {.kind = SlotKind::Flag, .row = 16, .col = 42, .bit = Visible, .markBit = mask::Flags},
    {.kind = SlotKind::Flag, .row = 16, .col = 55, .bit = GifSpec, .markBit = mask::Flags},
    {.kind = SlotKind::CdRom, .row = 17, .col = 29, .label = "[ ] CD-ROM media :", .labelCol = 10,
     .markBit = mask::CdRomBit},
    {.kind = SlotKind::CdLabel, .row = 17, .col = 61, .label = "[ ] CD label     :", .labelCol = 42,
     .markBit = mask::CdLabel},
};

// Tab flips bits in globalMask through the marks pointer. Mark and value are independent: typing
// into a slot does not mark it, and a slot marked but left empty empties that field in the chosen
// areas.
constexpr SlotPanel kPanel{
    .left = 8,
    .right = 73,
    .helpBottom = 23,
    .help = kHelp,
    .slots = kSlots,
    .cdDisabled = "<disable>  ",
    .testPaths = false,
    .marks = &globalMask,
};

void SetBit(uint8_t& flags, uint8_t bit, bool set) {
    // The other bits must survive, because the flags and the CD-ROM bit share one byte: with flags
    // 5, clearing bit 4 gives 5 & ~4 = 1. The operators work on int, hence the cast back.
    flags = static_cast<uint8_t>(set ? flags | bit : flags & ~bit);
}

// Copies the template's value of slot s into rec; false when it copies
// nothing (the CD label goes only with the CD-ROM bit).
bool CopySlot(const Slot& s, const AreaRecord& t, AreaRecord& rec) {
    switch (s.kind) {
        case SlotKind::Text:
        case SlotKind::Path: {
            // The text passes through a string because each WithTextField call reveals the field's
            // type only inside its own lambda.
            std::string text;
            WithTextField(t, s.field, [&](const auto& f) { text = Text(f); });
            WithTextField(rec, s.field, [&](auto& f) { Assign(f, text); });
            return true;
        }
        case SlotKind::Description: Assign(rec.description, Text(t.description)); return true;
        case SlotKind::ArchiveType: Assign(rec.archiveType, Text(t.archiveType)); return true;
        case SlotKind::ScanType: rec.scanType = t.scanType; return true;
        // A clear bit is copied as well as a set one. As the three flags share a mark, a template
        // with only NoRatio set also clears Visible and GifSpec in the record.
        case SlotKind::Flag: SetBit(rec.areaFlags, s.bit, (t.areaFlags & s.bit) != 0); return true;
        case SlotKind::CdRom: SetBit(rec.areaFlags, CdRom, (t.areaFlags & CdRom) != 0); return true;
        case SlotKind::CdLabel:
            // This looks at the CD-ROM slot's mark, not at the bit in the template.
            if (!(globalMask & mask::CdRomBit)) return false;
            Assign(rec.cdLabel, Text(t.cdLabel));
            return true;
    }
    return false;
}

void ApplyToAreas() {
    OpenProgress(ProgressBox::Upper);
    const int32_t n = AreaCount();
    ShowProgress(0, n - 1, kUpperBar);
    for (int32_t i = 0; i < n; ++i) {
        ShowProgress(i, n - 1, kUpperBar);
        // The tags are read throughout the walk, so they may be dropped only after it: a
        // taggedCount of 0 partway would make every remaining area count as chosen.
        if (taggedCount == 0 || IsTagged(i)) ApplyGlobal(i);
    }
    RestoreWindow();
    UntagAll();
    taggedCount = 0;
}

}  // namespace

void DrawGlobalFields() { DrawSlotPanel(kPanel); }

void ApplyGlobal(int32_t i) {
    AreaRecord rec;
    // Starting from the stored record is what lets unmarked fields keep their own values.
    ReadAreaAt(i, rec);
    bool copied = false;
    // CopySlot has to stand left of the ||. With copied first, short-circuiting would skip every
    // marked slot after the first one that copied something.
    for (const Slot& s : kSlots)
        if (globalMask & s.markBit) copied = CopySlot(s, editRecord, rec) || copied;
    if (copied) WriteAreaAt(i, rec);
}

void GlobalChange() {
    globalMask = 0;
    // Clearing the raw bytes is valid only while AreaRecord remains a plain, trivially copyable
    // type.
    std::memset(&editRecord, 0, sizeof editRecord);
    // Must follow the memset. The template then starts at "Default OFF"; a zero would show as
    // "Default ON".
    editRecord.scanType = 1;
    RunSlotEditor(kPanel);
    // Esc leaves the area file and the tags alone. F10 without any mark still makes the walk,
    // writes no record and drops the tags.
    if (EditExit != exits::Esc) ApplyToAreas();
}
