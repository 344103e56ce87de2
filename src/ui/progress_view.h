// The progress the data layer reports, shown in the lower progress box as
// the design draws it: the box opened for a copy or the index; every
// 2048-byte step of a copied block once it is written, a copy that went
// short stopping at the end of the step in which the disk filled (where a
// copy step by step would have stopped), the step that found the end and
// then the finished bar; for the index the bar after every area; the box
// closed when a copy is done. The index's box stays open: the write-back's
// caller closes it with its own.
#pragma once

#include "data/progress.h"

void ShowInLowerBox(const ProgressNote& note);
