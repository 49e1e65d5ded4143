// Method values of the maths group.
#include "runner/library/maths/method_builtins.h"

#include <cstring>
#include <vector>

#include "runner/core/call/call.h"
#include "runner/core/containers/hash_map.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/object/object_model.h"
#include "runner/core/script/script.h"
#include "runner/core/value/value.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object_table.h"

namespace {

// Instance id that leaves a method unbound without looking for an instance.
constexpr int32_t kUnboundInstanceId = -16;
constexpr int32_t kFunctionIndexFlag = 1 << 24;

// Unbound method values made from a function index, so the same index always gives the same object.
// Entries are collector roots; the whole map is forgotten when the collector frees everything.
// A hash of 0 marks an empty slot, so the one key hashing there is moved to 1.
int32_t CacheHash(int32_t index) {
    const int32_t h = hashmap_detail::IntHash(index);
    return h == 0 ? 1 : h;
}
using MethodCache = RobinHoodMap<int32_t, KKObjectBase*, CacheHash, true>;
MethodCache* g_cache = nullptr;

void ForgetCache() {
    delete g_cache;
    g_cache = nullptr;
}

MethodCache& Cache() {
    if (!g_cache) {
        g_cache = new MethodCache();
        GC_AddFreeAllListener(ForgetCache);
    }
    return *g_cache;
}

void CacheMethod(int32_t index, KKObjectBase* method) {
    GC_AddRoot(method);
    Cache().Insert(index, method);
}

void SetObjectResult(RValue& result, KKObjectBase* object) {
    FreeValueIfCounted(&result);
    result.flags = 0;
    SetValueToObject(&result, object);
}

void SetUndefined(RValue& result) {
    FreeValueIfCounted(&result);
    result.flags = 0;
    result.bits = 0;
    result.kind = VALUE_UNDEFINED;
}

void SetRef(RValue& result, int32_t type, int32_t index) {
    FreeValueIfCounted(&result);
    result = MakeRef(type, index);
}

void SetText(RValue& result, const char* text) {
    FreeValueIfCounted(&result);
    result.flags = 0;
    RValue_InitString(&result, text);
}

CScriptRef* AsMethod(const RValue* v) {
    if (RValue_Kind(v) != VALUE_OBJECT || !v->obj || !Object_IsMethod(v->obj)) return nullptr;
    return static_cast<CScriptRef*>(v->obj);
}

CScript* RecordOf(const CScriptRef* method) {
    if (method->script) return method->script;
    return method->compiled ? Script_FindByFunction(method->compiled) : nullptr;
}

// The script named by a number that is not a built-in index: a code index below the script id base,
// a script id from it on. Flagged and negative indices name nothing.
CScript* ScriptOfIndex(int32_t index) {
    if (index < 0 || (index & kFunctionIndexFlag)) return nullptr;
    if (index < kScriptIdBase) return Script_FindByCodeIndex(index);
    return Script_GetRecord(index - kScriptIdBase);
}

bool IsBuiltinIndex(int32_t index) {
    return index >= 0 && index < Function_Count();
}

void Bind(CScriptRef* method, KKObjectBase* self) {
    if (!self) return;
    SetValueToObject(&method->boundSelf, self);
    GC_WriteBarrier(method, self);
}

CScriptRef* MethodFromScript(CScript* script, KKObjectBase* self) {
    auto* method = new CScriptRef(static_cast<uint32_t>(Struct_DefaultSlotCount()), VALUE_UNSET);
    method->className = "method";
    KKObjectBase* statics = script->staticStruct;
    if (!statics && script->code) statics = script->code->staticStruct;
    if (!statics) {
        statics = Script_NewStaticStruct();
        // Named as the script is shown: without the compiled-name prefix.
        const char* name = script->name;
        statics->className = name && std::strncmp(name, "zvl_Script_", 11) == 0 ? name + 11 : name;
    }
    script->staticStruct = statics;
    if (script->code) script->code->staticStruct = statics;
    method->staticStruct = statics;
    GC_WriteBarrier(method, statics);
    if (script->codeIndex & CODE_FLAG_CONSTRUCTOR) method->flags |= OBJECT_FLAG_CONSTRUCTOR;
    Bind(method, self);
    // The record names the function; a compiled entry is what a call runs.
    method->script = script;
    if (script->compiledEntry) method->compiled = script->compiledEntry->function;
    return method;
}

}  // namespace

