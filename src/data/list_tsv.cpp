// What `daxor list --format=tsv` writes, read back: a header naming the
// columns (those of list, in any order, any of them left out but
// files_path), then one area per line.
#include <algorithm>
#include <string>
#include <vector>

#include "data/list_fields.h"
#include "data/list_lines.h"
#include "data/list_readers.h"

namespace {

// The cells of a line, split at its tabs.
std::vector<std::string_view> Cells(std::string_view line) {
    std::vector<std::string_view> cells;
    while (true) {
        const size_t tab = line.find('\t');
        cells.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return cells;
        line.remove_prefix(tab + 1);
    }
}

// The field of each column; "" when the header names them, else why not.
std::string ColumnsOf(std::string_view header, std::vector<Field>& columns) {
    for (const std::string_view name : Cells(header)) {
        const std::optional<Field> column = TsvColumn(name);
        if (!column) return "the header names " + QuotedUtf8(name) + ", which is no column of daxor list";
        if (std::find(columns.begin(), columns.end(), *column) != columns.end()) return "the header names " + QuotedUtf8(name) + " twice";
        columns.push_back(*column);
    }
    if (std::find(columns.begin(), columns.end(), Field::FilesPath) == columns.end()) {
        return "the header names no files_path: an area is known by it";
    }
    return "";
}

std::string ReadTsvLine(std::string_view text, const std::vector<Field>& columns, ListedArea& area) {
    const std::vector<std::string_view> cells = Cells(text);
    if (cells.size() != columns.size()) {
        return std::to_string(cells.size()) + " fields, where the header names " + std::to_string(columns.size());
    }
    FieldTexts texts;
    for (size_t i = 0; i < cells.size(); ++i) texts[columns[i]] = std::string(cells[i]);
    return TakeFields(texts, false, area);
}

bool IsBlankLine(const TextLine& line) { return TrimBlanks(line.text).empty(); }

}  // namespace

ListReading ReadTsv(std::string_view body, std::string_view label) {
    ListReading reading;
    const std::vector<TextLine> lines = LinesOf(body);
    const auto header = std::find_if_not(lines.begin(), lines.end(), IsBlankLine);
    if (header == lines.end()) return reading;
    std::vector<Field> columns;
    if (std::string why = ColumnsOf(header->text, columns); !why.empty()) {
        reading.error = ListError{Where(label, header->number), why};
        return reading;
    }
    for (auto line = header + 1; line != lines.end(); ++line) {
        if (IsBlankLine(*line)) continue;
        ListedArea area;
        area.where = Where(label, line->number);
        if (std::string why = ReadTsvLine(line->text, columns, area); !why.empty()) {
            reading.error = ListError{area.where, why};
            return reading;
        }
        reading.areas.push_back(std::move(area));
    }
    return reading;
}
