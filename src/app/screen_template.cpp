/*
 * Builds the main screen at compile time as pairs of character and attribute bytes, and copies its
 * first page to the text screen on demand. BuildTemplate works from back to front: blanks,
 * backdrop, boxes, shadows, status line. The drawing helpers all write through Put and a later
 * write replaces an earlier one, so the order of the calls decides what shows. The help box takes
 * its lines from kHelpBoxKeys and the list boxes their height from kBrowserRows.
 */
#include "app/screen_template.h"

#include <array>
#include <cstring>
#include <string_view>

#include "app/browser.h"
#include "app/key_help.h"
#include "platform/screen.h"
#include "ui/colors.h"

namespace {

using Page = std::array<uint8_t, kTemplateBytes>;

constexpr uint8_t kTopLeft = 0xDA, kTopRight = 0xBF, kBottomLeft = 0xC0, kBottomRight = 0xD9;
constexpr uint8_t kHorizontal = 0xC4, kVertical = 0xB3;
constexpr uint8_t kBackground = 0xB1, kShadow = 0xB0;

// Rows and columns count from 1: row 25, column 80 gives (24 * 80 + 79) * 2 = 3998, the last cell
// of page 1. Column 81 would land in the next row and row 26 on page 2, with no error from the
// compiler.
constexpr void Put(Page& p, int row, int col, uint8_t ch, uint8_t attr) {
    const int at = ((row - 1) * 80 + (col - 1)) * 2;
    p[at] = ch;
    p[at + 1] = attr;
}

// Both ends are included; nothing is drawn when toCol is less than fromCol.
constexpr void Fill(Page& p, int row, int fromCol, int toCol, uint8_t ch, uint8_t attr) {
    for (int c = fromCol; c <= toCol; ++c) Put(p, row, c, ch, attr);
}

// Writes text from fromCol and pads with blanks up to toCol, all in attr.
constexpr void Field(Page& p, int row, int fromCol, int toCol, std::string_view text, uint8_t attr) {
    // The field's width rules, not the text's: longer text is cut at toCol, so it cannot run into
    // a frame.
    for (int c = fromCol; c <= toCol; ++c) {
        const size_t i = static_cast<size_t>(c - fromCol);
        Put(p, row, c, i < text.size() ? static_cast<uint8_t>(text[i]) : ' ', attr);
    }
}

constexpr void TitleBox(Page& p) {
    Put(p, 1, 1, kTopLeft, color::TitleFrame);
    Fill(p, 1, 2, 79, kHorizontal, color::TitleFrame);
    Put(p, 1, 80, kTopRight, color::TitleFrame);
    for (int r = 2; r <= 4; ++r) {
        Put(p, r, 1, kVertical, color::TitleFrame);
        Put(p, r, 2, ' ', color::TitleFrame);
        Put(p, r, 80, kVertical, color::TitleEdge);
    }
    // The blank after each \x escape also ends it: a hex digit straight after would be read as
    // part of the number.
    Field(p, 2, 3, 79, "DAXOR v1.0\xE1 \xFA Jun 16 1996 \xFA Vesperon File Area Manager", color::TitleName);
    Field(p, 3, 3, 79, "Brought to Linux terminals for the sysops who keep their boards alive.", color::TitleNote);
    Field(p, 4, 3, 23, "Free for sysop use.", color::TitleNote);
    // Row 4 is two fields side by side, as each Field has one attribute; the first pads up to
    // column 23.
    Field(p, 4, 24, 79, "For use with Vesperon Bulletin Board System v3.0+", color::TitleHost);
    Put(p, 5, 1, kBottomLeft, color::TitleFrame);
    Fill(p, 5, 2, 79, kHorizontal, color::TitleEdge);
    Put(p, 5, 80, kBottomRight, color::TitleEdge);
}

constexpr void HelpBox(Page& p) {
    Put(p, 7, 3, kTopLeft, color::HelpFrame);
    Fill(p, 7, 4, 30, kHorizontal, color::HelpFrame);
    Put(p, 7, 31, kTopRight, color::HelpFrame);
    for (int i = 0; i < static_cast<int>(kHelpBoxKeys.size()); ++i) {
        // The 14 keys fill rows 8 to 21. The bottom frame is fixed on row 22, so a fifteenth key
        // would be drawn over by it.
        const int r = 8 + i;
        Put(p, r, 3, kVertical, color::HelpFrame);
        Put(p, r, 4, ' ', color::HelpFrame);
        Field(p, r, 5, 13, kHelpBoxKeys[i].key, color::HelpKey);
        Field(p, r, 14, 30, kHelpBoxKeys[i].words, color::HelpAction);
        Put(p, r, 31, kVertical, color::HelpEdge);
    }
    Put(p, 22, 3, kBottomLeft, color::HelpFrame);
    Fill(p, 22, 4, 30, kHorizontal, color::HelpEdge);
    Put(p, 22, 31, kBottomRight, color::HelpEdge);
    for (int r = 8; r <= 22; ++r) Put(p, r, 32, kShadow, color::TemplateShadow);
    Fill(p, 23, 5, 32, kShadow, color::TemplateShadow);
}

// The bottom frame of a list box whose top frame is on row top: one row
// below the browser's rows.
constexpr int ListBottom(int top) { return top + kBrowserRows + 1; }

constexpr void ListBox(Page& p, int top, uint8_t interiorAttr) {
    const int bottom = ListBottom(top);
    Put(p, top, 35, kTopLeft, color::ListFrame);
    Fill(p, top, 36, 77, kHorizontal, color::ListFrame);
    Put(p, top, 78, kTopRight, color::ListFrame);
    // The loop stops short of bottom, which leaves exactly kBrowserRows rows inside the frame.
    for (int r = top + 1; r < bottom; ++r) {
        Put(p, r, 35, kVertical, color::ListFrame);
        Fill(p, r, 36, 77, ' ', interiorAttr);
        Put(p, r, 78, kVertical, color::ListEdge);
    }
    Put(p, bottom, 35, kBottomLeft, color::ListFrame);
    Fill(p, bottom, 36, 77, kHorizontal, color::ListEdge);
    Put(p, bottom, 78, kBottomRight, color::ListEdge);
}

constexpr void StatusLine(Page& p) {
    Put(p, 25, 1, ' ', color::StatusLead);
    Field(p, 25, 2, 6, "INFO ", color::StatusInfo);
    // This fill must precede the separators and labels, which it would otherwise erase. Columns
    // 26-32, 49-55 and 71-80 stay blank after the labels.
    Fill(p, 25, 7, 80, ' ', color::StatusLabel);
    Put(p, 25, 7, kVertical, color::StatusLabel);
    Field(p, 25, 9, 25, "NUMBER OF AREAS :", color::StatusLabel);
    Put(p, 25, 33, kVertical, color::StatusLabel);
    Field(p, 25, 35, 48, "CURRENT AREA :", color::StatusLabel);
    Put(p, 25, 56, kVertical, color::StatusLabel);
    Field(p, 25, 58, 70, "TAGED AREAS :", color::StatusLabel);
}

constexpr Page BuildTemplate() {
    Page p{};
    // Pages 2-4 (and everything page 1 does not draw over) start blank.
    for (int i = 0; i < kTemplateBytes; i += 2) {
        p[i] = ' ';
        p[i + 1] = color::SparePage;
    }
    // Rows 1-5 and 25 need no backdrop, as the title box and the status line cover them from
    // column 1 to 80.
    for (int r = 6; r <= 24; ++r) Fill(p, r, 1, 80, kBackground, color::Backdrop);
    TitleBox(p);
    HelpBox(p);
    ListBox(p, kUpperListTop, color::UpperListFill);
    ListBox(p, kLowerListTop, color::LowerListFill);
    // One shadow for both boxes, right of them from the upper one's second
    // row and below the lower one.
    for (int r = kUpperListTop + 1; r <= ListBottom(kLowerListTop); ++r) Put(p, r, 79, kShadow, color::TemplateShadow);
    Fill(p, ListBottom(kLowerListTop) + 1, 37, 79, kShadow, color::TemplateShadow);
    StatusLine(p);
    return p;
}

}  // namespace

// Built by the compiler: the template is fixed data in the program image.
constinit const std::array<uint8_t, kTemplateBytes> screenTemplate = BuildTemplate();

// Replaces whatever the screen held, which is how StartUp clears away the cache warning.
void ShowScreenTemplate() {
    // Only page 1 has a place on a terminal; the blank pages stay in the data.
    std::memcpy(screenMemory, screenTemplate.data(), kScreenBytes);
}
