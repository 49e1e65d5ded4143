// The property protocol: reads, writes, definitions and deletions of members through the hooks of
// the object and its prototype chain, accessor pairs, element holders of Array and Arguments
// objects, and the conversions of objects to primitive values and text.
#include "runner/core/property/property.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "runner/core/call/call.h"
#include "runner/core/error/error.h"
#include "runner/core/exception/exception.h"
#include "runner/core/gc/collector.h"
#include "runner/core/memory/memory.h"
#include "runner/core/object/object_model.h"
#include "runner/core/object/slots.h"
#include "runner/core/value/convert.h"
#include "runner/core/variable/varnames.h"

namespace {

constexpr uint32_t kAllAttributes = PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE;
constexpr uint32_t kElementAttributes = PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE;

inline void SetUnset(RValue* v) {
    v->bits = 0;
    v->flags = 0;
    v->kind = VALUE_UNSET;
}
inline void SetUndefined(RValue* v) {
    v->bits = 0;
    v->flags = 0;
    v->kind = VALUE_UNDEFINED;
}
inline bool IsAbsent(const RValue* v) {
    uint32_t k = RValue_Kind(v);
    return k == VALUE_UNSET || k == VALUE_UNDEFINED;
}

bool IsNumberHint(int hint) {
    return hint == VALUE_REAL || hint == VALUE_INT32 || hint == VALUE_INT64;
}

bool HasClass(const KKObjectBase* object, const char* name) {
    return object && object->className && std::strcmp(object->className, name) == 0;
}
bool IsElementObject(const KKObjectBase* object) {
    return HasClass(object, "Array") || HasClass(object, "Arguments");
}

// Index of an all-digit name, or -1 (also for names too long to be an index).
int32_t DigitIndex(const char* name) {
    if (!name || !*name) return -1;
    int64_t n = 0;
    for (const char* p = name; *p; ++p) {
        if (*p < '0' || *p > '9') return -1;
        n = n * 10 + (*p - '0');
        if (n > INT32_MAX) return -1;
    }
    return static_cast<int32_t>(n);
}

PropertyDefineHook DefineHookOf(KKObjectBase* object) {
    for (KKObjectBase* p = object; p; p = p->prototype)
        if (p->defineOwnPropertyHook) return p->defineOwnPropertyHook;
    return F_JS_DefineOwnProperty;
}

int Define(KKObjectBase* object, const char* name, RValue* value, bool throwOnRefusal) {
    return DefineHookOf(object)(object, name, value, throwOnRefusal);
}

// Copies value into a member cell under the object as write owner, keeping the given attributes.
void StoreInCell(KKObjectBase* owner, RValue* cell, const RValue* value, uint32_t attributes) {
    RValue copy;
    copy.flags = 0;
    GC_PushWriteOwner(owner);
    ConstructValueCopy(&copy, value);
    GC_PopWriteOwners(1);
    FreeValueIfCounted(cell);
    *cell = copy;
    cell->flags = attributes;
    if (KKObjectBase* held = ValueAsObject(cell)) GC_WriteBarrier(owner, held);
}

void StoreMember(KKObjectBase* object, const char* name, const RValue* value) {
    RValue* cell = object->FindMember(name);
    if (!cell) {
        object->AddValue(name, value, value->flags);
        return;
    }
    StoreInCell(object, cell, value, value->flags);
}

// Calls a function object held in an accessor slot with 0 or 1 arguments.
void CallAccessorFunction(KKObjectBase* self, RValue* result, KKObjectBase* function, int32_t argc,
                          RValue* args) {
    if (!Object_IsFunction(function)) return;
    auto* fn = static_cast<CScriptRef*>(function);
    if (fn->builtin) {
        Function_CallPadded(Method_BuiltinEntry(fn), fn->builtin, *result, Object_AsSelf(self),
                            Object_AsSelf(self), argc, args);
        return;
    }
    if (fn->script || fn->compiled) {
        Method_Invoke(Object_AsSelf(self), Object_AsSelf(self), result, function, argc, args);
        return;
    }
    RValue* native = function->FindMember("[[Call_Cpp_Builtin]]");
    if (!native || RValue_Kind(native) != VALUE_PTR || !native->ptr) return;
    using CppAccessor = void (*)(CInstance * self, CInstance * other, RValue * value);
    auto call = reinterpret_cast<CppAccessor>(native->ptr);
    call(Object_AsSelf(self), nullptr, argc > 0 ? args : result);
}

void CallAccessorSlot(KKObjectBase* self, RValue* result, KKObjectBase* accessor, int32_t slot, int32_t argc,
                      RValue* args) {
    RValue* fn = accessor ? JS_FindSlot(accessor, slot) : nullptr;
    if (!fn || RValue_Kind(fn) == VALUE_UNSET) {
        if (result) {
            FreeValueIfCounted(result);
            SetUndefined(result);
        }
        return;
    }
    RValue scratch;
    SetUndefined(&scratch);
    RValue* out = result ? result : &scratch;
    FreeValueIfCounted(out);
    SetUndefined(out);
    CallAccessorFunction(self, out, fn->obj, argc, args);
    if (!result) FreeValueIfCounted(&scratch);
}

bool IsPropertyPair(const RValue* v) {
    return RValue_Kind(v) == VALUE_OBJECT && v->obj && v->obj->objectKind == OBJECT_KIND_PROPERTY_PAIR;
}

bool SlotHasFunction(KKObjectBase* pair, int32_t slot) {
    RValue* cell = JS_FindSlot(pair, slot);
    return cell && !IsAbsent(cell);
}

void RealText(RValue* result, double d) {
    char buffer[64];
    const char* text;
    if (std::isnan(d))
        text = "NaN";
    else if (std::isinf(d))
        text = d > 0 ? "Infinity" : "-Infinity";
    else if (d == 0.0)
        text = "0";
    else if (Number_ToShortestText(buffer, &d, 0, sizeof buffer))
        text = buffer;
    else {
        std::snprintf(buffer, sizeof buffer, "%.17g", d);
        text = buffer;
    }
    RValue_InitString(result, text);
}

}  // namespace

