#include "runner/graphics/effects/effect_builtins.h"

#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/collector.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/graphics/effects/effects_manager.h"
#include "runner/shell/extension/extension_main.h"

namespace {

constexpr const char* kSingleLayerMember = "zvAffectsSingleLayerOnly";

// Result preset to `initial`; false with "<name>() - wrong number of arguments" when argc is off.
bool Begin(RValue& result, double initial, bool countOk, const char* name) {
    AssignReal(&result, initial);
    if (countOk) return true;
    Error_Raise("%s() - wrong number of arguments", name);
    return false;
}

// The effect instance of argument i, or null after the built-in's error (`which` names the argument).
EffectInstance* FxArg(RValue* args, int32_t i, const char* name, const char* which) {
    EffectInstance* fx = EffectInstance_FromValue(&args[i]);
    if (!fx) Error_Raise("%s() - %s should be an FX object", name, which);
    return fx;
}

void ResultCopy(RValue& result, const RValue* value) {
    FreeValueIfCounted(&result);
    ConstructValueCopy(&result, value);
}

void F_FxCreate(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Begin(result, -1, argc == 1, "fx_create")) return;
    EffectInstance* fx = g_EffectsManager.CreateInstance(Arg_GetString(args, 0));
    if (!fx) return;
    FreeValueIfCounted(&result);
    result.flags = 0;
    SetValueToObject(&result, fx);
}

void F_FxGetName(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Begin(result, -1, argc == 1, "fx_get_name")) return;
    EffectInstance* fx = FxArg(args, 0, "fx_get_name", "parameter");
    if (!fx || !fx->definition) return;
    FreeValueIfCounted(&result);
    RValue_InitString(&result, fx->definition->name.c_str());
}

void F_FxGetParameterNames(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Begin(result, -1, argc == 1, "fx_get_parameter_names")) return;
    if (EffectInstance* fx = FxArg(args, 0, "fx_get_parameter_names", "parameter"))
        fx->GetParameterNames(&result);
}

void F_FxGetParameter(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Begin(result, -1, argc == 2, "fx_get_parameter")) return;
    if (EffectInstance* fx = FxArg(args, 0, "fx_get_parameter", "first parameter"))
        fx->GetParameter(Arg_GetString(args, 1), &result);
}

void F_FxGetParameters(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Begin(result, -1, argc == 1, "fx_get_parameters")) return;
    if (EffectInstance* fx = FxArg(args, 0, "fx_get_parameters", "parameter")) fx->GetParameters(&result);
}

void F_FxGetSingleLayer(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Begin(result, 0, argc == 1, "fx_get_single_layer")) return;
    EffectInstance* fx = FxArg(args, 0, "fx_get_single_layer", "parameter");
    if (!fx) return;
    RValue flag = MakeUnset();
    if (fx->GetHostMember(kSingleLayerMember, &flag) && RValue_ToBool(&flag)) AssignReal(&result, 1);
    FreeValueIfCounted(&flag);
}

void F_FxSetParameter(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Begin(result, -1, argc >= 3, "fx_set_parameter")) return;
    EffectInstance* fx = FxArg(args, 0, "fx_set_parameter", "first parameter");
    if (!fx) return;
    const char* name = Arg_GetString(args, 1);
    if (argc == 3) {
        fx->SetParameter(name, &args[2]);
        return;
    }
    // More values than one make an array of them, in order.
    RValue array = MakeUnset();
    Extension_MakeArrayValue(&array, argc - 2,
                             [&](RValue* cell, int32_t i) { ConstructValueCopy(cell, &args[i + 2]); });
    fx->SetParameter(name, &array);
    FreeValueIfCounted(&array);
}

void F_FxSetParameters(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Begin(result, -1, argc == 2, "fx_set_parameters")) return;
    EffectInstance* fx = FxArg(args, 0, "fx_set_parameters", "first parameter");
    if (!fx) return;
    if (RValue_Kind(&args[1]) != VALUE_OBJECT || !args[1].obj) {
        Error_Raise("fx_set_parameters() - second parameter should be a parameter struct");
        return;
    }
    fx->SetParameters(args[1].obj);
}

