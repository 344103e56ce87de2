// The archive type of both editors: the hint box around the field, and the
// F1 pick list of the extensions of the board's archivers in ARCHIVE.DAT.
#pragma once

void PickArchiveType(int menuCol);             // works on editRecord.archiveType (src/app/browser.h)
void ArchiveTypeSlot(int fieldCol, int menuCol); // the whole archive-type slot, F1 list included
