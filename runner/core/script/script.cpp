#include "runner/core/script/script.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "runner/core/bytecode/vm.h"
#include "runner/core/call/call.h"
#include "runner/core/code/profile_sections.h"
#include "runner/core/compiled/toolkit.h"
#include "runner/core/containers/byte_view.h"
#include "runner/core/error/error.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/collector.h"
#include "runner/core/memory/memory.h"
#include "runner/core/property/property.h"

RValue* g_ScriptArguments = nullptr;
int32_t g_ScriptArgumentCount = 0;
ScriptHooks g_ScriptHooks;

namespace {

CScript** g_scripts = nullptr;
char** g_names = nullptr;
int32_t g_count = 0;

std::vector<int32_t> g_globalInitIndices;
std::vector<CCode*> g_globalInitCode;

// Lookup caches; a cached miss is stored as this marker so that the search is not repeated.
CScript* const kNoScript = reinterpret_cast<CScript*>(uintptr_t{1});
PtrHashMap* g_byFunction = nullptr;
IntObjectMap* g_byCodeIndex = nullptr;  // values are CScript*, stored as object pointers

KKObjectBase* g_methodPrototype = nullptr;

constexpr char kPrefix[] = "zvl_Script_";
constexpr size_t kPrefixLength = sizeof(kPrefix) - 1;

void ForgetLookupCaches() {
    delete g_byFunction;
    g_byFunction = nullptr;
    delete g_byCodeIndex;
    g_byCodeIndex = nullptr;
}

// The caches hold pointers into one table; a new or freed table must not find them.
void ForgetCaches() {
    ForgetLookupCaches();
    Script_ClearStaticStructCache();
}

void DeleteTable() {
    for (int32_t i = 0; i < g_count; ++i) {
        delete g_scripts[i];
        MemoryManager_FreeDefault(g_names[i]);
    }
    MemoryManager_FreeDefault(g_scripts);
    MemoryManager_FreeDefault(g_names);
    g_scripts = nullptr;
    g_names = nullptr;
    g_count = 0;
    ForgetCaches();
}

char* CopyName(const char* name) {
    if (!name) return nullptr;
    const size_t n = std::strlen(name) + 1;
    auto* copy = static_cast<char*>(MemoryManager_Alloc(n, "Script_Main", 83, false));
    if (copy) std::memcpy(copy, name, n);
    return copy;
}

int32_t IndexOf(int32_t indexOrId) {
    return indexOrId >= kScriptIdBase ? indexOrId - kScriptIdBase : indexOrId;
}

void MethodToStringBuiltin(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    Method_ToString(result, self, other, argc, args);
}

void ForgetMethodPrototype() {
    g_methodPrototype = nullptr;
}

void MakeMethodPrototype() {
    if (g_methodPrototype) return;
    GC_AddFreeAllListener(ForgetMethodPrototype);
    KKObjectBase* proto = KKObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_PROTOTYPE, false);
    proto->flags |= OBJECT_FLAG_EXTENSIBLE;
    proto->prototype = nullptr;
    proto->className = "[[Method]]";
    proto->getOwnPropertyHook = F_JS_GetOwnProperty;
    GC_AddRoot(proto);
    g_methodPrototype = proto;
    proto->AddObject("toString", Call_MakeFunctionObject(MethodToStringBuiltin, "toString", 0),
                     PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
}

// Sets the shared argument pointer and count for a run and restores them on every exit.
class ArgumentScope {
  public:
    ArgumentScope(RValue* args, int32_t argc) : args_(g_ScriptArguments), count_(g_ScriptArgumentCount) {
        g_ScriptArguments = args;
        g_ScriptArgumentCount = argc;
    }
    ~ArgumentScope() {
        g_ScriptArguments = args_;
        g_ScriptArgumentCount = count_;
    }
    ArgumentScope(const ArgumentScope&) = delete;
    ArgumentScope& operator=(const ArgumentScope&) = delete;

  private:
    RValue* args_;
    int32_t count_;
};

}  // namespace

CScript::CScript(const char* name_, int32_t codeIndex_) : codeIndex(codeIndex_), name(name_) {}

CScript::~CScript() {
    delete code;
}

// ---- table ------------------------------------------------------------------------------------

void Script_Init() {
    if (g_scripts || g_count) {
        if (MainConsole) MainConsole->Output("Script_Init called with Script_Main_number %d\n", g_count);
        DeleteTable();
    }
    ForgetCaches();
}

