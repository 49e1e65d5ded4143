// The runner's single road for runtime errors: raising, composing the error text, throwing it as a
// script exception or showing it, and the report of an exception nothing caught.
#pragma once

#include <cstdint>

#include "runner/core/error/console.h"
#include "runner/core/error/exception.h"
#include "runner/core/value/value.h"

struct VMState;

// ---- error state ----------------------------------------------------------------------

extern bool SuppressErrors;
extern bool SuppressedErrorRaised;
extern bool ErrorAbortPending;
extern bool ErrorOccurred;
extern CountedString* LastErrorText;
extern RValue UnhandledExceptionHandler;
extern int32_t RunnerExitCode;

// Room code read by the frame loop: -1 none, a room index, -100 end, -200 restart, -300 load,
// -400 end after an error.
extern int32_t PendingRoomCode;
constexpr int32_t kPendingRoomNone = -1;
constexpr int32_t kPendingRoomEndAfterError = -400;

struct ErrorDialogRecord_t {
    char* text;
    bool canIgnore;
};
extern ErrorDialogRecord_t ErrorDialogRecord;

// Settings from the command line and the game's options.
extern bool g_ErrorDialogsEnabled;  // off with -noerrors
extern bool g_RunnerHeadless;       // -headless
extern bool g_AbortOnErrorOption;   // the game's abort-on-error option

constexpr int kErrorMessageSize = 1024;
constexpr int kErrorHeaderSize = 32768;

// ---- context of other subsystems ------------------------------------------------------

// What an error text names comes from subsystems above this one; they install these at start-up.
// Every entry may be null, which gives the answer noted beside it.
struct ErrorHooks {
    // event_type, event_number, event_object, event_action: 0, 0, -1, 0 when null.
    void (*eventContext)(int32_t* type, int32_t* number, int32_t* object, int32_t* action);
    const char* (*eventName)(int32_t type, int32_t number);  // "<Unknown Event>"
    const char* (*objectName)(int32_t index);                // "<undefined>"
    const char* (*currentRoomName)();                        // "<undefined>"
    const char* (*timeLineName)(int32_t index);              // "<undefined>"
    // The shader that failed to compile and whether it was its fragment stage: "", vertex.
    const char* (*shaderErrorName)(bool* fragment);
    // Whether the game's variable tables exist, after which errors are thrown: false.
    bool (*variableTablesExist)();
    // The error form: true when it ended with Abort. Null: no form exists, which counts as Ignore.
    bool (*showErrorForm)(const ErrorDialogRecord_t* record);
    // The attached debugger takes the error instead of the form when this answers true.
    bool (*debuggerTakesError)(const char* formText);
    void (*prepareForModalDialog)();
    void (*clearInputState)();
    void (*postQuit)();
    // Ends the process (std::exit when null); tests replace it. Callers fall through to std::exit
    // should it return, so the pointer itself carries no no-return promise.
    void (*exitProcess)(int code);
};
extern ErrorHooks g_ErrorHooks;

// ---- raising --------------------------------------------------------------------------

// Ends the process with the code (through exitProcess when set).
[[noreturn]] void Error_EndProcess(int code);

// The runtime error of the whole runner. Once the game's variable tables exist it does not return:
// it throws a KKZVLException.
void Error_Raise(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The error of the bytecode instructions (the bytecode machine defines it).
void VM_Error(VMState* state, const char* format, ...) __attribute__((format(printf, 2, 3)));

void Error_ShowOrThrow(const char* message, bool abort, bool noThrow);
void Error_Show(const char* text, bool abort);
bool Error_ShowDialog(const char* text, bool canIgnore);
[[noreturn]] void Exception_ReportUnhandled(const RValue* thrown);

class CInstance;
// The built-in exception_unhandled_handler(func): stores the handler and returns the previous one.
void F_ExceptionUnhandledHandler(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                                 RValue* args);

// Sets SuppressErrors for a scope and restores the previous value.
class ErrorSuppressScope {
  public:
    ErrorSuppressScope() : saved_(SuppressErrors) { SuppressErrors = true; }
    ~ErrorSuppressScope() { SuppressErrors = saved_; }
    ErrorSuppressScope(const ErrorSuppressScope&) = delete;
    ErrorSuppressScope& operator=(const ErrorSuppressScope&) = delete;

  private:
    bool saved_;
};
