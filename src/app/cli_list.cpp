// `daxor list`: the board's areas for scripts.
#include <cerrno>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/cli.h"
#include "data/area_field_names.h"
#include "data/area_record.h"
#include "data/board_config.h"
#include "data/board_reading.h"
#include "data/short_string.h"
#include "platform/board_path.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/shown_text.h"
#include "ui/dialogs.h"

namespace {

using Json = nlohmann::ordered_json;

template <size_t N>
std::string Utf8(const ShortString<N>& s) {
    return BoardTextUtf8(Text(s));
}

// Where a path of an area lands here, as the area editor and check find
// it (each name in any case): nullopt for a drive DAXOR_DRIVES does not
// map, "" for an empty path, which names nothing to find. A name on disk
// may hold any bytes: they are shown safely, as every line shows them.
std::optional<std::string> LinuxPathOfArea(const std::string& boardPath) {
    if (boardPath.empty()) return std::string();
    const std::optional<std::string> mapped = MapBoardPath(boardPath);
    if (!mapped) return std::nullopt;
    return ShownText(ExpandPath(*mapped));
}

Json OrNull(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

Json AreaJson(int32_t n, const AreaRecord& a) {
    Json j;
    j["record"] = n;
    j["description"] = BoardTextUtf8(StripColors(Text(a.description)));
    j["rawDescription"] = Utf8(a.description);
    j["fileName"] = Utf8(a.fileName);
    j["listHeader"] = Utf8(a.listHeader);
    j["filesPath"] = Utf8(a.filesPath);
    j["fileListPath"] = Utf8(a.fbPath);
    j["archiveType"] = Utf8(a.archiveType);
    j["flags"] = FlagNames(a.areaFlags);
    j["flagByte"] = a.areaFlags;
    j["scanType"] = a.scanType;
    const std::string scan = ScanTypeName(a.scanType);
    j["scanTypeName"] = scan.empty() ? Json(nullptr) : Json(scan);
    j["cdRom"] = (a.areaFlags & CdRom) != 0;
    j["cdLabel"] = Utf8(a.cdLabel);
    j["access"] = {{"sysop", Utf8(a.sysopAcs)},
                   {"list", Utf8(a.listAcs)},
                   {"names", Utf8(a.namesAcs)},
                   {"upload", Utf8(a.uploadAcs)},
                   {"download", Utf8(a.downloadAcs)}};
    j["linuxFilesPath"] = OrNull(LinuxPathOfArea(Text(a.filesPath)));
    j["linuxFileListPath"] = OrNull(LinuxPathOfArea(Text(a.fbPath)));
    return j;
}

// Code page 437 gives every byte below 0x20 a picture, so no text of a
// record can hold a tab or a line break of its own.
void WriteTsvLine(std::ostream& out, int32_t n, const AreaRecord& a) {
    const std::string flags = FlagNamesText(a.areaFlags);
    std::string scan = ScanTypeName(a.scanType);
    if (scan.empty()) scan = std::to_string(a.scanType);
    out << n << '\t' << BoardTextUtf8(StripColors(Text(a.description))) << '\t' << Utf8(a.description) << '\t'
        << Utf8(a.fileName) << '\t' << Utf8(a.listHeader) << '\t' << Utf8(a.filesPath) << '\t' << Utf8(a.fbPath)
        << '\t' << Utf8(a.archiveType) << '\t' << flags << '\t' << scan << '\t'
        << ((a.areaFlags & CdRom) != 0 ? "yes" : "no") << '\t' << Utf8(a.cdLabel) << '\t' << Utf8(a.sysopAcs) << '\t'
        << Utf8(a.listAcs) << '\t' << Utf8(a.namesAcs) << '\t' << Utf8(a.uploadAcs) << '\t' << Utf8(a.downloadAcs)
        << '\t' << LinuxPathOfArea(Text(a.filesPath)).value_or("") << '\t'
        << LinuxPathOfArea(Text(a.fbPath)).value_or("") << '\n';
}

}  // namespace

int ListAreas(bool json, std::ostream& out, std::ostream& err) {
    // The Linux paths are looked up in any case: without the listings kept,
    // a board copied in lower case has its directory of the areas'
    // directories read whole for each area. list creates nothing.
    const DirectoryListingScope listings;
    if (const int code = LoadBoardConfig(err); code != 0) return code;
    const std::string dat = HostFileName("FAREAS.DAT");
    AreaReader reader;
    if (!OpenAreaReader(reader, dat)) {
        PutLine(err, "daxor: " + DescribeFileFailure(dat, errno));
        return FatalExitCode(Fatal::AreaFile);
    }
    // Written area by area, so that a board of any size takes one block of
    // records in memory, and a JSON array one element at a time.
    if (!json) out << kListTsvHeader << '\n';
    if (json) out << "[";
    AreaRecord rec;
    while (NextArea(reader, rec)) {
        const int32_t n = reader.delivered - 1;
        if (json) {
            out << (n == 0 ? "\n" : ",\n") << AreaJson(n, rec).dump();
        } else {
            WriteTsvLine(out, n, rec);
        }
    }
    if (json) out << (reader.delivered == 0 ? "]\n" : "\n]\n");
    const int64_t tail = reader.tailBytes;
    CloseAreaReader(reader);
    if (tail != 0) {
        PutLine(err, "daxor: " + BoardTextUtf8(dat) + ": the last " + std::to_string(tail) +
                         " bytes are not a whole area record and are not listed");
    }
    return 0;
}
