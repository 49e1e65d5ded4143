// The error form: the dialog that shows a runtime error with Abort, Ignore (when allowed), Copy and
// Clear, and the names of events and keys that error texts use.
//
// Main thread only; the two name buffers are shared by all callers.
#pragma once

#include <cstdint>
#include <string>

#include "runner/core/error/error.h"

// The record the caller fills: text with CR LF line ends (the caller's), and whether Ignore shows.
using ErrorForm = ErrorDialogRecord_t;

// Control ids of the form.
constexpr int kErrorFormAbort = 3;
constexpr int kErrorFormIgnore = 4;
constexpr int kErrorFormEdit = 1001;
constexpr int kErrorFormCopy = 1063;
constexpr int kErrorFormClear = 1064;

// The form while it is open: what a dialog runner shows, and the commands its buttons send.
class ErrorFormDialog {
  public:
    explicit ErrorFormDialog(ErrorForm* record);
    const char* Caption() const { return "Code Error"; }
    bool IgnoreVisible() const { return ignoreVisible_; }
    const std::string& EditText() const { return editText_; }
    // A button press. Answers true when the form ends, with its end code in *endCode (1 Abort,
    // 0 Ignore); Ignore while hidden does nothing.
    bool OnCommand(int id, int* endCode);

  private:
    ErrorForm* record_;
    bool ignoreVisible_;
    std::string editText_;
};

// Runs the form modally and answers its end code. The platform's dialog layer installs one; the
// default shows the text in a message box and ends with Abort.
using ErrorFormRunner = int (*)(ErrorFormDialog& dialog);
void ErrorForm_SetRunner(ErrorFormRunner runner);

// The waits and message pumps before the form shows (tests replace the wait).
struct ErrorFormHooks {
    void (*sleepMs)(int milliseconds) = nullptr;  // a real sleep when null
    void (*pumpMessages)() = nullptr;             // nothing when null
};
void ErrorForm_SetHooks(const ErrorFormHooks& hooks);
const ErrorFormHooks& ErrorForm_Hooks();

// The debug-event switch "BreakOnError": stop in an attached debugger before the form shows.
void ErrorForm_SetBreakOnError(bool on);
bool ErrorForm_BreakOnError();

// Made once at start-up ("Create Error Form"): installs the form and the event names into the
// runtime's error hooks.
void ErrorForm_Create();

// 1 when the user chose Abort, 0 for Ignore.
int ErrorForm_Show(ErrorForm* record);

// Names used by error texts. The texts live in buffers that the next call overwrites.
const char* Event_GetName(int32_t type, int32_t subtype);
const char* Key_GetName(int32_t key);
