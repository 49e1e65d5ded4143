// Named colours, the effect-tag maps and the animation defaults that text shaders receive.
#include <utility>

#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

RValue* zvl_Script_vevizuri_rgb_to_bgr(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 1);
    Line(1);
    const int64_t c = Value::Copy(arguments[0]).Int64();
    Line(2);
    return Return(result, Value(((c & 0xFF) << 16) | ((c >> 16) & 0xFF) | (c & 0xFF00FF00)));
}

RValue* zvl_Script___vevizuri_config_colours(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script(__func__, s, o);
    Value statics = Statics(zvl_Script___vevizuri_config_colours);
    Line(1);
    StaticInit(statics, v__once, [&] {
        Value colours = Value::Struct();
        colours[v_c_aqua] = 16776960;
        colours[v_c_black] = 0;
        colours[v_c_blue] = 16711680;
        colours[v_c_dkgray] = 4210752;
        colours[v_c_dkgrey] = 4210752;
        colours[v_c_fuchsia] = 16711935;
        colours[v_c_gray] = 8421504;
        colours[v_c_green] = 32768;
        colours[v_c_grey] = 8421504;
        colours[v_c_lime] = 65280;
        colours[v_c_ltgray] = 12632256;
        colours[v_c_ltgrey] = 12632256;
        colours[v_c_maroon] = 128;
        colours[v_c_navy] = 8388608;
        colours[v_c_olive] = 32896;
        colours[v_c_orange] = 4235519;
        colours[v_c_purple] = 8388736;
        colours[v_c_red] = 255;
        colours[v_c_silver] = 12632256;
        colours[v_c_teal] = 8421376;
        colours[v_c_white] = 16777215;
        colours[v_c_yellow] = 65535;
        colours[v_c_coquelicot] = Call(zvl_Script_vevizuri_rgb_to_bgr, 0xFF3800);
        colours[v_c_smaragdine] = Call(zvl_Script_vevizuri_rgb_to_bgr, 0x50C875);
        colours[v_c_xanadu] = Call(zvl_Script_vevizuri_rgb_to_bgr, 0x738678);
        colours[v_c_amaranth] = Call(zvl_Script_vevizuri_rgb_to_bgr, 0xE52B50);
        colours[v_c_gold] = Call(zvl_Script_vevizuri_rgb_to_bgr, 0xFFCF40);
        colours[v_c_lightred] = Call(zvl_Script_vevizuri_rgb_to_bgr, 0xA10036);
        colours[v_c_lightgreen] = Call(zvl_Script_vevizuri_rgb_to_bgr, 0x20FFAA);
        statics[v__colours] = colours;
    });
    return Return(result, statics[v__colours]);
}

RValue* zvl_Script___vevizuri_effects_maps_initialize(CInstance* s, CInstance* o, RValue* result, int,
                                                      RValue**) {
    Script script(__func__, s, o);
    const Value* const kLower[] = {&"wave"_k, &"shake"_k, &"rainbow"_k, &"wobble"_k, &"pulse"_k, &"wheel"_k, &"cycle"_k, &"jitter"_k, &"blink"_k, &"slant"_k};
    const Value* const kUpper[] = {&"WAVE"_k, &"SHAKE"_k, &"RAINBOW"_k, &"WOBBLE"_k, &"PULSE"_k, &"WHEEL"_k, &"CYCLE"_k, &"JITTER"_k, &"BLINK"_k, &"SLANT"_k};
    const Value* const kLowerClosing[] = {&"/wave"_k, &"/shake"_k, &"/rainbow"_k, &"/wobble"_k, &"/pulse"_k, &"/wheel"_k, &"/cycle"_k, &"/jitter"_k, &"/blink"_k, &"/slant"_k};
    const Value* const kUpperClosing[] = {&"/WAVE"_k, &"/SHAKE"_k, &"/RAINBOW"_k, &"/WOBBLE"_k, &"/PULSE"_k, &"/WHEEL"_k, &"/CYCLE"_k, &"/JITTER"_k, &"/BLINK"_k, &"/SLANT"_k};
    Line(1);
    const Value effects = Call(zvl_Script___vevizuri_get_effects_map);
    const Value closing = Call(zvl_Script___vevizuri_get_effects_slash_map);
    Line(2);
    for (const auto& [open, close] : {std::pair{kLower, kLowerClosing}, std::pair{kUpper, kUpperClosing}}) {
        for (int i = 0; i < 10; ++i) Call(f_ds_map_set, effects, *open[i], i + 1);
        for (int i = 0; i < 10; ++i) Call(f_ds_map_set, closing, *close[i], i + 1);
    }
    return Return(result, Value());
}

