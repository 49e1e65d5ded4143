// The gateways through which compiled code reaches everything outside itself: extension functions by
// id, function values (methods), the static structs of functions, plain structs and locals, and the
// table of code objects with the routine that runs one.
#pragma once

#include <cstdint>

#include "runner/core/code/code.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/value.h"

class CScript;

// ---- extension functions ----------------------------------------------------------------------

// The extension tables belong to the extension module; it installs these. Unset: no extension
// function exists and a call does nothing.
struct ExtensionCallHooks {
    // Kind of extension function `index` (0 = native library call), -1 when there is none.
    int32_t (*kindOf)(int32_t index) = nullptr;
    int32_t (*nativeIndexOf)(int32_t index) = nullptr;
    void (*callNative)(CInstance* self, CInstance* other, int32_t nativeIndex, int32_t argc, RValue* args,
                       RValue* result) = nullptr;
};
void Extension_SetCallHooks(const ExtensionCallHooks& hooks);
const ExtensionCallHooks& Extension_CallHooks();

// Calls extension function `id` (500000 and above) with counted copies of the arguments. The result
// is whatever the callee left in it.
RValue& Extension_CallByIndex(CInstance* self, CInstance* other, RValue& result, int32_t argc, int32_t id,
                              RValue** args);

// ---- method values ----------------------------------------------------------------------------

// Calls a function value: a method value, or a number / script reference naming a built-in or a
// script. The result is released and made undefined first.
RValue* Method_Call(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue* callee,
                    RValue** args);

// Makes value a new method value over a compiled function, bound to self when given.
void Method_Create(RValue* value, CompiledFunction function, KKObjectBase* self);
inline RValue* ConstructValueMethod(RValue* value, CompiledFunction function, KKObjectBase* self) {
    Method_Create(value, function, self);
    return value;
}
// Makes value a new empty method object.
void Method_CreateEmpty(RValue* value);
// Makes out a new unbound method value for a built-in index or a script id; false when the id names
// neither.
bool Method_CreateForFunctionId(int32_t id, RValue* out);
// The table entry a method value's built-in runs as (for its argument count and its name in errors):
// the entry it was made from, else the first with its implementation; null for a native function
// outside the table, or a method that holds no built-in.
const FunctionEntry* Method_BuiltinEntry(CScriptRef* method);
// Makes the method run table entry `index` (its implementation, and that entry in errors).
void Method_SetBuiltin(CScriptRef* method, int32_t index);
// The function index of a method object: a built-in's table index, a script's id (position + 100000),
// or -1 when it names neither.
int32_t Method_GetFunctionIndex(const KKObjectBase* method);
// The native toString of method objects (self is the method object): "function" and its name.
void Method_ToString(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// ---- static structs and structs ---------------------------------------------------------------

// The static struct of a script function id (null below 100000); answers are cached, null included.
KKObjectBase* Script_GetStaticStruct(int32_t functionId);
// A new static struct: rooted, so it lives until the game ends.
KKObjectBase* Script_NewStaticStruct();
// Forgets the cached answers (a new game's script table).
void Script_ClearStaticStructCache();
// Lets go of the shared "___struct___" prototype at game end; the next struct makes a new one.
void Call_ReleaseSharedObjects();

// Member slot count of instances, structs and method objects, from the game data's variable chunk.
int32_t Struct_DefaultSlotCount();
void Struct_SetDefaultSlotCount(int32_t count);

// Makes the value a new empty plain struct; the value must not hold a counted payload.
KKObjectBase* Struct_CreateInValue(RValue* value);
// Makes a freshly created object a plain script struct of class "Object".
void Struct_SetupGenericObject(RValue* value);
void Struct_SetupGenericObjectOn(KKObjectBase* object);
// A "Locals" object with n member slots; null for n <= 0.
KKObjectBase* Locals_Create(int32_t slotCount);

KKObjectBase* Call_MakeFunctionObject(BuiltinFunction function, const char* name, int32_t length);

// ---- code objects -----------------------------------------------------------------------------

// Cleared by -oldexec, after which Code_Run runs nothing.
extern bool g_NewExecution;
// The number of code indices of the game data: the code table's first capacity.
extern int32_t g_GameDataCodeIndexCount;
// The text of the last failed code run (written by the code runner and Script_Run), or null.
extern CountedString* g_LastCodeErrorText;
void Code_SetLastErrorText(const char* text);
const char* Code_LastErrorText();  // "" when none


// Event bodies and other code not compiled as scripts take this signature.
using CompiledCodeFunction = void (*)(CInstance* self, CInstance* other, CCode* code, RValue* result);

int32_t Code_Append(int32_t codeIndex, int32_t flags);
CCode* Code_GetByIndex(int32_t index);
int32_t Code_TableCount();
// Deletes every code object of the table and empties it (game end and tests).
void Code_FreeTable();
bool Code_Run(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t flags);
bool Code_RunOrError(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t flags);
bool Code_RunOrErrorText(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t flags);
void Code_Finalise();
