/*
 * Reads the mount flags of the working directory's file system.
 */
#include "platform/disk_cache.h"

#include <sys/statvfs.h>

bool CurrentFileSystemWritesThrough() {
    struct statvfs fs;
    if (statvfs(".", &fs) != 0) return false;
    return (fs.f_flag & ST_SYNCHRONOUS) != 0;
}
