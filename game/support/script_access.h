// What the game's compiled functions reach by name: instance and global variables (the name entries
// of game_variables.h) and built-in functions (the ScriptBuiltin entries of game_builtins.h). Loading
// binds every entry to its id once; the accessors below then use that id and never the name.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "runner/core/code/code.h"
#include "runner/core/function/function.h"
#include "runner/core/value/value.h"

class CInstance;

// The variable's id in the instance and global name tables; an entry loading did not bind raises a
// runtime error and answers -1.
int32_t Game_VariableId(const CompiledNameEntry& variable);

// Reads leave undefined in out when the variable is not set.
void Self_GetVariable(CInstance* self, const CompiledNameEntry& variable, RValue* out);
void Self_SetVariable(CInstance* self, const CompiledNameEntry& variable, RValue* value);
void Self_SetReal(CInstance* self, const CompiledNameEntry& variable, double value);
double Self_GetReal(CInstance* self, const CompiledNameEntry& variable);
void Global_GetVariable(const CompiledNameEntry& variable, RValue* out);
void Global_SetVariable(const CompiledNameEntry& variable, RValue* value);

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
