// The scope of a hand-written compiled function: its stack-trace frame and its self and other, which
// the terse statements (calls, `with`, instance variables) use without naming them.
#pragma once

#include <array>
#include <cstdint>

#include "runner/core/call/call.h"
#include "runner/core/call/with.h"
#include "runner/core/compiled/script_value.h"
#include "runner/core/compiled/toolkit.h"
#include "runner/core/error/error.h"

namespace zv {

class Script {
  public:
    // name: the compiled function's name (__func__ is what the code calls it).
    Script(const char* name, CInstance* self, CInstance* other)
        : self(self), other(other), frame_(name), previous_(current_) {
        current_ = this;
    }
    ~Script() { current_ = previous_; }
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    // The innermost script scope, or null outside every one.
    static Script* Current() { return current_; }

    // Changed by `with` for the statements it runs.
    CInstance* self;
    CInstance* other;

  private:
    ScriptFrame frame_;
    Script* previous_;
    static inline Script* current_ = nullptr;
};

inline CInstance* CurrentSelf() {
    return Script::Current() ? Script::Current()->self : nullptr;
}
inline CInstance* CurrentOther() {
    return Script::Current() ? Script::Current()->other : nullptr;
}

// Calls with plain C++ arguments: each becomes a value held until the call returns.
template <class F, class... A>
Value CallWith(F call, const A&... args) {
    std::array<Value, sizeof...(A)> values{AsValue(args)...};
    std::array<RValue*, sizeof...(A) + 1> pointers{};
    for (size_t i = 0; i < values.size(); ++i) pointers[i] = values[i].raw();
    Value result;
    call(result.raw(), static_cast<int32_t>(sizeof...(A)), pointers.data());
    return result;
}

// A compiled script function, with the current self and other.
template <Operand... A>
Value Call(CompiledFunction script, const A&... args) {
    return CallWith([&](RValue* result, int32_t argc,
                        RValue** argv) { script(CurrentSelf(), CurrentOther(), result, argc, argv); },
                    args...);
}

// A function value: a method, or a number or reference naming a built-in or a script.
template <Operand... A>
Value Call(const Value& function, const A&... args) {
    return CallWith(
        [&](RValue* result, int32_t argc, RValue** argv) {
            Method_Call(CurrentSelf(), CurrentOther(), result, argc, const_cast<RValue*>(function.raw()),
                        argv);
        },
        args...);
}

// Runs body once for every instance the target names (an object, an instance, a struct), each in
// turn self and the statement's self other; self and other are given back on every exit.
template <class Body>
void With(const Value& target, Body&& body) {
    Script* script = Script::Current();
    // Without a scope there is no self and other for the statement to change.
    if (!script) return Error_Raise("with statement outside a script scope");
    WithScope scope(&script->self, &script->other, target.raw());
    if (scope.Count() > 0) {
        do {
            body();
        } while (scope.Next());
    }
    scope.End();
}

}  // namespace zv
