#include "runner/core/variable/varnames.h"

#include <algorithm>
#include <cstring>

#include "runner/core/gc/collector.h"
#include "runner/core/memory/memory.h"
#include "runner/core/value/collected.h"
#include "runner/core/value/value.h"
#include "runner/core/variable/string_index_map.h"
#include "runner/core/variable/variable.h"

namespace {

// A growable array of owned name copies indexed by n; null entries are holes.
struct NameTable {
    char** names = nullptr;
    int32_t used = 0;
    int32_t capacity = 0;
};

NameTable g_instanceNames;
NameTable g_globalNames;  // `used` is the count
// Entries of the compiled code's variable list in binding order (name and the id it got).
CompiledNameEntry** g_compiledNames = nullptr;
int32_t g_compiledUsed = 0;
int32_t g_compiledCapacity = 0;
// Each name of the compiled list to its first place there (the names are the compiled code's own).
StringIndexMap g_compiledIndex;
StringIndexMap* g_nameMap = nullptr;
bool g_newFormat = false;

void ReleaseMapKey(const char* key, int32_t) {
    MemoryManager_FreeDefault(const_cast<char*>(key));
}

char* CopyName(const char* name) {
    return String_Duplicate(name ? name : "");
}

void SetCapacity(NameTable& table, int32_t capacity, const char* file, int line) {
    if (capacity <= table.capacity) return;
    void* block = table.names;
    table.names = static_cast<char**>(
        MemoryManager_SetLength(&block, static_cast<uint64_t>(capacity) * sizeof(char*), file, line));
    std::memset(table.names + table.capacity, 0,
                static_cast<size_t>(capacity - table.capacity) * sizeof(char*));
    table.capacity = capacity;
}

void Empty(NameTable& table) {
    for (int32_t i = 0; i < table.used; ++i) MemoryManager_FreeDefault(table.names[i]);
    if (table.names) std::memset(table.names, 0, static_cast<size_t>(table.capacity) * sizeof(char*));
    table.used = 0;
}

void FreeTable(NameTable& table) {
    Empty(table);
    MemoryManager_FreeDefault(table.names);
    table = NameTable{};
}

int32_t GrownCapacity(int32_t capacity) {
    return std::max((3 * capacity + 2) / 2, capacity + 1);
}

// Puts a copy of name at n, replacing what was there, and raises the used count to n + 1.
void StoreAt(NameTable& table, int32_t n, const char* name) {
    if (n >= table.capacity)
        SetCapacity(table, std::max(n + 1, GrownCapacity(table.capacity)), "cArray", 344);
    MemoryManager_FreeDefault(table.names[n]);
    table.names[n] = CopyName(name);
    table.used = std::max(table.used, n + 1);
}

// The map owns its key copies, so they go with it.
void DeleteNameMap() {
    if (!g_nameMap) return;
    const StringIndexSlot* slots = g_nameMap->Slots();
    for (int32_t i = 0; i < g_nameMap->Capacity(); ++i) {
        if (slots[i].hash != 0) MemoryManager_FreeDefault(const_cast<char*>(slots[i].key));
    }
    delete g_nameMap;
    g_nameMap = nullptr;
}

StringIndexMap& NameMap() {
    if (!g_nameMap) {
        g_nameMap = new StringIndexMap();
        g_nameMap->SetRelease(ReleaseMapKey);
    }
    return *g_nameMap;
}

// Appends a new instance variable name and enters it in the map; answers its id. The name goes to
// the global table at the same n too, as binding does, so the id has its name in either format.
int32_t AddInstanceName(const char* name) {
    const int32_t n = g_instanceNames.used;
    StoreAt(g_instanceNames, n, name);
    StoreAt(g_globalNames, n, name);
    NameMap().Insert(CopyName(name), kVariableIdBase + n);
    return kVariableIdBase + n;
}

}  // namespace

