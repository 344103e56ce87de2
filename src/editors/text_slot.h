// A text field of a record edited through the field editor. The record is
// changed only when the text is: a record gone through without an edit
// keeps every byte, a damaged length byte included.
#pragma once

#include <string>

#include "data/short_string.h"
#include "ui/field_editor.h"

// The field is as long as the record's field: spec's maxLength is taken
// from it.
template <size_t N>
void EditTextSlot(ShortString<N>& field, FieldSpec spec) {
    spec.maxLength = static_cast<int>(N);
    const std::string before = Text(field);
    std::string text = before;
    EditField(text, before, spec);
    if (text != before) Assign(field, text);
}

template <size_t N>
void EditColorTextSlot(ShortString<N>& field, FieldSpec spec, int previewCol, int previewRow) {
    spec.maxLength = static_cast<int>(N);
    const std::string before = Text(field);
    std::string text = before;
    EditColorField(text, before, spec, previewCol, previewRow);
    if (text != before) Assign(field, text);
}
