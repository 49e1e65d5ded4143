// What the text library's compiled scripts need beyond the core toolkit
// (runner/core/compiled/script_value.h, script_scope.h, builtin_call.h): the static variables of a
// script, constructors and their instances, and method calls on structs.
//
//   Value statics = Statics(zvl_Script___vevizuri_get_state);      // the script's static struct
//   Value record = New(zvl_Script___vevizuri_class_font, name, n, false);
//   Invoke(record, v___destroy);                                   // record.__destroy()
#pragma once

#include <initializer_list>

#include "runner/core/compiled/builtin_call.h"
#include "runner/core/compiled/script_scope.h"
#include "runner/core/compiled/script_value.h"
#include "runner/core/compiled/string_constant.h"
#include "runner/core/gc/object_base.h"

namespace zv::textlib {

// The static struct of a compiled script: the one the script table gave it when it is a script of
// the running game, else one of the library's own. Either lives until the game ends.
Value Statics(CompiledFunction script);

// The object a value holds as a value, and the current self as a struct value.
Value ObjectValue(KKObjectBase* object);
Value SelfValue();

// The key a cache name is filed under in the element and model caches. Member names that start
// with "@@" are the runtime's own, so a name starting with "@" or "\\" is filed behind one more
// "\\" (a text may start with anything); every other name is its own key.
Value CacheKey(const Value& name);

// A built-in variable (current_time, delta_time, ...) as the current self reads it by name.
Value BuiltinVariable(const char* name);

// A new unbound method value over a compiled function.
Value MethodOf(CompiledFunction function);

// A new struct made by a constructor: its class is the constructor's name without "zvl_Script_",
// its prototype the constructor's static struct, and the constructor runs with it as self.
Value NewInstanceOf(CompiledFunction constructor, const char* className);

template <Operand... A>
Value New(CompiledFunction constructor, const char* className, const A&... args) {
    Value made = NewInstanceOf(constructor, className);
    CallWith(
        [&](RValue* result, int32_t argc, RValue** argv) {
            constructor(Object_AsSelf(made.raw()->obj), CurrentSelf(), result, argc, argv);
        },
        args...);
    return made;
}

// target.method(args...): the member read from the struct, called with the struct as self.
Value InvokeValue(const Value& target, const Value& method, int32_t argc, RValue** argv);
template <Operand... A>
Value Invoke(Value target, const CompiledNameEntry& method, const A&... args) {
    const Value function = target[method];
    return CallWith(
        [&](RValue* result, int32_t argc, RValue** argv) {
            Value r = InvokeValue(target, function, argc, argv);
            AssignValue(result, r.raw());
        },
        args...);
}

// Runs body once per game for a static's initialiser, as a script's `static` line does: the flag is
// a member of the script's static struct.
template <class Body>
void StaticInit(Value& statics, const CompiledNameEntry& flag, Body&& body) {
    if (!statics[flag].Get().IsUndefined()) return;
    body();
    statics[flag] = true;
}

// A script file's initialiser binds its scripts as global functions under their own names.
struct GlobalBinding {
    const char* name;
    CompiledFunction function;
};
void BindGlobals(std::initializer_list<GlobalBinding> bindings);

// The getter pattern: an argument-less script whose object is made by make() on its first call in
// the game, kept in the static `member`, and returned on every call.
template <class Make>
RValue* Getter(const char* name, CompiledFunction getter, CInstance* inSelf, CInstance* inOther,
               RValue* result, const CompiledNameEntry& member, Make make) {
    Script script(name, inSelf, inOther);
    Value statics = Statics(getter);
    Line(1);
    if (statics[member].Get().IsUndefined()) statics[member] = make();
    return Return(result, statics[member]);
}

}  // namespace zv::textlib
