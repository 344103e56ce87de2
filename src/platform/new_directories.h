// The directories DAXOR makes for a board path (see board_path.h): every
// missing level, named in the case of the board around it. A board copied
// from DOS disks in lower case finds its upper-case paths anyway, since
// lookups ignore case, but a new level made as typed would stand out there
// ("files/NEW") and differ from what every other tool of the board made;
// so the new levels follow the existing entries of the directory they go
// into. The area editor's path fields and the command line make their
// directories through MakeBoardDirectories, so both follow the same rule.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Whether a level made in the Linux directory dir ("" for the current one)
// is named in lower case: every entry of dir whose name holds an ASCII
// letter holds no upper-case one, and at least one entry holds a letter.
// An empty directory, one of digits only, or one that cannot be read gives
// false: the level is then named as typed.
bool NewLevelsInLowerCase(const std::string& dir);

// The absolute Linux path of the directory MakeBoardDirectories would make
// for boardPath, its new levels named as they would be made; the path of
// the directory itself when it exists. nullopt, with the reason in a few
// words, when no directory can be named there: "drive D is not mapped", or
// "the name is not valid" (a NUL byte).
std::optional<std::string> NewDirectoryLinuxPath(std::string_view boardPath, std::string& reason);

// Makes every missing level of boardPath (with or without its trailing
// backslash), where IsExistingDirectory looks for it. The first new level
// takes its case from the existing directory it goes into
// (NewLevelsInLowerCase), and the levels below it the same case, since a
// directory just made has no entries to follow. False, with the reason in
// a few words ("drive D is not mapped", "drive F is not ready", "a file is
// in the way"), when a level cannot be made; the levels made before stay.
// Under a DirectoryListingScope, the listings gain each level made, so
// that a later lookup finds it in whatever case it names it.
bool MakeBoardDirectories(std::string_view boardPath, std::string& reason);

// What MakeBoardDirectories would meet, found by looking only (a dry run):
// false, with its reason, for a drive not mapped or not ready, or a file
// where a level would go. A level refused for want of permission or room
// shows only when it is tried.
bool BoardDirectoriesCouldBeMade(std::string_view boardPath, std::string& reason);
