// Board paths (DOS style: drive letter, backslashes, any case, code page
// 437) mapped onto the Linux file system. The sysop tells which directory
// stands for which drive in DAXOR_DRIVES, e.g. "C=/srv/bbs;D=/mnt/cdrom".
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The directory each drive letter stands for; "" when the letter is not
// mapped. Directories are kept without a trailing slash (except "/").
struct DriveMap {
    std::array<std::string, 26> root;
};

// An entry of DAXOR_DRIVES that is not used, as written, and why not:
// "blanks around the letter or the '=' (write C=/srv)".
struct DriveMapProblem {
    std::string entry;
    std::string why;
    bool overridden = false;  // a sound entry that a later one for its letter replaces
};

// Reads "L=/dir" entries separated by ";" into map. An entry that is not a
// letter, "=" and an absolute directory is skipped, and so is one whose
// directory holds ":L=" (a ':' typed for the ';' between two entries); a
// later entry for the same letter wins. Each entry skipped or overridden
// is in the result, in order, so that the sysop can be told: the sound
// entries apply all the same.
std::vector<DriveMapProblem> ParseDriveMap(std::string_view value, DriveMap& map);

// The line that tells the sysop of one: "DAXOR_DRIVES: 'C = /srv' is not
// used: ...".
std::string DriveMapProblemLine(const DriveMapProblem& problem);

// The problems of DAXOR_DRIVES as it is now, as lines.
std::vector<std::string> DriveMapProblemLines();

// The map as DAXOR_DRIVES gives it now.
DriveMap DrivesFromEnvironment();

// The root of the drive the current directory lies on: the mapped directory
// that contains it (the longest when drives are nested), or "/" when none.
std::string CurrentDriveRoot();

// The working directory as the board writes it, which MapBoardPath resolves
// back: "C:\BBS\WORK" (letter in capitals, names as they are on disk) inside
// a mapped drive, "C:\" at its root; outside every drive the POSIX path with
// backslashes ("\home\sysop", "\" for /), a leading backslash there meaning
// the root "/". "" when the directory has no such name: it is gone, or a
// name in it holds a backslash or a character code page 437 lacks.
std::string CurrentBoardDirectory();

// The POSIX path for a board path, ready for open(2); nullopt for a drive
// that is not mapped (as a missing drive on DOS) or a name with a NUL byte.
//  - "C:\X" starts at the root of drive C, "C:X" at its current directory
//    (the current directory when that lies on C, else C's root), "\X" at
//    the root of the current drive, "X" at the current directory.
//  - A leading "/" makes an absolute POSIX path; elsewhere "/" separates
//    names as "\" does.
//  - Each name that exists is used as it is on disk, whatever its case; the
//    first name that does not exist and all after it are used as written.
//  - "." and ".." are kept for the kernel to resolve, so that they follow
//    symbolic links as every other program on the machine does.
//  - Bytes 0x80-0xFF become the UTF-8 of their code-page-437 character.
//  - "" is the current directory, ".".
std::optional<std::string> MapBoardPath(std::string_view boardPath);

// The entries of dir ("" for the current directory) whose name equals name
// when ASCII letters are compared without case, in byte order, so that a
// choice among several is the same on every run. Reads the whole directory,
// unless a DirectoryListingScope is open.
std::vector<std::string> NamesMatchingIgnoringCase(const std::string& dir, std::string_view name);

// A name this process has just made at path (as MapBoardPath gave it):
// the listing an open scope keeps of its directory gains it.
void NoteNameMade(const std::string& path);

// Under a DirectoryListingScope, from the listing kept of dir: whether
// every name in it that holds an ASCII letter holds no capital, and one at
// least holds a letter (NewLevelsInLowerCase's question). nullopt without
// a scope.
std::optional<bool> KeptNamesInLowerCase(const std::string& dir);

// While one is alive, each directory that the lookups in any case
// (MapBoardPath, NamesMatchingIgnoringCase) read is read once, and every
// later lookup in it is answered from the names it held then: a board of
// 32000 areas copied in lower case has all their directories in one, which
// would otherwise be read whole for every area. Names that others create
// or remove meanwhile go unseen, so only a run that may look at the board
// as it was when it started opens one: the commands of the command line.
// The directories this process makes through MakeBoardDirectories are
// added as they are made (NoteNameMade), so that a command that makes some
// finds them. A session never opens one, since it must find what others create.
// Scopes nest; the outermost one's end forgets the names.
struct DirectoryListingScope {
    DirectoryListingScope();
    ~DirectoryListingScope();
    DirectoryListingScope(const DirectoryListingScope&) = delete;
    DirectoryListingScope& operator=(const DirectoryListingScope&) = delete;

    bool outermost;
};
