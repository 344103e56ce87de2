#include "app/cache_check.h"

#include "platform/disk_cache.h"
#include "ui/colors.h"
#include "ui/screen_primitives.h"

// Linux always keeps a page cache; what the warning is about is a file
// system mounted to write every change through, which makes each record the
// program writes wait for the disk.
int16_t DetectCache() { return CurrentFileSystemWritesThrough() ? -1 : 1; }

void ShowCacheWarning() {
    DrawBox(10, 4, 71, 18, color::WarningFrame, color::WarningEdge, true);
    PutCentered("* WARNING *", 6, color::WarningText);
    PutCentered("SmartDrv or NCache were not detected!", 8, color::WarningText);
    PutCentered("This program make all data modifications directly on disk.", 10, color::WarningText);
    PutCentered("It is HIGHLY recommended that you install a cache system", 11, color::WarningText);
    PutCentered("before running this program. It will increase the", 12, color::WarningText);
    PutCentered("of the program by 500% or more.", 13, color::WarningText);
    PutCentered("If you are using other cache system that was not detected,", 15, color::WarningText);
    PutCentered("ignore this warning message.", 16, color::WarningText);
}
