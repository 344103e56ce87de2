#include "editors/global_change.h"

#include <cstring>
#include <string>

#include "app/browser.h"
#include "data/area_file.h"
#include "data/tag_set.h"
#include "editors/archive_pick.h"
#include "editors/path_fields.h"
#include "editors/text_slot.h"
#include "editors/toggle_slots.h"
#include "ui/dialogs.h"
#include "ui/field_editor.h"
#include "ui/screen_primitives.h"
#include "ui/window_stack.h"

uint16_t globalMask = 0;

namespace {

constexpr int kValueCol = 29;
constexpr uint8_t kFlagBits = NoRatio | Visible | GifSpec;

// The mask bit of each slot 1..16 (the three flag slots share one).
constexpr uint16_t kSlotBits[17] = {0,
                                    mask::Description, mask::ListHeader,  mask::FbPath,   mask::FilesPath,
                                    mask::ListAcs,     mask::NamesAcs,    mask::UploadAcs, mask::DownloadAcs,
                                    mask::SysopAcs,    mask::ScanType,    mask::ArchiveType, mask::Flags,
                                    mask::Flags,       mask::Flags,       mask::CdRomBit,  mask::CdLabel};

void DrawKeyHelp() {
    PutText("UP, DOWN", 20, 10, 0x1F);
    PutText("Move cursor", 20, 20, 0x17);
    PutText("ENTER", 21, 10, 0x1F);
    PutText("Change/Accept changes", 21, 20, 0x17);
    PutText("TAB", 22, 10, 0x1F);
    PutText("Toggle tag for Global Change", 22, 20, 0x17);
    PutText("F10", 20, 42, 0x1F);
    PutText("Process changes", 20, 47, 0x17);
    PutText("ESC", 21, 42, 0x1F);
    PutText("Abort changes", 21, 47, 0x17);
}

void PutSelection(uint16_t bit, int row, int col, uint8_t attr = 0x1A) {
    PutText(Mark((globalMask & bit) != 0), row, col, attr);
}

void DrawCdRow(const AreaRecord& t) {
    const bool cd = (t.areaFlags & CdRom) != 0;
    PutLabel("[ ] CD-ROM media :", 17, 10);
    PutText(cd ? "YES" : "NO ", 17, kValueCol, 0x1B);
    PutText("[ ] CD label     :", 17, 42, cd ? 0x1F : 0x17);
    if (!cd) PutText("<disable>  ", 17, 61, 0x13);
    else if (IsEmpty(t.cdLabel)) PutText("<none>     ", 17, 61, 0x13);
    else PutValue(t.cdLabel, 17, 61);
}

void DrawSelections(bool cd) {
    const int rows[] = {5, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 10; ++i) PutSelection(static_cast<uint16_t>(1u << i), rows[i], 11);
    PutSelection(mask::Flags, 16, 11);
    PutSelection(mask::CdRomBit, 17, 11);
    PutSelection(mask::ArchiveType, 15, 43);
    PutSelection(mask::CdLabel, 17, 43, cd ? 0x1A : 0x12);
}

// An empty path stays empty here; no directory is tested or created.
void EditGlobalPath(ShortString<40>& field, int row) {
    EditTextSlot(field, 4, kValueCol, row, true);
    const std::string normal = NormalizePath(Text(field), true);
    if (normal != Text(field)) Assign(field, normal);
}

int LastSlot() { return (editRecord.areaFlags & CdRom) ? 16 : 15; }

void RunSlot(int slot) {
    AreaRecord& t = editRecord;
    switch (slot) {
        case 1: EditColorTextSlot(t.description, kValueCol, 5, kValueCol, 6); break;
        case 2: EditTextSlot(t.listHeader, 2, kValueCol, 7, true); break;
        case 3: EditGlobalPath(t.fbPath, 8); break;
        case 4: EditGlobalPath(t.filesPath, 9); break;
        case 5: EditTextSlot(t.listAcs, 1, kValueCol, 10, false); break;
        case 6: EditTextSlot(t.namesAcs, 1, kValueCol, 11, false); break;
        case 7: EditTextSlot(t.uploadAcs, 1, kValueCol, 12, false); break;
        case 8: EditTextSlot(t.downloadAcs, 1, kValueCol, 13, false); break;
        case 9: EditTextSlot(t.sysopAcs, 1, kValueCol, 14, false); break;
        case 10: ScanTypeSlot(t.scanType, kValueCol, 15); break;
        case 11: ArchiveTypeSlot(61, 60); break;
        case 12: FlagToggleSlot(t.areaFlags, NoRatio, "NoRatio", 29, 38, 16, true); break;
        case 13: FlagToggleSlot(t.areaFlags, Visible, "Visible", 42, 51, 16, true); break;
        case 14: FlagToggleSlot(t.areaFlags, GifSpec, "GifSpec", 55, 64, 16, true); break;
        case 15: CdRomSlot(t.areaFlags, kValueCol, 17); break;
        default: EditTextSlot(t.cdLabel, 2, 61, 17, false); break;
    }
}

// Returns false when the operator left with Esc.
bool EditTemplate() {
    SaveWindow(8, 4, 22, 66);
    DrawBox(8, 4, 73, 18, 0x19, 0x18, true);
    DrawBox(8, 19, 73, 23, 0x19, 0x18, true);
    DrawKeyHelp();
    int slot = 1;
    do {
        DrawGlobalFields();
        RunSlot(slot);
        if (EditExit == 9) globalMask ^= kSlotBits[slot];
        else if (EditExit == 72) --slot;
        else if (EditExit == 13 || EditExit == 80) ++slot;
        if (slot > LastSlot()) slot = 1;
        if (slot < 1) slot = LastSlot();
    } while (EditExit != 27 && EditExit != 68);
    RestoreWindow();
    return EditExit != 27;
}

template <size_t N>
void CopyWhenMarked(uint16_t bit, ShortString<N>& to, const ShortString<N>& from, bool& copied) {
    if (!(globalMask & bit)) return;
    Assign(to, Text(from));
    copied = true;
}

void ApplyToAreas() {
    OpenProgress(1);
    const int32_t n = AreaCount();
    ShowProgress(0, n - 1, 17, 11, 0x0B, 0x43, 1);
    for (int32_t i = 0; i < n; ++i) {
        ShowProgress(i, n - 1, 17, 11, 0x0B, 0x43, 1);
        if (taggedCount == 0 || IsTagged(i)) ApplyGlobal(i);
    }
    RestoreWindow();
    UntagAll();
    taggedCount = 0;
}

}  // namespace