void F_Method(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    KKObjectBase* context = nullptr;
    const uint32_t contextKind = RValue_Kind(&args[0]);
    if (contextKind == VALUE_OBJECT) {
        context = args[0].obj;
    } else if (contextKind != VALUE_UNDEFINED) {
        const int32_t id = Arg_GetInt32(args, 0);
        if (id != kUnboundInstanceId) {
            context = Instance_FirstOf(self, other, id);
            if (!context) {
                Error_Raise("Unable to find instance for id %d", id);
                return;
            }
        }
    }

    if (RValue_Kind(&args[1]) == VALUE_OBJECT) {
        CScriptRef* given = AsMethod(&args[1]);
        if (!given) {
            SetUndefined(result);
            return;
        }
        CScript* script = RecordOf(given);
        if (!script) {
            // Native built-ins keep their own binding.
            SetObjectResult(result, given);
            return;
        }
        SetObjectResult(result, MethodFromScript(script, context));
        return;
    }

    const int32_t index = Arg_GetInt32(args, 1);
    if (!context) {
        if (KKObjectBase* cached = Cache().Find(index)) {
            SetObjectResult(result, cached);
            return;
        }
    }
    if (IsBuiltinIndex(index)) {
        const FunctionEntry* entry = Function_EntryAt(index);
        auto* method = static_cast<CScriptRef*>(
            Function_CreateObject(entry->implementation, entry->argumentCount, false));
        Method_SetBuiltin(method, index);
        if (context)
            Bind(method, context);
        else
            CacheMethod(index, method);
        SetObjectResult(result, method);
        return;
    }
    // An index naming nothing gives undefined, which every later use treats as holding nothing.
    CScript* script = ScriptOfIndex(index);
    if (!script) {
        SetUndefined(result);
        return;
    }
    CScriptRef* method = MethodFromScript(script, context);
    if (!context) CacheMethod(index, method);
    SetObjectResult(result, method);
}

void F_MethodCall(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    if (argc < 2) return;
    if ((args[1].kind) != VALUE_ARRAY) {
        Error_Raise("method_call : argument 1 must be an array");
        return;
    }
    const ScriptArray* array = args[1].arr;
    const int32_t length = array ? array->length : 0;
    int64_t start = argc > 2 ? Arg_GetInt32(args, 2) : 0;
    const int64_t count = argc > 3 ? Arg_GetInt32(args, 3) : length;
    if (start < 0) start += length;
    if (start < 0) start = 0;
    if (start > length) start = length;

    std::vector<int32_t> positions;
    if (count >= 0) {
        const int64_t n = count < length - start ? count : length - start;
        for (int64_t i = 0; i < n; ++i) positions.push_back(static_cast<int32_t>(start + i));
    } else {
        const int64_t n = -count < start + 1 ? -count : start + 1;
        for (int64_t i = 0; i < n; ++i)
            if (start - i < length) positions.push_back(static_cast<int32_t>(start - i));
    }

    // Counted copies: the callee may resize or free the array while its elements are its arguments.
    std::vector<RValue> values(positions.size());
    std::vector<RValue*> pointers(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        ConstructValueCopy(&values[i], &array->items[positions[i]]);
        pointers[i] = &values[i];
    }
    RValue callee = args[0];
    Method_Call(self, other, &result, static_cast<int32_t>(values.size()), &callee, pointers.data());
    for (RValue& v : values) FreeValueIfCounted(&v);
}

