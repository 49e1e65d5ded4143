// The internal functions that compiled code and bytecode call for `new`, literals, scope names,
// type tests and try blocks, and their registration in the function table.
#include <cstring>
#include <vector>

#include "runner/core/bytecode/vm.h"
#include "runner/core/call/call.h"
#include "runner/core/error/error.h"
#include "runner/core/exception/exception.h"
#include "runner/core/function/args.h"
#include "runner/core/gc/collector.h"
#include "runner/core/memory/memory.h"
#include "runner/core/object/object_model.h"
#include "runner/core/object/slots.h"
#include "runner/core/script/script.h"
#include "runner/core/value/convert.h"

namespace {

constexpr uint32_t kAllAttributes = PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE;

inline void SetUndefined(RValue* v) {
    v->bits = 0;
    v->flags = 0;
    v->kind = VALUE_UNDEFINED;
}

void ResetResult(RValue& result) {
    FreeValueIfCounted(&result);
    SetUndefined(&result);
}

void SetObjectResult(RValue& result, KKObjectBase* object) {
    FreeValueIfCounted(&result);
    result.flags = 0;
    SetValueToObject(&result, object);
}

const char* StripScriptPrefix(const char* name) {
    return name && std::strncmp(name, "zvl_Script_", 11) == 0 ? name + 11 : name;
}

// The constructor named by a script id: the global variable of the script's short name, made a
// method value over the script when the global object lacks it. Null when there is no global object.
RValue* ConstructorForScript(int32_t id) {
    KKObjectBase* global = g_GlobalObject;
    const char* shortName = StripScriptPrefix(Script_GetName(id));
    if (!global || !shortName) return nullptr;
    RValue* cell = global->FindMember(shortName);
    if (cell && RValue_Kind(cell) != VALUE_UNSET) return cell;
    RValue method = MakeUnset();
    if (!Method_CreateForFunctionId(id, &method)) return nullptr;
    global->AddValue(shortName, &method, 0);
    FreeValueIfCounted(&method);
    return global->FindMember(shortName);
}

}  // namespace

const char* Value_TypeofName(const RValue* value) {
    switch (RValue_Kind(value)) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_REF:
            return "number";
        case VALUE_STRING:
            return "string";
        case VALUE_UNDEFINED:
        case VALUE_UNSET:
            return "undefined";
        case VALUE_OBJECT:
            return Object_IsFunction(value->obj) ? "function" : "object";
        case VALUE_NULL:
            return "object";
        case VALUE_BOOL:
            return "boolean";
        default:
            return "[[unknown]]";
    }
}

void F_NewZVLObject(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    FreeValueIfCounted(&result);
    Object_NewPlain(&result);
    KKObjectBase* created = result.obj;
    if (argc < 1 || !args) {
        Error_Raise("Trying to construct something that isn't a function");
        return;
    }
    RValue* constructor = &args[0];
    RValue numbered;
    if (RValue_Kind(constructor) == VALUE_UNSET) {
        Exception_ThrowReferenceError("Trying to find a constructor which does not exist");
        return;
    }
    if (RValue_Kind(constructor) != VALUE_OBJECT) {
        const int32_t id = Arg_GetInt32(args, 0);
        RValue* named = id >= kScriptIdBase && Script_IsValidId(id) ? ConstructorForScript(id) : nullptr;
        if (named) {
            constructor = named;
        } else {
            numbered = MakeReal(id);
            constructor = &numbered;
        }
    }
    KKObjectBase* fnObject = ValueAsObject(constructor);
    if (!Object_IsFunction(fnObject)) {
        Error_Raise("Trying to construct something that isn't a function");
        return;
    }
    auto* fn = static_cast<CScriptRef*>(fnObject);
    if (!(fn->flags & OBJECT_FLAG_CONSTRUCTOR))
        Error_Raise("target function for 'new' must be a constructor");
    created->prototype = fn->staticStruct;
    if (fn->staticStruct) GC_WriteBarrier(created, fn->staticStruct);
    WriteOwnerScope owner(created);
    AssignValue(&fn->boundSelf, &result);
    GC_WriteBarrier(fn, created);
    if (fn->script) {
        const char* name = StripScriptPrefix(fn->script->name);
        created->className = name;
        if (created->prototype) created->prototype->className = name;
    }
    // Only the arguments given: the callee sees argc - 1 of them.
    const int32_t rest = argc - 1;
    std::vector<RValue*> pointers(static_cast<size_t>(rest));
    for (int32_t i = 0; i < rest; ++i) pointers[static_cast<size_t>(i)] = &args[i + 1];
    RValue callee = *constructor;
    RValue scratch;
    SetUndefined(&scratch);
    Method_Call(Object_AsSelf(created), self, &scratch, rest, &callee, rest ? pointers.data() : nullptr);
    FreeValueIfCounted(&scratch);
}

