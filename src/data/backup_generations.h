// The copies of FAREAS.DAT that the write-backs keep, by generation:
// generation 0, FAREAS.BAK, holds the board as it was before the last
// write-back that changed it; generation 1, FAREAS.B01, the board before
// that one; and so on, names of eight and three characters like the
// board's own. They lie in the data directory, or in the work directory
// where the data directory takes no new file (no name there can be made or
// renamed). Each name is found whatever its case on disk; a name that is
// not there yet is made as written here, or in lower case beside a
// FAREAS.DAT in lower case.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_backup.h"

// How many generations are kept besides FAREAS.BAK: DAXOR_BACKUPS, or the
// default. The names go up to FAREAS.B99; the most that may be kept
// leaves room for the one generation more that a restore of the oldest
// one keeps until FAREAS.DAT holds it.
inline constexpr int kDefaultOlderBackups = 9;
inline constexpr int kMostOlderBackups = 50;
inline constexpr int kLastGenerationName = 99;

struct BackupCount {
    int older = kDefaultOlderBackups;
    // DAXOR_BACKUPS as given when it is no number from 0 to
    // kMostOlderBackups (and the default is used); "" when it is fine.
    std::string refused;
    bool isRefused = false;
};
BackupCount OlderBackupsWanted();
// The value read from text: digits only, 0 to kMostOlderBackups; an empty
// text is the default.
BackupCount ReadBackupCount(std::string_view text);
// "DAXOR_BACKUPS=x is not a number from 0 to 50: 9 older backups are kept".
std::string RefusedBackupCountText(const BackupCount& count);

enum class BackupPlace { DataDirectory, WorkDirectory };

// The board path of generation n (0 to kLastGenerationName).
std::string GenerationName(BackupPlace place, int n);

// The generation a file name stands for, whatever its case ("FAREAS.BAK"
// 0, "fareas.b07" 7); none for any other name.
std::optional<int> GenerationOfFileName(std::string_view fileName);

// Moves the generations on by one before a new FAREAS.BAK is kept:
// generation slots - 1 becomes generation slots (whatever had that name
// dropped), and so on down to generation 1, each in one rename; then
// FAREAS.BAK is kept as generation 1 as well (a second name, or a copy),
// so that FAREAS.BAK is never missing while an older generation is gone.
// Only regular files move: a link or anything else at a generation's name
// is no generation, and the one below takes its name by a rename that
// replaces it. slots 0 moves nothing. False, errno telling why and
// failedName the board path of the generation that could not be moved,
// when a step fails; the steps before it stay done (each leaves every
// generation but the dropped one under some name).
bool RotateGenerations(BackupPlace place, int slots, std::string& failedName);

// Every generation there is, in order (the newest first): regular files
// only.
struct KeptGeneration {
    int number = 0;
    std::string name;  // the board path
    KeptFile file;
};
std::vector<KeptGeneration> KeptGenerations(BackupPlace place);