bool JS_IsPrimitiveKind(uint32_t kind) {
    switch (kind) {
        case VALUE_REAL:
        case VALUE_STRING:
        case VALUE_UNDEFINED:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_NULL:
        case VALUE_BOOL:
        case VALUE_REF:
            return true;
        default:
            return false;
    }
}

// ---- element holders --------------------------------------------------------------------------

KKObjectBase* JS_ElementHolder(KKObjectBase* object) {
    RValue* cell = object ? JS_FindSlot(object, 1) : nullptr;
    return cell ? ValueAsObject(cell) : nullptr;
}

int32_t JS_ElementCount(KKObjectBase* holder) {
    return holder ? static_cast<int32_t>(holder->slotCount) : 0;
}

// ---- default hooks ----------------------------------------------------------------------------

void F_JS_GetOwnProperty(KKObjectBase* object, RValue* result, const char* name) {
    SetUnset(result);
    if (!object) return;
    if (RValue* cell = object->FindMember(name)) *result = *cell;
}

bool F_JS_Delete(KKObjectBase* object, RValue* result, const char* name, bool strict) {
    bool answer = true;
    const int32_t index = IsElementObject(object) ? DigitIndex(name) : -1;
    if (index >= 0) {
        KKObjectBase* holder = JS_ElementHolder(object);
        answer = holder && index < JS_ElementCount(holder);
        if (answer) {
            RValue* cell = &holder->slotArray[index];
            FreeValueIfCounted(cell);
            SetUndefined(cell);
        }
    } else if (RValue* cell = object ? object->FindMember(name) : nullptr;
               cell && RValue_Kind(cell) != VALUE_UNSET) {
        if (!(cell->flags & PROPERTY_CONFIGURABLE)) {
            answer = false;
            if (strict) Error_Raise("Trying to delete a non-configurable variable in a strict mode script.");
        } else {
            FreeValueIfCounted(cell);
            SetUnset(cell);
        }
    }
    if (result) {
        FreeValueIfCounted(result);
        *result = MakeBool(answer ? 1 : 0);
    }
    return answer;
}

int F_JS_DefineOwnProperty(KKObjectBase* object, const char* name, RValue* value, bool throwOnRefusal) {
    const int refused = throwOnRefusal ? kJSDefineRefusedThrow : kJSDefineRefused;
    if (!object || !value) return refused;
    RValue current;
    Object_GetProperty(object, &current, name);
    if (IsAbsent(&current)) {
        if (!object->IsExtensible()) return refused;
        StoreMember(object, name, value);
        return kJSDefineDone;
    }
    if (RValue_Kind(value) == VALUE_UNSET) return kJSDefineDone;
    const uint32_t now = current.flags & kAllAttributes;
    uint32_t wanted = value->flags & kAllAttributes;
    if (F_JS_SameValue(&current, value) && now == wanted) return kJSDefineDone;
    if (!(now & PROPERTY_CONFIGURABLE)) {
        if ((wanted & PROPERTY_CONFIGURABLE) ||
            ((wanted & PROPERTY_ENUMERABLE) && !(now & PROPERTY_ENUMERABLE)))
            return refused;
    }
    const bool currentAccessor = IsPropertyPair(&current);
    const bool newAccessor = IsPropertyPair(value);
    if (currentAccessor != newAccessor) {
        if (!(now & PROPERTY_CONFIGURABLE)) return refused;
        wanted = (wanted & PROPERTY_WRITABLE) | (now & (PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE));
    } else if (currentAccessor) {
        Error_Raise("these are both accessors i guess??");
    } else if (!(now & (PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE))) {
        if ((wanted & PROPERTY_WRITABLE) || !F_JS_SameValue(&current, value)) return refused;
    }
    RValue stored = *value;
    stored.flags = wanted;
    StoreMember(object, name, &stored);
    return kJSDefineDone;
}

