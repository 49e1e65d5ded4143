// The script object model: shared prototypes, function objects and how they run, plain and error
// structs, the text and JSON forms of structs, and the hook installation into the layers below.
#include "runner/core/object/object_model.h"

#include <cstring>
#include <vector>

#include "runner/core/bytecode/vm.h"
#include "runner/core/call/call.h"
#include "runner/core/code/profile_sections.h"
#include "runner/core/error/error.h"
#include "runner/core/exception/exception.h"
#include "runner/core/function/args.h"
#include "runner/core/gc/collector.h"
#include "runner/core/object/slots.h"
#include "runner/core/property/property.h"
#include "runner/core/script/script.h"
#include "runner/core/value/convert.h"
#include "runner/core/variable/variable.h"
#include "runner/core/variable/varnames.h"

KKObjectBase* g_GlobalScopeObject = nullptr;

namespace {

KKObjectBase* g_objectPrototype = nullptr;
int32_t g_lengthId = kVariableIdNone;  // variable id of "length", looked up once

constexpr uint32_t kHiddenAttributes = PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE;
// Slots of a function object: 0 its prototype object, 2 has-instance hook, 3 construct hook.
constexpr int32_t kSlotHasInstance = 2;
constexpr int32_t kSlotConstruct = 3;

inline void SetUndefined(RValue* v) {
    v->bits = 0;
    v->flags = 0;
    v->kind = VALUE_UNDEFINED;
}

void SetPointerSlot(KKObjectBase* object, int32_t slot, void* pointer) {
    RValue* cell = JS_SlotCell(object, slot);
    if (!cell) return;
    FreeValueIfCounted(cell);
    cell->ptr = pointer;
    cell->flags = 0;
    cell->kind = VALUE_PTR;
}

void InstallDefaultHooks(KKObjectBase* object) {
    object->getOwnPropertyHook = F_JS_GetOwnProperty;
    object->deletePropertyHook = F_JS_Delete;
    object->defineOwnPropertyHook = F_JS_DefineOwnProperty;
}

void AppendMember(TextCursor* cursor, bool* first, const char* name, RValue* cell, CInstance* self) {
    if (RValue_Kind(cell) == VALUE_UNSET || !name || std::strncmp(name, "@@", 2) == 0) return;
    TextCursor_Append(cursor, *first ? "" : ", ");
    *first = false;
    TextCursor_Append(cursor, name);
    TextCursor_Append(cursor, " : ");
    if (RValue_Kind(cell) == VALUE_UNDEFINED) {
        TextCursor_Append(cursor, "undefined");
        return;
    }
    if (KKObjectBase* held = ValueAsObject(cell); held && VisitedSet_Contains(held)) {
        TextCursor_Append(cursor, "\"Warning: recursive struct found\"");
        return;
    }
    RValue item = MakeUnset();
    ValueReleaseGuard release{&item};
    Variable_GetIndexed(&item, cell, self, ARRAY_INDEX_NONE, false, false);
    ++g_TextVisited.depth;
    RValue_AppendText(cursor, &item);
    --g_TextVisited.depth;
}

}  // namespace

// ---- prototypes -------------------------------------------------------------------------------

KKObjectBase* Object_CreatePrototypes() {
    KKObjectBase* proto = KKObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_PROTOTYPE, false);
    proto->className = "Object";
    proto->prototype = nullptr;
    proto->flags |= OBJECT_FLAG_EXTENSIBLE;
    InstallDefaultHooks(proto);
    // Rooted while its member is made: the function object allocates.
    GC_AddRoot(proto);
    proto->AddObject("toString", Function_CreateObject(Struct_ToString, 0, false), kHiddenAttributes);
    GC_RemoveRoot(proto);
    return proto;
}

KKObjectBase* Object_EnsurePrototype() {
    if (!g_objectPrototype) {
        GC_AddFreeAllListener(Object_ReleasePrototypes);
        g_objectPrototype = Object_CreatePrototypes();
        GC_AddRoot(g_objectPrototype);
    }
    return g_objectPrototype;
}

KKObjectBase* Object_SharedPrototype() {
    return g_objectPrototype;
}

KKObjectBase* Object_MethodPrototype() {
    return Script_MethodPrototype();
}

