#include "editors/area_editor.h"

#include "ui/field_editor.h"

// Not built yet: leaving at once with Esc keeps the record as it was.
void EditArea() { EditExit = 27; }