// ---- property operations ----------------------------------------------------------------------

void Object_GetProperty(KKObjectBase* object, RValue* result, const char* name) {
    SetUnset(result);
    for (KKObjectBase* p = object; p; p = p->prototype) {
        if (p->getOwnPropertyHook) {
            p->getOwnPropertyHook(object, result, name);
            return;
        }
    }
}

void Object_GetPropertyValue(KKObjectBase* object, RValue* result, const char* name) {
    SetUnset(result);
    for (KKObjectBase* p = object; p && RValue_Kind(result) == VALUE_UNSET; p = p->prototype)
        Object_GetProperty(p, result, name);
}

bool Object_HasProperty(KKObjectBase* object, const char* name) {
    RValue found;
    Object_GetPropertyValue(object, &found, name);
    return RValue_Kind(&found) != VALUE_UNSET;
}

void F_JS_Get(KKObjectBase* object, RValue* result, const char* name) {
    RValue found;
    Object_GetPropertyValue(object, &found, name);
    if (IsPropertyPair(&found)) {
        SetUndefined(result);
        if (SlotHasFunction(found.obj, 0)) F_JS_CallGetter(object, result, found.obj);
        return;
    }
    ConstructValueCopy(result, &found);
}

bool F_JS_CanPut(KKObjectBase* object, const char* name) {
    if (!object) return false;
    RValue own;
    Object_GetProperty(object, &own, name);
    if (IsPropertyPair(&own)) return SlotHasFunction(own.obj, 1);
    if (!IsAbsent(&own)) return (own.flags & PROPERTY_WRITABLE) != 0;
    RValue inherited;
    SetUnset(&inherited);
    if (object->prototype) Object_GetPropertyValue(object->prototype, &inherited, name);
    if (!IsAbsent(&inherited) && !IsPropertyPair(&inherited))
        return (inherited.flags & PROPERTY_WRITABLE) != 0;
    return object->IsExtensible();
}

void F_JS_Put(KKObjectBase* object, RValue* value, const char* name, bool throwOnRefusal) {
    if (!F_JS_CanPut(object, name)) {
        if (throwOnRefusal) Error_Raise("NoMessage");
        return;
    }
    RValue own;
    Object_GetProperty(object, &own, name);
    if (!IsAbsent(&own) && !IsPropertyPair(&own)) {
        RValue stored = *value;
        stored.flags = own.flags;
        if (HasClass(object, "Array")) {
            RValue key;
            key.flags = 0;
            RValue_InitString(&key, name);
            F_JS_Array_Put(object, &stored, &key);
            FreeValue(&key);
        } else if (HasClass(object, "Arguments")) {
            F_JS_Arguments_Put(object, &stored, name);
        } else {
            Define(object, name, &stored, throwOnRefusal);
        }
        return;
    }
    RValue found;
    Object_GetPropertyValue(object, &found, name);
    if (IsPropertyPair(&found)) {
        F_JS_CallSetter(object, value, found.obj);
        return;
    }
    RValue stored = *value;
    stored.flags = kAllAttributes;
    Define(object, name, &stored, throwOnRefusal);
}

bool F_JS_SameValue(const RValue* a, const RValue* b) {
    const uint32_t kind = RValue_Kind(a);
    if (kind != RValue_Kind(b)) return false;
    switch (kind) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_REF:
            return RValue_ToReal(a) == RValue_ToReal(b);
        case VALUE_STRING: {
            const char* x = RValue_StringText(a);
            const char* y = RValue_StringText(b);
            if (!x || !y) return x == y;
            return std::strcmp(x, y) == 0;
        }
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            return true;
        case VALUE_OBJECT:
            return a->obj == b->obj;
        default:
            return false;
    }
}

void F_JS_CallGetter(KKObjectBase* self, RValue* result, KKObjectBase* accessor) {
    CallAccessorSlot(self, result, accessor, 0, 0, nullptr);
}