void F_NewZVLArray(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    FreeValueIfCounted(&result);
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    result.arr = Array_Create();
    if (argc <= 0 || !args) return;
    ScriptArray* arr = result.arr;
    arr->items = static_cast<RValue*>(
        MemoryManager_Alloc(sizeof(RValue) * static_cast<uint64_t>(argc), __FILE__, __LINE__, true));
    if (!arr->items) return;
    arr->length = argc;
    const int64_t savedOwner = g_CurrentArrayOwner;
    g_CurrentArrayOwner = 0;
    KKObjectBase* owner = self ? Self_AsObject(self) : reinterpret_cast<KKObjectBase*>(arr->holder);
    GC_PushWriteOwner(owner);
    for (int32_t i = argc - 1; i >= 0; --i) {
        ConstructValueCopy(&arr->items[i], &args[i]);
        if (KKObjectBase* held = ValueAsObject(&arr->items[i]))
            GC_WriteBarrier(reinterpret_cast<KKObjectBase*>(arr->holder), held);
    }
    GC_PopWriteOwners(1);
    g_CurrentArrayOwner = savedOwner;
}

void F_This(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
    SetObjectResult(result, Self_AsObject(self));
}

void F_Other(RValue& result, CInstance*, CInstance* other, int32_t, RValue*) {
    SetObjectResult(result, Self_AsObject(other));
}

void F_Global(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    SetObjectResult(result, g_GlobalObject);
}

void F_GlobalScope(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    SetObjectResult(result, g_GlobalScopeObject);
}

void F_Print(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    ResetResult(result);
    if (argc < 1 || !args) return;
    const char* text = Arg_GetString(args, 0);
    if (DebugConsole) DebugConsole->Output("%s", text ? text : "");
}

void F_Fail(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    ResetResult(result);
    const char* text = argc > 0 && args ? Arg_GetString(args, 0) : "";
    Error_Raise("%s", text ? text : "");
}

void F_Typeof(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    FreeValueIfCounted(&result);
    result.flags = 0;
    RValue unset = MakeUnset();
    RValue_InitString(&result, Value_TypeofName(argc > 0 && args ? &args[0] : &unset));
}

void F_New(RValue& result, CInstance*, CInstance* other, int32_t argc, RValue* args) {
    if (argc >= 1 && args && RValue_Kind(&args[0]) == VALUE_OBJECT) {
        KKObjectBase* fn = args[0].obj;
        if (!Object_IsFunction(fn)) {
            Error_Raise("Trying to construct something that isn't a function");
            return;
        }
        RValue* hookCell = JS_FindSlot(fn, 3);
        auto hook = hookCell && RValue_Kind(hookCell) == VALUE_PTR
                        ? reinterpret_cast<ConstructHook>(hookCell->ptr)
                        : nullptr;
        if (!hook) {
            Error_Raise("Trying to construct something that does not have a constructor");
            return;
        }
        WriteOwnerScope owner(fn);
        hook(&result, fn, other, argc - 1, args + 1);
        return;
    }
    if (argc >= 1 && args && RValue_Kind(&args[0]) == VALUE_UNSET) {
        Exception_ThrowReferenceError("Trying to find a constructor which does not exist");
        return;
    }
    Error_Raise("Trying to construct something which isn't an object");
}

void F_Delete(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc > 0 && args) {
        FreeValueIfCounted(&args[0]);
        SetUndefined(&args[0]);
    }
    ResetResult(result);
}

void F_InstanceOf(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    RValue unset = MakeUnset();
    const RValue* rhs = argc > 0 && args ? &args[0] : &unset;
    const RValue* lhs = argc > 1 && args ? &args[1] : &unset;
    if (RValue_Kind(lhs) == VALUE_UNSET) {
        Exception_ThrowReferenceError("lhs of instanceof does not exist");
        return;
    }
    if (RValue_Kind(rhs) == VALUE_UNSET) {
        Exception_ThrowReferenceError("rhs of instanceof does not exist");
        return;
    }
    FreeValueIfCounted(&result);
    result = MakeBool(0);
    if (RValue_Kind(rhs) != VALUE_OBJECT) {
        Error_Raise("Trying to look for instances of something which isn't an object");
        return;
    }
    KKObjectBase* fn = rhs->obj;
    if (!fn) return;
    if (!Object_IsFunction(fn)) {
        Error_Raise("Trying to find instances of something which isn't a function (2)");
        return;
    }
    RValue* hookCell = JS_FindSlot(fn, 2);
    using HasInstance = int (*)(KKObjectBase*, const RValue*);
    auto hook = hookCell && RValue_Kind(hookCell) == VALUE_PTR ? reinterpret_cast<HasInstance>(hookCell->ptr)
                                                               : nullptr;
    if (!hook) {
        Error_Raise("Trying to find instances of something which isn't a function (1)");
        return;
    }
    const int answer = hook(fn, lhs);
    if (answer == 2) {
        Error_Raise("Left-hand side of instanceof is not an object");
        return;
    }
    result.real = answer == 1 ? 1.0 : 0.0;
}

