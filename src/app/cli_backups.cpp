// `daxor backups`: the copies of FAREAS.DAT that the write-backs kept, for
// the sysop who is to choose one to restore. Nothing is created, locked or
// changed: the names are looked at, never opened.
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "data/area_record.h"
#include "data/backup_generations.h"
#include "data/board_config.h"
#include "data/start_checks.h"
#include "platform/board_path.h"
#include "platform/file_probe.h"
#include "platform/files.h"
#include "platform/shown_text.h"

namespace {

constexpr char kColumn = '\t';

// "2026-12-25 11:02", in local time.
std::string LocalTimeText(int64_t seconds) {
    const auto t = static_cast<std::time_t>(seconds);
    const std::tm* local = std::localtime(&t);
    char text[32] = "";
    if (local == nullptr || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", local) == 0) return "?";
    return text;
}

// What the areas are, with a word for a file that holds no whole board.
std::string AreasText(const KeptFile& file) {
    std::string s = AreaCountText(file.size);
    if (file.size % static_cast<int64_t>(kAreaRecordSize) != 0) s += " (not a whole number of records)";
    return s;
}

}  // namespace

BackupPlace LookedUpBackupPlace() {
    const FileProbe bak = ProbeBoardFile(HostFileName("FAREAS.BAK"));
    const bool takes = bak.directoryTakesNewFile && !bak.directory && (!bak.exists || bak.regular || bak.symlink);
    return takes ? BackupPlace::DataDirectory : BackupPlace::WorkDirectory;
}

std::vector<ListedBackup> ListedBackups(BackupPlace place) {
    std::vector<ListedBackup> listed;
    for (const KeptGeneration& g : KeptGenerations(place)) {
        listed.push_back({g.name, g.file, "generation " + std::to_string(g.number), g.number});
    }
    // The data directory's own FAREAS.BAK, which that directory keeps up
    // to date (or left from before) where it takes no new file.
    if (place == BackupPlace::WorkDirectory) {
        const std::string besideIt = HostFileName("FAREAS.BAK");
        const KeptFile file = LookAtKeptFile(besideIt);
        if (file.regular) listed.push_back({besideIt, file, "a copy beside the board", -1});
    }
    const KeptFile prev = LookAtKeptFile(kEarlierWorkCopyName);
    if (prev.regular) listed.push_back({std::string(kEarlierWorkCopyName), prev, "prev: unsaved edits of an earlier session", -1});
    return listed;
}

int ListBackups(std::ostream& out, std::ostream& err) {
    if (const int code = LoadBoardConfig(err); code != 0) return code;
    const BackupCount count = OlderBackupsWanted();
    if (count.isRefused) PutLine(err, "daxor: " + RefusedBackupCountText(count));
    // Every name is looked up in any case: each directory is read once.
    const DirectoryListingScope listing;
    // Tab-separated, each field shown safely on its own: a name on disk
    // may hold any byte.
    for (const ListedBackup& b : ListedBackups(LookedUpBackupPlace())) {
        out << ShownText(LinuxPathOf(b.name)) << kColumn << LocalTimeText(b.file.modified) << kColumn << AreasText(b.file)
            << kColumn << b.what << '\n';
    }
    return 0;
}