void F_JS_CallSetter(KKObjectBase* self, RValue* value, KKObjectBase* accessor) {
    CallAccessorSlot(self, nullptr, accessor, 1, 1, value);
}

// ---- Arguments and Array objects --------------------------------------------------------------

void F_JS_CreateArguments(RValue* result, KKObjectBase* function, int32_t argc, RValue* args, bool noCallee) {
    if (argc < 0) argc = 0;
    Object_NewPlain(result);
    KKObjectBase* object = result->obj;
    object->getOwnPropertyHook = F_JS_Arguments_Get;
    object->className = "Arguments";
    object->AddNumber("length", argc, kElementAttributes);
    int32_t declared = 0;
    if (function) {
        if (RValue* length = function->FindMember("length"); length && !IsAbsent(length))
            declared = RValue_ToInt32(length);
    }
    KKObjectBase* holder = JS_NewElementHolder(declared > argc ? declared : argc);
    JS_SetSlotObject(object, 1, holder);
    for (int32_t i = 0; i < argc; ++i) StoreInCell(holder, &holder->slotArray[i], &args[i], kAllAttributes);
    holder->slotCount = static_cast<uint32_t>(argc);
    if (!noCallee && function) {
        RValue callee;
        callee.flags = kElementAttributes;
        SetValueToObject(&callee, function);
        Define(object, "callee", &callee, false);
    }
}

void F_JS_Arguments_Get(KKObjectBase* object, RValue* result, const char* name) {
    const int32_t index = DigitIndex(name);
    if (index >= 0) {
        KKObjectBase* holder = JS_ElementHolder(object);
        if (holder && index < JS_ElementCount(holder)) {
            *result = holder->slotArray[index];
            return;
        }
    }
    F_JS_GetOwnProperty(object, result, name);
}

void F_JS_Arguments_Put(KKObjectBase* object, RValue* value, const char* name) {
    const int32_t index = DigitIndex(name);
    if (index < 0) {
        Define(object, name, value, false);
        return;
    }
    // Only slots the holder has: an index past them is dropped rather than written out of bounds.
    KKObjectBase* holder = JS_ElementHolder(object);
    if (!holder || static_cast<uint32_t>(index) >= holder->slotCapacity) return;
    StoreInCell(holder, &holder->slotArray[index], value, value->flags);
    // Cells past the used count are not marked by the collector: count what was stored.
    if (static_cast<uint32_t>(index) >= holder->slotCount)
        holder->slotCount = static_cast<uint32_t>(index) + 1;
}

bool F_JS_Array_Get(RValue* value, RValue* key, RValue* result) {
    KKObjectBase* object = ValueAsObject(value);
    if (!object) return false;
    if (HasClass(object, "Array")) {
        FreeValueIfCounted(result);
        SetUndefined(result);
        if (RValue_Kind(key) == VALUE_UNDEFINED) return true;
        const double d = RValue_ToReal(key);
        if (!(d >= 0.0) || d >= 2147483648.0) return true;
        const auto index = static_cast<int32_t>(d);
        KKObjectBase* holder = JS_ElementHolder(object);
        if (holder && index < JS_ElementCount(holder)) ConstructValueCopy(result, &holder->slotArray[index]);
        return true;
    }
    RValue text;
    SetUnset(&text);
    if (F_JS_ToString(&text, key) != CONVERSION_OK || !RValue_StringText(&text)) {
        FreeValueIfCounted(&text);
        return false;
    }
    RValue found;
    F_JS_Get(object, &found, RValue_StringText(&text));
    FreeValueIfCounted(&text);
    if (RValue_Kind(&found) == VALUE_UNSET) return false;
    FreeValueIfCounted(result);
    *result = found;
    return true;
}

void F_JS_Array_Put(KKObjectBase* object, RValue* value, RValue* key) {
    if (!object) return;
    const uint32_t kind = RValue_Kind(key);
    double d = 0;
    bool numeric = kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64;
    if (numeric) d = RValue_ToReal(key);
    if (kind == VALUE_STRING) {
        const int32_t index = DigitIndex(RValue_StringText(key));
        numeric = index >= 0;
        d = index;
    }
    if (numeric && d >= 0.0 && d < 2147483647.0 && std::floor(d) == d) {
        F_JS_Array_SetElement(JS_ElementHolder(object), static_cast<int32_t>(d), value);
        return;
    }
    RValue text;
    SetUnset(&text);
    if (F_JS_ToString(&text, key) == CONVERSION_OK && RValue_StringText(&text))
        Define(object, RValue_StringText(&text), value, false);
    FreeValueIfCounted(&text);
}

