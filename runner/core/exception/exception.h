// Script exceptions: the native exception that carries a thrown script value to the nearest catch,
// the exception struct that runtime errors become, and the exception state that the bytecode
// machine's try blocks share with the dispatcher.
#pragma once

#include <cstdint>

#include "runner/core/value/value.h"

class CInstance;
class KKObjectBase;
class tagIConsole;
struct VMState;

// Holds one value; throwing copies the value in, catching copies it out. The holder owns its copy.
class KKZVLException {
  public:
    KKZVLException() {
        value = MakeUnset();
    }
    explicit KKZVLException(const RValue* thrown) {
        ConstructValueCopy(&value, thrown);
    }
    KKZVLException(const KKZVLException& other) {
        ConstructValueCopy(&value, &other.value);
    }
    KKZVLException& operator=(const KKZVLException& other) {
        AssignValue(&value, &other.value);
        return *this;
    }
    ~KKZVLException() { FreeValueIfCounted(&value); }

    RValue value;
};

// Builds the "KKZVLException" struct into result (self and other are not used): message,
// longMessage, script, line and stacktrace, with a prototype object of its own.
void Exception_Create(RValue* result, CInstance* self, CInstance* other, const char* message,
                      const char* longMessage, const char* script, int32_t line, char** stack, int32_t count);
// True for a struct of class "KKZVLException".
bool Exception_IsExceptionStruct(const RValue* value);
// The report of an exception struct that nothing caught: the long message between two rules, then
// the stack trace, one entry a line. False (nothing written) for any other value.
bool Exception_WriteReport(const RValue* thrown, tagIConsole* out);

// ---- exception state of the bytecode machine ---------------------------------------------------

extern RValue g_CurrentException;
extern bool g_ExceptionPending;
extern bool g_ExceptionUnwinding;
extern VMState* g_CatchingInterpreter;
extern RValue* g_ResumeStackPosition;
extern int32_t g_ResumeArgumentCount;
extern RValue* g_ResumeArgumentPointer;

// One open bytecode try block, kept on its call frame's list, newest first.
struct TryRecord {
    TryRecord* previous;
    KKObjectBase* self;
    KKObjectBase* other;
    int32_t stackPosition;    // from the start of the stack block
    int32_t catchPosition;    // -1: none
    int32_t finallyPosition;  // -1: none
    int32_t argumentCount;
    int32_t argumentPointer;  // from the start of the stack block
    int32_t writeOwnerDepth;
};


// Finds and arms the handler of the current exception, or throws it on: as a runtime error naming
// its text, or as itself when it is an exception struct, has no text, or errors are suppressed.
void Exception_Dispatch();
// The bytecode machine's native catch: makes value current, pending, and dispatches.
void Exception_Catch(const RValue* value);

// The internal built-ins of try blocks in bytecode, registered under "@@throw@@", "@@try_hook@@",
// "@@try_unhook@@", "@@finish_catch@@" and "@@finish_finally@@" by Function_RegisterInternals.
void F_Throw(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_TryHook(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_TryUnhook(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_FinishCatch(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_FinishFinally(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
