/*
 * Frames a prompt over the screen and reopens its field until Enter or Esc; the window
 * OpenPromptBox saves stays on the stack for the caller to restore.
 */
#include "ui/prompt_box.h"

#include "ui/colors.h"
#include "ui/screen_primitives.h"
#include "ui/window_stack.h"

int PromptLabelCol(const PromptBox& box) { return box.left + 2; }

int PromptRow(const PromptBox& box, int row) { return box.top + row; }

void OpenPromptBox(const PromptBox& box) {
    // One more row and column for the shadow.
    SaveWindow(box.left, box.top, box.rows + 3, box.right - box.left + 1);
    // With the default box the frame spans rows 13 to 15, so the shadow falls on row 16.
    DrawBox(box.left, box.top, box.right, box.top + box.rows + 1, color::PromptFrame, color::PromptEdge, true);
}

void PutPromptLabel(const PromptBox& box, int row, std::string_view label) {
    PutText(std::string(label), PromptRow(box, row), PromptLabelCol(box), color::PromptText);
}

bool AskInPrompt(std::string& text, const FieldSpec& field) {
    do {
        EditField(text, text, field);
    } while (EditExit != exits::Enter && EditExit != exits::Esc);
    SetCursorShape(0);
    return EditExit == exits::Enter;
}
