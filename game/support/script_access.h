// What the game's compiled functions reach by name: instance and global variables (the name entries
// of game_variables.h) and built-in functions. Loading binds the variable entries; a name that is
// unbound, or whose id the loaded game's tables give another name, is bound on use, and built-ins are
// bound on first use the same way.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "runner/core/code/code.h"
#include "runner/core/value/value.h"

class CInstance;

// The variable's id in the instance and global name tables.
int32_t Game_VariableId(CompiledNameEntry& variable);

// Reads leave undefined in out when the variable is not set.
void Self_GetVariable(CInstance* self, CompiledNameEntry& variable, RValue* out);
void Self_SetVariable(CInstance* self, CompiledNameEntry& variable, RValue* value);
void Self_SetReal(CInstance* self, CompiledNameEntry& variable, double value);
double Self_GetReal(CInstance* self, CompiledNameEntry& variable);
void Global_GetVariable(CompiledNameEntry& variable, RValue* out);
void Global_SetVariable(CompiledNameEntry& variable, RValue* value);

class ScriptBuiltin {
  public:
    explicit constexpr ScriptBuiltin(const char* name) : name_(name) {}
    const char* Name() const { return name_; }
    // The built-in's index in the function table, or -1 when the table has no such built-in.
    int32_t Index();

  private:
    const char* name_;
    int32_t index_ = -1;
};

// Calls a built-in with borrowed arguments, as compiled code does; a name the table does not hold
// raises a runtime error and leaves result undefined.
RValue* Script_CallBuiltin(ScriptBuiltin& builtin, CInstance* self, CInstance* other, RValue* result,
                           std::initializer_list<RValue*> args);
