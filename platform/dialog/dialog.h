// Native dialogs: a text under a caption with a row of buttons, answered by the player. One table
// of operations per driver: zenity on a desktop that has it, the console otherwise, and whatever a
// test installs to answer from a script.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct DialogDriver {
    const char* name;
    // Shows the text with the buttons (labels, left to right) and answers the index of the button
    // chosen, or -1 when the dialog was closed or could not be shown.
    int (*choose)(const std::string& caption, const std::string& text, const char* const* buttons,
                  int buttonCount);
};

const DialogDriver* Dialog_ZenityDriver();
const DialogDriver* Dialog_ConsoleDriver();

// Answers from a list of button labels, in order, and keeps what each dialog showed; past the end
// of the list, or for a label not offered, it answers -1. For tests.
struct DialogScript {
    std::vector<std::string> answers;
    std::vector<std::string> texts;    // the text of each dialog
    std::vector<std::string> offered;  // each dialog's labels, comma-separated
    size_t next = 0;
};
// The driver answering from script (one script at a time; the script must outlive its use).
const DialogDriver* Dialog_ScriptedDriver(DialogScript* script);

// Where zenity would run from: its path when an executable "zenity" is on PATH and a display is
// there to show it on, else "".
std::string Dialog_FindZenity();

// The driver in use; null restores the default (zenity when found, else the console).
void Dialog_SetDriver(const DialogDriver* driver);
const DialogDriver* Dialog_Driver();

// Asks the driver in use; -1 for no buttons.
int Dialog_Choose(const std::string& caption, const std::string& text, const char* const* buttons,
                  int buttonCount);
