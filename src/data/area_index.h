// FAREAS.IDX: the board's index from area file names to record numbers,
// written afresh from the work copy after it has been copied back.
#pragma once

#include "platform/files.h"

// Writes dataPath + "FAREAS.IDX" afresh, the way found at start-up, from the
// records of the open AreaFile (the work copy the session edited, never
// reopened by name). Expects the update box the newest window; leaves its
// own progress box on the window stack.
void RebuildIndex(WriteWay way = WriteWay::Replace);
