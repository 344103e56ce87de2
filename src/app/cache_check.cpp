#include "app/cache_check.h"

#include "platform/disk_cache.h"
#include "ui/screen_primitives.h"

// Linux always keeps a page cache; what the warning is about is a file
// system mounted to write every change through, which makes each record the
// program writes wait for the disk.
int16_t DetectCache() { return CurrentFileSystemWritesThrough() ? -1 : 1; }

void ShowCacheWarning() {
    DrawBox(10, 4, 71, 18, 0x4C, 0x48, true);
    PutCentered("* WARNING *", 6, 0x4F);
    PutCentered("SmartDrv or NCache were not detected!", 8, 0x4F);
    PutCentered("This program make all data modifications directly on disk.", 10, 0x4F);
    PutCentered("It is HIGHLY recommended that you install a cache system", 11, 0x4F);
    PutCentered("before running this program. It will increase the", 12, 0x4F);
    PutCentered("of the program by 500% or more.", 13, 0x4F);
    PutCentered("If you are using other cache system that was not detected,", 15, 0x4F);
    PutCentered("ignore this warning message.", 16, 0x4F);
}
