#include "runner/debug/overlay/refs.h"

#include <vector>

#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/core/variable/variable.h"
#include "runner/core/variable/varnames.h"
#include "runner/objects/instance/iterator.h"

namespace {

// Records are never removed: every handle stays valid for the rest of the run.
std::vector<DBGRef*> g_refs;
int32_t g_capacity = 0;

constexpr int32_t kNoIndex = static_cast<int32_t>(0x80000000u);

std::string WithIndex(const std::string& name, int32_t index) {
    return index >= 0 ? name + "@" + std::to_string(index) : name;
}

std::string NameOf(int32_t variableId) {
    const char* text = variableId >= 0 ? Variable_GetName(variableId) : nullptr;
    return text ? text : "";
}

bool IsDbgRef(const RValue* v) {
    return RValue_Kind(v) == VALUE_REF && static_cast<int32_t>(v->bits >> 32) == REFTYPE_DBGREF;
}

// An optional argument given as undefined counts as not given.
bool Present(int32_t argc, RValue* args, int32_t i) {
    return argc > i && RValue_Kind(&args[i]) != VALUE_UNDEFINED;
}

// The handle of a dbgref argument, refused unless the table holds it: a handle a script made up must
// not reach the records.
int32_t CheckedHandle(RValue* args, int32_t i) {
    const auto index = static_cast<int32_t>(static_cast<uint32_t>(args[i].bits));
    if (!DebugView_GetRef(index)) {
        Error_Raise("ref_create argument %d invalid reference to (dbgref) - requested %d max is %d", i + 1,
                    index, DebugView_RefCount());
        return -1;
    }
    return index;
}

int32_t NewRef(DBGRef* r) {
    return DebugView_RegisterRef(r);
}

int32_t RootRef(std::string name, KKObjectBase* object, int32_t variableId, int32_t index, DBGRef* indexRef) {
    auto* r = new DBGRef();
    r->name = std::move(name);
    r->variableId = variableId;
    r->index = index;
    r->indexRef = indexRef;
    auto* weak = new CWeakRef();
    weak->SetTarget(object);
    object->AddWeakRef(weak);
    GC_AddRoot(weak);
    r->target = weak;
    return NewRef(r);
}

void F_RefCreate(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    int32_t handle = -1;
    if (IsDbgRef(&args[0])) {
        const int32_t parent = CheckedHandle(args, 0);
        if (parent < 0) return;
        if (!Present(argc, args, 1)) {
            handle = DebugView_AddElementRef(parent, kNoIndex);
        } else if (RValue_Kind(&args[1]) == VALUE_REF) {
            if (!IsDbgRef(&args[1])) {
                Error_Raise("argument 1 invalid handle, expecting dbgref got %s",
                            RefType_Name(static_cast<int32_t>(args[1].bits >> 32)));
                return;
            }
            const int32_t indexRef = CheckedHandle(args, 1);
            if (indexRef < 0) return;
            handle = DebugView_AddIndexedRef(parent, indexRef);
        } else if (RValue_Kind(&args[1]) == VALUE_STRING) {
            const int32_t id = Variable_FindIdByName(RValue_StringText(&args[1]));
            handle = DebugView_AddMemberRef(parent, id, Present(argc, args, 2) ? Arg_GetInt32(args, 2) : kNoIndex);
        } else {
            int32_t index = Arg_GetInt32(args, 1);
            // The third argument, when given, is the index instead; a negative one means none.
            if (Present(argc, args, 2)) {
                index = Arg_GetInt32(args, 2);
                if (index < 0) index = kNoIndex;
            }
            handle = DebugView_AddElementRef(parent, index);
        }
        DebugView_MakeRefValue(&result, handle);
        return;
    }
    KKObjectBase* object = nullptr;
    const uint32_t kind = RValue_Kind(&args[0]);
    if (kind == VALUE_OBJECT) {
        object = args[0].obj;
    } else {
        if (kind == VALUE_REF) {
            const auto type = static_cast<int32_t>(args[0].bits >> 32);
            if (type != REFTYPE_INSTANCE && type != REFTYPE_OBJECT) {
                Error_Raise("argument 0 invalid handle, expecting dbgref got %s", RefType_Name(type));
                return;
            }
        }
        InstanceIterator it;
        InstanceIterator::Begin(&it, Arg_GetInt32(args, 0), self, other, false);
        object = InstanceIterator::Current(&it);
    }
    if (!object) {
        Error_Raise("Unable to create a ref");
        return;
    }
    if (argc < 2) {
        Error_Raise("Unable to create a ref");
        return;
    }
    int32_t id;
    std::string name;
    if (RValue_Kind(&args[1]) == VALUE_STRING) {
        name = RValue_StringText(&args[1]);
        id = Variable_FindIdByName(name.c_str());
    } else {
        id = Arg_GetInt32(args, 1);
        name = NameOf(id);
    }
    if (Present(argc, args, 2) && IsDbgRef(&args[2])) {
        const int32_t indexRef = CheckedHandle(args, 2);
        if (indexRef < 0) return;
        handle = DebugView_AddNamedRefByRef(name.c_str(), object, id, indexRef);
    } else {
        handle = DebugView_AddNamedRef(name.c_str(), object, id, Present(argc, args, 2) ? Arg_GetInt32(args, 2) : kNoIndex);
    }
    DebugView_MakeRefValue(&result, handle);
}

}  // namespace

