#include "editors/area_editor.h"

#include <string>

#include "app/browser.h"
#include "editors/archive_pick.h"
#include "editors/path_fields.h"
#include "editors/text_slot.h"
#include "editors/toggle_slots.h"
#include "ui/field_editor.h"
#include "ui/screen_primitives.h"
#include "ui/window_stack.h"

namespace {

constexpr int kValueCol = 27;

void DrawKeyHelp() {
    PutText("UP, DOWN", 20, 12, 0x1F);
    PutText("Move cursor", 20, 22, 0x17);
    PutText("ENTER", 21, 12, 0x1F);
    PutText("Accept changes", 21, 22, 0x17);
    PutText("F10", 20, 43, 0x1F);
    PutText("Exit and save changes", 20, 48, 0x17);
    PutText("ESC", 21, 43, 0x1F);
    PutText("Exit without saving", 21, 48, 0x17);
}

void DrawCdRow(const AreaRecord& r) {
    const bool cd = (r.areaFlags & CdRom) != 0;
    PutLabel("CD-ROM media :", 17, 12);
    PutText(cd ? "YES" : "NO ", 17, kValueCol, 0x1B);
    PutText("CD label     :", 17, 42, cd ? 0x1F : 0x17);
    if (!cd) PutText("<disable>    ", 17, 57, 0x13);
    else if (IsEmpty(r.cdLabel)) PutText("<none>     ", 17, 57, 0x13);
    else PutValue(r.cdLabel, 17, 57);
}

// The slots with focus 1..17; 17, the CD label, only with the CD-ROM bit.
int LastSlot() { return (editRecord.areaFlags & CdRom) ? 17 : 16; }

void RunSlot(int slot) {
    AreaRecord& r = editRecord;
    switch (slot) {
        case 1: EditColorTextSlot(r.description, kValueCol, 5, kValueCol, 6); break;
        case 2: EditTextSlot(r.fileName, 2, kValueCol, 7, true); break;
        case 3: EditTextSlot(r.listHeader, 2, 57, 7, true); break;
        case 4: EditPathField(r.fbPath, 8); break;
        case 5: EditPathField(r.filesPath, 9); break;
        case 6: EditTextSlot(r.listAcs, 1, kValueCol, 10, false); break;
        case 7: EditTextSlot(r.namesAcs, 1, kValueCol, 11, false); break;
        case 8: EditTextSlot(r.uploadAcs, 1, kValueCol, 12, false); break;
        case 9: EditTextSlot(r.downloadAcs, 1, kValueCol, 13, false); break;
        case 10: EditTextSlot(r.sysopAcs, 1, kValueCol, 14, false); break;
        case 11: ScanTypeSlot(r.scanType, kValueCol, 15); break;
        case 12: ArchiveTypeSlot(57, 56); break;
        case 13: FlagToggleSlot(r.areaFlags, NoRatio, "NoRatio", 27, 36, 16, false); break;
        case 14: FlagToggleSlot(r.areaFlags, Visible, "Visible", 40, 49, 16, false); break;
        case 15: FlagToggleSlot(r.areaFlags, GifSpec, "GifSpec", 53, 62, 16, false); break;
        case 16: CdRomSlot(r.areaFlags, kValueCol, 17); break;
        default: EditTextSlot(r.cdLabel, 2, 57, 17, false); break;
    }
}

}  // namespace

void DrawAreaFields() {
    const AreaRecord& r = editRecord;
    PutLabel("Description  :", 5, 12);
    PutValue(r.description, 5, kValueCol);
    DrawColourPreview(Text(r.description), kValueCol, 6);
    PutLabel("Filename     :", 7, 12);
    PutValue(r.fileName, 7, kValueCol);
    PutLabel("List header  :", 7, 42);
    PutValue(r.listHeader, 7, 57);
    PutLabel("*.FB? path   :", 8, 12);
    PutValue(r.fbPath, 8, kValueCol);
    PutLabel("Files path   :", 9, 12);
    PutValue(r.filesPath, 9, kValueCol);
    PutLabel("List ACS     :", 10, 12);
    PutValue(r.listAcs, 10, kValueCol);
    PutLabel("Names ACS    :", 11, 12);
    PutValue(r.namesAcs, 11, kValueCol);
    PutLabel("Upload ACS   :", 12, 12);
    PutValue(r.uploadAcs, 12, kValueCol);
    PutLabel("Download ACS :", 13, 12);
    PutValue(r.downloadAcs, 13, kValueCol);
    PutLabel("SysOp ACS    :", 14, 12);
    PutValue(r.sysopAcs, 14, kValueCol);
    PutLabel("Scan type    :", 15, 12);
    if (const char* text = ScanTypeText(r.scanType)) PutText(text, 15, kValueCol, 0x1B);
    PutLabel("Archive type :", 15, 42);
    PutValue(r.archiveType, 15, 57);
    PutLabel("Flags        : NoRatio [ ]  Visible [ ]  GifSpec [ ]", 16, 12);
    PutText(Mark(r.areaFlags & NoRatio), 16, 36, 0x1B);
    PutText(Mark(r.areaFlags & Visible), 16, 49, 0x1B);
    PutText(Mark(r.areaFlags & GifSpec), 16, 62, 0x1B);
    DrawCdRow(r);
}

void EditArea() {
    SaveWindow(10, 4, 22, 62);
    DrawBox(10, 4, 71, 18, 0x19, 0x18, true);
    DrawBox(10, 19, 71, 22, 0x19, 0x18, true);
    DrawKeyHelp();
    const AreaRecord entry = editRecord;
    int slot = 1;
    do {
        DrawAreaFields();
        RunSlot(slot);
        if (EditExit == 72) --slot;
        else if (EditExit == 13 || EditExit == 80) ++slot;
        if (slot > LastSlot()) slot = 1;
        if (slot < 1) slot = LastSlot();
    } while (EditExit != 27 && EditExit != 68);
    RestoreWindow();
    if (EditExit == 27) editRecord = entry;
}
