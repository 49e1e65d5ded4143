// Native dialogs: a text under a caption with a row of buttons, the input, question, message and
// login dialogs, and the open and save file dialogs, answered by the player. One table of operations
// per driver: zenity on a desktop that has it, the console otherwise, and whatever a test installs to
// answer from a script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum DialogKind : int32_t {
    DIALOG_INPUT = 0,
    DIALOG_QUESTION = 1,
    DIALOG_MESSAGE = 2,
    DIALOG_LOGIN = 3,
    DIALOG_OPEN_FILE = 4,
    DIALOG_SAVE_FILE = 5,
};

// What a dialog shows. Texts are UTF-8.
struct DialogRequest {
    DialogKind kind = DIALOG_MESSAGE;
    std::string caption;
    std::string text;             // the prompt or message
    std::string defaultText;      // the input's default, the login's user name, the file dialogs' name
    std::string defaultPassword;  // the login's
    std::string filter;           // file dialogs: "description|patterns|..." with patterns split by ';'
    std::string folder;           // file dialogs: where they open ("" for the current folder)
};

// What the player answered. A dialog closed without confirming, or one that could not be shown,
// is not confirmed and carries no text.
struct DialogAnswer {
    bool confirmed = false;
    std::string text;      // the input, the login's user name, the chosen path
    std::string password;  // the login's
};

// The longest answer text (and password) in bytes; longer answers are cut at a character boundary.
constexpr size_t kDialogAnswerMax = 8193;
// A text field holds at most this many UTF-16 units (a character beyond the basic plane takes two);
// the longer part of a typed answer is dropped before the byte limit applies.
constexpr size_t kDialogFieldUnits = 4096;
// File dialogs name paths of at most this many bytes; a longer default name is cut, a longer chosen
// path is refused.
constexpr size_t kDialogPathMax = 259;

struct DialogDriver {
    const char* name;
    // Shows the text with the buttons (labels, left to right) and answers the index of the button
    // chosen, or -1 when the dialog was closed or could not be shown.
    int (*choose)(const std::string& caption, const std::string& text, const char* const* buttons,
                  int buttonCount);
    // Shows one of the asking dialogs; answers whether the player confirmed. Null: nothing can be
    // shown, every dialog answers cancelled.
    bool (*ask)(const DialogRequest& request, DialogAnswer* answer) = nullptr;
    // Whether ask waits for a person; such dialogs are asked away from the main thread when the game
    // must go on meanwhile.
    bool waitsForPerson = false;
};

const DialogDriver* Dialog_ZenityDriver();
const DialogDriver* Dialog_ConsoleDriver();

// Answers from a list of button labels, in order, and keeps what each dialog showed; past the end
// of the list, or for a label not offered, it answers -1. The asking dialogs take their answers from
// replies, in order (cancelled past the end), and keep each request in asked. For tests.
struct DialogScript {
    std::vector<std::string> answers;
    std::vector<std::string> texts;    // the text of each dialog
    std::vector<std::string> offered;  // each dialog's labels, comma-separated
    size_t next = 0;
    std::vector<DialogAnswer> replies;
    std::vector<DialogRequest> asked;
    size_t nextReply = 0;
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

// Asks the driver in use and bounds the answer: texts cut to kDialogFieldUnits UTF-16 units and then
// to kDialogAnswerMax bytes, file dialogs'
// default names cut and chosen paths checked against kDialogPathMax, the save dialog's default
// extension added, the process's current folder kept. Answers answer->confirmed.
bool Dialog_Ask(const DialogRequest& request, DialogAnswer* answer);

// The same for a dialog asked on another thread: generation is Dialog_CancelGeneration() read when
// the dialog was asked for, so that a cancel in between is not missed.
bool Dialog_Ask(const DialogRequest& request, DialogAnswer* answer, uint64_t generation);

// Ends every dialog that is waiting for a person now, and those asked for before now that have not
// started yet (they answer cancelled); later dialogs are shown as usual. Any thread.
void Dialog_CancelWaiting();
uint64_t Dialog_CancelGeneration();

// Where the console driver reads its answers (standard input by default).
void Dialog_SetConsoleInput(int fd);

// The save dialog's default extension: the text after the first "." that follows the first "|",
// up to the next "|" or ";"; "" when there is none or it is a wildcard.
std::string Dialog_DefaultExtension(const std::string& filter);
// Cuts text to at most max bytes without splitting a UTF-8 character.
std::string Dialog_CutUtf8(const std::string& text, size_t max);
// Cuts UTF-8 text to the characters that fit in units UTF-16 units.
std::string Dialog_CutUtf16Units(const std::string& text, size_t units);