void Variable_InitNameTables(int32_t globalCount, int32_t instanceCount) {
    g_compiledUsed = 0;
    g_compiledIndex.Clear();
    MemoryManager_FreeDefault(g_compiledNames);
    g_compiledCapacity = std::max(globalCount, 0);
    g_compiledNames = g_compiledCapacity > 0 ? MemoryManager_AllocArray<CompiledNameEntry*>(
                                                   static_cast<uint64_t>(g_compiledCapacity), "cArray", 344)
                                             : nullptr;
    FreeTable(g_instanceNames);
    if (instanceCount > 0) SetCapacity(g_instanceNames, instanceCount, "cArray", 344);
    DeleteNameMap();
    NameMap();
}

bool Variable_NameTablesExist() {
    return g_nameMap != nullptr;
}

void Variable_FreeNameTables() {
    FreeTable(g_instanceNames);
    FreeTable(g_globalNames);
    MemoryManager_FreeDefault(g_compiledNames);
    g_compiledNames = nullptr;
    g_compiledUsed = g_compiledCapacity = 0;
    g_compiledIndex.Clear();
    DeleteNameMap();
}

void Variable_SetNewFormat(bool on) {
    g_newFormat = on;
}

int32_t Variable_InstanceNameCount() {
    return g_instanceNames.used;
}
int32_t Variable_GlobalNameCount() {
    return g_globalNames.used;
}

int32_t Variable_FindOrAddInstanceVar(const char* name) {
    if (!name) return kVariableIdNone;
    // A name the compiled list already holds answers the id that entry was bound to.
    if (const int32_t* at = g_compiledIndex.Find(name)) return g_compiledNames[*at]->id;
    if (const int32_t* id = NameMap().Find(name); id && *id >= 0) return *id;
    const int32_t builtin = BuiltinVar_FindIndex(name);
    if (builtin >= 0) return builtin;
    return AddInstanceName(name);
}

int32_t Variable_FindOrAddGlobal(const char* name) {
    if (!name) return kVariableIdNone;
    const int32_t builtin = BuiltinVar_FindIndex(name);
    if (builtin >= 0) return builtin;
    for (int32_t n = 0; n < g_globalNames.used; ++n) {
        if (g_globalNames.names[n] && std::strcmp(g_globalNames.names[n], name) == 0)
            return kVariableIdBase + n;
    }
    const int32_t n = g_globalNames.used;
    void* block = g_globalNames.names;
    g_globalNames.names = static_cast<char**>(
        MemoryManager_SetLength(&block, static_cast<uint64_t>(n + 1) * sizeof(char*), "Code_Variable", 48));
    g_globalNames.capacity = n + 1;
    g_globalNames.names[n] = CopyName(name);
    g_globalNames.used = n + 1;
    return kVariableIdBase + n;
}

int32_t Variable_FindIdByName(const char* name) {
    if (!name) return kVariableIdNone;
    if (const int32_t* id = NameMap().Find(name)) return *id;
    const int32_t builtin = BuiltinVar_FindIndex(name);
    if (builtin >= 0) return builtin;
    return AddInstanceName(name);
}

int32_t Variable_FindInstanceVarId(const char* name) {
    if (!name || !g_nameMap) return kVariableIdNone;
    const int32_t* id = g_nameMap->Find(name);
    return id ? *id : kVariableIdNone;
}

int32_t Variable_FindInstanceVarId_2(void*, const char* name) {
    return Variable_FindInstanceVarId(name);
}

int32_t Variable_FindIdByNameAndKind(const char* name, int32_t scopeKind) {
    if (!name) return kVariableIdNone;
    const int32_t builtin = BuiltinVar_FindIndex(name);
    if (builtin >= 0) return builtin;
    switch (scopeKind) {
        case 0:
        case 1:
        case 2:
        case 4:
            return Variable_FindInstanceVarId(name);
        default:
            return kVariableIdNone;
    }
}

void Variable_AddNameToMap(const char* name, int32_t id) {
    if (name) NameMap().Insert(CopyName(name), id);
}