bool Script_LoadChunk(const uint8_t* image, size_t imageSize, size_t chunkOffset, size_t chunkSize) {
    if (!image || chunkOffset > imageSize || imageSize - chunkOffset < chunkSize) return false;
    const ByteView chunk(image, chunkOffset + chunkSize);
    const ByteView file(image, imageSize);
    uint32_t count = 0;
    if (!chunk.List(chunkOffset, &count)) return false;
    // Everything is checked before the table changes, so a damaged chunk loses nothing.
    std::vector<uint32_t> records(count), codeIndices(count);
    std::vector<const char*> nameTexts(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (!chunk.U32(chunkOffset + 4 + size_t{i} * 4, &records[i])) return false;
        if (records[i] == 0) continue;
        ByteCursor record(file, records[i]);
        const uint32_t nameOffset = record.U32();
        codeIndices[i] = record.U32();
        if (!record.ok) return false;
        nameTexts[i] = file.Text(nameOffset);
        if (nameOffset != 0 && !nameTexts[i]) return false;
    }
    const int32_t n = static_cast<int32_t>(count);
    void* scripts = g_scripts;
    void* names = g_names;
    auto** grownScripts = static_cast<CScript**>(MemoryManager_Realloc(
        scripts, sizeof(CScript*) * static_cast<uint64_t>(n ? n : 1), "Script_Main", 69));
    if (!grownScripts) return false;
    g_scripts = grownScripts;
    auto** grownNames = static_cast<char**>(
        MemoryManager_Realloc(names, sizeof(char*) * static_cast<uint64_t>(n ? n : 1), "Script_Main", 71));
    if (!grownNames) return false;
    g_names = grownNames;
    // Slots past the old count hold nothing yet.
    for (int32_t i = g_count; i < n; ++i) {
        g_scripts[i] = nullptr;
        g_names[i] = nullptr;
    }
    // Slots the new table no longer has are let go.
    for (int32_t i = n; i < g_count; ++i) {
        delete g_scripts[i];
        MemoryManager_FreeDefault(g_names[i]);
    }
    for (int32_t i = 0; i < n && i < g_count; ++i) {
        delete g_scripts[i];
        g_scripts[i] = nullptr;
    }
    g_count = n;
    for (int32_t i = 0; i < n; ++i) {
        MemoryManager_FreeDefault(g_names[i]);
        g_names[i] = nullptr;
        if (records[i] == 0) continue;
        g_scripts[i] = new CScript(nameTexts[i], static_cast<int32_t>(codeIndices[i]));
        g_names[i] = CopyName(nameTexts[i]);
    }
    ForgetCaches();
    return true;
}

void Script_SetGlobalInitList(const int32_t* codeIndices, int32_t count) {
    g_globalInitIndices.assign(codeIndices, codeIndices + (count > 0 ? count : 0));
}

int32_t Script_GlobalInitCount() {
    return static_cast<int32_t>(g_globalInitCode.size());
}

bool Script_Prepare() {
    MakeMethodPrototype();
    const CompiledLinkData* link = g_CompiledLinkData;
    for (int32_t i = 0; i < g_count; ++i) {
        CScript* script = g_scripts[i];
        if (!script) continue;
        const int32_t entry = script->codeIndex & 0x7FFFFFFF;
        if (link && link->functions && entry < link->codeCount && link->functions[entry].function) {
            script->compiledEntry = &link->functions[entry];
        } else if (g_CodeChunk.image && entry < static_cast<int32_t>(g_CodeChunk.count)) {
            if (!script->code) script->code = new CCode(script->codeIndex, 0);
        } else {
            Error_Raise("COMPILATION ERROR in Script: %s\n%s", g_names[i] ? g_names[i] : "",
                        Code_LastErrorText());
            return false;
        }
    }
    // Answers cached before the binding would hide the scripts just bound.
    ForgetLookupCaches();
    if (g_ScriptHooks.waitForDebugger) {
        if (MainConsole) MainConsole->Output("Waiting for debugger to connect...\n");
        while (g_ScriptHooks.waitForDebugger()) {
        }
    }
    for (CCode* code : g_globalInitCode) delete code;
    g_globalInitCode.clear();
    for (int32_t index : g_globalInitIndices) g_globalInitCode.push_back(new CCode(index, 0));
    CInstance* global = Object_AsSelf(g_GlobalObject);
    for (CCode* code : g_globalInitCode) {
        RValue result;
        result.flags = 0;
        result.bits = 0;
        result.kind = VALUE_UNDEFINED;
        Code_RunOrError(global, global, code, &result, 0);
        FreeValueIfCounted(&result);
        if (PendingRoomCode == -100) break;
    }
    return true;
}

void Script_Free() {
    if (MainConsole)
        MainConsole->Output("Script_Free called with %d and global %d\n", g_count,
                            static_cast<int32_t>(g_globalInitCode.size()));
    DeleteTable();
    for (CCode* code : g_globalInitCode) delete code;
    g_globalInitCode.clear();
    // The shared prototypes belong to the game that ends; a restart makes new ones.
    if (g_methodPrototype) GC_RemoveRoot(g_methodPrototype);
    g_methodPrototype = nullptr;
    Call_ReleaseSharedObjects();
}

KKObjectBase* Script_MethodPrototype() {
    return g_methodPrototype;
}

int32_t Script_GetCount() {
    return g_count;
}

