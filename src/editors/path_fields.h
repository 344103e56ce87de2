// The two directory fields of an area (the *.FB? path and the files path):
// their one written form, the test that they name a directory, and the
// creation of a missing one with all its parents.
#pragma once

#include <string>

#include "data/short_string.h"

std::string AddBackslash(const std::string& path);
// The normalisation rule; keepEmpty true leaves an empty path empty (the
// global change editor), false makes it "\" (the area editor). Result cut
// to 40 characters.
std::string NormalizePath(const std::string& path, bool keepEmpty);
bool DirExists(const std::string& path);
// The create question, with the Linux directory a yes makes (linuxPath,
// from NewDirectoryLinuxPath) on the status line while it is up; true for
// any answer but N.
bool AskCreateDir(const std::string& linuxPath);
// The path loop of the area record editor for a 40-character path field at
// column 27 of `row` (fbPath row 8, filesPath row 9): EditField (a Path
// field of 40 cells from column 27, upper case, in the look every field
// has), normalise, DirExists, else AskCreateDir and MakeBoardDirectories
// (platform/new_directories.h), repeat until done. A directory that cannot
// be made is reported in a message box and the field is edited again, as
// after No; on a drive that is not mapped the box comes at once, without
// the question. Esc gives the field back its value
// from the slot's entry and leaves at once, untested. EditExit keeps the
// last field editor's value.
void EditPathField(ShortString<40>& field, int row);