bool DBGRef::Resolve(RValue* baseValue, KKObjectBase** object, int32_t* elementIndex) const {
    *elementIndex = index;
    *object = nullptr;
    if (!base) {
        *object = target ? target->target : nullptr;
        if (!*object) return false;
        // An index reference that does not read leaves the index field in force.
        RValue iv;
        ConstructValueReal(&iv, 0);
        if (indexRef && indexRef->GetValue(&iv)) *elementIndex = RValue_ToInt32(&iv);
        FreeValue(&iv);
        return true;
    }
    if (!base->GetValue(baseValue)) return false;
    const uint32_t kind = RValue_Kind(baseValue);
    if (indexRef) {
        RValue iv;
        ConstructValueReal(&iv, 0);
        const bool read = kind == VALUE_ARRAY && indexRef->GetValue(&iv);
        if (read) *elementIndex = RValue_ToInt32(&iv);
        FreeValue(&iv);
        return read;
    }
    if (kind == VALUE_ARRAY) return true;
    // A member of a struct or instance; an element reference (no member) does not resolve on one.
    if (kind == VALUE_OBJECT && baseValue->obj && variableId >= 0) {
        *object = baseValue->obj;
        return true;
    }
    return false;
}

bool DBGRef::GetValue(RValue* out) const {
    RValue b;
    ConstructValueReal(&b, 0);
    KKObjectBase* object = nullptr;
    int32_t i = 0;
    bool ok = false;
    if (Resolve(&b, &object, &i))
        ok = object ? Variable_GetFromObject(object, variableId, i, out, false, false)
                    : Variable_GetIndexed(out, &b, nullptr, i, false, false);
    FreeValue(&b);
    return ok;
}

bool DBGRef::SetValue(RValue* value) const {
    RValue b;
    ConstructValueReal(&b, 0);
    KKObjectBase* object = nullptr;
    int32_t i = 0;
    bool ok = false;
    if (Resolve(&b, &object, &i)) {
        if (object) {
            ok = Variable_SetOnObject(object, variableId, i, value);
        } else {
            Array_SetElementInValue(&b, value, nullptr, i);
            ok = true;
        }
    }
    FreeValue(&b);
    return ok;
}

int32_t DebugView_RefCount() {
    return static_cast<int32_t>(g_refs.size());
}

int32_t DebugView_RefCapacity() {
    return g_capacity;
}

DBGRef* DebugView_GetRef(int32_t index) {
    if (index < 0 || index >= DebugView_RefCount()) return nullptr;
    return g_refs[static_cast<size_t>(index)];
}

void DebugView_FreeRefs() {
    for (DBGRef*& r : g_refs) {
        if (r && r->target) GC_RemoveRoot(r->target);
        delete r;
        r = nullptr;
    }
    g_refs.clear();
}

int32_t DebugView_RegisterRef(DBGRef* ref) {
    for (size_t i = 0; i < g_refs.size(); ++i)
        if (!g_refs[i]) {
            g_refs[i] = ref;
            return static_cast<int32_t>(i);
        }
    if (DebugView_RefCount() >= g_capacity) {
        g_capacity = std::max(DebugView_RefCount(), 10) * 3 / 2;
        g_refs.reserve(static_cast<size_t>(g_capacity));
    }
    g_refs.push_back(ref);
    return DebugView_RefCount() - 1;
}

int32_t DebugView_AddNamedRef(const char* name, KKObjectBase* object, int32_t variableId, int32_t index) {
    return RootRef(WithIndex(name ? name : "", index), object, variableId, index, nullptr);
}

int32_t DebugView_AddNamedRefByRef(const char* name, KKObjectBase* object, int32_t variableId,
                                   int32_t indexRef) {
    DBGRef* ir = DebugView_GetRef(indexRef);
    return RootRef(std::string(name ? name : "") + "@" + (ir ? ir->name : ""), object, variableId, kNoIndex,
                   ir);
}

int32_t DebugView_AddElementRef(int32_t parent, int32_t index) {
    DBGRef* p = DebugView_GetRef(parent);
    if (!p) return -1;
    auto* r = new DBGRef();
    r->base = p;
    r->index = index;
    r->name = WithIndex(p->name, index);
    return NewRef(r);
}

int32_t DebugView_AddMemberRef(int32_t parent, int32_t variableId, int32_t index) {
    DBGRef* p = DebugView_GetRef(parent);
    if (!p) return -1;
    auto* r = new DBGRef();
    r->base = p;
    r->variableId = variableId;
    r->index = index;
    r->name = WithIndex(p->name, index);
    return NewRef(r);
}

int32_t DebugView_AddIndexedRef(int32_t base, int32_t indexRef) {
    DBGRef* b = DebugView_GetRef(base);
    DBGRef* ir = DebugView_GetRef(indexRef);
    if (!b || !ir) return -1;
    auto* r = new DBGRef();
    r->base = b;
    r->indexRef = ir;
    r->name = b->name + "@" + ir->name;
    return NewRef(r);
}

void DebugView_MakeRefValue(RValue* result, int32_t index) {
    FreeValueIfCounted(result);
    *result = MakeRef(REFTYPE_DBGREF, index);
}

void DebugView_RegisterRefBuiltins() {
    Function_Register("ref_create", F_RefCreate, -1);
}
