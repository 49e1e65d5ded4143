// The internal built-ins through which bytecode opens, closes and finishes try blocks and throws.
// Function_RegisterInternals enters them in the function table, in the order of the other internals.
#include "runner/core/bytecode/vm.h"
#include "runner/core/error/error.h"
#include "runner/core/exception/exception.h"
#include "runner/core/value/convert.h"

void F_Throw(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    RValue undefined;
    undefined.bits = 0;
    undefined.flags = 0;
    undefined.kind = VALUE_UNDEFINED;
    Exception_Catch(argc > 0 ? &args[0] : &undefined);
}

void F_TryHook(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const int32_t catchPosition = argc > 0 ? RValue_ToInt32(&args[0]) : -1;
    const int32_t finallyPosition = argc > 1 ? RValue_ToInt32(&args[1]) : -1;
    VM_OpenTry(catchPosition, finallyPosition);
}

void F_TryUnhook(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    VM_CloseTry();
}

void F_FinishCatch(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    g_ExceptionPending = false;
    g_CatchingInterpreter = nullptr;
}

void F_FinishFinally(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    if (!g_ExceptionPending) return;
    Exception_Dispatch();
    AssignValue(&result, &g_CurrentException);
}
