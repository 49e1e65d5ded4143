// Arrays held by values: creation, copy-on-write, growth, indexed reads and writes, and
// accessor properties met on the way.
#include "runner/core/value/array_element.h"

#include <algorithm>
#include <cstring>

#include "runner/core/error/error.h"
#include "runner/core/gc/collector.h"
#include "runner/core/value/convert.h"
#include "runner/core/memory/memory.h"
#include "runner/core/value/collected.h"
#include "runner/core/value/value.h"

namespace {

KKObjectBase* OwnerOrGlobal(KKObjectBase* owner) {
    return owner ? owner : g_GlobalObject;
}

void ArrayIndexMiss(int32_t index, int32_t length) {
    g_ArrayIndexError.raised = 1;
    g_ArrayIndexError.index = index;
    g_ArrayIndexError.index2 = 0;
    g_ArrayIndexError.length = length;
    g_ArrayIndexError.marker = -1;
}

// Grows the items to `length`; new items are the real 0. False when memory ran out.
// The storage at least doubles when it must move, so appending one item at a time costs amortised
// constant time; the spare room is the block's own size, so records whose items were allocated
// exactly elsewhere need no extra bookkeeping.
bool Array_Grow(ScriptArray* arr, int64_t length, int line) {
    if (length > 0x7FFFFFFF) return false;
    if (MemoryManager_BlockSize(arr->items) < static_cast<uint64_t>(length) * sizeof(RValue)) {
        int64_t capacity = std::min<int64_t>(std::max<int64_t>(length, int64_t{arr->length} * 2), 0x7FFFFFFF);
        void* grown = MemoryManager_Realloc(arr->items, static_cast<uint64_t>(capacity) * sizeof(RValue),
                                            "Code_Main", line);
        if (!grown) return false;
        arr->items = static_cast<RValue*>(grown);
    }
    // Room left by items that were removed still holds their old bytes.
    std::memset(static_cast<void*>(arr->items + arr->length), 0,
                static_cast<size_t>(length - arr->length) * sizeof(RValue));
    arr->length = static_cast<int32_t>(length);
    return true;
}

// Makes an unset value a new empty array, stamped with the current owner.
void MakeNewArray(RValue* v, KKObjectBase* barrierContainer) {
    FreeValueIfCounted(v);
    v->bits = 0;
    v->flags = 0;
    v->kind = VALUE_ARRAY;
    v->arr = Array_Create();
    v->arr->ownerStamp = g_CurrentArrayOwner;
    GC_WriteBarrier(barrierContainer, v->arr->holder);
}

// Gives the value a private copy of its array unless the writer owns it (switch on).
ScriptArray* Array_CopyOnWrite(RValue* v) {
    ScriptArray* arr = v->arr;
    if (g_CurrentArrayOwner == arr->ownerStamp || arr->refCount == 1) return arr;
    ScriptArray* copy = Array_Create();
    copy->ownerStamp = g_CurrentArrayOwner;
    if (arr->length > 0) {
        copy->items = static_cast<RValue*>(MemoryManager_Alloc(
            static_cast<uint64_t>(arr->length) * sizeof(RValue), "Code_Main", 918, false));
        if (!copy->items) return arr;
        copy->length = arr->length;
        GC_PushWriteOwner(copy->holder);
        for (int32_t i = 0; i < arr->length; ++i) ConstructValueCopy(&copy->items[i], &arr->items[i]);
        GC_PopWriteOwners(1);
    }
    --arr->refCount;
    v->arr = copy;
    GC_WriteBarrier(OwnerOrGlobal(GC_GetWriteOwner()), copy->holder);
    return copy;
}

// Self for an accessor's getter or setter: its bound store, else the caller's self.
bool Property_ChooseSelf(KKObjectBase* property, CInstance* self, CInstance** chosen) {
    RValue* store = property->FindMapMember(0);
    KKObjectBase* storeObject = store ? static_cast<KKObjectBase*>(store->ptr) : nullptr;
    *chosen = storeObject ? Object_AsSelf(storeObject) : self;
    if (!*chosen) {
        Error_Raise("Dynamically bound property called with NULL self");
        return false;
    }
    return true;
}

CompiledFunction Property_Function(KKObjectBase* property, int32_t member) {
    RValue* cell = property->FindMapMember(member);
    return cell ? reinterpret_cast<CompiledFunction>(cell->ptr) : nullptr;
}

// Reads an accessor property through its getter into `result`.
void Property_Get(RValue* result, KKObjectBase* property, CInstance* self, int32_t index) {
    CompiledFunction getter = Property_Function(property, 1);
    if (!getter) {
        Error_Raise("Unable to get property");
        return;
    }
    CInstance* chosen;
    if (!Property_ChooseSelf(property, self, &chosen)) return;
    if (Self_AsObject(chosen)->objectKind == OBJECT_KIND_PROTOTYPE) return;
    RValue arg = MakeInt64(index);
    RValue* args[1] = {&arg};
    RValue got = MakeUnset();
    getter(chosen, chosen, &got, 1, args);
    FreeValueIfCounted(result);
    *result = got;
    uint32_t kind = RValue_Kind(result);
    if (kind == VALUE_ARRAY && result->arr)
        GC_WriteBarrier(GC_GetWriteOwner(), result->arr->holder);
    else if ((kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && result->obj)
        GC_WriteBarrier(GC_GetWriteOwner(), result->obj);
}

}  // namespace

ScriptArray* Array_Create() {
    auto* holder = new GCArrayThing();
    ScriptArray* arr = holder->array;
    if (g_ArrayCopyOnWrite) {
        arr->refCount = 1;
        arr->ownerStamp = 0;
    }
    return arr;
}

ScriptArray* Array_NewResult(RValue& result) {
    FreeValueIfCounted(&result);
    result.bits = 0;
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    result.arr = Array_Create();
    result.arr->ownerStamp = g_CurrentArrayOwner;
    GC_WriteBarrier(OwnerOrGlobal(GC_GetWriteOwner()), result.arr->holder);
    return result.arr;
}

void Array_MakeValue(RValue* out, int32_t count, const std::function<void(RValue* cell, int32_t index)>& fill) {
    RValue array;
    array.flags = 0;
    array.kind = VALUE_ARRAY;
    array.arr = Array_Create();
    array.arr->ownerStamp = g_CurrentArrayOwner;
    ValueReleaseGuard guard{&array};
    {
        WriteOwnerScope owner(array.arr->holder);
        // From the last cell, so the array is sized once.
        for (int32_t i = count; i-- > 0;)
            if (RValue* cell = Array_ElementForWrite(&array, i)) fill(cell, i);
    }
    FreeValueIfCounted(out);
    ConstructValueCopy(out, &array);
}

ScriptArray* Array_CloneRange(ScriptArray* src, int64_t owner, int32_t start, int32_t count) {
    if (!src) return nullptr;
    ScriptArray* copy = Array_Create();
    copy->ownerStamp = owner;
    if (count == 0x7FFFFFFF) count = src->length;
    // Only items that exist are copied.
    if (start < 0) start = 0;
    if (start > src->length) start = src->length;
    if (count > src->length - start) count = src->length - start;
    if (count > 0) {
        copy->items = static_cast<RValue*>(
            MemoryManager_Alloc(static_cast<uint64_t>(count) * sizeof(RValue), "Code_Main", 918, false));
        if (copy->items) {
            copy->length = count;
            GC_PushWriteOwner(copy->holder);
            for (int32_t i = 0; i < count; ++i) ConstructValueCopy(&copy->items[i], &src->items[start + i]);
            GC_PopWriteOwners(1);
        }
    }
    if (g_ArrayCopyOnWrite) --src->refCount;
    return copy;
}

RValue* Array_GrowForElement(ScriptArray* arr, int32_t index) {
    if (!arr || index < 0) return nullptr;
    if (arr->flags & ARRAY_FLAG_IMMUTABLE) {
        Error_Raise("Unable to write to immutable array");
        return nullptr;
    }
    if (index >= arr->length && !Array_Grow(arr, int64_t{index} + 1, 1391)) return nullptr;
    arr->ownerStamp = g_CurrentArrayOwner;
    return &arr->items[index];
}

RValue* Array_ElementForWrite(RValue* v, int32_t index) {
    if (RValue_Kind(v) != VALUE_ARRAY || !v->arr)
        MakeNewArray(v, OwnerOrGlobal(GC_GetWriteOwner()));
    else if (g_ArrayCopyOnWrite)
        Array_CopyOnWrite(v);
    ScriptArray* arr = v->arr;
    if (arr->flags & ARRAY_FLAG_IMMUTABLE) {
        Error_Raise("Unable to write to immutable array");
        return nullptr;
    }
    if (index < 0) return nullptr;
    if (index >= arr->length && !Array_Grow(arr, int64_t{index} + 1, 1391)) return nullptr;
    return &arr->items[index];
}

RValue* GetArrayElementForWrite(RValue* v, int32_t index) {
    RValue* element = Array_ElementForWrite(v, index);
    if (RValue_Kind(v) == VALUE_ARRAY && v->arr) GC_PushWriteOwner(v->arr->holder);
    return element;
}

void Array_SetElement(RValue* arrayValue, RValue* source, CInstance* self, int32_t index) {
    ScriptArray* arr = arrayValue->arr;
    if (!arr) {
        Array_SetElementInValue(arrayValue, source, self, index);
        return;
    }
    if (arr->ownerStamp == 0) arr->ownerStamp = g_CurrentArrayOwner;
    if (arr->flags & ARRAY_FLAG_IMMUTABLE) {
        Error_Raise("Unable to write to immutable array");
        return;
    }
    if (index >= arr->length) {
        RValue* oldItems = arr->items;
        int32_t oldLength = arr->length;
        if (!Array_Grow(arr, int64_t{index} + 1, 1255)) return;
        // A source taken from this array moves with its storage.
        if (oldItems && source >= oldItems && source < oldItems + oldLength)
            source = arr->items + (source - oldItems);
    }
    if (index < 0) {
        ArrayIndexMiss(index, arr->length);
        return;
    }
    GC_PushWriteOwner(arr->holder);
    Value_WriteThroughProperty(&arr->items[index], source, self, index);
    GC_PopWriteOwners(1);
}

void Array_SetElementInValue(RValue* target, RValue* source, CInstance* self, int32_t index) {
    bool isArray = RValue_Kind(target) == VALUE_ARRAY;
    if ((!isArray && index == ARRAY_INDEX_NONE) || RValue_IsAccessorProperty(target)) {
        Value_WriteThroughProperty(target, source, self, index);
        return;
    }
    if (isArray && index == ARRAY_INDEX_NONE) {
        if (RValue_Kind(source) == VALUE_ARRAY && source->arr && source->arr->ownerStamp == 0)
            source->arr->ownerStamp = g_CurrentArrayOwner;
        if (target == source) return;
        RValue temp = *source;
        FreeValue(target);
        target->bits = 0;
        target->flags = 0;
        target->kind = VALUE_UNDEFINED;
        ConstructValueCopy(target, &temp);
        return;
    }
    if (isArray) {
        if (!target->arr) {
            target->arr = Array_Create();
            GC_WriteBarrier(GC_GetWriteOwner(), target->arr->holder);
        } else if (g_ArrayCopyOnWrite) {
            Array_CopyOnWrite(target);
        }
    } else {
        FreeValueIfCounted(target);
        target->kind = VALUE_ARRAY;
        target->arr = Array_Create();
        GC_WriteBarrier(GC_GetWriteOwner(), target->arr->holder);
    }
    Array_SetElement(target, source, self, index);
}

RValue* Array_ElementOrNull(RValue* v, int32_t index) {
    uint32_t kind = RValue_Kind(v);
    if (kind == VALUE_UNSET) {
        Error_Raise("ARRAY argument is unset");
        return nullptr;
    }
    if (kind != VALUE_ARRAY || !v->arr) return nullptr;
    if (index < 0 || index >= v->arr->length) return nullptr;
    return &v->arr->items[index];
}

void Value_ReadThroughProperty(RValue* result, RValue* value, CInstance* self, int32_t index) {
    if (RValue_IsAccessorProperty(value))
        Property_Get(result, value->obj, self, index);
    else
        AssignValue(result, value);
}

void Value_WriteThroughProperty(RValue* element, RValue* source, CInstance* self, int32_t index) {
    if (RValue_IsAccessorProperty(element)) {
        KKObjectBase* property = element->obj;
        CompiledFunction setter = Property_Function(property, 2);
        if (!setter) {
            Error_Raise("Unable to set property");
            return;
        }
        CInstance* chosen;
        if (!Property_ChooseSelf(property, self, &chosen)) return;
        RValue indexArg = MakeInt64(index);
        RValue* args[2] = {source, &indexArg};
        RValue scratch = MakeUnset();
        setter(chosen, chosen, &scratch, 1, args);
        FreeValueIfCounted(&scratch);
        return;
    }
    if (element != source) AssignValue(element, source);
}

bool Variable_GetIndexed(RValue* result, RValue* value, CInstance* self, int32_t index, bool forWrite,
                         bool grow) {
    if (index == ARRAY_INDEX_NONE) {
        if (value->kind == VALUE_OBJECT && RValue_IsAccessorProperty(value)) {
            Value_ReadThroughProperty(result, value, self, index);
            return true;
        }
        if (g_ArrayCopyOnWrite && RValue_Kind(value) == VALUE_ARRAY && value->arr &&
            value->arr->ownerStamp == 0)
            value->arr->ownerStamp = g_CurrentArrayOwner;
        AssignValue(result, value);
        return true;
    }
    if (RValue_Kind(value) != VALUE_ARRAY) {
        if (!forWrite) {
            if (RValue_IsAccessorProperty(value)) {
                Property_Get(result, value->obj, self, index);
                return true;
            }
            Error_Raise("trying to index a variable which is not an array");
            AssignValue(result, value);
            return true;
        }
        MakeNewArray(value, OwnerOrGlobal(g_CurrentAccessOwner));
    } else if (!value->arr) {
        if (!forWrite) {
            ArrayIndexMiss(index, 0);
            FreeValueIfCounted(result);
            ConstructValueReal(result, 0.0);
            return false;
        }
        value->arr = Array_Create();
        value->arr->ownerStamp = g_CurrentArrayOwner;
        GC_WriteBarrier(OwnerOrGlobal(g_CurrentAccessOwner), value->arr->holder);
    }
    ScriptArray* arr = value->arr;
    if (arr->ownerStamp == 0) arr->ownerStamp = g_CurrentArrayOwner;
    if (forWrite && grow) {
        if (index >= arr->length && !Array_Grow(arr, int64_t{index} + 1, 1171)) {
            ArrayIndexMiss(index, arr->length);
            return false;
        }
        if (g_ArrayCopyOnWrite && g_CurrentArrayOwner != arr->ownerStamp) {
            value->arr = Array_CloneRange(arr, g_CurrentArrayOwner, 0, 0x7FFFFFFF);
            arr = value->arr;
            GC_WriteBarrier(OwnerOrGlobal(g_CurrentAccessOwner), arr->holder);
        }
    }
    if (index >= 0 && index < arr->length) {
        RValue* element = &arr->items[index];
        if (!forWrite) {
            Value_ReadThroughProperty(result, element, self, index);
            g_LastIndexedContainer = nullptr;
        } else {
            if (RValue_Kind(element) != VALUE_ARRAY) MakeNewArray(element, arr->holder);
            FreeValueIfCounted(result);
            result->ptr = element;
            result->flags = 0;
            result->kind = VALUE_PTR;
            g_LastIndexedContainer = arr->holder;
        }
        return true;
    }
    ArrayIndexMiss(index, arr->length);
    FreeValueIfCounted(result);
    ConstructValueReal(result, 0.0);
    return false;
}

KKObjectBase* Property_Create(KKObjectBase* store, CompiledFunction getter, CompiledFunction setter) {
    KKObjectBase* property = KKObjectBase_New(3, VALUE_UNSET, OBJECT_KIND_ACCESSOR, false);
    property->className = "Property";
    property->prototype = nullptr;
    property->flags |= OBJECT_FLAG_EXTENSIBLE;
    // The property-protocol hooks are installed by the script object model.
    void* members[3] = {store, reinterpret_cast<void*>(getter), reinterpret_cast<void*>(setter)};
    for (int32_t id = 0; id < 3; ++id) {
        RValue* cell = property->FindOrAddOwnMember(id);
        cell->ptr = members[id];
        cell->flags = 0;
        cell->kind = VALUE_PTR;
    }
    return property;
}
