// The keys of the main screen in words: the help box of the screen's
// template shows the first of them, and F1 opens a window with all of
// them. Every text of both is here, so that a key added to the browser
// gets its line in one place.
#pragma once

#include <array>
#include <string_view>

struct KeyLine {
    std::string_view key;
    std::string_view words;
};

// The help box on the main screen, in its order.
inline constexpr std::array<KeyLine, 14> kHelpBoxKeys{{
    {"UP,DOWN", "Cursor up / down"}, {"HOME", "First entry"},      {"END", "Last entry"},
    {"PGUP", "One page up"},         {"PGDOWN", "One Page down"},  {"ENTER", "Edit area record"},
    {"SPACE", "Tag/Untag area"},     {"E", "Edit area desc"},      {"C", "Copy area(s)"},
    {"M", "Move area(s)"},           {"D", "Delete area(s)"},      {"G", "Global changes"},
    {"INS", "Insert new area"},      {"ESC", "Quit program"},
}};

// The keys the help box has no room for. The window lists them after the
// help box's own.
inline constexpr std::array<KeyLine, 11> kMoreBrowserKeys{{
    {"DEL", "Delete area(s), as D"}, {"+", "Tag all areas"},        {"-", "Untag all areas"},
    {"/", "Find an area"},           {"#", "Jump to area number"},  {"U", "Undo last change"},
    {"R", "Redo last undone"},       {"S", "Sort areas"},           {"I", "Import areas"},
    {"F1", "This list of keys"},     {"CTRL+C", "Quit, as ESC"},
}};

// The stand-ins for F1 and F10, and why they exist.
inline constexpr std::array<KeyLine, 2> kFunctionKeyStandIns{{
    {"ALT+1", "As F1"},
    {"ALT+0", "As F10 (in the editors)"},
}};
inline constexpr std::string_view kStandInsWhy = "Many terminals keep F1 and F10 for themselves.";

inline constexpr std::string_view kKeyHelpTitle = " Keys of the main screen ";
inline constexpr std::string_view kKeyHelpClose = "Any key closes this list.";

// F1 in the browser: the window of every key until a key, which closes it,
// puts back what it covered and does nothing else.
void ShowKeyHelp();