void F_Null(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    FreeValueIfCounted(&result);
    result.bits = 0;
    result.flags = 0;
    result.kind = VALUE_NULL;
}

void F_NullObject(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    SetObjectResult(result, nullptr);
}

void F_GetInstance(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    ResetResult(result);
    if (argc < 1 || !args) return;
    KKObjectBase* first = Instance_FirstOf(self, other, Arg_GetInt32(args, 0));
    if (first) SetObjectResult(result, first);
}

void F_NewObject(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    FreeValueIfCounted(&result);
    Object_NewPlain(&result);
    KKObjectBase* object = result.obj;
    if (!args) return;
    WriteOwnerScope owner(object);
    // Whole pairs only: a trailing name without its value is ignored rather than read past the end.
    for (int32_t i = 0; i + 1 < argc; i += 2) {
        const char* name = RValue_StringText(&args[i]);
        if (!name) name = Arg_GetString(args, i);
        if (!name) continue;
        object->AddValue(name, &args[i + 1], kAllAttributes);
    }
}

void F_NewProperty(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    FreeValueIfCounted(&result);
    KKObjectBase* pair = KKObjectBase_New(2, VALUE_UNSET, OBJECT_KIND_PROPERTY_PAIR, false);
    pair->prototype = nullptr;
    result.flags = 0;
    SetValueToObject(&result, pair);
    if (argc > 1 && args) JS_SetSlotValue(pair, 0, &args[1], VALUE_ACCESSOR);
    if (argc > 0 && args) JS_SetSlotValue(pair, 1, &args[0], VALUE_ACCESSOR);
}

void F_CopyStatic(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    ResetResult(result);
    CCode* code = VM_RunningCode();
    if (argc < 1 || !args || !code) return;
    int32_t index = Arg_GetInt32(args, 0);
    if (index >= kScriptIdBase) index -= kScriptIdBase;
    if (!code->staticStruct) {
        code->staticStruct = Script_NewStaticStruct();
        code->staticStruct->className = code->name;
        if (CScript* own = Script_FindByCodeIndex(code->codeIndex)) own->staticStruct = code->staticStruct;
    }
    CScript* named = Script_GetRecord(index);
    KKObjectBase* parent = named && named->code ? named->code->staticStruct : nullptr;
    if (!parent) return;
    code->staticStruct->prototype = parent;
    GC_WriteBarrier(code->staticStruct, parent);
}

void Function_RegisterInternals() {
    Function_Register("@@NewZVLObject@@", F_NewZVLObject, 0, 1);
    Function_Register("@@NewZVLArray@@", F_NewZVLArray, 0, 1);
    Function_Register("@@This@@", F_This, 0, 1);
    Function_Register("@@Global@@", F_Global, 0, 1);
    Function_Register("@@try_hook@@", F_TryHook, 2, 1);
    Function_Register("@@try_unhook@@", F_TryUnhook, 0, 1);
    Function_Register("@@throw@@", F_Throw, 1, 1);
    Function_Register("@@finish_catch@@", F_FinishCatch, 0, 1);
    Function_Register("@@finish_finally@@", F_FinishFinally, 0, 1);
    Function_Register("$PRINT", F_Print, 1, 1);
    Function_Register("$FAIL", F_Fail, 1, 1);
    Function_Register("$ERROR", F_Fail, 1, 1);
    Function_Register("ERROR", F_Fail, 1, 1);
    Function_Register("testFailed", F_Fail, 1, 1);
    Function_Register("@@typeof@@", F_Typeof, 1, 1);
    Function_Register("@@new@@", F_New, 1, 1);
    Function_Register("@@delete@@", F_Delete, 1, 1);
    Function_Register("exception_unhandled_handler", F_ExceptionUnhandledHandler, 1, 1);
    Function_Register("@@instanceof@@", F_InstanceOf, 2, 1);
    Function_Register("@@Null@@", F_Null, 0, 1);
    Function_Register("@@NullObject@@", F_NullObject, 0, 1);
    Function_Register("@@Other@@", F_Other, 0, 1);
    Function_Register("@@GetInstance@@", F_GetInstance, 1, 1);
    Function_Register("@@GlobalScope@@", F_GlobalScope, 0, 1);
    Function_Register("@@NewObject@@", F_NewObject, 0, 1);
    Function_Register("@@NewProperty@@", F_NewProperty, 0, 1);
    Function_Register("@@CopyStatic@@", F_CopyStatic, 1, 1);
}