void F_FxSetSingleLayer(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Begin(result, -1, argc == 2, "fx_set_single_layer")) return;
    EffectInstance* fx = FxArg(args, 0, "fx_set_single_layer", "first parameter");
    if (!fx || !fx->host) return;
    RValue flag;
    flag.bits = 0;
    flag.flags = 0;
    flag.i32 = Arg_GetBool(args, 1) ? 1 : 0;
    flag.kind = VALUE_INT32;
    fx->host->AddValue(kSingleLayerMember, &flag,
                       PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
}

// The layer the first argument names in the target room; null when there is none.
void* LayerArg(RValue* args, CRoom** room) {
    *room = nullptr;
    return g_EffectsWorldHooks.layerFromArg ? g_EffectsWorldHooks.layerFromArg(args, 0, room) : nullptr;
}

EffectsLayerView ViewOf(void* layer) {
    EffectsLayerView view;
    if (layer && g_EffectsWorldHooks.layerView) g_EffectsWorldHooks.layerView(layer, &view);
    return view;
}

void F_LayerSetFx(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Begin(result, -1, argc == 2, "layer_set_fx")) return;
    if (!FxArg(args, 1, "layer_set_fx", "second parameter")) return;
    CRoom* room = nullptr;
    if (void* layer = LayerArg(args, &room); layer && g_EffectsWorldHooks.setLayerEffect)
        g_EffectsWorldHooks.setLayerEffect(room, layer, &args[1]);
}

void F_LayerGetFx(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Begin(result, -1, argc == 1, "layer_get_fx")) return;
    CRoom* room = nullptr;
    const EffectsLayerView view = ViewOf(LayerArg(args, &room));
    if (EffectInstance_FromValue(view.effect)) ResultCopy(result, view.effect);
}

void F_LayerClearFx(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Begin(result, -1, argc == 1, "layer_clear_fx")) return;
    CRoom* room = nullptr;
    void* layer = LayerArg(args, &room);
    if (!layer || !g_EffectsWorldHooks.setLayerEffect) return;
    RValue undefined;
    undefined.bits = 0;
    undefined.flags = 0;
    undefined.kind = VALUE_UNDEFINED;
    g_EffectsWorldHooks.setLayerEffect(room, layer, &undefined);
}

void F_LayerEnableFx(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Begin(result, -1, argc == 2, "layer_enable_fx")) return;
    CRoom* room = nullptr;
    const EffectsLayerView view = ViewOf(LayerArg(args, &room));
    if (view.effectToBeEnabled) *view.effectToBeEnabled = Arg_GetBool(args, 1);
}

void F_LayerFxIsEnabled(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Begin(result, 1, argc == 1, "layer_fx_is_enabled")) return;
    CRoom* room = nullptr;
    const EffectsLayerView view = ViewOf(LayerArg(args, &room));
    if (view.effectToBeEnabled) AssignReal(&result, *view.effectToBeEnabled ? 1 : 0);
}

}  // namespace

void Effects_RegisterBuiltins() {
    Function_Register("fx_create", F_FxCreate, 1);
    Function_Register("fx_get_name", F_FxGetName, 1);
    Function_Register("fx_get_parameter_names", F_FxGetParameterNames, 1);
    Function_Register("fx_get_parameter", F_FxGetParameter, 2);
    Function_Register("fx_get_parameters", F_FxGetParameters, 1);
    Function_Register("fx_get_single_layer", F_FxGetSingleLayer, 1);
    Function_Register("fx_set_parameter", F_FxSetParameter, -1);
    Function_Register("fx_set_parameters", F_FxSetParameters, 2);
    Function_Register("fx_set_single_layer", F_FxSetSingleLayer, 2);
    Function_Register("layer_set_fx", F_LayerSetFx, 2);
    Function_Register("layer_get_fx", F_LayerGetFx, 1);
    Function_Register("layer_clear_fx", F_LayerClearFx, 1);
    Function_Register("layer_enable_fx", F_LayerEnableFx, 2);
    Function_Register("layer_fx_is_enabled", F_LayerFxIsEnabled, 1);
}
