#include "runner/objects/timesource/timesource_builtins.h"

#include <cstdint>

#include "runner/core/call/call.h"
#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/objects/timesource/timesource.h"

namespace {

// A time-source reference keeps the id in its low word; numbers name the id directly.
int32_t SourceId(RValue* args, int32_t i) {
    const RValue* v = &args[i];
    if (RValue_Kind(v) == VALUE_REF) return static_cast<int32_t>(v->bits & 0xFFFFFFFFu);
    return Arg_GetInt32(args, i);
}

CConfigurableTimeSource* AsConfigurable(CTimeSource* s) {
    const int32_t t = s ? s->GetType() : -1;
    return t == TIME_SOURCE_CONFIGURABLE || t == TIME_SOURCE_SELF_DESTRUCTING
               ? static_cast<CConfigurableTimeSource*>(s)
               : nullptr;
}

CConfigurableTimeSource* FindBelow(CTimeSource* root, int32_t id) {
    if (!root) return nullptr;
    for (CTimeSource* child : root->children)
        if (CConfigurableTimeSource* c = AsConfigurable(child))
            if (CConfigurableTimeSource* found = c->FindById(id)) return found;
    return nullptr;
}

// The built-ins know the frame root (0), the game root (1) and every source below the three roots;
// the call-later root itself is not theirs to name.
CTimeSource* FindSource(int32_t id) {
    if (GlobalTimeSourceRoot && id == GlobalTimeSourceRoot->GetIndex()) return GlobalTimeSourceRoot;
    if (GameTimeSourceRoot && id == GameTimeSourceRoot->GetIndex()) return GameTimeSourceRoot;
    for (CTimeSource* root :
         {GlobalTimeSourceRoot, static_cast<CTimeSource*>(GameTimeSourceRoot), CallLaterTimeSourceRoot})
        if (CConfigurableTimeSource* found = FindBelow(root, id)) return found;
    return nullptr;
}

void PrintError(const char* format, int32_t id) {
    if (MainConsole) MainConsole->Output(format, id);
}

// The source the first argument names; a console line and null when there is none.
CTimeSource* SourceArg(RValue* args) {
    const int32_t id = SourceId(args, 0);
    CTimeSource* source = FindSource(id);
    if (!source) PrintError("Error: Index %d does not correspond to an existing time source\n", id);
    return source;
}

// Sources whose state may change: the game root and the configurable ones made by time_source_create.
CStatefulTimeSource* StatefulArg(RValue* args) {
    CTimeSource* source = SourceArg(args);
    if (!source) return nullptr;
    const int32_t t = source->GetType();
    if (t == TIME_SOURCE_STATEFUL || t == TIME_SOURCE_CONFIGURABLE)
        return static_cast<CStatefulTimeSource*>(source);
    if (t == TIME_SOURCE_PLAIN) {
        if (MainConsole)
            MainConsole->Output("Error: Cannot change the state of a stateless built-in time source\n");
    } else if (MainConsole) {
        MainConsole->Output("Error: Cannot change the state of a call_later time source\n");
    }
    return nullptr;
}

// Sources that may be stopped, reset, destroyed or read: those made by scripts.
CConfigurableTimeSource* ConfigurableArg(RValue* args, const char* what) {
    CTimeSource* source = SourceArg(args);
    if (!source) return nullptr;
    CConfigurableTimeSource* c = AsConfigurable(source);
    if (!c && MainConsole) MainConsole->Output("Error: Cannot %s a built-in time source\n", what);
    return c;
}

// A script id or script reference becomes a method value, which is what a source calls; anything
// else is left for the source's own check and message.
const RValue* CallbackArg(RValue* args, int32_t i) {
    if (RValue_Kind(&args[i]) == VALUE_OBJECT || !Value_IsCallable(&args[i])) return &args[i];
    auto* method = static_cast<RValue*>(Nursery_Alloc(sizeof(RValue)));
    *method = MakeUnset();
    if (!Method_CreateForFunctionId(RValue_ToInt32(&args[i]), method)) return &args[i];
    return method;
}

void SetUndefined(RValue& result) {
    FreeValueIfCounted(&result);
    result = MakeUndefined();
}

void SetSourceResult(RValue& result, int32_t id) {
    FreeValueIfCounted(&result);
    result = MakeRef(REFTYPE_TIME_SOURCE, id);
}

// Removes the source from its parent now, or, while a callback of its subtree runs, marks the
// subtree so that the next update pass removes it.
void DestroySource(CConfigurableTimeSource* source) {
    if (source->FindRunningCallback()) {
        source->MarkForDestroy(true);
        return;
    }
    if (CTimeSource* parent = source->GetParent()) parent->DestroyChild(source);
}

void F_TimeSourceCreate(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    FreeValueIfCounted(&result);
    result = MakeReal(-1.0);
    if (argc < 4 || argc > 7) {
        Error_Raise("time_source_create: 4-7 arguments are required");
        return;
    }
    const int32_t parentId = SourceId(args, 0);
    CTimeSource* parent = FindSource(parentId);
    if (!parent) {
        PrintError("Error: Index %d does not correspond to an existing time source\n", parentId);
        return;
    }
    const double period = Arg_GetReal(args, 1);
    const int32_t units = Arg_GetInt32(args, 2);
    const int64_t repetitions = argc > 5 ? static_cast<int64_t>(Arg_GetReal(args, 5)) : 1;
    const int32_t expiry = argc > 6 ? Arg_GetInt32(args, 6) : int32_t{TIME_SOURCE_EXPIRY_AFTER};
    CConfigurableTimeSource* made =
        parent->CreateChild(period, static_cast<uint32_t>(units), CallbackArg(args, 3),
                            argc > 4 ? &args[4] : nullptr, repetitions, static_cast<uint32_t>(expiry));
    SetSourceResult(result, made->GetIndex());
}

void F_TimeSourceReconfigure(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    SetUndefined(result);
    if (argc < 4 || argc > 7) {
        Error_Raise("time_source_reconfigure: 4-7 arguments are required");
        return;
    }
    CConfigurableTimeSource* source = ConfigurableArg(args, "reconfigure");
    if (!source) return;
    const double period = Arg_GetReal(args, 1);
    const int32_t units = Arg_GetInt32(args, 2);
    const int64_t repetitions = argc > 5 ? static_cast<int64_t>(Arg_GetReal(args, 5)) : 1;
    const int32_t expiry = argc > 6 ? Arg_GetInt32(args, 6) : int32_t{TIME_SOURCE_EXPIRY_AFTER};
    source->Configure(period, static_cast<uint32_t>(units), CallbackArg(args, 3),
                      argc > 4 ? &args[4] : nullptr, repetitions, static_cast<uint32_t>(expiry));
}

void F_TimeSourceDestroy(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    SetUndefined(result);
    if (CConfigurableTimeSource* source = ConfigurableArg(args, "destroy")) DestroySource(source);
}

void F_TimeSourceStart(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    SetUndefined(result);
    if (CStatefulTimeSource* source = StatefulArg(args)) source->Start();
}

void F_TimeSourcePause(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    SetUndefined(result);
    if (CStatefulTimeSource* source = StatefulArg(args)) source->Pause();
}

void F_TimeSourceResume(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    SetUndefined(result);
    if (CStatefulTimeSource* source = StatefulArg(args)) source->Resume();
}

void F_TimeSourceStop(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    SetUndefined(result);
    if (CConfigurableTimeSource* source = ConfigurableArg(args, "stop")) source->Stop();
}

void F_TimeSourceReset(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    SetUndefined(result);
    if (CConfigurableTimeSource* source = ConfigurableArg(args, "reset")) source->Reset();
}

void F_TimeSourceExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    FreeValueIfCounted(&result);
    result = MakeBool(FindSource(SourceId(args, 0)) ? 1 : 0);
}

