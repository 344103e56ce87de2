// The area record editor: every field of one area on a full panel.
#pragma once

// Edits editRecord in place. On return EditExit is 68 (F10: keep the
// changes) or 27 (Esc: editRecord is back as it was at entry), and the
// screen is as it was before.
void EditArea();

// Draws the field panel from editRecord.
void DrawAreaFields();
