#include "app/startup.h"

#include "app/browser.h"
#include "app/cache_check.h"
#include "app/host_config.h"
#include "app/screen_template.h"
#include "data/area_file.h"
#include "data/area_index.h"
#include "data/file_copy.h"
#include "data/tag_set.h"
#include "platform/files.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "ui/dialogs.h"
#include "ui/screen_primitives.h"
#include "ui/window_stack.h"

namespace {

// The tags hold 32000 records and the index numbers them in 16 bits: a
// larger area file is refused before anything is copied. One that cannot
// be opened is left for the copy to report.
void RefuseOversizedAreaFile() {
    DataFile dat;
    if (!OpenForReading(dat, HostFileName("FAREAS.DAT"))) return;
    const int64_t records = FileSizeBytes(dat) / static_cast<int64_t>(kAreaRecordSize);
    CloseFile(dat);
    if (records > kMaxAreas) FatalError(7);
}

void StartUp() {
    InitScreen();
    UntagAll();
    colorBuffer = screenBuffer;
    SetCursorShape(0);
    ClearScreen();
    ShowScreenTemplate();
    if (DetectCache() < 0) {
        ShowCacheWarning();
        WaitAnyKey();
        ShowScreenTemplate();
    }
    configPath = LocateConfig();
    if (configPath.empty()) FatalError(1);
    ReadConfig();
    RefuseOversizedAreaFile();
    switch (CopyFile(HostFileName("FAREAS.DAT"), std::string(kWorkCopyName))) {
        case 2: FatalError(2); break;
        case 3: FatalError(3); break;
        case 4: FatalError(5); break;
        default: break;
    }
    if (!OpenAreaFile()) FatalError(3);
    topArea = 1;
    cursorRow = 1;
    taggedCount = 0;
}

void WriteBack() {
    SaveWindow(5, 12, 4, 72);
    DrawBox(5, 12, 75, 14, 0x5D, 0x58, true);
    PutText("Updating area records . . .", 13, 7, 0x5F);
    // The same results name the other file than at start-up: source and
    // destination have changed places.
    switch (CopyFile(std::string(kWorkCopyName), HostFileName("FAREAS.DAT"))) {
        case 2: FatalError(3); break;
        case 3: FatalError(2); break;
        case 4: FatalError(5); break;
        default: break;
    }
    RebuildIndex();
    RestoreWindow();
    RestoreWindow();
    CloseAreaFile();
}

}  // namespace

int RunProgram() {
    StartUp();
    RunBrowser();
    CloseAreaFile();
    if (Confirm(4)) WriteBack();
    SetCursorShape(1);
    textAttr = 0x07;
    ClearScreen();
    return 0;
}

int RunDaxor() {
    if (!StartTerminalBackend()) return 1;
    const int code = RunProgram();
    ExitProgram(code);
}
