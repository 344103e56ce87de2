// Find ("/") and Jump ("#") in the browser: the ways to reach an area of a
// large board without paging to it six areas at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "data/area_record.h"
#include "data/text_fold.h"

// The text of the last search: "/" then Enter on an empty prompt looks for
// it again.
extern std::string lastFindText;


// Whether the area's description (colour codes removed), file name, files
// path or file-list path contains foldedText, a text already through
// FoldCase, in any case.
bool AreaMatches(const AreaRecord& rec, std::string_view foldedText);

// The first of the count areas of the work copy after record `after` that
// matches text, going on from record 0 after the last and ending with
// `after` itself; -1 when none does. Reads the work copy in large blocks.
int32_t FindArea(std::string_view text, int32_t after, int32_t count);

// Puts the browser's cursor on record n, keeping the highlighted row where
// the view allows, and the view on existing records.
void PutCursorOn(int32_t n);

// The browser's "/": asks for a text and moves the cursor to the next area
// that holds it. A search that finds nothing beeps and says so until the
// next key, which does nothing else.
void FindKey();

// The browser's "#": asks for a record number and puts the cursor on that
// area (on the last one for a number past it).
void JumpKey();
