// The timeline built-ins: timelines made, deleted, cleared and queried, and moments given scripts.
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/value.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/library/maths/method_builtins.h"
#include "runner/library/resource/resource_builtins.h"
#include "runner/objects/timeline/timeline.h"

namespace {

// Strict: an index outside the table raises; an empty slot finds nothing.
CTimeLine* TimelineArg(int32_t argc, RValue* args, int32_t needed) {
    if (!Arg_HasCount(argc, needed)) return nullptr;
    return TimeLine_Get(Arg_GetRef(args, 0, REFTYPE_TIMELINE, TimeLine_GetCount(), nullptr, false, false));
}

void F_TimelineAdd(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    FreeValueIfCounted(&result);
    BuiltinVar_ResultRef(&result, REFTYPE_TIMELINE, TimeLine_Add());
}

void F_TimelineDelete(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const int32_t index = Arg_GetRef(args, 0, REFTYPE_TIMELINE, TimeLine_GetCount(), nullptr, false, false);
    if (!TimeLine_Exists(index)) {
        Error_Raise("Trying to delete non-existing timeline.");
        return;
    }
    Arg_ResultReal(result, TimeLine_Delete(index) ? 1.0 : 0.0);
}

void F_TimelineExists(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const bool exists =
        argc >= 1 && TimeLine_Exists(static_cast<int32_t>(Arg_GetRefIndex(args, 0, REFTYPE_TIMELINE, true)));
    Arg_ResultReal(result, exists ? 1.0 : 0.0);
}

void F_TimelineGetName(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const int32_t index = Arg_GetRef(args, 0, REFTYPE_TIMELINE, TimeLine_GetCount(), nullptr, true, false);
    FreeValueIfCounted(&result);
    RValue_InitString(&result, TimeLine_GetName(index));
}

void F_TimelineClear(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (CTimeLine* t = TimelineArg(argc, args, 1)) t->Clear();
}

void F_TimelineSize(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const CTimeLine* t = TimelineArg(argc, args, 1);
    Arg_ResultReal(result, t ? t->GetMomentCount() : -1.0);
}

void F_TimelineMaxMoment(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const CTimeLine* t = TimelineArg(argc, args, 1);
    Arg_ResultReal(result, t ? t->GetMomentTime(t->GetMomentCount() - 1) : -1.0);
}

// A moment's script: a method's function, or a script number or reference.
int32_t ScriptArg(RValue* args, int32_t i) {
    if (RValue_Kind(&args[i]) == VALUE_OBJECT) return Method_GetFunctionIndex(args[i].obj);
    return Arg_GetInt32(args, i);
}

void F_TimelineMomentAddScript(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CTimeLine* t = TimelineArg(argc, args, 3);
    if (!t) return;
    const int32_t step = Arg_GetInt32(args, 1);
    const int32_t script = ScriptArg(args, 2);
    if (t->FindMoment(step) < 0)
        t->AddMomentScript(step, script);
    else
        t->SetMomentScript(step, script);
}

void F_TimelineMomentClear(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (CTimeLine* t = TimelineArg(argc, args, 2)) t->ClearMoment(Arg_GetInt32(args, 1));
}

}  // namespace

void Resource_RegisterTimelineBuiltins() {
    Function_Register("timeline_add", F_TimelineAdd, 0);
    Function_Register("timeline_delete", F_TimelineDelete, 1);
    Function_Register("timeline_exists", F_TimelineExists, 1);
    Function_Register("timeline_get_name", F_TimelineGetName, 1);
    Function_Register("timeline_clear", F_TimelineClear, 1);
    Function_Register("timeline_size", F_TimelineSize, 1);
    Function_Register("timeline_max_moment", F_TimelineMaxMoment, 1);
    Function_Register("timeline_moment_add_script", F_TimelineMomentAddScript, 3);
    Function_Register("timeline_moment_clear", F_TimelineMomentClear, 2);
}
