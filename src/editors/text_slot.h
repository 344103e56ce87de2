// A text field of a record edited through the field editor. The record is
// changed only when the text is: a record gone through without an edit
// keeps every byte, a damaged length byte included.
#pragma once

#include <string>

#include "data/short_string.h"
#include "ui/field_editor.h"

template <size_t N>
void EditTextSlot(ShortString<N>& field, int charClass, int col, int row, bool upperCase) {
    const std::string before = Text(field);
    std::string text = before;
    EditField(text, before, charClass, static_cast<int>(N), col, row, 0x17, 0x3B, 177, false, upperCase);
    if (text != before) Assign(field, text);
}

template <size_t N>
void EditColorTextSlot(ShortString<N>& field, int col, int row, int previewCol, int previewRow) {
    const std::string before = Text(field);
    std::string text = before;
    EditColorField(text, before, 1, static_cast<int>(N), col, row, 0x17, 0x3B, 177, false, false, previewCol,
                   previewRow);
    if (text != before) Assign(field, text);
}
