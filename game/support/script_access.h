// What the game's compiled functions reach by name: instance and global variables (the name entries
// of game_variables.h) and built-in functions (the ScriptBuiltin entries of game_builtins.h, whose
// class lives with the compiled-code toolkit in runner/core so that the text library shares it). Loading
// binds every entry to its id once; the accessors below then use that id and never the name.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "runner/core/code/code.h"
#include "runner/core/compiled/builtin_call.h"  // ScriptBuiltin, Call(f_name, ...)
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
// The body its object's shape gives the instance, made again at its present image scale (a body is
// made once, at the instance's creation, and never follows a later change of scale).
void Self_RebuildBody(CInstance* self);
void Global_GetVariable(const CompiledNameEntry& variable, RValue* out);
void Global_SetVariable(const CompiledNameEntry& variable, RValue* value);
