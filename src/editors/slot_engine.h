// The slot loop both record editors run. An editor is a table: one row per
// slot that can take the focus, in focus order, saying which field of
// editRecord it edits, where it stands and how it is edited. The engine
// draws the panel from the table before every slot and runs the slot that
// has the focus, so that a fix to a slot is made once for both editors.
#pragma once

#include <cstdint>
#include <span>

#include "data/area_record.h"
#include "ui/field_editor.h"

// How a slot edits its field and how the panel shows it. The kinds that
// name no TextField edit the one field they are named after.
enum class SlotKind : uint8_t {
    Text,         // a text field in the field editor
    Description,  // the description in the colour field editor, its preview one row below
    Path,         // a directory field, normalised after the edit
    ArchiveType,  // the hint box, the field and the F1 pick list
    ScanType,     // Enter or Space steps the scan type
    Flag,         // Enter or Space flips one bit of areaFlags
    CdRom,        // Enter or Space flips the CD-ROM bit, shown as YES or NO
    CdLabel,      // the CD label, which takes the focus only while the CD-ROM bit is set
};

// The text fields of AreaRecord a Text or Path slot can name.
enum class TextField : uint8_t {
    FileName,
    ListHeader,
    FbPath,
    FilesPath,
    ListAcs,
    NamesAcs,
    UploadAcs,
    DownloadAcs,
    SysopAcs,
};

// The text field f of r (an AreaRecord, const or not), handed to fn as the
// ShortString it is.
template <class Record, class Fn>
void WithTextField(Record& r, TextField f, Fn&& fn) {
    switch (f) {
        case TextField::FileName: fn(r.fileName); return;
        case TextField::ListHeader: fn(r.listHeader); return;
        case TextField::FbPath: fn(r.fbPath); return;
        case TextField::FilesPath: fn(r.filesPath); return;
        case TextField::ListAcs: fn(r.listAcs); return;
        case TextField::NamesAcs: fn(r.namesAcs); return;
        case TextField::UploadAcs: fn(r.uploadAcs); return;
        case TextField::DownloadAcs: fn(r.downloadAcs); return;
        case TextField::SysopAcs: fn(r.sysopAcs); return;
    }
}

// One row of an editor's table.
struct Slot {
    SlotKind kind;
    TextField field = TextField::FileName;       // Text and Path slots
    int row = 0;
    int col = 0;                                 // the value's first cell; for a flag, its name's
    const char* label = nullptr;                 // in color::Label; null when an earlier slot's label covers this one
    int labelCol = 0;                            // the label's first cell on the same row
    CharClass charClass = CharClass::Printable;  // Text slots; the other kinds have their field's own
    bool upperCase = false;                      // Text slots
    uint8_t bit = 0;                             // Flag slots: NoRatio, Visible or GifSpec
    uint16_t markBit = 0;                        // the editor's mark that Tab flips in this slot (see SlotPanel::marks)
};

// A line of the key help box.
struct HelpText {
    int row;
    int col;
    uint8_t attr;
    const char* text;
};

// One editor: its window, its slots and the few things in which the two
// editors differ.
struct SlotPanel {
    int left;        // the panel box runs from left to right over rows 4..18,
    int right;       // the key help box below it from row 19 to helpBottom
    int helpBottom;
    std::span<const HelpText> help;
    // In focus order, starting with slot 1. A CD label slot comes last: it
    // can take the focus only while editRecord's CD-ROM bit is set.
    std::span<const Slot> slots;
    // What the CD label shows while the CD-ROM bit is clear.
    const char* cdDisabled;
    // Path slots test the directory and offer to create it, and an empty
    // path becomes "\"; otherwise an empty path stays empty and nothing is
    // tested.
    bool testPaths;
    // Field marks, when the editor has them: each labelled slot shows its
    // markBit in the brackets that start its label, and Tab in any slot
    // flips that slot's bit and keeps the focus (in a flag slot too). Null:
    // Tab is a key like any other, and moves on from a flag slot.
    uint16_t* marks;
};

// Draws every slot's label and value from editRecord.
void DrawSlotPanel(const SlotPanel& panel);

// Opens the editor's window with its key help, runs the slots on
// editRecord from slot 1 until EditExit is Esc or F10, and closes the
// window. Up goes to the slot before, Enter and Down to the one after,
// round from the last slot to the first and back; any other exit runs the
// same slot again.
void RunSlotEditor(const SlotPanel& panel);
