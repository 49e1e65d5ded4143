#include "runner/objects/timesource/timesource_builtins.h"

#include <cstdint>

#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/value/value.h"
#include "runner/objects/timesource/timesource.h"

namespace {

// A time-source reference keeps the id in its low word; numbers name the id directly.
int32_t SourceId(RValue* args, int32_t i) {
    const RValue* v = &args[i];
    if (RValue_Kind(v) == VALUE_REF) return static_cast<int32_t>(v->bits & 0xFFFFFFFFu);
    return Arg_GetInt32(args, i);
}

CTimeSource* FindSource(int32_t id) {
    for (CTimeSource* root : {static_cast<CTimeSource*>(GlobalTimeSourceRoot),
                              static_cast<CTimeSource*>(GameTimeSourceRoot), CallLaterTimeSourceRoot}) {
        if (!root) continue;
        if (root->GetIndex() == id) return root;
        for (CTimeSource* child : root->children) {
            auto* configurable = dynamic_cast<CConfigurableTimeSource*>(child);
            if (!configurable) continue;
            if (CConfigurableTimeSource* found = configurable->FindById(id)) return found;
        }
    }
    return nullptr;
}

void SetSourceResult(RValue& result, int32_t id) {
    FreeValueIfCounted(&result);
    result = MakeRef(REFTYPE_TIME_SOURCE, id);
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
        if (MainConsole)
            MainConsole->Output("Error: Index %d does not correspond to an existing time source\n", parentId);
        return;
    }
    const double period = Arg_GetReal(args, 1);
    const int32_t units = Arg_GetInt32(args, 2);
    if (units < 0) Error_Raise("Illegal time source unit type: %d", units);
    const int64_t repetitions = argc > 5 ? static_cast<int64_t>(Arg_GetReal(args, 5)) : 1;
    const int32_t expiry = argc > 6 ? Arg_GetInt32(args, 6) : 1;
    if (expiry < 0) Error_Raise("Illegal time source expiry type: %d", expiry);
    CConfigurableTimeSource* made =
        parent->CreateChild(period, static_cast<uint32_t>(units), &args[3], argc > 4 ? &args[4] : nullptr,
                            repetitions, static_cast<uint32_t>(expiry));
    SetSourceResult(result, made->GetIndex());
}

void F_TimeSourceStart(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    FreeValueIfCounted(&result);
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;
    const int32_t id = SourceId(args, 0);
    CTimeSource* source = FindSource(id);
    auto* stateful = dynamic_cast<CStatefulTimeSource*>(source);
    if (!source) {
        if (MainConsole)
            MainConsole->Output("Error: Index %d does not correspond to an existing time source\n", id);
    } else if (!stateful) {
        if (MainConsole)
            MainConsole->Output("Error: Cannot change the state of a stateless built-in time source\n");
    } else {
        stateful->Start();
    }
}

}  // namespace

bool TimeSource_Exists(int32_t id) {
    return FindSource(id) != nullptr;
}

void TimeSource_RegisterBuiltins() {
    Function_Register("time_source_create", F_TimeSourceCreate, -1);
    Function_Register("time_source_start", F_TimeSourceStart, 1);
}
