/*
 * A constant table of slots describes the editing form for one area record, and the two entry
 * points hand it to the slot engine: one draws the fields, the other runs the whole editor. Both
 * work on the shared editRecord, so a caller fills it before the call and reads the outcome from
 * it and from EditExit. Nothing here touches the area file; storing the record is left to the
 * caller.
 */
#include "editors/area_editor.h"

#include "data/session_state.h"
#include "editors/slot_engine.h"
#include "ui/colors.h"
#include "ui/field_editor.h"

namespace {

// Rows and columns are screen positions, not offsets into the help box. The box frame takes rows
// 19 and 22, so 20 and 21 are the rows it has for text; another row needs a larger helpBottom.
constexpr HelpText kHelp[] = {
    {20, 12, color::HelpKey, "UP, DOWN"}, {20, 22, color::HelpAction, "Move cursor"},
    {21, 12, color::HelpKey, "ENTER"},    {21, 22, color::HelpAction, "Accept changes"},
    {20, 43, color::HelpKey, "F10"},      {20, 48, color::HelpAction, "Exit and save changes"},
    {21, 43, color::HelpKey, "ESC"},      {21, 48, color::HelpAction, "Exit without saving"},
};

// The path slots stand at column 27, where the path loop puts its field.
constexpr Slot kSlots[] = {
    {.kind = SlotKind::Description, .row = 5, .col = 27, .label = "Description  :", .labelCol = 12},
    {.kind = SlotKind::Text, .field = TextField::FileName, .row = 7, .col = 27, .label = "Filename     :",
     .labelCol = 12, .charClass = CharClass::FileName, .upperCase = true},
    {.kind = SlotKind::Text, .field = TextField::ListHeader, .row = 7, .col = 57, .label = "List header  :",
     .labelCol = 42, .charClass = CharClass::FileName, .upperCase = true},
    {.kind = SlotKind::Path, .field = TextField::FbPath, .row = 8, .col = 27, .label = "*.FB? path   :", .labelCol = 12},
    {.kind = SlotKind::Path, .field = TextField::FilesPath, .row = 9, .col = 27, .label = "Files path   :",
     .labelCol = 12},
    {.kind = SlotKind::Text, .field = TextField::ListAcs, .row = 10, .col = 27, .label = "List ACS     :",
     .labelCol = 12, .charClass = CharClass::AnyText},
    {.kind = SlotKind::Text, .field = TextField::NamesAcs, .row = 11, .col = 27, .label = "Names ACS    :",
     .labelCol = 12, .charClass = CharClass::AnyText},
    {.kind = SlotKind::Text, .field = TextField::UploadAcs, .row = 12, .col = 27, .label = "Upload ACS   :",
     .labelCol = 12, .charClass = CharClass::AnyText},
    {.kind = SlotKind::Text, .field = TextField::DownloadAcs, .row = 13, .col = 27, .label = "Download ACS :",
     .labelCol = 12, .charClass = CharClass::AnyText},
    {.kind = SlotKind::Text, .field = TextField::SysopAcs, .row = 14, .col = 27, .label = "SysOp ACS    :",
     .labelCol = 12, .charClass = CharClass::AnyText},
    {.kind = SlotKind::ScanType, .row = 15, .col = 27, .label = "Scan type    :", .labelCol = 12},
    {.kind = SlotKind::ArchiveType, .row = 15, .col = 57, .label = "Archive type :", .labelCol = 42},
    {.kind = SlotKind::Flag, .row = 16, .col = 27, .label = "Flags        : NoRatio [ ]  Visible [ ]  GifSpec [ ]",
     .labelCol = 12, .bit = NoRatio},
    {.kind = SlotKind::Flag, .row = 16, .col = 40, .bit = Visible},
    {.kind = SlotKind::Flag, .row = 16, .col = 53, .bit = GifSpec},
    {.kind = SlotKind::CdRom, .row = 17, .col = 27, .label = "CD-ROM media :", .labelCol = 12},
    {.kind = SlotKind::CdLabel, .row = 17, .col = 57, .label = "CD label     :", .labelCol = 42},
};

// The engine draws cdDisabled unpadded, so its trailing blanks are needed to wipe the end of a
// label that stood there before the CD-ROM bit was cleared.
constexpr SlotPanel kPanel{
    .left = 10,
    .right = 71,
    .helpBottom = 22,
    .help = kHelp,
    .slots = kSlots,
    .cdDisabled = "<disable>    ",
    .testPaths = true,
    .marks = nullptr,
};

}  // namespace

// Paints labels and values only: no frame, no key help, and no saved window to bring back what was
// underneath.
void DrawAreaFields() { DrawSlotPanel(kPanel); }

void EditArea() {
    // The slots write straight into editRecord while the editor runs, so the copy has to be taken
    // before the engine starts.
    const AreaRecord entry = editRecord;
    RunSlotEditor(kPanel);
    if (EditExit == exits::Esc) editRecord = entry;
}
