// The script object model: the shared "Object" and "[[Method]]" prototypes, function objects and
// how they run, plain structs, error structs, the text and JSON forms of structs, and the internal
// functions through which compiled code and bytecode build structs and arrays and name scopes.
#pragma once

#include <cstdint>

#include "runner/core/function/function.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/value.h"

// Shared objects; null until made.
KKObjectBase* Object_SharedPrototype();  // the "Object" prototype
KKObjectBase* Object_MethodPrototype();  // the "[[Method]]" prototype (made by Script_Prepare)
// The global-scope object (the game data processing makes it); the global object is g_GlobalObject.
extern KKObjectBase* g_GlobalScopeObject;

// Makes and returns a new "Object" prototype (callers keep the first as the shared one).
KKObjectBase* Object_CreatePrototypes();
// The shared "Object" prototype, made when absent.
KKObjectBase* Object_EnsurePrototype();
// Forgets both prototypes (game end or restart).
void Object_ReleasePrototypes();

// Makes result a new plain struct (prototype "Object", class "Object", extensible, default hooks).
void Object_NewPlain(RValue* result);
// Construct hook shape of function objects: (result, function object, other, argc, args).
using ConstructHook = void (*)(RValue* result, KKObjectBase* function, CInstance* other, int32_t argc,
                               RValue* args);
void Object_ConstructPlain(RValue* result, KKObjectBase* function, CInstance* other, int32_t argc,
                           RValue* args);
// Has-instance hook: 0 false, 1 true, 2 the function's prototype object is not a struct.
int F_JS_HasInstance(KKObjectBase* function, const RValue* value);

bool Object_IsFunction(const KKObjectBase* object);
// True only for a struct holding a function object; arrays, pointers, vectors, accessors and
// iterators raise "unhandled type for JS_IsCallable %d".
bool JS_IsCallable(const RValue* value);
// A new function object over a native built-in.
KKObjectBase* Function_CreateObject(BuiltinFunction function, int32_t length, bool constructible);

// Runs a function object; 2 while a script exception unwinds through the bytecode machine, else 0.
int Method_Invoke(CInstance* self, CInstance* other, RValue* result, KKObjectBase* function, int32_t argc,
                  RValue* args);
// Invokes value when it holds a function object (a method); else answers 1 and calls nothing.
int Method_CallIfMethod(CInstance* self, CInstance* other, RValue* result, RValue* value, int32_t argc,
                        RValue* args);
// The same with self as self and other.
int Method_CallIfMethod_2(CInstance* self, RValue* result, RValue* value, int32_t argc, RValue* args);
// Calls the object's member of that name, when it holds a method, with self as self and other; the
// result is dropped. False when the member is missing or holds no method.
bool Object_CallMethodMember(KKObjectBase* object, const char* name, CInstance* self, int32_t argc,
                             RValue* args);

// An "Error" struct with message (first argument as text), name and callstack.
void Error_CreateObject(const char* name, KKObjectBase* prototype, RValue* result, int32_t argc,
                        RValue* args);
// Builds a "ReferenceError" struct with the message and dispatches it as the current exception.
void Exception_ThrowReferenceError(const char* message);

// "{ name : value, ... }" of a struct (self); the native toString of the "Object" prototype.
void Struct_ToString(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// Text of a struct into result (a new string); false for a null object.
bool Struct_ToText(KKObjectBase* object, RValue* result);
// The text form of a struct: what its "toString" (found along the prototype chain) answers when
// that is callable and gives a string; false, with no text, when it is not callable.
bool Struct_Text(KKObjectBase* object, RValue* result);

// The JSON writer is the runner shell's: it builds objects through these callbacks.
struct JsonObjectSink {
    void* context;
    // Adds member name with the value converted by the writer.
    void (*add)(void* context, const char* name, const RValue* value);
};
// Hands the struct's members (own first, then prototypes, nearer names winning, function objects
// and unset members skipped) to the sink.
void Struct_ToJsonMembers(const RValue* value, const JsonObjectSink& sink);

// The first instance of a target through an instance iteration, or null.
KKObjectBase* Instance_FirstOf(CInstance* self, CInstance* other, int32_t target);

// ---- internal functions -------------------------------------------------------------------------

void F_NewZVLObject(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_NewZVLArray(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_This(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_Global(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_Print(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_Fail(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_Typeof(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_New(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_Delete(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_InstanceOf(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_Null(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_NullObject(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_Other(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GetInstance(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GlobalScope(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_NewObject(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_NewProperty(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_CopyStatic(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// The type name `@@typeof@@` gives for a value.
const char* Value_TypeofName(const RValue* value);

// Registers the internal functions, in their fixed order (after the library groups).
void Function_RegisterInternals();
