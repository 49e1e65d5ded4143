// path_start and path_end: the calling instance starts or stops following a path.
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/value.h"
#include "runner/objects/instance/instance.h"
#include "runner/world/path/path.h"

namespace {

CInstance* InstanceSelf(CInstance* self, const char* name) {
    KKObjectBase* obj = Self_AsObject(self);
    if (obj && obj->objectKind == OBJECT_KIND_INSTANCE) return self;
    Error_Raise("%s :: function cannot be called from outside the scope of an instance", name);
    return nullptr;
}

void F_PathStart(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    CInstance* inst = InstanceSelf(self, "path_start");
    if (!inst) return;
    const int32_t path = Arg_GetRef(args, 0, REFTYPE_PATH, Path_GetCount(), Path_Table(), false, false);
    const float speed = Arg_GetFloat(args, 1);
    const int32_t endAction = Arg_GetInt32(args, 2);
    const bool absolute = Arg_GetBool(args, 3);
    inst->StartPath(path, speed, 1.0f, 0.0f, !absolute, endAction);
}

void F_PathEnd(RValue&, CInstance* self, CInstance*, int32_t, RValue*) {
    CInstance* inst = InstanceSelf(self, "path_end");
    if (!inst) return;
    inst->StartPath(-1, 0.0f, 1.0f, 0.0f, false, 0);
}

}  // namespace

void Path_RegisterBuiltins() {
    Function_Register("path_start", F_PathStart, 4);
    Function_Register("path_end", F_PathEnd, 0);
}
