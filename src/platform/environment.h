// The process environment and the path searches built on it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The variable's value; "" when it is not set.
std::string GetEnvironment(std::string_view name);

// Looks for a file first as name (relative to the current directory), then
// in each directory of list, in order. Entries are separated by ":" as in
// PATH or by ";" as on DOS; empty entries are skipped. A directory of the
// name does not count. The name's case may differ on disk (the board came
// from DOS): the returned path then carries the name as it is on disk.
// "" when no candidate is a regular file. With tried, each candidate looked
// at is added to it, in order, as built (the last one is the hit when the
// result is not "").
std::string SearchFile(std::string_view name, std::string_view list, std::vector<std::string>* tried = nullptr);

// The absolute form of path: the current directory in front of a relative
// one, "." and ".." resolved by the text alone, repeated and trailing
// slashes dropped. The case stays as written: on Linux another case names
// another file.
std::string ExpandPath(std::string_view path);
