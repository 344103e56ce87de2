/*
 * Names the generations of the board's backups, finds those on disk and moves them on by one. The
 * wanted count comes from the environment and is held to a range; a generation number becomes a
 * file name and then a board path in one of two places. Rotation and listing both go through that
 * board path, so they agree on which file a generation is. No state is kept here between calls:
 * the disk alone tells which generations exist.
 */
#include "data/backup_generations.h"

#include <cerrno>
#include <filesystem>

#include "data/board_config.h"
#include "platform/board_path.h"
#include "platform/environment.h"

namespace {

constexpr std::string_view kCountVariable = "DAXOR_BACKUPS";
constexpr std::string_view kNewestName = "FAREAS.BAK";
// "FAREAS.B" and two digits.
constexpr std::string_view kOlderStem = "FAREAS.B";
constexpr size_t kOlderDigits = 2;
constexpr int kDecimal = 10;

// n must be from 0 to 99, as just two digits are made: 7 gives FAREAS.B07, while 100 would put ':'
// in the tens place.
std::string FileNameOf(int n) {
    if (n == 0) return std::string(kNewestName);
    const char digits[] = {static_cast<char>('0' + n / kDecimal), static_cast<char>('0' + n % kDecimal), '\0'};
    return std::string(kOlderStem) + digits;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

}  // namespace

BackupCount ReadBackupCount(std::string_view text) {
    BackupCount count;
    if (text.empty()) return count;
    int value = 0;
    bool fits = true;
    for (const char c : text) {
        if (!IsDigit(c)) {
            fits = false;
            break;
        }
        value = value * kDecimal + (c - '0');
        // Checked after each digit, so value never passes 509 and a long row of digits cannot
        // overflow it.
        if (value > kMostOlderBackups) {
            fits = false;
            break;
        }
    }
    if (!fits) {
        count.isRefused = true;
        count.refused = std::string(text);
        return count;
    }
    count.older = value;
    return count;
}

BackupCount OlderBackupsWanted() { return ReadBackupCount(GetEnvironment(kCountVariable)); }

std::string RefusedBackupCountText(const BackupCount& count) {
    if (!count.isRefused) return "";
    return std::string(kCountVariable) + "=" + count.refused + " is not a number from 0 to " +
           std::to_string(kMostOlderBackups) + ": " + std::to_string(kDefaultOlderBackups) +
           " older backups are kept";
}

// A board copied in lower case (its FAREAS.DAT so on disk) gets the names
// it has not got yet in lower case as well, so that its generations do
// not come in two cases.
bool BoardInLowerCase() {
    const std::optional<std::string> dat = MapBoardPath(HostFileName("FAREAS.DAT"));
    return dat && std::filesystem::path(*dat).filename() == "fareas.dat";
}

std::string GenerationName(BackupPlace place, int n) {
    // In the work directory the bare name is the whole path; the data path and the case of
    // FAREAS.DAT matter only for the data directory.
    if (place == BackupPlace::WorkDirectory) return FileNameOf(n);
    std::string name = FileNameOf(n);
    if (BoardInLowerCase()) {
        for (char& c : name) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return HostFileName(name);
}

std::optional<int> GenerationOfFileName(std::string_view fileName) {
    if (EqualIgnoringCase(fileName, kNewestName)) return 0;
    // The length is settled first, so that the two digit reads below stay inside the name.
    if (fileName.size() != kOlderStem.size() + kOlderDigits || !EqualIgnoringCase(fileName.substr(0, kOlderStem.size()), kOlderStem))
        return std::nullopt;
    const char tens = fileName[kOlderStem.size()];
    const char ones = fileName[kOlderStem.size() + 1];
    if (!IsDigit(tens) || !IsDigit(ones)) return std::nullopt;
    const int n = (tens - '0') * kDecimal + (ones - '0');
    if (n == 0) return std::nullopt;  // "FAREAS.B00" names no generation
    return n;
}

// With slots 3, generation 2 becomes 3, 1 becomes 2, and FAREAS.BAK is then copied to 1. Going
// upwards instead would replace generation 2 before it had moved.
bool RotateGenerations(BackupPlace place, int slots, std::string& failedName) {
    // The oldest first: each rename lands on a name already moved on.
    for (int n = slots - 1; n >= 1; --n) {
        const std::string from = GenerationName(place, n);
        if (!MoveKeptFile(from, GenerationName(place, n + 1))) {
            failedName = from;
            return false;
        }
    }
    if (slots == 0) return true;
    const std::string newest = GenerationName(place, 0);
    if (!CopyKeptFile(newest, GenerationName(place, 1))) {
        failedName = newest;
        return false;
    }
    return true;
}

std::vector<KeptGeneration> KeptGenerations(BackupPlace place) {
    std::vector<KeptGeneration> found;
    // All names are tried, not just as many as the count asks for, so generations left from a
    // larger setting are found and a gap in the numbers does not end the search.
    for (int n = 0; n <= kLastGenerationName; ++n) {
        KeptGeneration g{n, GenerationName(place, n), {}};
        g.file = LookAtKeptFile(g.name);
        if (g.file.regular) found.push_back(g);
    }
    return found;
}