void DrawGlobalFields() {
    const AreaRecord& t = editRecord;
    PutLabel("[ ] Description  :", 5, 10);
    PutValue(t.description, 5, kValueCol);
    DrawColourPreview(Text(t.description), kValueCol, 6);
    PutLabel("[ ] List header  :", 7, 10);
    PutValue(t.listHeader, 7, kValueCol);
    PutLabel("[ ] *.FB? path   :", 8, 10);
    PutValue(t.fbPath, 8, kValueCol);
    PutLabel("[ ] Files path   :", 9, 10);
    PutValue(t.filesPath, 9, kValueCol);
    PutLabel("[ ] List ACS     :", 10, 10);
    PutValue(t.listAcs, 10, kValueCol);
    PutLabel("[ ] Names ACS    :", 11, 10);
    PutValue(t.namesAcs, 11, kValueCol);
    PutLabel("[ ] Upload ACS   :", 12, 10);
    PutValue(t.uploadAcs, 12, kValueCol);
    PutLabel("[ ] Download ACS :", 13, 10);
    PutValue(t.downloadAcs, 13, kValueCol);
    PutLabel("[ ] SysOp ACS    :", 14, 10);
    PutValue(t.sysopAcs, 14, kValueCol);
    PutLabel("[ ] Scan type    :", 15, 10);
    if (const char* text = ScanTypeText(t.scanType)) PutText(text, 15, kValueCol, 0x1B);
    PutLabel("[ ] Archive type :", 15, 42);
    PutValue(t.archiveType, 15, 61);
    PutLabel("[ ] Flags        : NoRatio [ ]  Visible [ ]  GifSpec [ ]", 16, 10);
    PutText(Mark(t.areaFlags & NoRatio), 16, 38, 0x1B);
    PutText(Mark(t.areaFlags & Visible), 16, 51, 0x1B);
    PutText(Mark(t.areaFlags & GifSpec), 16, 64, 0x1B);
    DrawCdRow(t);
    DrawSelections((t.areaFlags & CdRom) != 0);
}

void ApplyGlobal(int32_t i) {
    const AreaRecord& t = editRecord;
    AreaRecord rec;
    ReadAreaAt(i, rec);
    bool copied = false;
    CopyWhenMarked(mask::Description, rec.description, t.description, copied);
    CopyWhenMarked(mask::ListHeader, rec.listHeader, t.listHeader, copied);
    CopyWhenMarked(mask::FbPath, rec.fbPath, t.fbPath, copied);
    CopyWhenMarked(mask::FilesPath, rec.filesPath, t.filesPath, copied);
    CopyWhenMarked(mask::ListAcs, rec.listAcs, t.listAcs, copied);
    CopyWhenMarked(mask::NamesAcs, rec.namesAcs, t.namesAcs, copied);
    CopyWhenMarked(mask::UploadAcs, rec.uploadAcs, t.uploadAcs, copied);
    CopyWhenMarked(mask::DownloadAcs, rec.downloadAcs, t.downloadAcs, copied);
    CopyWhenMarked(mask::SysopAcs, rec.sysopAcs, t.sysopAcs, copied);
    if (globalMask & mask::ScanType) {
        rec.scanType = t.scanType;
        copied = true;
    }
    CopyWhenMarked(mask::ArchiveType, rec.archiveType, t.archiveType, copied);
    if (globalMask & mask::Flags) {
        rec.areaFlags = static_cast<uint8_t>((rec.areaFlags & ~kFlagBits) | (t.areaFlags & kFlagBits));
        copied = true;
    }
    if (globalMask & mask::CdRomBit) {
        rec.areaFlags = static_cast<uint8_t>((rec.areaFlags & ~CdRom) | (t.areaFlags & CdRom));
        copied = true;
        // The label goes only with the CD-ROM bit.
        if (globalMask & mask::CdLabel) Assign(rec.cdLabel, Text(t.cdLabel));
    }
    if (copied) WriteAreaAt(i, rec);
}

void GlobalChange() {
    globalMask = 0;
    std::memset(&editRecord, 0, sizeof editRecord);
    editRecord.scanType = 1;
    if (EditTemplate()) ApplyToAreas();
}
