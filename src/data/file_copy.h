// Byte-exact copy of one board file to another in 2048-byte blocks, with
// its progress in the lower progress box.
#pragma once

#include <string_view>

// 0 copied; 1 same name, nothing done; 2 source not opened; 3 destination
// not created; 4 a block was written short (full disk).
int CopyFile(std::string_view source, std::string_view destination);
