// The prompt box of the browser's own keys (find, jump, import): a frame
// over the list boxes with a label and a field on each of its rows.
#pragma once

#include <string>
#include <string_view>

#include "ui/field_editor.h"

struct PromptBox {
    int left = 28;
    int top = 13;
    int right = 78;
    int rows = 1;  // the rows inside the frame
};

// The first cell of a label on row (1 for the first row inside the frame).
int PromptLabelCol(const PromptBox& box);
int PromptRow(const PromptBox& box, int row);

// Saves what the box and its shadow cover and draws it empty.
void OpenPromptBox(const PromptBox& box);

// The label at the start of row, in the prompt's colours.
void PutPromptLabel(const PromptBox& box, int row, std::string_view label);

// Edits text in the field until Enter (true) or Esc (false). The other keys
// that leave a field (Tab, Up, Down, F1, F10) mean nothing here: the field
// stays open.
bool AskInPrompt(std::string& text, const FieldSpec& field);
