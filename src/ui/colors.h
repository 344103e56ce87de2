// The screens' colours, named for the part each plays. An attribute holds
// the background in its high four bits and the foreground in its low four
// (0x4F: white on red). A box takes two: its frame, which DrawBox gives to
// the top and left sides and to the inside, and its edge, the bottom and
// right sides, a shade lighter or darker so that the box stands out or
// sinks in. Where one colour plays two parts each part has its own name,
// so that a screen can change one without the other. The colour codes
// typed into a description are the board's data and have no name here.
#pragma once

#include <cstdint>

namespace color {

// ---- the console ----

// The DOS console's light grey on black, in which the program leaves the
// screen.
constexpr uint8_t Console = 0x07;
// What DrawShadow makes of the cells it shades: their characters in dark
// grey on black.
constexpr uint8_t Shadow = 0x08;

// ---- the main screen: the template ----

constexpr uint8_t Backdrop = 0x07;        // the pattern behind the boxes
constexpr uint8_t TemplateShadow = 0x07;  // the shaded cells right of and below the help and list boxes
constexpr uint8_t SparePage = 0x0E;       // the template's pages 2 to 4, never shown on a terminal

constexpr uint8_t TitleFrame = 0x18;
constexpr uint8_t TitleEdge = 0x19;
constexpr uint8_t TitleName = 0x1F;  // the program's name, version and date
constexpr uint8_t TitleNote = 0x17;  // the lines beneath it
constexpr uint8_t TitleHost = 0x1B;  // the board system it is for

constexpr uint8_t HelpFrame = 0x19;
constexpr uint8_t HelpEdge = 0x18;
constexpr uint8_t HelpKey = 0x1F;     // a key's name, here and in the record editors' key help
constexpr uint8_t HelpAction = 0x17;  // what the key does

constexpr uint8_t ListFrame = 0x18;      // both list boxes
constexpr uint8_t ListEdge = 0x19;
constexpr uint8_t UpperListFill = 0x18;  // the inside of the upper box before its rows are drawn
constexpr uint8_t LowerListFill = 0x0E;  // and of the lower one

constexpr uint8_t StatusLead = 0x17;   // the status line's first cell
constexpr uint8_t StatusInfo = 0x1B;   // its INFO
constexpr uint8_t StatusLabel = 0x1F;  // its labels, the bars between them and the rest of the line

// ---- the main screen: the browser ----

constexpr uint8_t ListRow = 0x1F;             // a description in the upper box
constexpr uint8_t ListHighlight = 0x3B;       // the cursor's row there
constexpr uint8_t TagMark = 0x1A;             // the column of tag marks before the rows
constexpr uint8_t LowerListArrow = 0x0B;      // the arrows either side of the cursor's description below
constexpr uint8_t StatusNumber = 0x1B;        // the numbers of the status line
constexpr uint8_t DescriptionInitial = 0x39;  // the description edit's text until the first key
// A description before its first colour code, as the board shows it: in
// the lower box and in every colour preview.
constexpr uint8_t PlainDescription = 0x07;

// ---- the fields ----

constexpr uint8_t FieldEdit = 0x17;     // an open field's fill and all that is typed into it
constexpr uint8_t FieldInitial = 0x3B;  // the text a field opens with, until the first key

// ---- the record editors ----

constexpr uint8_t PanelFrame = 0x19;  // both boxes: the slots' and the key help's
constexpr uint8_t PanelEdge = 0x18;
constexpr uint8_t Label = 0x1F;
constexpr uint8_t Value = 0x1B;
// The toggle slot that has the focus (its value, a flag its name), in the
// colour of a field's initial text.
constexpr uint8_t Focus = 0x3B;
constexpr uint8_t Mark = 0x1A;       // the global change editor's field marks
constexpr uint8_t ShutLabel = 0x17;  // the CD label while the CD-ROM bit is clear: its label,
constexpr uint8_t ShutValue = 0x13;  // its stand-in texts
constexpr uint8_t ShutMark = 0x12;   // and its mark

// The Linux directory that the path field's create question would make,
// over the status line while the question is up.
constexpr uint8_t CreateNote = 0x1F;

// The hint over the archive type slot.
constexpr uint8_t HintFrame = 0x3B;
constexpr uint8_t HintEdge = 0x38;
constexpr uint8_t HintText = 0x3F;

// The archive pick list.
constexpr uint8_t PickListFrame = 0x4C;
constexpr uint8_t PickListEdge = 0x48;
constexpr uint8_t PickListItem = 0x4F;
constexpr uint8_t PickListHighlight = 0x3B;

// ---- the pop-ups ----

// The red box: the questions, the fatal errors, the messages, and the
// offer to create a missing directory.
constexpr uint8_t RedBoxFrame = 0x48;
constexpr uint8_t RedBoxEdge = 0x4C;
constexpr uint8_t RedBoxText = 0x4F;

// The cache warning at the start, a red box that stands out.
constexpr uint8_t WarningFrame = 0x4C;
constexpr uint8_t WarningEdge = 0x48;
constexpr uint8_t WarningText = 0x4F;

// The browser's find and jump prompt, in the colours of the archive hint.
constexpr uint8_t PromptFrame = HintFrame;
constexpr uint8_t PromptEdge = HintEdge;
constexpr uint8_t PromptText = HintText;  // its label and its "not found"

// The window of every key of the main screen (F1 there), in the colours of
// the help box it extends.
constexpr uint8_t KeyWindowFrame = HelpFrame;
constexpr uint8_t KeyWindowEdge = HelpEdge;
constexpr uint8_t KeyWindowKey = HelpKey;       // a key's name, and the window's title
constexpr uint8_t KeyWindowWords = HelpAction;  // what the key does, and the window's notes

// The two progress boxes, each with its bar: the cells done, the cells to
// do, and the percentage after them.
constexpr uint8_t UpperProgressFrame = 0x48;
constexpr uint8_t UpperProgressEdge = 0x4C;
constexpr uint8_t UpperProgressLabel = 0x4F;
constexpr uint8_t UpperBarDone = 0x0B;
constexpr uint8_t UpperBarToDo = 0x43;
constexpr uint8_t UpperPercent = 0x47;
constexpr uint8_t LowerProgressFrame = 0x58;
constexpr uint8_t LowerProgressEdge = 0x5D;
constexpr uint8_t LowerProgressLabel = 0x5F;
constexpr uint8_t LowerBarDone = 0x5B;
constexpr uint8_t LowerBarToDo = 0x53;
constexpr uint8_t LowerPercent = 0x57;

// The box the write-back shows while it updates the board's files.
constexpr uint8_t UpdateFrame = 0x5D;
constexpr uint8_t UpdateEdge = 0x58;
constexpr uint8_t UpdateText = 0x5F;

}  // namespace color