void Object_ReleasePrototypes() {
    g_objectPrototype = nullptr;
    g_GlobalScopeObject = nullptr;
}

void Object_NewPlain(RValue* result) {
    KKObjectBase* proto = Object_EnsurePrototype();
    result->flags = 0;
    KKObjectBase* object = Struct_CreateInValue(result);
    object->className = "Object";
    object->flags |= OBJECT_FLAG_EXTENSIBLE;
    InstallDefaultHooks(object);
    object->prototype = proto;
    GC_WriteBarrier(object, proto);
}

void Object_ConstructPlain(RValue* result, KKObjectBase*, CInstance*, int32_t, RValue*) {
    FreeValueIfCounted(result);
    Object_NewPlain(result);
}

// ---- function objects -------------------------------------------------------------------------

bool Object_IsFunction(const KKObjectBase* object) {
    return object && object->objectKind == OBJECT_KIND_METHOD;
}

bool JS_IsCallable(const RValue* value) {
    const uint32_t kind = RValue_Kind(value);
    if (kind == VALUE_OBJECT) return Object_IsFunction(value->obj);
    if (kind == VALUE_UNSET || JS_IsPrimitiveKind(kind)) return false;
    Error_Raise("unhandled type for JS_IsCallable %d", static_cast<int>(kind));
    return false;
}

KKObjectBase* Function_CreateObject(BuiltinFunction function, int32_t length, bool constructible) {
    auto* fn = new CScriptRef(static_cast<uint32_t>(Struct_DefaultSlotCount()), VALUE_UNSET);
    KKObjectBase* proto = Script_MethodPrototype();
    fn->prototype = proto;
    if (proto) GC_WriteBarrier(fn, proto);
    fn->className = "Function";
    fn->flags |= OBJECT_FLAG_EXTENSIBLE;
    InstallDefaultHooks(fn);
    fn->builtin = function;
    SetPointerSlot(fn, kSlotHasInstance, reinterpret_cast<void*>(&F_JS_HasInstance));
    if (constructible) SetPointerSlot(fn, kSlotConstruct, reinterpret_cast<void*>(&Object_ConstructPlain));
    fn->AddNumber("length", length, 0);
    return fn;
}

int F_JS_HasInstance(KKObjectBase* function, const RValue* value) {
    KKObjectBase* candidate = ValueAsObject(value);
    if (!candidate) return 0;
    RValue* protoCell = JS_FindSlot(function, 0);
    KKObjectBase* proto = protoCell && RValue_Kind(protoCell) == VALUE_OBJECT ? protoCell->obj : nullptr;
    if (!proto) return 2;
    for (KKObjectBase* p = candidate->prototype; p; p = p->prototype)
        if (p == proto) return 1;
    return 0;
}

namespace {
// Slots of the locals of a function run whose code names no locals count.
constexpr int32_t kDefaultLocalsSlots = 8;
}  // namespace

