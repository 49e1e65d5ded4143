// The general group's event, alarm and variable built-ins, and the entries compiled code calls
// directly.
#pragma once

#include <cstdint>

class CInstance;
struct RValue;

// event_perform and event_user for compiled code: self's own object's handler.
void KKC_EventPerform(CInstance* self, CInstance* other, int32_t type, int32_t number);
void KKC_EventUser(CInstance* self, CInstance* other, int32_t n);

void General_RegisterEventBuiltins();
void General_RegisterAlarmBuiltins();

// struct_set and struct_remove for compiled code.
void KKC_StructSet(CInstance* self, CInstance* other, RValue* target, RValue* name, RValue* value);
void KKC_StructRemove(CInstance* self, CInstance* other, RValue* target, RValue* name);

void General_RegisterVariableBuiltins();
// variable_clone(value, [depth]): the deep copy.
void F_VariableClone(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