const char* Variable_GetName(void*, int32_t id) {
    if (id < kVariableIdBase) return BuiltinVar_GetName(id);
    const int32_t n = id - kVariableIdBase;
    const NameTable& table = g_newFormat ? g_instanceNames : g_globalNames;
    if (n < table.used && table.names[n]) return table.names[n];
    return "<unknown variable>";
}

void Variable_BindCompiledNames(CompiledVariableCounts counts, CompiledNameEntry* const* entries) {
    if (!g_GlobalObject && counts.globalCount >= 1) Variable_SetGlobalSlotCount(counts.globalCount);
    // The header pass may have read a VARI chunk (bytecode entries' names) whose ids are already
    // patched into the code: the compiled names join those tables instead of replacing them.
    if (Variable_NameTablesExist()) {
        g_compiledUsed = 0;
        g_compiledIndex.Clear();
    } else
        Variable_InitNameTables(counts.globalCount, counts.instanceCount);
    for (; entries && *entries; ++entries) {
        CompiledNameEntry* entry = *entries;
        entry->id = Variable_FindOrAddInstanceVar(entry->name);
        if (g_compiledUsed == g_compiledCapacity) {
            g_compiledCapacity = GrownCapacity(g_compiledCapacity);
            void* block = g_compiledNames;
            g_compiledNames = static_cast<CompiledNameEntry**>(MemoryManager_SetLength(
                &block, static_cast<uint64_t>(g_compiledCapacity) * sizeof(CompiledNameEntry*), "cArray",
                344));
        }
        if (entry->name && !g_compiledIndex.Find(entry->name)) g_compiledIndex.Insert(entry->name, g_compiledUsed);
        g_compiledNames[g_compiledUsed++] = entry;
    }
    if (!g_GlobalObject) {
        // The global scope lives for the whole run: it starts in the oldest generation.
        const int32_t generation = GC_GetAllocationGeneration();
        GC_SetAllocationGeneration(GC_GENERATION_COUNT - 1);
        auto* global =
            new KKObjectBase(static_cast<uint32_t>(std::max({counts.globalCount, counts.instanceCount, 0})));
        GC_RegisterObject(global);
        GC_SetAllocationGeneration(generation);
        g_GlobalObject = global;
    }
}

void Variable_BindCompiledGlobals(CompiledVariableCounts counts, CompiledNameEntry* const* entries) {
    if (counts.instanceCount > g_globalNames.capacity)
        SetCapacity(g_globalNames, counts.instanceCount, "Code_Variable", 48);
    g_globalNames.used = std::max(g_globalNames.used, counts.instanceCount);
    for (; entries && *entries; ++entries) {
        CompiledNameEntry* entry = *entries;
        if (entry->id < kVariableIdBase) {
            entry->id = Variable_FindOrAddGlobal(entry->name);
            continue;
        }
        const int32_t n = entry->id - kVariableIdBase;
        StoreAt(g_globalNames, n, entry->name);
        StoreAt(g_instanceNames, n, entry->name);
        Variable_AddNameToMap(entry->name, entry->id);
    }
}

const char* Variable_GetTargetTypeName(CInstance* self, CInstance* other, int32_t target, int32_t) {
    const VariableWorld& world = Variable_World();
    KKObjectBase* object = world.firstTargetObject ? world.firstTargetObject(self, other, target) : nullptr;
    if (object) {
        switch (object->objectKind) {
            case OBJECT_KIND_INSTANCE: {
                const int32_t index =
                    world.instanceObjectIndex ? world.instanceObjectIndex(Object_AsSelf(object)) : -1;
                const char* name = index >= 0 && world.objectName ? world.objectName(index) : nullptr;
                if (name) return name;
                break;
            }
            case OBJECT_KIND_ACCESSOR:
                return "accessor";
            case OBJECT_KIND_METHOD:
                return "function";
            default: {
                const char* cls = object->className ? object->className : "";
                if (std::strncmp(cls, "___struct___", 12) == 0) return "struct";
                if (std::strncmp(cls, "zvl_Script_", 11) == 0) return cls + 11;
                return cls;
            }
        }
    }
    g_InstanceNotFound = true;
    return "<unknown_object>";
}
