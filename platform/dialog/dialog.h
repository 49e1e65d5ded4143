// Native dialogs: a text under a caption with a row of buttons, answered by the player. One table
// of operations per driver: zenity on a desktop that has it, the console otherwise, and whatever a
// test installs to answer from a script.
#pragma once

#include <string>

struct DialogDriver {
    const char* name;
    // Shows the text with the buttons (labels, left to right) and answers the index of the button
    // chosen, or -1 when the dialog was closed or could not be shown.
    int (*choose)(const std::string& caption, const std::string& text, const char* const* buttons,
                  int buttonCount);
};

const DialogDriver* Dialog_ZenityDriver();
const DialogDriver* Dialog_ConsoleDriver();

// Where zenity would run from: its path when an executable "zenity" is on PATH and a display is
// there to show it on, else "".
std::string Dialog_FindZenity();

// The driver in use; null restores the default (zenity when found, else the console).
void Dialog_SetDriver(const DialogDriver* driver);
const DialogDriver* Dialog_Driver();

// Asks the driver in use; -1 for no buttons.
int Dialog_Choose(const std::string& caption, const std::string& text, const char* const* buttons,
                  int buttonCount);
