// Variable names and ids: the name tables of instance and global variables, the lookups between
// names and ids, and the binding of compiled code's variable names at load.
#pragma once

#include <cstdint>

#include "runner/core/code/code.h"  // CompiledNameEntry

// Variable ids: 0..9999 built-in variables, 100000 + n named variable n, -1 not found.
constexpr int32_t kVariableIdBuiltinLimit = 10000;
constexpr int32_t kVariableIdBase = 100000;
constexpr int32_t kVariableIdNone = -1;

void Variable_InitNameTables(int32_t globalCount, int32_t instanceCount);
// True once the tables have been made for the loaded game data.
bool Variable_NameTablesExist();
void Variable_FreeNameTables();

int32_t Variable_FindOrAddInstanceVar(const char* name);
int32_t Variable_FindOrAddGlobal(const char* name);
int32_t Variable_FindIdByName(const char* name);
int32_t Variable_FindInstanceVarId(const char* name);
int32_t Variable_FindInstanceVarId_2(void* unused, const char* name);
int32_t Variable_FindIdByNameAndKind(const char* name, int32_t scopeKind);
void Variable_AddNameToMap(const char* name, int32_t id);
const char* Variable_GetName(void* unused, int32_t id);
inline const char* Variable_GetName(int32_t id) {
    return Variable_GetName(nullptr, id);
}

// Selected by the data-file loader: format version 15 or later names ids by the instance table.
void Variable_SetNewFormat(bool on);

// Counts of the name tables, for inspection.
int32_t Variable_InstanceNameCount();
int32_t Variable_GlobalNameCount();

// Binding of the compiled code's variable names. The first step runs while the descriptor is read,
// the second after all chunks; `entries` is the descriptor's null-terminated list.
struct CompiledVariableCounts {
    int32_t globalCount;
    int32_t instanceCount;
};
void Variable_BindCompiledNames(CompiledVariableCounts counts, CompiledNameEntry* const* entries);
void Variable_BindCompiledGlobals(CompiledVariableCounts counts, CompiledNameEntry* const* entries);

// Name of the first object a target names, for bytecode messages: an instance's object name,
// "accessor", "function", or a struct's class text; "<unknown_object>" raises the instance-not-found
// flag. The target is walked through VariableWorld::firstTargetObject.
class CInstance;
const char* Variable_GetTargetTypeName(CInstance* self, CInstance* other, int32_t target, int32_t id);
