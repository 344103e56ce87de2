// What `daxor list --format=json` writes, read back: an array of
// objects, one per area, with list's keys (any of them left out but
// filesPath). A place in it is the line its element starts on.
#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/list_fields.h"
#include "data/list_lines.h"
#include "data/list_readers.h"

namespace {

using Json = nlohmann::json;

// The line each element of the array at the top of a JSON text starts on.
std::vector<int> ElementLines(std::string_view text) {
    std::vector<int> lines;
    int line = 1, depth = 0;
    bool inString = false, escaped = false, elementNext = false;
    for (const char c : text) {
        if (c == '\n') ++line;
        // Brackets and commas inside a string must not move depth, and a quote after a backslash
        // does not end it.
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (IsListBlank(c) || c == '\n' || c == '\r') continue;
        // Tested before the brackets below are counted, as an element that is an object starts
        // with the very bracket that raises depth to 2. An empty array meets its ] here and gives
        // no line.
        if (depth == 1 && elementNext && c != ']') {
            lines.push_back(line);
            elementNext = false;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') elementNext = ++depth == 1;
        else if (c == ']' || c == '}') --depth;
        else if (c == ',' && depth == 1) elementNext = true;
    }
    return lines;
}

// The parser's own words without its name and the place, which the line
// number gives.
std::string ParseErrorReason(std::string_view what) {
    const size_t column = what.find("column ");
    const size_t colon = column == std::string_view::npos ? std::string_view::npos : what.find(": ", column);
    return std::string(colon == std::string_view::npos ? what : what.substr(colon + 2));
}

int LineAtByte(std::string_view text, size_t byte) {
    // Held to the text's length, so that a place past the end counts as the last line.
    const size_t end = std::min(byte, text.size());
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

// A value of an element as list writes it into TSV; "" when it is of
// another type than list gives, why then saying so.
bool JsonFieldText(Field field, const Json& value, std::string& text, std::string& why) {
    const std::string name = FieldName(field, true);
    switch (field) {
        case Field::Record:
            // The value may be of any type, as the record number is not taken from a list; text
            // stays empty.
            return true;
        case Field::Flags:
            // An empty array is accepted and leaves text empty; ["a", "b"] becomes "a,b". The
            // joining relies on text being empty on entry.
            if (!value.is_array() || !std::all_of(value.begin(), value.end(), [](const Json& f) { return f.is_string(); })) break;
            for (const Json& flag : value) text += (text.empty() ? "" : ",") + flag.get<std::string>();
            return true;
        case Field::FlagByte:
        case Field::ScanType:
            // 5.0 is refused as well, since the parser holds it as a floating-point number.
            if (!value.is_number_integer()) break;
            text = std::to_string(value.get<int64_t>());
            return true;
        case Field::ScanTypeName:
        case Field::LinuxFilesPath:
        case Field::LinuxFileListPath:
            if (!value.is_null() && !value.is_string()) break;
            text = value.is_null() ? "" : value.get<std::string>();
            return true;
        case Field::CdRom:
            if (!value.is_boolean()) break;
            text = value.get<bool>() ? "yes" : "no";
            return true;
        default:
            if (!value.is_string()) break;
            text = value.get<std::string>();
            return true;
    }
    why = name + ": not of the type daxor list gives it";
    return false;
}

std::string JsonFieldTexts(const Json& element, FieldTexts& texts) {
    if (!element.is_object()) return "an element that is no object";
    for (const auto& [key, value] : element.items()) {
        if (key == "access") {
            if (!value.is_object()) return "access: not an object";
            for (const auto& [accessKey, accessValue] : value.items()) {
                const std::optional<Field> field = JsonKey(accessKey, true);
                if (!field) return "access." + accessKey + ": no key of daxor list";
                std::string why;
                if (!JsonFieldText(*field, accessValue, texts[*field], why)) return why;
            }
            continue;
        }
        const std::optional<Field> field = JsonKey(key, false);
        if (!field) return key + ": no key of daxor list";
        std::string why;
        // texts[*field] makes the entry before the value is checked, so a key given as null is
        // present with an empty text, while a key left out has no entry at all.
        if (!JsonFieldText(*field, value, texts[*field], why)) return why;
    }
    return "";
}

}  // namespace

ListReading ReadJson(std::string_view body, std::string_view label) {
    ListReading reading;
    Json parsed;
    try {
        parsed = Json::parse(body);
    } catch (const Json::parse_error& e) {
        // The parser counts bytes from 1, so one less is the number of bytes before the place it
        // stopped at; 0 is kept apart because the unsigned subtraction would wrap.
        reading.error = ListError{Where(label, LineAtByte(body, e.byte == 0 ? 0 : e.byte - 1)), "not JSON: " + ParseErrorReason(e.what())};
        return reading;
    }
    if (!parsed.is_array()) {
        reading.error = ListError{Where(label, 1), "not a JSON array of areas"};
        return reading;
    }
    std::vector<int> lines = ElementLines(body);
    if (lines.size() != parsed.size()) lines.assign(parsed.size(), 1);
    for (size_t i = 0; i < parsed.size(); ++i) {
        ListedArea area;
        area.where = Where(label, lines[i]);
        FieldTexts texts;
        std::string why = JsonFieldTexts(parsed[i], texts);
        if (why.empty()) why = TakeFields(texts, true, area);
        if (!why.empty()) {
            // The first element refused ends the reading; the areas before it stay in reading
            // beside the error.
            reading.error = ListError{area.where, why};
            return reading;
        }
        reading.areas.push_back(std::move(area));
    }
    return reading;
}