int Method_Invoke(CInstance* self, CInstance* other, RValue* result, KKObjectBase* function, int32_t argc,
                  RValue* args) {
    if (!Object_IsFunction(function)) return 0;
    auto* fn = static_cast<CScriptRef*>(function);
    if (RValue_Kind(&fn->boundSelf) == VALUE_OBJECT && fn->boundSelf.obj)
        self = Object_AsSelf(fn->boundSelf.obj);
    if (argc < 0 || !args) argc = 0;
    if (fn->compiled) {
        WriteOwnerScope owner(Self_AsObject(self));
        std::vector<RValue*> pointers(static_cast<size_t>(argc));
        for (int32_t i = 0; i < argc; ++i) pointers[static_cast<size_t>(i)] = &args[i];
        fn->compiled(self, other, result, argc, argc ? pointers.data() : nullptr);
    } else if (fn->builtin) {
        WriteOwnerScope owner(Self_AsObject(self));
        Function_CallPadded(Method_BuiltinEntry(fn), fn->builtin, *result, self, other, argc, args);
    } else if (fn->script && fn->script->code) {
        CCode* code = fn->script->code;
        KKObjectBase* locals = Locals_Create(code->localsCount > 0 ? code->localsCount : kDefaultLocalsSlots);
        if (locals && RValue_Kind(&fn->value) == VALUE_OBJECT && fn->value.obj) {
            locals->prototype = fn->value.obj;
            GC_WriteBarrier(locals, fn->value.obj);
        }
        if (g_lengthId == kVariableIdNone) g_lengthId = Variable_FindIdByName("length");
        RValue* lengthCell = fn->FindMapMember(g_lengthId);
        const int32_t declared =
            lengthCell && RValue_Kind(lengthCell) != VALUE_UNSET ? RValue_ToInt32(lengthCell) : 0;
        std::vector<RValue> padded;
        RValue* runArgs = args;
        int32_t runCount = argc;
        if (declared > argc) {
            // Missing arguments are undefined; the copies are bit copies the caller still owns.
            padded.resize(static_cast<size_t>(declared));
            for (int32_t i = 0; i < declared; ++i) {
                if (i < argc)
                    padded[static_cast<size_t>(i)] = args[i];
                else
                    SetUndefined(&padded[static_cast<size_t>(i)]);
            }
            runArgs = padded.data();
            runCount = declared;
        }
        if ((code->flags & 1) && locals) {
            // A function that reads its arguments as an object (or lets inner functions capture
            // them) finds them in its locals under "arguments".
            RValue arguments;
            SetUndefined(&arguments);
            F_JS_CreateArguments(&arguments, fn, argc, args, false);
            WriteOwnerScope owner(locals);
            if (RValue* slot = locals->FindOrAddMemberByName("arguments")) AssignValue(slot, &arguments);
            FreeValueIfCounted(&arguments);
        }
        {
            ProfileScope section(PROFILE_CODE, code->codeIndex);
            VM_Execute(code, self, other, result, locals, runCount, runArgs);
        }
        if (locals && !(code->flags & 3)) {
            GC_ForgetObject(locals);
            GC_FreeObject(locals, false);
        }
    }
    return g_ExceptionUnwinding ? CONVERSION_UNWINDING : CONVERSION_OK;
}

int Method_CallIfMethod(CInstance* self, CInstance* other, RValue* result, RValue* value, int32_t argc,
                        RValue* args) {
    if (!value || RValue_Kind(value) != VALUE_OBJECT || !Object_IsFunction(value->obj)) return 1;
    return Method_Invoke(self, other, result, value->obj, argc, args);
}

int Method_CallIfMethod_2(CInstance* self, RValue* result, RValue* value, int32_t argc, RValue* args) {
    return Method_CallIfMethod(self, self, result, value, argc, args);
}

bool Object_CallMethodMember(KKObjectBase* object, const char* name, CInstance* self, int32_t argc,
                             RValue* args) {
    RValue* member = object && name ? object->FindMember(name) : nullptr;
    if (!member || RValue_Kind(member) != VALUE_OBJECT || !Object_IsFunction(member->obj)) return false;
    // The method may replace its own member, or drop the object: call through a counted copy.
    RValue callee;
    ConstructValueCopy(&callee, member);
    RValue result;
    ConstructValueUnset(&result);
    result.flags = 0;
    struct Release {
        RValue* a;
        RValue* b;
        ~Release() {
            FreeValueIfCounted(a);
            FreeValueIfCounted(b);
        }
    } release{&callee, &result};
    Method_CallIfMethod_2(self, &result, &callee, argc, args);
    return true;
}

// ---- structs ----------------------------------------------------------------------------------

void Error_CreateObject(const char* name, KKObjectBase* prototype, RValue* result, int32_t argc,
                        RValue* args) {
    result->flags = 0;
    KKObjectBase* error = Struct_CreateInValue(result);
    error->flags |= OBJECT_FLAG_EXTENSIBLE;
    error->className = "Error";
    InstallDefaultHooks(error);
    error->prototype = prototype;
    if (prototype) GC_WriteBarrier(error, prototype);
    error->AddString("message", argc > 0 && args ? Arg_GetString(args, 0) : "", 0);
    error->AddString("name", name ? name : "", 0);
    error->AddString("callstack", "", 0);
    KKObjectBase* link = KKObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    link->prototype = Object_EnsurePrototype();
    GC_WriteBarrier(link, link->prototype);
    link->AddObject("constructor", error, kHiddenAttributes);
    JS_SetSlotObject(error, 0, link, VALUE_OBJECT, kHiddenAttributes);
}