void F_TimeSourceGetState(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    SetUndefined(result);
    CTimeSource* source = SourceArg(args);
    if (!source) return;
    if (source->GetType() == TIME_SOURCE_PLAIN) {
        if (MainConsole)
            MainConsole->Output("Error: Cannot get the state of a stateless built-in time source\n");
        return;
    }
    Arg_ResultReal(result, static_cast<CStatefulTimeSource*>(source)->GetState());
}

void F_TimeSourceGetParent(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    SetUndefined(result);
    if (CTimeSource* source = SourceArg(args)) SetSourceResult(result, source->GetParent()->GetIndex());
}

void F_TimeSourceGetChildren(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    SetUndefined(result);
    CTimeSource* source = SourceArg(args);
    if (!source) return;
    const std::vector<CTimeSource*>& children = source->children;
    Array_MakeValue(&result, static_cast<int32_t>(children.size()), [&children](RValue* cell, int32_t i) {
        *cell = MakeRef(REFTYPE_TIME_SOURCE, children[static_cast<size_t>(i)]->GetIndex());
    });
}

// The read-outs of a configurable source; a built-in source has none of them.
template <typename Read>
void ReadOut(RValue& result, RValue* args, Read read) {
    SetUndefined(result);
    if (CConfigurableTimeSource* source = ConfigurableArg(args, "read the settings of"))
        Arg_ResultReal(result, read(source));
}

