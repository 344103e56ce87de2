// Board text in one case: the letters of code page 437 that have two
// cases (ASCII and the accented capitals with a small letter beside them)
// folded to the small one, for a search or a sort that ignores case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// text with its letters in lower case.
std::string FoldCase(std::string_view text);

// One character so.
char FoldedChar(char c);

// The characters of text from position from on so, in place.
void FoldCaseFrom(std::string& text, size_t from);
