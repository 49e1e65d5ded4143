// Argument handling of the instance built-ins and their compiled-code entries; the work itself is
// in instance_ops.cpp.
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/objects/instance/instance.h"
#include "runner/world/builtins/game_builtins.h"
#include "runner/world/builtins/instance_ops.h"
#include "runner/world/room.h"

namespace {

constexpr int32_t kNoone = -4;

void SetInstanceRef(RValue& result, int32_t id) {
    FreeValue(&result);
    result = MakeRef(REFTYPE_INSTANCE, id);
}

// A found instance's reference, else the real -4.
void SetFound(RValue& result, const CInstance* inst) {
    if (inst)
        SetInstanceRef(result, inst->id);
    else
        AssignReal(&result, kNoone);
}

// The optional fifth argument of the creation built-ins.
KKObjectBase* InitialStruct(int32_t argc, RValue* args) {
    if (argc < 5) return nullptr;
    if (RValue_Kind(&args[4]) != VALUE_OBJECT || !args[4].obj) {
        Error_Raise("argument 5 needs to be a struct");
        return nullptr;
    }
    return args[4].obj;
}

bool SelfLive(CInstance* inst) {
    return Instance_IsLive(Self_AsObject(inst));
}

int32_t CountTarget(CInstance* self, CInstance* other, int32_t target) {
    if (target == -1) return SelfLive(self) ? 1 : 0;
    if (target == -2) return SelfLive(other) ? 1 : 0;
    return Instance_Count(target);
}

}  // namespace

void F_InstanceCreateDepth(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const float x = Arg_GetFloat(args, 0);
    const float y = Arg_GetFloat(args, 1);
    const int32_t depth = Arg_GetInt32(args, 2);
    const int32_t object = Arg_GetInt32(args, 3);
    KKObjectBase* initial = InitialStruct(argc, args);
    CInstance* inst = Instance_CreateDepth(object, x, y, depth, nullptr, initial);
    SetInstanceRef(result, inst ? inst->id : -1);
}

void F_InstanceCreateLayer(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const float x = Arg_GetFloat(args, 0);
    const float y = Arg_GetFloat(args, 1);
    const int32_t object = Arg_GetInt32(args, 3);
    KKObjectBase* initial = InitialStruct(argc, args);
    CInstance* inst;
    if (RValue_Kind(&args[2]) == VALUE_STRING) {
        inst = Instance_CreateLayerByName(object, x, y, Arg_GetString(args, 2), nullptr, initial);
    } else {
        const int32_t layer = Arg_GetRef(args, 2, REFTYPE_LAYER, 0, nullptr, true, false);
        inst = Instance_CreateLayer(object, x, y, layer, nullptr, initial);
    }
    SetInstanceRef(result, inst ? inst->id : kNoone);
}

void F_InstanceCopy(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
    const bool performEvents = Arg_GetBool(args, 0);
    if (!g_RunRoom) {
        AssignReal(&result, -1);
        return;
    }
    CInstance* copy = Instance_Copy(self, performEvents);
    if (copy) SetInstanceRef(result, copy->id);
}

void F_InstanceChange(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    const int32_t object = Arg_GetInt32(args, 0);
    const bool performEvents = Arg_GetBool(args, 1);
    Instance_ChangeObject(self, object, performEvents);
}

void F_InstanceDestroy(RValue&, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    const int32_t target = argc > 0 ? Arg_GetInt32(args, 0) : -1;
    const bool executeEvent = argc > 1 ? Arg_GetBool(args, 1) : true;
    Instance_DestroyMatching(self, other, target, executeEvent, false);
}

void F_InstanceExists(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args) {
    const uint32_t kind = RValue_Kind(&args[0]);
    bool exists = false;
    bool readable = kind != VALUE_UNDEFINED && kind != VALUE_ARRAY;
    if (kind == VALUE_REF) {
        const auto type = static_cast<int32_t>(args[0].bits >> 32);
        readable = type == REFTYPE_INSTANCE || type == REFTYPE_OBJECT;
    }
    if (readable) exists = Instance_FindNth(self, other, Arg_GetInt32(args, 0), 0) != nullptr;
    AssignReal(&result, exists ? 1 : 0);
}

void F_InstanceFind(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args) {
    const int32_t target = Arg_GetInt32(args, 0);
    const int32_t n = Arg_GetInt32(args, 1);
    SetFound(result, Instance_FindNth(self, other, target, n));
}

void F_InstanceNumber(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args) {
    AssignReal(&result, CountTarget(self, other, Arg_GetInt32(args, 0)));
}

void F_InstanceNearest(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const float x = Arg_GetFloat(args, 0);
    const float y = Arg_GetFloat(args, 1);
    SetFound(result, Instance_Nearest(x, y, Arg_GetInt32(args, 2)));
}

void F_InstanceFurthest(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const float x = Arg_GetFloat(args, 0);
    const float y = Arg_GetFloat(args, 1);
    SetFound(result, Instance_Furthest(x, y, Arg_GetInt32(args, 2)));
}

void F_InstanceIdGet(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    AssignReal(&result, Instance_IdAt(Arg_GetInt32(args, 0)));
}

void F_InstanceActivateAll(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    Instance_ActivateAll();
}

void F_InstanceActivateObject(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args) {
    Instance_ActivateObject(self, other, Arg_GetInt32(args, 0));
}

void F_InstanceActivateRegion(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    const float left = Arg_GetFloat(args, 0);
    const float top = Arg_GetFloat(args, 1);
    const float width = Arg_GetFloat(args, 2);
    const float height = Arg_GetFloat(args, 3);
    Instance_ActivateRegion(left, top, width, height, Arg_GetBool(args, 4));
}

void F_InstanceDeactivateAll(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    Instance_DeactivateAll(self, Arg_GetBool(args, 0));
}

void F_InstanceDeactivateObject(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args) {
    Instance_DeactivateObject(self, other, Arg_GetInt32(args, 0));
}

void F_InstanceDeactivateRegion(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    const float left = Arg_GetFloat(args, 0);
    const float top = Arg_GetFloat(args, 1);
    const float width = Arg_GetFloat(args, 2);
    const float height = Arg_GetFloat(args, 3);
    const bool inside = Arg_GetBool(args, 4);
    Instance_DeactivateRegion(self, left, top, width, height, inside, Arg_GetBool(args, 5));
}

// ---- compiled-code entries ---------------------------------------------------------------------

void Compiled_InstanceDestroy(CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    const int32_t target = argc > 0 ? RValue_ToInt32(&args[0]) : -1;
    const bool executeEvent = argc > 1 ? RValue_ToBool(&args[1]) : true;
    Instance_DestroyMatching(self, other, target, executeEvent, false);
}

int32_t Compiled_InstanceNumber(CInstance* self, CInstance* other, int32_t target) {
    return CountTarget(self, other, target);
}

void Compiled_InstanceChange(CInstance* inst, int32_t objectIndex, bool performEvents) {
    Instance_ChangeObject(inst, objectIndex, performEvents);
}

void Compiled_InstanceActivateObject(CInstance* self, CInstance* other, int32_t target) {
    Instance_ActivateObject(self, other, target);
}