void F_JS_Array_SetElement(KKObjectBase* holder, int32_t index, RValue* value) {
    if (!holder || index < 0 || index == INT32_MAX) return;
    if (static_cast<uint32_t>(index) >= holder->slotCapacity) {
        uint64_t grown = static_cast<uint64_t>(holder->slotCapacity) * 3 / 2;
        if (grown < static_cast<uint64_t>(index) + 1) grown = static_cast<uint64_t>(index) + 1;
        auto* cells = static_cast<RValue*>(
            MemoryManager_Realloc(holder->slotArray, sizeof(RValue) * grown, __FILE__, __LINE__));
        if (!cells) return;
        for (uint64_t i = holder->slotCapacity; i < grown; ++i) SetUnset(&cells[i]);
        holder->slotArray = cells;
        holder->slotCapacity = static_cast<uint32_t>(grown);
    }
    if (static_cast<uint32_t>(index) >= holder->slotCount) {
        for (uint32_t i = holder->slotCount; i < static_cast<uint32_t>(index); ++i)
            if (RValue_Kind(&holder->slotArray[i]) == VALUE_UNSET) SetUndefined(&holder->slotArray[i]);
        holder->slotCount = static_cast<uint32_t>(index) + 1;
    }
    StoreInCell(holder, &holder->slotArray[index], value, kElementAttributes);
}

// ---- conversions ------------------------------------------------------------------------------

int F_JS_ToPrimitive(RValue* result, const RValue* value, int hint) {
    const uint32_t kind = RValue_Kind(value);
    if (JS_IsPrimitiveKind(kind)) {
        FreeValueIfCounted(result);
        ConstructValueCopy(result, value);
        return CONVERSION_OK;
    }
    if (kind == VALUE_OBJECT) return F_JS_DefaultValue(value->obj, result, hint);
    Error_Raise("unhandled type for F_JS_ToPrimitive (%d)", static_cast<int>(kind));
    return CONVERSION_FAILED;
}

int F_JS_DefaultValue(KKObjectBase* object, RValue* result, int hint) {
    if (!object) return CONVERSION_FAILED;
    const bool stringFirst = hint == kJSHintString || (!IsNumberHint(hint) && HasClass(object, "Date"));
    const char* order[2] = {"valueOf", "toString"};
    if (stringFirst) {
        order[0] = "toString";
        order[1] = "valueOf";
    }
    for (const char* name : order) {
        RValue property;
        property.flags = 0;
        F_JS_Get(object, &property, name);
        if (!JS_IsCallable(&property)) {
            FreeValueIfCounted(&property);
            continue;
        }
        RValue answer;
        SetUndefined(&answer);
        const int code =
            Method_Invoke(Object_AsSelf(object), Object_AsSelf(object), &answer, property.obj, 0, nullptr);
        FreeValueIfCounted(&property);
        if (code == CONVERSION_UNWINDING) {
            FreeValueIfCounted(&answer);
            return CONVERSION_UNWINDING;
        }
        if (JS_IsPrimitiveKind(RValue_Kind(&answer))) {
            FreeValueIfCounted(result);
            *result = answer;
            return CONVERSION_OK;
        }
        FreeValueIfCounted(&answer);
    }
    return CONVERSION_FAILED;
}

int F_JS_ToString(RValue* result, const RValue* value) {
    FreeValueIfCounted(result);
    result->flags = 0;
    SetUnset(result);
    switch (RValue_Kind(value)) {
        case VALUE_REAL:
            RealText(result, value->real);
            return CONVERSION_OK;
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_REF:
            // These reach here only as operands the bytecode makes reals of: convert the same way.
            RealText(result, RValue_ToReal(value));
            return CONVERSION_OK;
        case VALUE_STRING:
            ConstructValueCopy(result, value);
            return CONVERSION_OK;
        case VALUE_UNDEFINED:
            RValue_InitString(result, "undefined");
            return CONVERSION_OK;
        case VALUE_NULL:
            RValue_InitString(result, "null");
            return CONVERSION_OK;
        case VALUE_BOOL:
            RValue_InitString(result, value->real != 0.0 ? "true" : "false");
            return CONVERSION_OK;
        case VALUE_OBJECT: {
            RValue primitive;
            SetUnset(&primitive);
            const int code = F_JS_ToPrimitive(&primitive, value, kJSHintString);
            if (code != CONVERSION_OK) {
                FreeValueIfCounted(&primitive);
                return code;
            }
            const int again = F_JS_ToString(result, &primitive);
            FreeValueIfCounted(&primitive);
            return again;
        }
        default:
            RValue_InitString(result, "[[unknown]]");
            return CONVERSION_OK;
    }
}

