#include "data/area_record.h"

void MakeNewArea(AreaRecord& rec, std::string_view defaultAreaPath) {
    Assign(rec.description, kNewAreaDescription);
    Assign(rec.fileName, "");
    Assign(rec.listHeader, "");
    Assign(rec.filesPath, defaultAreaPath);
    Assign(rec.fbPath, defaultAreaPath);
    Assign(rec.archiveType, "");
    Assign(rec.sysopAcs, "s255xL");
    Assign(rec.listAcs, "^");
    Assign(rec.namesAcs, "^");
    Assign(rec.uploadAcs, "^");
    Assign(rec.downloadAcs, "^");
    rec.scanType = 0;
    Assign(rec.cdLabel, "");
    SetWord(rec.hostWord1, 0);
    SetWord(rec.hostWord2, 0);
    rec.areaFlags = 0;
}

std::string StripColors(std::string_view text) {
    std::string result;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '`') {
            i += 3;
        } else if (text[i] == '\x03') {
            i += 2;
        } else {
            result += text[i];
            ++i;
        }
    }
    return result;
}
