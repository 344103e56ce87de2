// Whether changes reach the disk at once. Linux always keeps a page cache;
// what matters to the sysop is a file system mounted "sync", on which every
// record written waits for the disk and a long operation crawls.
#pragma once

// True when the file system of the current directory is mounted
// synchronously; false otherwise and when that cannot be told.
bool CurrentFileSystemWritesThrough();
