// FAREAS.IDX: the board's index from area file names to record numbers,
// written afresh from the work copy after it has been copied back.
#pragma once

// Writes dataPath + "FAREAS.IDX" from the work copy. Expects the AreaFile
// closed and the update box the newest window; leaves the AreaFile open
// again and its own progress box on the window stack.
void RebuildIndex();