void Exception_ThrowReferenceError(const char* message) {
    RValue text;
    text.flags = 0;
    RValue_InitString(&text, message ? message : "");
    RValue error;
    Error_CreateObject("ReferenceError", nullptr, &error, 1, &text);
    FreeValue(&text);
    AssignValue(&g_CurrentException, &error);
    FreeValueIfCounted(&error);
    g_ExceptionPending = true;
    Exception_Dispatch();
}

bool Struct_ToText(KKObjectBase* object, RValue* result) {
    if (!object) return false;
    const bool visiting = VisitedSet_Contains(object);
    // A member whose text raises unwinds through here: the text is freed and the set left as found.
    struct Visit {
        KKObjectBase* object;
        bool added;
        ~Visit() {
            if (added) VisitedSet_Remove(object);
        }
    } visit{object, !visiting};
    if (visit.added) VisitedSet_Add(object);
    ScopedTextCursor text(64);
    TextCursor& cursor = text.cursor;
    TextCursor_Append(&cursor, "{ ");
    bool first = true;
    CInstance* self = Object_AsSelf(object);
    if (object->members)
        object->members->ForEach([&](int32_t id, RValue* cell) {
            AppendMember(&cursor, &first, Variable_GetName(id), cell, self);
        });
    for (KKObjectBase* p = object->prototype; p; p = p->prototype) {
        if (!p->members) continue;
        p->members->ForEach([&](int32_t id, RValue* cell) {
            if (RValue_IsAccessorProperty(cell))
                AppendMember(&cursor, &first, Variable_GetName(id), cell, self);
        });
    }
    TextCursor_Append(&cursor, " }");
    FreeValueIfCounted(result);
    result->flags = 0;
    RValue_InitString(result, cursor.start);
    return true;
}

void Struct_ToString(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
    if (!Struct_ToText(Self_AsObject(self), &result)) {
        FreeValueIfCounted(&result);
        result.flags = 0;
        RValue_InitString(&result, "{ }");
    }
}

void Struct_ToJsonMembers(const RValue* value, const JsonObjectSink& sink) {
    KKObjectBase* object = ValueAsObject(value);
    if (!object || !sink.add) return;
    std::vector<int32_t> seen;
    for (KKObjectBase* p = object; p; p = p->prototype) {
        if (!p->members) continue;
        p->members->ForEach([&](int32_t id, RValue* cell) {
            if (RValue_Kind(cell) == VALUE_UNSET) return;
            if (RValue_Kind(cell) == VALUE_OBJECT && Object_IsFunction(cell->obj)) return;
            const char* name = Variable_GetName(id);
            if (!name || std::strncmp(name, "@@", 2) == 0) return;
            for (int32_t s : seen)
                if (s == id) return;
            seen.push_back(id);
            RValue item = MakeUnset();
            Variable_GetIndexed(&item, cell, Object_AsSelf(object), ARRAY_INDEX_NONE, false, false);
            sink.add(sink.context, name, &item);
            FreeValueIfCounted(&item);
        });
    }
}

KKObjectBase* Instance_FirstOf(CInstance* self, CInstance* other, int32_t target) {
    const VariableWorld& world = Variable_World();
    return world.firstTargetObject ? world.firstTargetObject(self, other, target) : nullptr;
}

// ---- installation -----------------------------------------------------------------------------

bool Struct_Text(KKObjectBase* object, RValue* result) {
    // A struct's "toString" speaks for it; the shared prototype's lists the members.
    RValue method;
    method.flags = 0;
    F_JS_Get(object, &method, "toString");
    const bool callable = RValue_Kind(&method) == VALUE_OBJECT && Object_IsFunction(method.obj);
    if (callable && static_cast<CScriptRef*>(method.obj)->builtin != Struct_ToString) {
        SetUndefined(result);
        Method_Invoke(Object_AsSelf(object), Object_AsSelf(object), result, method.obj, 0, nullptr);
        FreeValueIfCounted(&method);
        return RValue_Kind(result) == VALUE_STRING;
    }
    FreeValueIfCounted(&method);
    // A "toString" that is not a function (or none at all, without the shared prototype) gives no text.
    if (!callable) return false;
    return Struct_ToText(object, result);
}
