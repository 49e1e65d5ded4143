#include "runner/core/call/call.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "runner/core/bytecode/vm.h"
#include "runner/core/code/profile_sections.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/gc/collector.h"
#include "runner/core/memory/memory.h"
#include "runner/core/object/object_model.h"
#include "runner/core/property/property.h"
#include "runner/core/script/script.h"
#include "runner/core/value/convert.h"

bool g_NewExecution = true;
int32_t g_GameDataCodeIndexCount = 0;
CountedString* g_LastCodeErrorText = nullptr;

namespace {

ExtensionCallHooks g_extension;
int32_t g_defaultSlotCount = 0;

// Static-struct cache; a cached "none" is stored as this marker so that it is not searched again.
IntObjectMap* g_staticStructs = nullptr;
KKObjectBase* const kNoStaticStruct = reinterpret_cast<KKObjectBase*>(uintptr_t{1});

KKObjectBase* g_structPrototype = nullptr;  // the shared "___struct___" prototype

CCode** g_codeTable = nullptr;
int32_t g_codeCount = 0;
int32_t g_codeCapacity = 0;

inline void MakeUndefined(RValue* v) {
    v->bits = 0;
    v->flags = 0;
    v->kind = VALUE_UNDEFINED;
}

// Counted copies of call arguments, released (and made undefined) on every exit.
class CountedCopies {
  public:
    CountedCopies(int32_t argc, RValue** args) : count_(argc > 0 ? argc : 0) {
        if (count_ > kInline) heap_.reset(new RValue[count_]);
        values_ = count_ > kInline ? heap_.get() : inline_;
        // Zeroed whole, past the count too: nothing of an earlier call's stack shows through.
        std::memset(static_cast<void*>(values_), 0,
                    sizeof(RValue) * static_cast<size_t>(std::max(count_, kInline)));
        for (int32_t i = 0; i < count_; ++i) ConstructValueCopy(&values_[i], args[i]);
    }
    ~CountedCopies() {
        for (int32_t i = 0; i < count_; ++i) {
            FreeValueIfCounted(&values_[i]);
            MakeUndefined(&values_[i]);
        }
    }
    CountedCopies(const CountedCopies&) = delete;
    CountedCopies& operator=(const CountedCopies&) = delete;
    RValue* get() { return values_; }

