// The mp_grid built-ins: thin wrappers over the grid operations, arguments read as 32-bit integers.
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/value/value.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/iterator.h"
#include "runner/world/builtins/instance_ops.h"
#include "runner/world/mpgrid/mp_grid.h"
#include "runner/world/path/path.h"

namespace {

int32_t Int(RValue* args, int32_t i) {
    return Arg_GetInt32(args, i);
}

void F_MpGridCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, MotionGrid_Create(Int(args, 0), Int(args, 1), Int(args, 2), Int(args, 3),
                                             Int(args, 4), Int(args, 5)));
}

void F_MpGridDestroy(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    MotionGrid_Destroy(Int(args, 0));
}

void F_MpGridClearAll(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    MotionGrid_ClearAll(Int(args, 0));
}

void F_MpGridClearCell(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    MotionGrid_ClearCell(Int(args, 0), Int(args, 1), Int(args, 2));
}

void F_MpGridClearRectangle(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    MotionGrid_ClearRectangle(Int(args, 0), Int(args, 1), Int(args, 2), Int(args, 3), Int(args, 4));
}

void F_MpGridAddCell(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    MotionGrid_AddCell(Int(args, 0), Int(args, 1), Int(args, 2));
}

void F_MpGridGetCell(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, MotionGrid_GetCell(Int(args, 0), Int(args, 1), Int(args, 2)));
}

void F_MpGridAddRectangle(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    MotionGrid_AddRectangle(Int(args, 0), Int(args, 1), Int(args, 2), Int(args, 3), Int(args, 4));
}

void F_MpGridAddInstances(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args) {
    const int32_t grid = Int(args, 0);
    const int32_t target = Int(args, 1);
    const bool precise = Arg_GetBool(args, 2);
    if (!MotionGrid_Find(grid)) return;
    InstanceIterator it;
    InstanceIterator::Begin(&it, target, self, other, false);
    for (KKObjectBase* obj = InstanceIterator::Current(&it); obj;
         InstanceIterator::Next(&it), obj = InstanceIterator::Current(&it)) {
        if (!Instance_IsLive(obj)) continue;
        MotionGrid_AddInstance(grid, Object_AsSelf(obj), precise);
    }
}

void F_MpGridPath(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t grid = Int(args, 0);
    const auto path = static_cast<int32_t>(Arg_GetRefIndex(args, 1, REFTYPE_PATH, true));
    if (!Path_Exists(path)) {
        Error_Raise("Trying to assign to a non-existing path.");
        return;
    }
    const bool found = MotionGrid_FindPath(grid, Path_Find(path), Int(args, 2), Int(args, 3), Int(args, 4),
                                           Int(args, 5), Arg_GetBool(args, 6));
    Arg_ResultReal(result, found ? 1.0 : 0.0);
}

void F_MpGridDraw(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    MotionGrid_Draw(Int(args, 0));
}

void F_MpGridToDsGrid(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    MotionGrid_ToDsGrid(Int(args, 0), Int(args, 1));
}

}  // namespace

void MotionGrid_RegisterBuiltins() {
    Function_Register("mp_grid_create", F_MpGridCreate, 6);
    Function_Register("mp_grid_destroy", F_MpGridDestroy, 1);
    Function_Register("mp_grid_clear_all", F_MpGridClearAll, 1);
    Function_Register("mp_grid_clear_cell", F_MpGridClearCell, 3);
    Function_Register("mp_grid_clear_rectangle", F_MpGridClearRectangle, 5);
    Function_Register("mp_grid_add_cell", F_MpGridAddCell, 3);
    Function_Register("mp_grid_get_cell", F_MpGridGetCell, 3);
    Function_Register("mp_grid_add_rectangle", F_MpGridAddRectangle, 5);
    Function_Register("mp_grid_add_instances", F_MpGridAddInstances, 3);
    Function_Register("mp_grid_path", F_MpGridPath, 7);
    Function_Register("mp_grid_draw", F_MpGridDraw, 1);
    Function_Register("mp_grid_to_ds_grid", F_MpGridToDsGrid, 2);
}