CScript* Script_GetRecord(int32_t index) {
    return index >= 0 && index < g_count ? g_scripts[index] : nullptr;
}

bool Script_IsValidId(int32_t indexOrId) {
    return Script_GetRecord(IndexOf(indexOrId)) != nullptr;
}

const char* Script_GetName(int32_t indexOrId) {
    CScript* script = Script_GetRecord(IndexOf(indexOrId));
    if (!script || !script->name) return "<undefined>";
    const char* name = script->name;
    return std::strncmp(name, kPrefix, kPrefixLength) == 0 ? name + kPrefixLength : name;
}

int32_t Script_FindIndexByName(const char* name) {
    if (!name) return -1;
    char prefixed[1024];
    std::snprintf(prefixed, sizeof(prefixed), "zvl_Script_%s", name);
    for (int32_t i = g_count - 1; i >= 0; --i) {
        const char* copy = g_names[i];
        if (!copy || !*copy) continue;
        if (std::strcmp(copy, prefixed) == 0 || std::strcmp(copy, name) == 0) return i + kScriptIdBase;
    }
    return -1;
}

int32_t Script_FindExact(const char* name) {
    if (!name) return -1;
    for (int32_t i = g_count - 1; i >= 0; --i) {
        if (g_scripts[i] && g_names[i] && std::strcmp(g_names[i], name) == 0) return i;
    }
    return -1;
}

CScript* Script_FindByFunction(CompiledFunction function) {
    if (!function) return nullptr;
    if (!g_byFunction) g_byFunction = new PtrHashMap(8);
    void* key = reinterpret_cast<void*>(function);
    if (void* cached = g_byFunction->Find(key))
        return cached == kNoScript ? nullptr : static_cast<CScript*>(cached);
    CScript* found = nullptr;
    for (int32_t i = 0; i < g_count && !found; ++i) {
        CScript* s = g_scripts[i];
        if (s && s->compiledEntry && s->compiledEntry->function == function) found = s;
    }
    g_byFunction->Insert(key, found ? found : kNoScript);
    return found;
}

CScript* Script_FindByCodeIndex(int32_t codeIndex) {
    if (!g_byCodeIndex) g_byCodeIndex = new IntObjectMap(8);
    if (KKObjectBase* cached = g_byCodeIndex->Find(codeIndex)) {
        auto* script = reinterpret_cast<CScript*>(cached);
        return script == kNoScript ? nullptr : script;
    }
    CScript* found = nullptr;
    for (int32_t i = 0; i < g_count && !found; ++i) {
        CScript* s = g_scripts[i];
        if (s && s->code && s->code->codeIndex == codeIndex) found = s;
    }
    g_byCodeIndex->Insert(codeIndex, reinterpret_cast<KKObjectBase*>(found ? found : kNoScript));
    return found;
}

void Script_ListIds(std::vector<int32_t>* ids) {
    for (int32_t i = 0; i < g_count; ++i) ids->push_back(kScriptIdBase + i);
}

// ---- running ----------------------------------------------------------------------------------

bool Script_Run(int32_t id, CInstance* self, CInstance* other, int32_t argc, RValue* result, RValue* args) {
    ArgumentScope arguments(args, argc);
    if (id < kScriptIdBase) {
        const FunctionEntry* entry = Function_EntryAt(id);
        if (!entry) return false;
        ScriptFrame frame(entry->name);
        frame.Line(-1);
        // The caller's values, padded as the call gateways pad them; the built-in borrows them, and may
        // change them in place.
        Function_CallPadded(entry, entry->implementation, *result, self, other, argc, args);
        return true;
    }
    CScript* script = Script_GetRecord(id - kScriptIdBase);
    if (!script) return false;
    ProfileScope section(PROFILE_CODE, script->codeIndex & 0x7FFFFFFF);
    if (!script->code) {
        if (!script->compiledEntry || !script->compiledEntry->function) return false;
        std::vector<RValue*> pointers(static_cast<size_t>(argc > 0 ? argc : 0));
        for (int32_t i = 0; i < argc; ++i) pointers[static_cast<size_t>(i)] = &args[i];
        script->compiledEntry->function(self, other, result, argc,
                                        pointers.empty() ? nullptr : pointers.data());
        return true;
    }
    CCode* code = script->code;
    if (!code->codeBuffer || code->codeBuffer->size == 0) return true;
    // The arguments are borrowed: the machine hands them back as it found them (or as the script
    // changed them), and the caller releases them.
    VM_Execute(code, self, other, result, nullptr, argc, args);
    return true;
}

bool Script_RunWithArgs(int32_t id, CInstance* self, CInstance* other, int32_t argc, RValue* result,
                        ScriptArray* args) {
    // The record cannot give more arguments than it holds.
    if (!args || !args->items) argc = 0;
    if (args && argc > args->length) argc = args->length;
    return Script_Run(id, self, other, argc, result, args ? args->items : nullptr);
}
