// Weak references of the maths group.
#include "runner/library/maths/weakref_builtins.h"

#include <algorithm>

#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/value.h"
#include "runner/objects/instance/iterator.h"

namespace {

CWeakRef* AsWeakRef(const RValue* v) {
    if (RValue_Kind(v) != VALUE_OBJECT || !v->obj || v->obj->objectKind != OBJECT_KIND_WEAKREF)
        return nullptr;
    return static_cast<CWeakRef*>(v->obj);
}

// Whether the reference still yields its target through `ref`: not once the target is freed, nor
// while the sweep under way has found it unreachable (`ref` reads undefined then), so that code that
// asks first and reads `ref` next never gets undefined from a reference it was told is alive.
bool Alive(const CWeakRef* ref) {
    return ref->target && !GC_IsCondemned(ref->target);
}

void SetBool(RValue& result, bool b) {
    FreeValueIfCounted(&result);
    ConstructValueBool(&result, b ? 1 : 0);
}

}  // namespace

void F_WeakRefCreate(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    if (argc != 1) {
        Error_Raise("incorrect number of arguments to weak_ref_create");
        return;
    }
    KKObjectBase* target = nullptr;
    if (RValue_Kind(&args[0]) == VALUE_OBJECT) {
        target = args[0].obj;
    } else {
        InstanceIterator it;
        InstanceIterator::Begin(&it, Arg_GetInt32(args, 0), self, other, false);
        target = InstanceIterator::Current(&it);
    }
    if (!target) {
        Error_Raise("invalid argument passed to weak_ref_create");
        return;
    }
    auto* ref = new CWeakRef();
    ref->SetTarget(target);
    target->AddWeakRef(ref);
    FreeValueIfCounted(&result);
    result.flags = 0;
    SetValueToObject(&result, ref);
}

void F_WeakRefAlive(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc != 1) {
        Error_Raise("incorrect number of arguments to weak_ref_alive");
        return;
    }
    if (const CWeakRef* ref = AsWeakRef(&args[0])) SetBool(result, Alive(ref));
}

void F_WeakRefAnyAlive(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc < 1 || argc > 3) {
        Error_Raise("incorrect number of arguments to weak_ref_any_alive");
        return;
    }
    if (RValue_Kind(&args[0]) != VALUE_ARRAY) {
        Error_Raise("first argument to weak_ref_any_alive is not an array");
        return;
    }
    const ScriptArray* arr = args[0].arr;
    // An empty array may have no element block; that is no fault, it just holds nothing to test.
    if (!arr || (!arr->items && arr->length > 0)) {
        Error_Raise("array passed to weak_ref_any_alive is invalid");
        return;
    }
    int32_t index = argc > 1 ? Arg_GetInt32(args, 1) : 0;
    int64_t length = argc > 2 ? Arg_GetInt32(args, 2) : arr->length;
    if (index < 0) {
        length += index;  // 64-bit: a very negative index cannot overflow
        index = 0;
    }
    if (index >= arr->length) return;
    const int64_t count = std::min<int64_t>(length, arr->length - index);
    if (count <= 0) return;
    SetBool(result, false);
    bool anyAlive = false, allWeak = true;
    for (int64_t i = index; i < index + count; ++i) {
        const CWeakRef* ref = AsWeakRef(&arr->items[i]);
        if (!ref)
            allWeak = false;
        else if (Alive(ref))
            anyAlive = true;
    }
    if (allWeak) {
        result.real = anyAlive ? 1.0 : 0.0;
    } else {
        FreeValueIfCounted(&result);
        result.bits = 0;
        result.flags = 0;
        result.kind = VALUE_UNDEFINED;
    }
}
