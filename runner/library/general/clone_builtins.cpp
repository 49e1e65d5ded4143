// variable_clone: a deep copy of arrays and structs to a depth. Containers reached twice are copied
// once, so shared references stay shared and cycles close; methods bound to a copied struct are
// re-bound to its copy afterwards.
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "runner/core/call/call.h"
#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/core/variable/variable.h"
#include "runner/library/general/general.h"

namespace {

constexpr int32_t kDefaultCloneDepth = 128;

struct CloneState {
    // Source array or object -> its copy (a value holding it).
    std::unordered_map<const void*, RValue> copies;
    // Source object or array holder -> its copy; the fix-up re-binds methods through it.
    std::unordered_map<const KKObjectBase*, KKObjectBase*> cloneMap;
    std::unordered_set<const void*> visited;
    // Arrays and structs open around the one being copied or walked: both recurse on the native
    // stack, so a script's deep chain with a large depth raises at the value nesting limit.
    int32_t nesting = 0;

    ~CloneState() {
        for (auto& entry : copies) FreeValueIfCounted(&entry.second);
    }
};

bool IsMethodValue(const RValue* v) {
    return RValue_Kind(v) == VALUE_OBJECT && v->obj && v->obj->objectKind == OBJECT_KIND_METHOD;
}

// A bound method gets a copy of its own, entered in the clone map, so that the fix-up can bind it to
// the copy of its self; an unbound method is shared.
void CopyMethodInto(RValue* cell, const RValue* source, KKObjectBase* holder, CloneState& state) {
    ConstructValueCopy(cell, source);
    auto* old = static_cast<CScriptRef*>(source->obj);
    if (RValue_Kind(&old->boundSelf) != VALUE_OBJECT || !old->boundSelf.obj) return;
    auto* copy = new CScriptRef(static_cast<uint32_t>(Struct_DefaultSlotCount()), VALUE_UNSET);
    copy->script = old->script;
    copy->builtin = old->builtin;
    copy->builtinIndex = old->builtinIndex;
    copy->compiled = old->compiled;
    ConstructValueCopy(&copy->value, &old->value);
    ConstructValueCopy(&copy->boundSelf, &old->boundSelf);
    copy->staticStruct = old->staticStruct;
    copy->className = old->className;
    copy->prototype = old->prototype;
    copy->flags = old->flags;
    GC_WriteBarrier(copy, old->boundSelf.obj);
    if (copy->prototype) GC_WriteBarrier(copy, copy->prototype);
    FreeValueIfCounted(cell);
    cell->flags = 0;
    SetValueToObject(cell, copy);
    if (holder) GC_WriteBarrier(holder, copy);
    state.cloneMap[old] = copy;
}

void CloneValue(RValue* out, const RValue* source, int32_t depth, CloneState& state);

// One more open level while in scope.
struct NestingScope {
    CloneState& state;
    explicit NestingScope(CloneState& s) : state(s) { ++state.nesting; }
    ~NestingScope() { --state.nesting; }
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;
};

void CloneArray(RValue* out, const RValue* source, int32_t depth, CloneState& state) {
    ScriptArray* from = source->arr;
    if (depth < 1 || !from || !RValue_NestingAllows(state.nesting)) {
        FreeValueIfCounted(out);
        ConstructValueCopy(out, source);
        return;
    }
    RValue copy;
    copy.flags = 0;
    copy.kind = VALUE_ARRAY;
    copy.arr = Array_Create();
    const NestingScope level(state);
    ConstructValueCopy(&state.copies[from], &copy);
    state.cloneMap[from->holder] = copy.arr->holder;
    for (int32_t i = from->length - 1; i >= 0; --i) {
        RValue* cell = Array_ElementForWrite(&copy, i);
        if (!cell) continue;
        const RValue* element = &source->arr->items[i];
        if (IsMethodValue(element)) {
            CopyMethodInto(cell, element, copy.arr->holder, state);
            continue;
        }
        RValue item;
        item.flags = 0;
        item.kind = VALUE_UNSET;
        CloneValue(&item, element, depth - 1, state);
        FreeValueIfCounted(cell);
        *cell = item;  // the item's reference moves into the array
        if (KKObjectBase* held = ValueAsObject(cell)) GC_WriteBarrier(copy.arr->holder, held);
    }
    FreeValueIfCounted(out);
    *out = copy;
}

void CloneObject(RValue* out, const RValue* source, int32_t depth, CloneState& state) {
    KKObjectBase* from = source->obj;
    if (!from) {
        Error_Raise("variable_clone(): Trying to clone variable of object type but object pointer is null");
        return;
    }
    if (from->objectKind == OBJECT_KIND_PROTOTYPE) {
        Error_Raise("variable_clone(): Unable to clone a static structure");
        return;
    }
    const bool supported = from->objectKind == OBJECT_KIND_STRUCT || from->objectKind == OBJECT_KIND_METHOD;
    if (!supported && MainConsole)
        MainConsole->Output(
            "variable_clone(): Trying to clone unsupported object type - object will only be shallow "
            "copied\n");
    if (!supported || depth < 1 || !RValue_NestingAllows(state.nesting)) {
        FreeValueIfCounted(out);
        ConstructValueCopy(out, source);
        return;
    }
    RValue copyValue;
    copyValue.flags = 0;
    copyValue.kind = VALUE_UNDEFINED;
    KKObjectBase* copy = Struct_CreateInValue(&copyValue);
    const NestingScope level(state);
    Struct_SetupGenericObjectOn(copy);
    copy->className = from->className;
    copy->prototype = from->prototype;
    if (copy->prototype) GC_WriteBarrier(copy, copy->prototype);
    ConstructValueCopy(&state.copies[from], &copyValue);
    state.cloneMap[from] = copy;
    if (from->members) {
        // Ids first: copying a member may add members elsewhere but never to the source.
        std::vector<std::pair<int32_t, RValue*>> members;
        from->members->ForEach([&](int32_t id, RValue* cell) { members.emplace_back(id, cell); });
        for (const auto& [id, cell] : members) {
            RValue item;
            item.flags = 0;
            item.kind = VALUE_UNSET;
            if (IsMethodValue(cell)) {
                item.kind = VALUE_UNDEFINED;
                CopyMethodInto(&item, cell, copy, state);
            } else {
                CloneValue(&item, cell, depth - 1, state);
            }
            if (RValue_Kind(&item) != VALUE_UNSET) Variable_SetOnObject(copy, id, ARRAY_INDEX_NONE, &item);
            FreeValueIfCounted(&item);
        }
    }
    FreeValueIfCounted(out);
    *out = copyValue;
}

void CloneValue(RValue* out, const RValue* source, int32_t depth, CloneState& state) {
    const uint32_t kind = RValue_Kind(source);
    if (kind == VALUE_ARRAY || kind == VALUE_OBJECT) {
        const void* key = kind == VALUE_ARRAY ? static_cast<const void*>(source->arr)
                                              : static_cast<const void*>(source->obj);
        auto seen = key ? state.copies.find(key) : state.copies.end();
        if (seen != state.copies.end()) {
            FreeValueIfCounted(out);
            ConstructValueCopy(out, &seen->second);
            return;
        }
        if (kind == VALUE_ARRAY)
            CloneArray(out, source, depth, state);
        else
            CloneObject(out, source, depth, state);
        return;
    }
    switch (kind) {
        case VALUE_REAL:
        case VALUE_STRING:
        case VALUE_PTR:
        case VALUE_UNDEFINED:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
        case VALUE_REF:
            FreeValueIfCounted(out);
            ConstructValueCopy(out, source);
            return;
        case VALUE_UNSET:
            Error_Raise("STRING argument is unset");
            return;
        default:
            return;  // vectors, matrices, accessors, null and iterators are not copied
    }
}

void FixupScriptrefs(RValue* value, int32_t depth, CloneState& state);

void FixupCell(RValue* cell, int32_t depth, CloneState& state) {
    if (!IsMethodValue(cell)) {
        FixupScriptrefs(cell, depth - 1, state);
        return;
    }
    auto* method = static_cast<CScriptRef*>(cell->obj);
    state.visited.insert(method);
    if (RValue_Kind(&method->boundSelf) != VALUE_OBJECT) return;
    auto bound = state.cloneMap.find(method->boundSelf.obj);
    if (bound == state.cloneMap.end()) return;
    method->boundSelf.obj = bound->second;
    GC_WriteBarrier(method, bound->second);
}

void FixupScriptrefs(RValue* value, int32_t depth, CloneState& state) {
    // Past the nesting limit the copy shares its source (the copy raised there), so nothing below
    // is a copy to re-bind.
    if (depth <= 0 || state.nesting >= kMaxValueNesting) return;
    const NestingScope level(state);
    const uint32_t kind = RValue_Kind(value);
    if (kind == VALUE_ARRAY) {
        ScriptArray* array = value->arr;
        if (!array) {
            Error_Raise("Fixup_Scriptrefs: NULL array pointer");
            return;
        }
        if (!state.visited.insert(array).second) return;
        for (int32_t i = array->length - 1; i >= 0; --i) FixupCell(&array->items[i], depth, state);
    } else if (kind == VALUE_OBJECT) {
        KKObjectBase* object = value->obj;
        if (!object) {
            Error_Raise("Fixup_Scriptrefs: NULL object pointer");
            return;
        }
        if (!state.visited.insert(object).second || !object->members) return;
        std::vector<RValue*> cells;
        object->members->ForEach([&](int32_t, RValue* cell) { cells.push_back(cell); });
        for (RValue* cell : cells) FixupCell(cell, depth, state);
    }
}

}  // namespace

void F_VariableClone(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc < 1) {
        Error_Raise("variable_clone expects 1 or 2 arguments, got %d", argc);
        return;
    }
    int32_t depth = argc >= 2 ? Arg_GetInt32(args, 1) : kDefaultCloneDepth;
    if (depth < 1) depth = 0;
    CloneState state;
    RValue copy;
    copy.flags = 0;
    copy.kind = VALUE_UNDEFINED;
    CloneValue(&copy, &args[0], depth, state);
    for (auto& entry : state.copies) FreeValueIfCounted(&entry.second);
    state.copies.clear();
    FixupScriptrefs(&copy, depth, state);
    FreeValueIfCounted(&result);
    result = copy;
}
