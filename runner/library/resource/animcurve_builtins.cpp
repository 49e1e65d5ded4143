// The animation-curve built-ins: curves found, made and destroyed, channels found and evaluated,
// and new channels and points for scripts to fill in.
#include <cstring>

#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/value.h"
#include "runner/library/resource/asset_lookup.h"
#include "runner/library/resource/resource_builtins.h"
#include "runner/sequences/animcurve.h"

namespace {

KKObjectBase* StructArg(RValue* args, int32_t i) {
    return RValue_Kind(&args[i]) == VALUE_OBJECT ? args[i].obj : nullptr;
}

void F_AnimcurveGet(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1);
    if (argc != 1) {
        Error_Raise("animcurve_get() - requires a curve ID");
        return;
    }
    CAnimCurve* curve = AnimCurve_FromValue(args, 0);
    if (!curve) {
        Error_Raise("animcurve_get() - specified curve not valid");
        return;
    }
    Asset_ResultObject(result, curve);
}

void F_AnimcurveGetChannel(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1);
    if (argc != 2) {
        Error_Raise("animcurve_get_channel() - wrong number of arguments");
        return;
    }
    KKObjectBase* curve = nullptr;
    if (RValue_Kind(&args[0]) == VALUE_OBJECT) {
        curve = StructArg(args, 0);
        if (!curve || curve->objectKind != OBJECT_KIND_ANIMCURVE) {
            Error_Raise("animcurve_get_channel() - invalid object specified as curve object (either null or wrong "
                        "type)");
            return;
        }
    } else {
        curve = AnimCurveManager::GetCurve(Arg_GetInt32(args, 0));
        if (!curve) return;
    }
    const int32_t count = AnimCurve_ChannelCount(curve);
    if (RValue_Kind(&args[1]) == VALUE_STRING) {
        const char* wanted = RValue_StringText(&args[1]);
        for (int32_t i = 0; i < count; ++i) {
            KKObjectBase* channel = AnimCurve_Channel(curve, i);
            const char* name = AnimCurveChannel_Name(channel);
            if (channel && name && wanted && std::strcmp(name, wanted) == 0) {
                Asset_ResultObject(result, channel);
                return;
            }
        }
        return;
    }
    const int32_t index = Arg_GetInt32(args, 1);
    if (index < 0 || index >= count) {
        Error_Raise("animcurve_get_channel() - specified channel index out of range");
        return;
    }
    KKObjectBase* channel = AnimCurve_Channel(curve, index);
    if (!channel) {
        Error_Raise("animcurve_get_channel() - specified channel is invalid");
        return;
    }
    Asset_ResultObject(result, channel);
}

void F_AnimcurveGetChannelIndex(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1);
    if (argc != 2) {
        Error_Raise("animcurve_get_channel_index() - wrong number of arguments");
        return;
    }
    CAnimCurve* curve = AnimCurve_FromValue(args, 0);
    if (!curve) {
        Error_Raise("animcurve_get_channel_index() - specified curve not valid");
        return;
    }
    if (RValue_Kind(&args[1]) != VALUE_STRING) {
        Error_Raise("animcurve_get_channel_index() - specified channel name is not a string");
        return;
    }
    const char* wanted = Arg_GetString(args, 1);
    for (int32_t i = 0; i < AnimCurve_ChannelCount(curve); ++i) {
        const char* name = AnimCurveChannel_Name(AnimCurve_Channel(curve, i));
        if (name && wanted && std::strcmp(name, wanted) == 0) {
            Arg_ResultReal(result, i);
            return;
        }
    }
}

void F_AnimcurveChannelEvaluate(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1);
    if (argc != 2) {
        Error_Raise("animcurvechannel_evaluate() - wrong number of arguments");
        return;
    }
    KKObjectBase* channel = StructArg(args, 0);
    if (!channel || channel->objectKind != OBJECT_KIND_ANIMCURVE_CHANNEL) {
        Error_Raise("animcurvechannel_evaluate() - first parameter is not valid animation curve channel");
        return;
    }
    Arg_ResultReal(result, AnimCurveChannel_Evaluate(channel, Arg_GetFloat(args, 1)));
}

void F_AnimcurveCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, -1);
    CAnimCurve* curve = AnimCurveManager::CreateCurve();
    if (!curve) {
        Error_Raise("animcurve_create() - could not create new curve");
        return;
    }
    Asset_ResultObject(result, curve);
}

void F_AnimcurveDestroy(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1);
    if (argc != 1) {
        Error_Raise("animcurve_destroy() - requires a curve ID or object");
        return;
    }
    CAnimCurve* curve = AnimCurve_FromValue(args, 0);
    if (!curve || !AnimCurveManager::Holds(curve)) {
        Error_Raise("animcurve_destroy() - specified curve not valid");
        return;
    }
    if (curve->fromGameData) {
        Error_Raise("animcurve_destroy() - can't delete a curve created in the IDE");
        return;
    }
    AnimCurve_Destroy(curve);
}

void F_AnimcurveExists(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1);
    if (argc != 1) {
        Error_Raise("animcurve_exists() - requires an animcurve ID or struct");
        return;
    }
    bool exists = false;
    if (RValue_Kind(&args[0]) == VALUE_OBJECT) {
        KKObjectBase* object = StructArg(args, 0);
        exists = object && object->objectKind == OBJECT_KIND_ANIMCURVE && AnimCurveManager::Holds(object);
    } else {
        exists = AnimCurve_Exists(
            Arg_GetRef(args, 0, REFTYPE_ANIMCURVE, AnimCurveManager::Capacity(), nullptr, true, true));
    }
    Arg_ResultReal(result, exists ? 1 : 0);
}

void F_AnimcurveChannelNew(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Asset_ResultObject(result, AnimCurveChannel_New());
}

void F_AnimcurvePointNew(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Asset_ResultObject(result, CurvePoint_New(0, 0));
}

}  // namespace

CAnimCurve* AnimCurve_FromValue(RValue* args, int32_t i) {
    if (RValue_Kind(&args[i]) == VALUE_OBJECT) {
        KKObjectBase* object = args[i].obj;
        return object && object->objectKind == OBJECT_KIND_ANIMCURVE ? static_cast<CAnimCurve*>(object) : nullptr;
    }
    const int32_t index =
        Arg_GetRef(args, i, REFTYPE_ANIMCURVE, AnimCurveManager::Capacity(), nullptr, false, false);
    return AnimCurveManager::GetCurve(index);
}

void Resource_RegisterAnimCurveBuiltins() {
    Function_Register("animcurve_get", F_AnimcurveGet, 1);
    Function_Register("animcurve_get_channel", F_AnimcurveGetChannel, 2);
    Function_Register("animcurve_get_channel_index", F_AnimcurveGetChannelIndex, 2);
    Function_Register("animcurve_channel_evaluate", F_AnimcurveChannelEvaluate, 2);
    Function_Register("animcurve_create", F_AnimcurveCreate, 0);
    Function_Register("animcurve_destroy", F_AnimcurveDestroy, 1);
    Function_Register("animcurve_exists", F_AnimcurveExists, 1);
    Function_Register("animcurve_channel_new", F_AnimcurveChannelNew, 0);
    Function_Register("animcurve_point_new", F_AnimcurvePointNew, 0);
}
