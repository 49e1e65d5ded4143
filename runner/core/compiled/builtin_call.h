// Built-ins as compiled code calls them: a ScriptBuiltin is a built-in's name entry, bound to the
// built-in's index once (by loading, or when made while a game runs), and Call(f_name, args...)
// passes plain C++ arguments to it with the current self and other. A name that the data file's
// extension packages declare is bound to that extension function and called through its package.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "runner/core/code/code.h"
#include "runner/core/compiled/script_scope.h"
#include "runner/core/function/function.h"
#include "runner/core/value/value.h"

class CInstance;

// A built-in the compiled code calls. The game's own are listed in a table that loading binds; one
// made while a game runs (a function-local object) is bound to the running game's table when made.
class ScriptBuiltin {
  public:
    explicit ScriptBuiltin(const char* name);
    const char* Name() const { return entry.name; }
    // The built-in's index in the function table, or -1 when the name is bound to no built-in.
    int32_t Index() const { return entry.id >= 0 && entry.id < kFunctionIdScriptBase ? entry.id : -1; }

    // The name entry loading binds.
    CompiledNameEntry entry;
};

// Calls a built-in with borrowed arguments, as compiled code does; a name bound to no built-in
// raises a runtime error and leaves result undefined.
RValue* Script_CallBuiltin(const ScriptBuiltin& builtin, CInstance* self, CInstance* other, RValue* result,
                           std::initializer_list<RValue*> args);
RValue* Script_CallBuiltinArgs(const ScriptBuiltin& builtin, CInstance* self, CInstance* other,
                               RValue* result, int32_t argc, RValue** args);

namespace zv {

// A built-in, with the current self and other.
template <Operand... A>
Value Call(const ScriptBuiltin& builtin, const A&... args) {
    return CallWith(
        [&](RValue* result, int32_t argc, RValue** argv) {
            Script_CallBuiltinArgs(builtin, CurrentSelf(), CurrentOther(), result, argc, argv);
        },
        args...);
}

}  // namespace zv