  private:
    static constexpr int32_t kInline = 16;
    int32_t count_;
    RValue inline_[kInline];
    std::unique_ptr<RValue[]> heap_;
    RValue* values_;
};

const char* StripScriptPrefix(const char* name) {
    return name && std::strncmp(name, "zvl_Script_", 11) == 0 ? name + 11 : name;
}

// The name a method value shows: its script's, else its built-in's; null when it has none.
const char* MethodName(CScriptRef* method) {
    if (method->script && method->script->name) return StripScriptPrefix(method->script->name);
    const FunctionEntry* entry = Method_BuiltinEntry(method);
    return entry ? entry->name : nullptr;
}

void ForgetStructPrototype() {
    g_structPrototype = nullptr;
}

KKObjectBase* StructPrototype() {
    if (g_structPrototype) return g_structPrototype;
    GC_AddFreeAllListener(ForgetStructPrototype);
    KKObjectBase* proto = KKObjectBase_New(static_cast<uint32_t>(g_defaultSlotCount), VALUE_UNSET,
                                           OBJECT_KIND_PROTOTYPE, false);
    proto->flags |= OBJECT_FLAG_EXTENSIBLE;
    proto->prototype = nullptr;
    proto->className = "___struct___";
    proto->getOwnPropertyHook = F_JS_GetOwnProperty;
    // Rooted before the member is made, so that nothing it allocates can see it unreachable.
    GC_AddRoot(proto);
    g_structPrototype = proto;
    proto->AddObject("toString", Call_MakeFunctionObject(Struct_ToString, "toString", 0),
                     PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    return proto;
}

}  // namespace

// ---- extension functions ----------------------------------------------------------------------

void Extension_SetCallHooks(const ExtensionCallHooks& hooks) {
    g_extension = hooks;
}

const ExtensionCallHooks& Extension_CallHooks() {
    return g_extension;
}

RValue& Extension_CallByIndex(CInstance* self, CInstance* other, RValue& result, int32_t argc, int32_t id,
                              RValue** args) {
    CountedCopies copies(argc, args);
    const int32_t index = id - kFunctionIdExtensionBase;
    const int32_t kind = g_extension.kindOf ? g_extension.kindOf(index) : -1;
    if (kind == 0 && g_extension.callNative) {
        const int32_t native = g_extension.nativeIndexOf ? g_extension.nativeIndexOf(index) : index;
        g_extension.callNative(self, other, native, argc, copies.get(), &result);
    }
    return result;
}

// ---- method values ----------------------------------------------------------------------------

void Method_CreateEmpty(RValue* value) {
    SetValueToObject(value, new CScriptRef(static_cast<uint32_t>(g_defaultSlotCount), VALUE_UNSET));
}

void Method_Create(RValue* value, CompiledFunction function, KKObjectBase* self) {
    auto* method = new CScriptRef(static_cast<uint32_t>(g_defaultSlotCount), VALUE_UNSET);
    SetValueToObject(value, method);
    if (self) {
        SetValueToObject(&method->boundSelf, self);
        GC_WriteBarrier(method, self);
    }
    method->compiled = function;
    CScript* script = Script_FindByFunction(function);
    if (!script) return;
    method->script = script;
    if (script->codeIndex & CODE_FLAG_CONSTRUCTOR) method->flags |= OBJECT_FLAG_CONSTRUCTOR;
    if (!script->staticStruct) {
        script->staticStruct = Script_NewStaticStruct();
        script->staticStruct->className = StripScriptPrefix(script->name);
    }
    method->staticStruct = script->staticStruct;
    GC_WriteBarrier(method, script->staticStruct);
}

const FunctionEntry* Method_BuiltinEntry(CScriptRef* method) {
    if (!method || !method->builtin) return nullptr;
    const FunctionEntry* entry = Function_EntryAt(method->builtinIndex);
    if (entry && entry->implementation == method->builtin) return entry;
    if (method->builtinIndex == kBuiltinIndexNone) return nullptr;
    // Made without its index (or the table was built again): the first entry of that implementation.
    method->builtinIndex = kBuiltinIndexNone;
    for (int32_t i = 0, n = Function_Count(); i < n; ++i) {
        if (Function_EntryAt(i)->implementation == method->builtin) {
            method->builtinIndex = i;
            return Function_EntryAt(i);
        }
    }
    return nullptr;
}

void Method_SetBuiltin(CScriptRef* method, int32_t index) {
    const FunctionEntry* entry = Function_EntryAt(index);
    if (!method || !entry) return;
    method->builtin = entry->implementation;
    method->builtinIndex = index;
}

bool Method_CreateForFunctionId(int32_t id, RValue* out) {
    if (id >= 0 && id < Function_Count()) {
        auto* method = new CScriptRef(static_cast<uint32_t>(g_defaultSlotCount), VALUE_UNSET);
        Method_SetBuiltin(method, id);
        SetValueToObject(out, method);
        return true;
    }
    if (id < kFunctionIdScriptBase) return false;
    CScript* script = Script_GetRecord(id - kFunctionIdScriptBase);
    if (!script) return false;
    if (script->compiledEntry && script->compiledEntry->function) {
        Method_Create(out, script->compiledEntry->function, nullptr);
        static_cast<CScriptRef*>(out->obj)->script = script;
        return true;
    }
    Method_CreateEmpty(out);
    static_cast<CScriptRef*>(out->obj)->script = script;
    return true;
}

RValue* Method_Call(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue* callee,
                    RValue** args) {
    RValue temporary = MakeUnset();
    const uint32_t kind = RValue_Kind(callee);
    if (kind == VALUE_REF && static_cast<int32_t>(callee->i64 >> 32) != REFTYPE_SCRIPT) {
        Error_Raise("argument is not a method, unable to call");
        return result;
    }
    if (kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL ||
        kind == VALUE_REF) {
        const int32_t id = RValue_ToInt32(callee);
        const bool named = (id >= 0 && id < Function_Count()) ||
                           (id >= kFunctionIdScriptBase && Script_GetRecord(id - kFunctionIdScriptBase));
        if (!named || !Method_CreateForFunctionId(id, &temporary)) {
            Error_Raise("attempting to call invalid function with script index %d", id);
            return result;
        }
        callee = &temporary;
    }
    if (RValue_Kind(callee) != VALUE_OBJECT || !Object_IsMethod(callee->obj)) {
        Error_Raise("argument is not a method, unable to call");
        return result;
    }
    auto* method = static_cast<CScriptRef*>(callee->obj);
    FreeValueIfCounted(result);
    MakeUndefined(result);
    if (method->compiled) {
        CInstance* chosen =
            RValue_Kind(&method->boundSelf) == VALUE_OBJECT ? Object_AsSelf(method->boundSelf.obj) : self;
        method->compiled(chosen, other, result, argc, args);
        return result;
    }
    CountedCopies copies(argc, args);
    Method_Invoke(self, other, result, method, argc, copies.get());
    return result;
}

void Method_ToString(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
    KKObjectBase* object = Self_AsObject(self);
    const char* name = Object_IsMethod(object) ? MethodName(static_cast<CScriptRef*>(object)) : nullptr;
    FreeValueIfCounted(&result);
    result.flags = 0;
    if (!name) {
        RValue_InitString(&result, "function");
        return;
    }
    const size_t n = std::strlen(name) + 10;
    std::unique_ptr<char[]> text(new char[n]);
    std::snprintf(text.get(), n, "function %s", name);
    RValue_InitString(&result, text.get());
}

KKObjectBase* Call_MakeFunctionObject(BuiltinFunction function, const char*, int32_t length) {
    return Function_CreateObject(function, length, false);
}

// ---- static structs and structs ---------------------------------------------------------------

int32_t Struct_DefaultSlotCount() {
    return g_defaultSlotCount;
}
void Struct_SetDefaultSlotCount(int32_t count) {
    g_defaultSlotCount = count > 0 ? count : 0;
}

KKObjectBase* Struct_CreateInValue(RValue* value) {
    KKObjectBase* object =
        KKObjectBase_New(static_cast<uint32_t>(g_defaultSlotCount), VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    SetValueToObject(value, object);
    return object;
}

void Struct_SetupGenericObjectOn(KKObjectBase* object) {
    if (!object) return;
    object->flags |= OBJECT_FLAG_EXTENSIBLE;
    object->className = "Object";
    object->getOwnPropertyHook = F_JS_GetOwnProperty;
    object->deletePropertyHook = F_JS_Delete;
    object->defineOwnPropertyHook = F_JS_DefineOwnProperty;
    KKObjectBase* proto = StructPrototype();
    object->prototype = proto;
    GC_WriteBarrier(object, proto);
}

void Struct_SetupGenericObject(RValue* value) {
    Struct_SetupGenericObjectOn(ValueAsObject(value));
}

KKObjectBase* Locals_Create(int32_t slotCount) {
    if (slotCount <= 0) return nullptr;
    KKObjectBase* locals =
        KKObjectBase_New(static_cast<uint32_t>(slotCount), VALUE_UNSET, OBJECT_KIND_STRUCT, true);
    locals->className = "Locals";
    locals->prevFree = nullptr;
    return locals;
}

KKObjectBase* Script_NewStaticStruct() {
    KKObjectBase* root = Object_EnsurePrototype();
    RValue holder;
    holder.flags = 0;
    KKObjectBase* object = Struct_CreateInValue(&holder);
    object->flags |= OBJECT_FLAG_EXTENSIBLE;
    object->className = "[[Method]]";
    object->prototype = root;
    object->getOwnPropertyHook = F_JS_GetOwnProperty;
    GC_AddRoot(object);
    return object;
}

KKObjectBase* CCode::GetStaticStruct() {
    if (!staticStruct) staticStruct = Script_NewStaticStruct();
    return staticStruct;
}

KKObjectBase* Script_GetStaticStruct(int32_t functionId) {
    if (functionId < kFunctionIdScriptBase) return nullptr;
    const int32_t index = functionId - kFunctionIdScriptBase;
    if (!g_staticStructs) {
        g_staticStructs = new IntObjectMap(8);
        GC_AddFreeAllListener(Script_ClearStaticStructCache);
    }
    if (KKObjectBase* cached = g_staticStructs->Find(index))
        return cached == kNoStaticStruct ? nullptr : cached;
    KKObjectBase* found = nullptr;
    if (CScript* script = Script_GetRecord(index)) {
        if (!script->staticStruct) script->staticStruct = Script_NewStaticStruct();
        found = script->staticStruct;
    } else {
        for (CCode* code = g_FirstCode; code; code = code->next) {
            if (code->codeIndex == index) {
                found = code->GetStaticStruct();
                break;
            }
        }
    }
    g_staticStructs->Insert(index, found ? found : kNoStaticStruct);
    return found;
}

void Script_ClearStaticStructCache() {
    delete g_staticStructs;
    g_staticStructs = nullptr;
}

void Call_ReleaseSharedObjects() {
    if (g_structPrototype) GC_RemoveRoot(g_structPrototype);
    g_structPrototype = nullptr;
}

// ---- code objects -----------------------------------------------------------------------------

void Code_SetLastErrorText(const char* text) {
    RValue v;
    v.flags = 0;
    RValue_InitString(&v, text ? text : "");
    CountedString* old = g_LastCodeErrorText;
    g_LastCodeErrorText = v.str;
    if (old) ReleaseStringRecord(old);
}

const char* Code_LastErrorText() {
    return g_LastCodeErrorText && g_LastCodeErrorText->text ? g_LastCodeErrorText->text : "";
}

int32_t Code_Append(int32_t codeIndex, int32_t flags) {
    if (g_codeCount == g_codeCapacity) {
        int32_t capacity = g_codeCapacity ? (g_codeCapacity * 3 + 1) / 2 : g_GameDataCodeIndexCount;
        // Without a game data count the first growth would make no room for the slot being appended.
        if (capacity <= g_codeCount) capacity = g_codeCount + 1;
        auto* grown = static_cast<CCode**>(MemoryManager_Realloc(
            g_codeTable, sizeof(CCode*) * static_cast<uint64_t>(capacity), "MemoryManager", 98));
        if (!grown) return 0;
        g_codeTable = grown;
        g_codeCapacity = capacity;
    }
    g_codeTable[g_codeCount] = codeIndex != -1 ? new CCode(codeIndex, static_cast<uint8_t>(flags)) : nullptr;
    return g_codeCount++;
}

CCode* Code_GetByIndex(int32_t index) {
    return index >= 0 && index < g_codeCount ? g_codeTable[index] : nullptr;
}

int32_t Code_TableCount() {
    return g_codeCount;
}

void Code_FreeTable() {
    for (int32_t i = 0; i < g_codeCount; ++i) delete g_codeTable[i];
    MemoryManager_FreeDefault(g_codeTable);
    g_codeTable = nullptr;
    g_codeCount = g_codeCapacity = 0;
}

bool Code_Run(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t) {
    if (!g_NewExecution || !code) return true;
    SuppressedErrorRaised = false;
    if (code->kind == CODE_KIND_ORDINARY || code->kind == CODE_KIND_SECOND) {
        ProfileScope section(PROFILE_CODE, code->codeIndex);
        const CompiledFunctionEntry* entry = code->compiledEntry;
        if (entry && entry->function) {
            if (code->start == 1)
                entry->function(self, other, result, 0, nullptr);
            else
                reinterpret_cast<CompiledCodeFunction>(reinterpret_cast<void*>(entry->function))(
                    self, other, code, result);
        } else if (code->codeBuffer && code->codeBuffer->size > 0) {
            // An event run from a script sees that script's arguments.
            VM_Execute(code, self, other, result, nullptr, g_ScriptArgumentCount, g_ScriptArguments);
        }
    } else if (code->kind == CODE_KIND_CONSTANT) {
        FreeValueIfCounted(result);
        ConstructValueCopy(result, &code->value);
    }
    return true;
}

bool Code_RunOrError(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t flags) {
    return Code_Run(self, other, code, result, flags);
}

bool Code_RunOrErrorText(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t flags) {
    return Code_Run(self, other, code, result, flags);
}

void Code_Finalise() {}

int32_t Method_GetFunctionIndex(const KKObjectBase* object) {
    if (!object || !Object_IsMethod(object)) return -1;
    const auto* method = static_cast<const CScriptRef*>(object);
    if (method->script || method->compiled) {
        for (int32_t i = Script_GetCount() - 1; i >= 0; --i) {
            const CScript* s = Script_GetRecord(i);
            if (!s) continue;
            if (method->script ? s == method->script
                               : s->compiledEntry && s->compiledEntry->function == method->compiled)
                return i + kScriptIdBase;
        }
        return -1;
    }
    const FunctionEntry* entry = Method_BuiltinEntry(const_cast<CScriptRef*>(method));
    return entry ? static_cast<int32_t>(entry - Function_EntryAt(0)) : -1;
}