void F_MethodGetIndex(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    if (RValue_Kind(&args[0]) != VALUE_OBJECT || !JS_IsCallable(&args[0])) {
        SetUndefined(result);
        return;
    }
    SetRef(result, REFTYPE_SCRIPT, Method_GetFunctionIndex(args[0].obj));
}

void F_MethodGetSelf(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    SetUndefined(result);
    if (RValue_Kind(&args[0]) != VALUE_OBJECT || !JS_IsCallable(&args[0])) return;
    const CScriptRef* method = AsMethod(&args[0]);
    if (!method || RValue_Kind(&method->boundSelf) != VALUE_OBJECT || !method->boundSelf.obj) return;
    KKObjectBase* bound = method->boundSelf.obj;
    if (bound->objectKind == OBJECT_KIND_INSTANCE)
        SetRef(result, REFTYPE_INSTANCE, static_cast<CInstance*>(bound)->id);
    else
        SetObjectResult(result, bound);
}

void F_Instanceof(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc != 1) {
        Error_Raise("too many arguments to instanceof");
        return;
    }
    SetUndefined(result);
    if (RValue_Kind(&args[0]) != VALUE_OBJECT || !args[0].obj) return;
    const KKObjectBase* object = args[0].obj;
    switch (object->objectKind) {
        case OBJECT_KIND_INSTANCE:
            SetText(result, "instance");
            return;
        case OBJECT_KIND_ACCESSOR:
            SetText(result, "accessor");
            return;
        case OBJECT_KIND_METHOD:
            SetText(result, "function");
            return;
        case OBJECT_KIND_WEAKREF:
            SetText(result, "weakref");
            return;
        case OBJECT_KIND_STRUCT:
            break;
        default:
            return;
    }
    const KKObjectBase* named = object->prototype ? object->prototype : object;
    const char* name = named->className;
    if (!name)
        SetText(result, named == g_GlobalObject || object == g_GlobalObject ? "global" : "<unknown>");
    else if (std::strncmp(name, "zvl_Script", 10) == 0)
        SetText(result, std::strlen(name) >= 11 ? name + 11 : "");
    else if (std::strncmp(name, "___struct___", 12) == 0)
        SetText(result, "struct");
    else
        SetText(result, name);
}

namespace {

// The name an is_instanceof constructor argument stands for, or null.
const char* ConstructorName(RValue* args) {
    if (RValue_Kind(&args[1]) == VALUE_OBJECT) {
        const CScriptRef* method = AsMethod(&args[1]);
        const CScript* script = method ? RecordOf(method) : nullptr;
        return script ? script->name : nullptr;
    }
    const int32_t index = Arg_GetInt32(args, 1);
    if (index == -1) return nullptr;
    if (IsBuiltinIndex(index)) return Function_EntryAt(index)->name;
    const CScript* script = ScriptOfIndex(index);
    return script ? script->name : nullptr;
}

bool SameName(const char* a, const char* b) {
    return a && b && std::strcmp(a, b) == 0;
}

}  // namespace

void F_IsInstanceof(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    bool answer = false;
    const char* name = ConstructorName(args);
    if (name && RValue_Kind(&args[0]) == VALUE_OBJECT && args[0].obj) {
        const KKObjectBase* object = args[0].obj;
        switch (object->objectKind) {
            case OBJECT_KIND_STRUCT:
                for (const KKObjectBase* p = object->prototype; p && !answer; p = p->prototype)
                    answer = SameName(p->className, name);
                break;
            case OBJECT_KIND_INSTANCE:
                answer = SameName(Object_GetName(static_cast<const CInstance*>(object)->objectIndex), name);
                break;
            case OBJECT_KIND_ACCESSOR:
                answer = SameName(name, "accessor");
                break;
            case OBJECT_KIND_METHOD:
                answer = SameName(name, "function");
                break;
            case OBJECT_KIND_WEAKREF:
                answer = SameName(name, "weakref");
                break;
            default:
                break;
        }
    }
    FreeValueIfCounted(&result);
    result = MakeBool(answer ? 1 : 0);
}