void F_TimeSourceGetPeriod(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    ReadOut(result, args, [](CConfigurableTimeSource* s) { return s->GetPeriod(); });
}
void F_TimeSourceGetRepsCompleted(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    ReadOut(result, args, [](CConfigurableTimeSource* s) { return static_cast<double>(s->GetFireCount()); });
}
void F_TimeSourceGetRepsRemaining(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    ReadOut(result, args,
            [](CConfigurableTimeSource* s) { return static_cast<double>(s->GetRepetitionsLeft()); });
}
void F_TimeSourceGetUnits(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    ReadOut(result, args, [](CConfigurableTimeSource* s) { return static_cast<double>(s->GetUnits()); });
}
void F_TimeSourceGetTimeRemaining(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    ReadOut(result, args, [](CConfigurableTimeSource* s) { return s->GetTimeRemaining(); });
}

// call_later (period, units, callback, [loop]): a source of the call-later root that runs at once.
void F_CallLater(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    FreeValueIfCounted(&result);
    result = MakeReal(-1.0);
    if (argc < 3 || argc > 4) {
        Error_Raise("call_later: 3-4 arguments are required");
        return;
    }
    if (!CallLaterTimeSourceRoot) return;
    const double period = Arg_GetReal(args, 0);
    const int32_t units = Arg_GetInt32(args, 1);
    const bool loop = argc > 3 && Arg_GetBool(args, 3);
    CConfigurableTimeSource* made = CallLaterTimeSourceRoot->CreateSelfDestructingChild(
        period, static_cast<uint32_t>(units), CallbackArg(args, 2), loop);
    SetSourceResult(result, made->GetIndex());
}

void F_CallCancel(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    SetUndefined(result);
    const int32_t id = SourceId(args, 0);
    CConfigurableTimeSource* source = FindBelow(CallLaterTimeSourceRoot, id);
    if (!source || source->GetType() != TIME_SOURCE_SELF_DESTRUCTING) {
        PrintError("Error: Index %d does not correspond to an existing call_later handle\n", id);
        return;
    }
    DestroySource(source);
}

}  // namespace

bool TimeSource_Exists(int32_t id) {
    return FindSource(id) != nullptr;
}

void TimeSource_RegisterBuiltins() {
    Function_Register("time_source_create", F_TimeSourceCreate, -1);
    Function_Register("time_source_destroy", F_TimeSourceDestroy, -1);
    Function_Register("time_source_start", F_TimeSourceStart, 1);
    Function_Register("time_source_stop", F_TimeSourceStop, 1);
    Function_Register("time_source_pause", F_TimeSourcePause, 1);
    Function_Register("time_source_resume", F_TimeSourceResume, 1);
    Function_Register("time_source_reset", F_TimeSourceReset, 1);
    Function_Register("time_source_reconfigure", F_TimeSourceReconfigure, -1);
    Function_Register("time_source_get_period", F_TimeSourceGetPeriod, 1);
    Function_Register("time_source_get_reps_completed", F_TimeSourceGetRepsCompleted, 1);
    Function_Register("time_source_get_reps_remaining", F_TimeSourceGetRepsRemaining, 1);
    Function_Register("time_source_get_units", F_TimeSourceGetUnits, 1);
    Function_Register("time_source_get_time_remaining", F_TimeSourceGetTimeRemaining, 1);
    Function_Register("time_source_get_state", F_TimeSourceGetState, 1);
    Function_Register("time_source_get_parent", F_TimeSourceGetParent, 1);
    Function_Register("time_source_get_children", F_TimeSourceGetChildren, 1);
    Function_Register("time_source_exists", F_TimeSourceExists, 1);
    Function_Register("call_later", F_CallLater, -1);
    Function_Register("call_cancel", F_CallCancel, 1);
}
