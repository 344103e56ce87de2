#pragma once

// Edits editRecord on the full-screen form; EditExit 68 (F10) keeps the
// changes, 27 (Esc) leaves the record as it was.
void EditArea();
