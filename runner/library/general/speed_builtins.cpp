// The collector's controls and statistics, and the game speed, from scripts.
#include "runner/core/call/call.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/value.h"
#include "runner/library/general/general.h"
#include "runner/shell/frame/game_speed.h"

namespace {

void F_GcCollect(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    GC_RequestCollection();
}

void F_GcEnable(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (Arg_HasCount(argc, 1)) g_GCSettings.enabled = Arg_GetBool(args, 0);
}

void F_GcIsEnabled(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, g_GCSettings.enabled ? 1 : 0);
}

void F_GcTargetFrameTime(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (Arg_HasCount(argc, 1)) GC_SetTargetFrameTime(Arg_GetInt64(args, 0));
}

void F_GcGetTargetFrameTime(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    AssignInt64(&result, GC_GetTargetFrameTime());
}

void F_GcGetStats(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    GCStats stats;
    GC_GetStats(&stats);
    KKObjectBase* out = Struct_CreateInValue(&result);
    Struct_SetupGenericObjectOn(out);
    out->AddNumber("objects_touched", stats.objectsTouched, 0);
    out->AddNumber("objects_collected", stats.objectsCollected, 0);
    out->AddNumber("traversal_time", static_cast<double>(stats.traversalTime), 0);
    out->AddNumber("collection_time", stats.collectionTime, 0);
    out->AddNumber("gc_frame", stats.gcFrame, 0);
    out->AddNumber("generation_collected", stats.generationCollected, 0);
    out->AddNumber("num_generations", stats.numGenerations, 0);
    RValue counts;
    counts.flags = 0;
    counts.kind = VALUE_ARRAY;
    counts.arr = Array_Create();
    counts.arr->ownerStamp = g_CurrentArrayOwner;
    ValueReleaseGuard guard{&counts};
    {
        WriteOwnerScope owner(counts.arr->holder);
        for (int32_t g = GC_GENERATION_COUNT; g-- > 0;)
            if (RValue* cell = Array_ElementForWrite(&counts, g)) AssignReal(cell, stats.objectsInGeneration[g]);
    }
    out->AddValue("num_objects_in_generation", &counts, 0);
}

void F_GameGetSpeed(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    if (!(g_GameSpeed.targetSpeed.load() > 0)) return Arg_ResultReal(result, 0);
    const double fps = GameSpeed_GetFPS();
    Arg_ResultReal(result, Arg_GetInt32(args, 0) == 0 ? fps : 1000000.0 / fps);
}

void F_GameSetSpeed(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    const double value = Arg_GetReal(args, 0);
    if (value < 0) return Error_Raise("game_set_speed() - game time can't run backwards");
    if (value == 0) {
        GameSpeed_SetFPS(0);
        return;
    }
    switch (Arg_GetInt32(args, 1)) {
        case 0:
            GameSpeed_SetFPS(value);
            break;
        case 1:
            GameSpeed_SetFPS(1000000.0 / value);
            break;
        default:
            break;
    }
}

}  // namespace

void General_RegisterCollectorBuiltins() {
    Function_Register("gc_collect", F_GcCollect, 0);
    Function_Register("gc_enable", F_GcEnable, 1);
    Function_Register("gc_is_enabled", F_GcIsEnabled, 0);
    Function_Register("gc_get_stats", F_GcGetStats, 0);
    Function_Register("gc_target_frame_time", F_GcTargetFrameTime, 1);
    Function_Register("gc_get_target_frame_time", F_GcGetTargetFrameTime, 1);
}

void General_RegisterSpeedBuiltins() {
    Function_Register("game_set_speed", F_GameSetSpeed, 2);
    Function_Register("game_get_speed", F_GameGetSpeed, 2);
}
