// The text element's reveal and animation settings, and the methods that are gone: they stay on the
// element only to say what replaces them.
#include "textlib/element/element_setters.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {

RValue* Removed(const char* name, CInstance* s, CInstance* o, RValue* result, const Value& message) {
    Script script(name, s, o);
    Line(1);
    Call(zvl_Script___vevizuri_error, message);
    return Return(result, Value());
}

RValue* MemberGetter(const char* name, CInstance* s, CInstance* o, RValue* result,
                     const CompiledNameEntry& member) {
    Script script(name, s, o);
    Value me = SelfValue();
    Line(1);
    return Return(result, me[member]);
}

}  // namespace

RValue* zv::textlib::Element_Reveal(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_element.reveal", s, o);
    ScriptArguments arguments(argc, args, 1);
    Value me = SelfValue();
    const Value count = Value::Copy(arguments[0]);
    Line(1);
    if (Element_StoreIfChanged(me, {{&v___tw_reveal, count}}, {})) {
        Line(2);
        Value window = me[v___tw_reveal_window_array];
        window[0] = count;
    }
    return Return(result, me);
}

RValue* zv::textlib::Element_GetReveal(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    return MemberGetter("__vevizuri_class_element.get_reveal", s, o, result, v___tw_reveal);
}

RValue* zv::textlib::Element_AnimationTickSpeed(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    return Removed("__vevizuri_class_element.animation_tick_speed", s, o, result,
                   ".animation_tick_speed() has been replaced by .animation_speed()"_k);
}

RValue* zv::textlib::Element_AnimationSpeed(CInstance* s, CInstance* o, RValue* result, int argc,
                                            RValue** args) {
    // Read by every draw as it advances the clock, so no flag.
    return Element_StoreArguments("__vevizuri_class_element.animation_speed", s, o, result, argc, args,
                                  {&v___animation_speed});
}

RValue* zv::textlib::Element_GetAnimationSpeed(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    return MemberGetter("__vevizuri_class_element.get_animation_speed", s, o, result, v___animation_speed);
}

RValue* zv::textlib::Element_IsAnimated(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_element.is_animated", s, o);
    Value me = SelfValue();
    Line(1);
    Value model = Invoke(me, v___get_model, true);
    Line(2);
    if (Call(f_is_struct, model)) return Return(result, model[v___has_animation]);
    Line(3);
    return Return(result, false);
}

RValue* zv::textlib::Element_AnimationSync(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    return Removed(
        "__vevizuri_class_element.animation_sync", s, o, result,
        ".animation_sync() has been removed\nPlease get in touch if this feature is essential for your project"_k);
}

#define ZV_ELEMENT_REMOVED_EFFECT(function, effect)                                                    \
    RValue* zv::textlib::function(CInstance* s, CInstance* o, RValue* result, int, RValue**) {         \
        return Removed("__vevizuri_class_element.animation_" #effect, s, o, result,                    \
                       ".animation_" #effect "() has been replaced by vevizuri_anim_" #effect "()"_k); \
    }
ZV_ELEMENT_REMOVED_EFFECT(Element_AnimationWave, wave)
ZV_ELEMENT_REMOVED_EFFECT(Element_AnimationShake, shake)
ZV_ELEMENT_REMOVED_EFFECT(Element_AnimationRainbow, rainbow)
ZV_ELEMENT_REMOVED_EFFECT(Element_AnimationWobble, wobble)
ZV_ELEMENT_REMOVED_EFFECT(Element_AnimationPulse, pulse)
ZV_ELEMENT_REMOVED_EFFECT(Element_AnimationWheel, wheel)
ZV_ELEMENT_REMOVED_EFFECT(Element_AnimationCycle, cycle)
ZV_ELEMENT_REMOVED_EFFECT(Element_AnimationJitter, jitter)
ZV_ELEMENT_REMOVED_EFFECT(Element_AnimationBlink, blink)
#undef ZV_ELEMENT_REMOVED_EFFECT

RValue* zv::textlib::Element_RandomizeAnimation(CInstance* s, CInstance* o, RValue* result, int argc,
                                                RValue** args) {
    Script script("__vevizuri_class_element.randomize_animation", s, o);
    ScriptArguments arguments(argc, args, 1);
    Value me = SelfValue();
    Line(1);
    Element_StoreIfChanged(me, {{&v___randomize_animation, Value::Copy(arguments[0])}},
                           {&v___model_cache_name_dirty});
    return Return(result, me);
}

RValue* zv::textlib::Element_Z(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_element.z", s, o);
    ScriptArguments arguments(argc, args, 1);
    Value me = SelfValue();
    Line(1);
    Element_StoreIfChanged(me, {{&v___z, Value::Copy(arguments[0])}}, {&v___matrix_dirty});
    return Return(result, me);
}

RValue* zv::textlib::Element_GetZ(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    return MemberGetter("__vevizuri_class_element.get_z", s, o, result, v___z);
}