// ---- animation defaults --------------------------------------------------------------------------

namespace {

constexpr double kAnimDefaults[21] = {4, 50,  0.2, 2,   0.4, 0.5, 0.01, 40,  0.15, 0.4, 0.1,
                                      1, 0.5, 0.2, 0.5, 180, 255, 0.7,  1.2, 0.4,  0.25};

// The eight setters share one body: compare, write on a change, and mark both shaders.
RValue* AnimSetter(const char* name, CompiledFunction fn, CInstance* s, CInstance* o, RValue* result,
                   int argc, RValue** args, int first, int count) {
    Script script(name, s, o);
    ScriptArguments arguments(argc, args, count);
    Value statics = Statics(fn);
    Line(1);
    StaticInit(statics, v__once, [&] {
        statics[v__array] = Call(zvl_Script___vevizuri_get_anim_properties);
        statics[v__vevizuri_state] = Call(zvl_Script___vevizuri_get_state);
    });
    Value array = statics[v__array];
    Value state = statics[v__vevizuri_state];
    Line(2);
    bool same = true;
    for (int k = 0; k < count && same; ++k) same = array[first + k] == Value::Copy(arguments[k]);
    if (same) return Return(result, Value());
    Line(3);
    for (int k = 0; k < count; ++k) array[first + k] = Value::Copy(arguments[k]);
    Line(4);
    state[v___standard_anim_desync] = true;
    state[v___standard_anim_desync_to_default] = false;
    state[v___msdf_anim_desync] = true;
    state[v___msdf_anim_desync_to_default] = false;
    return Return(result, Value());
}

}  // namespace

#define ZV_ANIM_SETTER(script_name, first, count)                                              \
    RValue* script_name(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) { \
        return AnimSetter(__func__, script_name, s, o, result, argc, args, first, count);      \
    }
ZV_ANIM_SETTER(zvl_Script_vevizuri_anim_wave, 0, 3)
ZV_ANIM_SETTER(zvl_Script_vevizuri_anim_shake, 3, 2)
ZV_ANIM_SETTER(zvl_Script_vevizuri_anim_rainbow, 5, 2)
ZV_ANIM_SETTER(zvl_Script_vevizuri_anim_wobble, 7, 2)
ZV_ANIM_SETTER(zvl_Script_vevizuri_anim_pulse, 9, 2)
ZV_ANIM_SETTER(zvl_Script_vevizuri_anim_wheel, 11, 3)
ZV_ANIM_SETTER(zvl_Script_vevizuri_anim_cycle, 14, 3)
ZV_ANIM_SETTER(zvl_Script_vevizuri_anim_jitter, 17, 3)
#undef ZV_ANIM_SETTER

RValue* zvl_Script_vevizuri_anim_blink(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 3);
    Value statics = Statics(zvl_Script_vevizuri_anim_blink);
    Line(1);
    StaticInit(statics, v__once, [&] { statics[v__vevizuri_state] = Call(zvl_Script___vevizuri_get_state); });
    Value state = statics[v__vevizuri_state];
    Line(2);
    state[v___blink_on_duration] = arguments[0];
    state[v___blink_off_duration] = arguments[1];
    state[v___blink_time_offset] = arguments[2];
    return Return(result, Value());
}

RValue* zvl_Script_vevizuri_anim_reset(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script(__func__, s, o);
    Value statics = Statics(zvl_Script_vevizuri_anim_reset);
    Line(1);
    StaticInit(statics, v__once, [&] {
        statics[v__vevizuri_state] = Call(zvl_Script___vevizuri_get_state);
        statics[v__array] = Call(zvl_Script___vevizuri_get_anim_properties);
    });
    Value state = statics[v__vevizuri_state];
    Value array = statics[v__array];
    Line(2);
    const bool standardDefault = static_cast<bool>(state[v___standard_anim_default]);
    if (!standardDefault || !state[v___msdf_anim_default]) {
        for (int i = 0; i < 21; ++i) array[i] = kAnimDefaults[i];
        state[v___blink_on_duration] = 50;
        state[v___blink_off_duration] = 50;
        state[v___blink_time_offset] = 0;
    }
    Line(3);
    if (!standardDefault) {
        state[v___standard_anim_desync] = true;
        state[v___standard_anim_desync_to_default] = true;
    }
    // Deliberately the MSDF desync flag, not its default flag: a pending MSDF upload keeps its kind.
    Line(4);
    if (!state[v___msdf_anim_desync]) {
        state[v___msdf_anim_desync] = true;
        state[v___msdf_anim_desync_to_default] = true;
    }
    return Return(result, Value());
}
