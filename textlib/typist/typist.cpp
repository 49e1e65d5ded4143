// The typist's construction, its controls and its state queries. The per-frame step, events, sounds
// and shader uniforms have files of their own beside this one.
#include "textlib/typist/typist.h"

#include <limits>

#include "textlib/support/script_file.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A method's argument, or its default when the caller left it out or passed undefined.
Value ArgumentOr(ScriptArguments& arguments, int32_t index, const Value& fallback) {
    Value given = Value::Copy(arguments[index]);
    return given.IsUndefined() ? fallback : given;
}

// The state argument of skip, skip_to_pause and ignore_delay: true unless given.
Value StateArgument(ScriptArguments& arguments) {
    return ArgumentOr(arguments, 0, true);
}

// The sound array of sound() and sound_per_char(): a single sound becomes a one-element array.
Value SoundArray(const Value& sounds) {
    return Call(f_is_array, sounds) ? sounds : Value::Array({sounds});
}

}  // namespace

Value zv::textlib::Typist_ElementModel(Value& me) {
    return Invoke(me[v___last_element].Get()[v_ref], v___get_model, true);
}

Value zv::textlib::Typist_PageLength(Value& me, Value& page) {
    return me[v___per_line] ? page[v___line_count].Get() : page[v___character_count].Get();
}

RValue* zvl_Script___vevizuri_class_typist(CInstance* s, CInstance* o, RValue* result, int argc,
                                           RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 1);
    Value statics = Statics(zvl_Script___vevizuri_class_typist);
    Value me = SelfValue();
    Line(1);
    StaticInit(statics, v__once, [&] {
        statics[v___vevizuri_state] = Call(zvl_Script___vevizuri_get_state);
#define ZV_TYPIST_METHOD_BIND(method, function) statics[v_##method] = MethodOf(function);
        ZV_TYPIST_METHODS(ZV_TYPIST_METHOD_BIND)
#undef ZV_TYPIST_METHOD_BIND
    });
    Line(2);
    me[v___last_element] = Value();
    me[v___speed] = 1;
    me[v___smoothness] = 0;
    me[v___in] = Value();
    me[v___backwards] = false;
    me[v___skip] = false;
    me[v___skip_paused] = false;
    me[v___drawn_since_skip] = false;
    me[v___sound_array] = Value();
    me[v___sound_overlap] = 0;
    me[v___sound_pitch_min] = 1;
    me[v___sound_pitch_max] = 1;
    me[v___sound_gain] = 1;
    me[v___sound_per_char] = false;
    me[v___sound_finish_time] = BuiltinVariable("current_time");
    me[v___sound_per_char_exception] = false;
    me[v___sound_per_char_exception_dict] = Value();
    me[v___ignore_delay] = false;
    me[v___function_scope] = Value();
    me[v___function_per_char] = Value();
    me[v___function_on_complete] = Value();
    me[v___ease_method] = int64_t{1};
    me[v___ease_dx] = 0;
    me[v___ease_dy] = 0;
    me[v___ease_xscale] = 1;
    me[v___ease_yscale] = 1;
    me[v___ease_rotation] = 0;
    me[v___ease_alpha_duration] = 1;
    me[v___character_delay] = false;
    me[v___character_delay_dict] = Value::Struct();
    // Without a flag the typist reveals character by character; the uniforms need a number here.
    me[v___per_line] = ArgumentOr(arguments, 0, false);
    me[v___sync_started] = false;
    me[v___sync_instance] = Value();
    me[v___sync_paused] = false;
    me[v___sync_pause_end] = kInfinity;
    Line(3);
    Invoke(me, v_reset);
    return Return(result, Value());
}

ZV_TEXTLIB_FILE_INITIALISER(__vevizuri_class_typist, ZV_TEXTLIB_BINDING(__vevizuri_class_typist))

// ---- controls ------------------------------------------------------------------------------------

RValue* zv::textlib::Typist_Reset(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_typist.reset", s, o);
    Value me = SelfValue();
    Line(1);
    me[v___last_page] = 0;
    me[v___last_character] = 0;
    me[v___last_audio_character] = 0;
    me[v___last_tick_frame] = -kInfinity;
    Line(2);
    me[v___window_index] = 0;
    me[v___window_array] = Call(f_array_create, 6, 0 - me[v___smoothness]);
    me[v___window_array].Get()[0] = 0;
    Line(3);
    me[v___paused] = false;
    me[v___delay_paused] = false;
    me[v___delay_end] = -1;
    me[v___inline_speed] = 1;
    me[v___event_stack] = Value::Array({});
    me[v___skip] = false;
    me[v___drawn_since_skip] = false;
    return Return(result, me);
}

namespace {

// in() and out(): a change of direction (or the first call) restarts the page; the new smoothness
// is set first so that the fresh windows start one smoothness behind.
RValue* StartDirection(RValue* result, bool revealing, const Value& speed, const Value& smoothness,
                       const Value& backwards) {
    Value me = SelfValue();
    Line(1);
    const Value old = me[v___in];
    me[v___in] = revealing;
    me[v___backwards] = backwards;
    me[v___speed] = speed;
    me[v___smoothness] = smoothness;
    me[v___skip] = false;
    Line(2);
    if (old.IsUndefined() || static_cast<bool>(old) != revealing) Invoke(me, v_reset);
    return Return(result, me);
}

}  // namespace

RValue* zv::textlib::Typist_In(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_typist.in", s, o);
    ScriptArguments arguments(argc, args, 2);
    return StartDirection(result, true, Value::Copy(arguments[0]), Value::Copy(arguments[1]), false);
}

RValue* zv::textlib::Typist_Out(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_typist.out", s, o);
    ScriptArguments arguments(argc, args, 3);
    return StartDirection(result, false, Value::Copy(arguments[0]), Value::Copy(arguments[1]),
                          ArgumentOr(arguments, 2, false));
}

namespace {

RValue* ArmSkip(RValue* result, ScriptArguments& arguments, bool passPauses) {
    Value me = SelfValue();
    Line(1);
    me[v___skip] = StateArgument(arguments);
    me[v___skip_paused] = passPauses;
    me[v___drawn_since_skip] = false;
    return Return(result, me);
}

}  // namespace

RValue* zv::textlib::Typist_Skip(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_typist.skip", s, o);
    ScriptArguments arguments(argc, args, 1);
    return ArmSkip(result, arguments, true);
}

RValue* zv::textlib::Typist_SkipToPause(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_typist.skip_to_pause", s, o);
    ScriptArguments arguments(argc, args, 1);
    return ArmSkip(result, arguments, false);
}

RValue* zv::textlib::Typist_IgnoreDelay(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_typist.ignore_delay", s, o);
    ScriptArguments arguments(argc, args, 1);
    Value me = SelfValue();
    Line(1);
    me[v___ignore_delay] = StateArgument(arguments);
    return Return(result, me);
}

namespace {

// What sound() and sound_per_char() share: the sounds, the pitch bounds (arguments pitchAt and
// pitchAt + 1), the gain (argument 4, 1 unless given) and the mode.
void StoreSounds(Value& me, ScriptArguments& arguments, int32_t pitchAt, bool perChar) {
    Line(1);
    const Value gain = ArgumentOr(arguments, 4, 1);
    Line(2);
    me[v___sound_array] = SoundArray(Value::Copy(arguments[0]));
    if (!perChar) me[v___sound_overlap] = Value::Copy(arguments[1]);
    me[v___sound_pitch_min] = Value::Copy(arguments[pitchAt]);
    me[v___sound_pitch_max] = Value::Copy(arguments[pitchAt + 1]);
    me[v___sound_gain] = gain;
    me[v___sound_per_char] = perChar;
}

}  // namespace

RValue* zv::textlib::Typist_Sound(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_typist.sound", s, o);
    ScriptArguments arguments(argc, args, 5);
    Value me = SelfValue();
    StoreSounds(me, arguments, 2, false);
    return Return(result, me);
}

RValue* zv::textlib::Typist_SoundPerChar(CInstance* s, CInstance* o, RValue* result, int argc,
                                         RValue** args) {
    Script script("__vevizuri_class_typist.sound_per_char", s, o);
    ScriptArguments arguments(argc, args, 5);
    Value me = SelfValue();
    StoreSounds(me, arguments, 1, true);
    Line(3);
    if (Call(f_is_string, Value::Copy(arguments[3]))) {
        Call(
            zvl_Script___vevizuri_error,
            "VEVIZURI_ALLOW_GLYPH_DATA_GETTER must be set to <true> to use sound-per-character exceptions"_k);
        return Return(result, Value());
    }
    me[v___sound_per_char_exception] = false;
    return Return(result, me);
}

namespace {

// The setters that store their one argument in one member.
RValue* StoreArgument(const char* name, CInstance* s, CInstance* o, RValue* result, int argc, RValue** args,
                      const CompiledNameEntry& member) {
    Script script(name, s, o);
    ScriptArguments arguments(argc, args, 1);
    Value me = SelfValue();
    Line(1);
    me[member] = Value::Copy(arguments[0]);
    return Return(result, me);
}

}  // namespace

RValue* zv::textlib::Typist_FunctionPerChar(CInstance* s, CInstance* o, RValue* result, int argc,
                                            RValue** args) {
    return StoreArgument("__vevizuri_class_typist.function_per_char", s, o, result, argc, args,
                         v___function_per_char);
}

RValue* zv::textlib::Typist_FunctionOnComplete(CInstance* s, CInstance* o, RValue* result, int argc,
                                               RValue** args) {
    return StoreArgument("__vevizuri_class_typist.function_on_complete", s, o, result, argc, args,
                         v___function_on_complete);
}

RValue* zv::textlib::Typist_ExecutionScope(CInstance* s, CInstance* o, RValue* result, int argc,
                                           RValue** args) {
    return StoreArgument("__vevizuri_class_typist.execution_scope", s, o, result, argc, args,
                         v___function_scope);
}

RValue* zv::textlib::Typist_Pause(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_typist.pause", s, o);
    Value me = SelfValue();
    Line(1);
    me[v___paused] = true;
    return Return(result, me);
}

void zv::textlib::Typist_OpenWindowAtHead(Value& me) {
    Value windows = me[v___window_array];
    const Value head = windows[me[v___window_index].Get().Int()];
    me[v___window_index] = (me[v___window_index] + 2) % 6;
    const int32_t index = me[v___window_index].Get().Int();
    windows[index] = head;
    windows[index + 1] = head - me[v___smoothness];
}

RValue* zv::textlib::Typist_Unpause(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_typist.unpause", s, o);
    Value me = SelfValue();
    Line(1);
    if (me[v___paused]) Typist_OpenWindowAtHead(me);
    Line(2);
    me[v___skip] = false;
    me[v___paused] = false;
    return Return(result, me);
}

RValue* zv::textlib::Typist_Ease(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_typist.ease", s, o);
    ScriptArguments arguments(argc, args, 7);
    Value me = SelfValue();
    Line(1);
    const CompiledNameEntry* members[] = {&v___ease_method,        &v___ease_dx,     &v___ease_dy,
                                          &v___ease_xscale,        &v___ease_yscale, &v___ease_rotation,
                                          &v___ease_alpha_duration};
    for (int32_t i = 0; i < 7; ++i) me[*members[i]] = Value::Copy(arguments[i]);
    return Return(result, me);
}

RValue* zv::textlib::Typist_CharacterDelayAdd(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_typist.character_delay_add", s, o);
    Line(1);
    Call(zvl_Script___vevizuri_error,
         "VEVIZURI_ALLOW_GLYPH_DATA_GETTER must be set to <true> to use per-character delay"_k);
    return Return(result, Value());
}

RValue* zv::textlib::Typist_CharacterDelayRemove(CInstance* s, CInstance* o, RValue* result, int argc,
                                                 RValue** args) {
    Script script("__vevizuri_class_typist.character_delay_remove", s, o);
    ScriptArguments arguments(argc, args, 1);
    Value me = SelfValue();
    const Value character = Value::Copy(arguments[0]);
    Line(1);
    int64_t low = 0, high = 0;
    if (Call(f_is_string, character)) {
        low = Call(f_ord, Call(f_string_char_at, character, 1)).Int64();
        if (Call(f_string_length, character) >= 2)
            high = Call(f_ord, Call(f_string_char_at, character, 2)).Int64();
    } else {
        low = character.Int64();
    }
    Line(2);
    const Value key = Call(f_string, Value(low | (high << 32)));
    if (Call(f_variable_struct_exists, me[v___character_delay_dict], key))
        Call(f_variable_struct_remove, me[v___character_delay_dict], key);
    return Return(result, me);
}

RValue* zv::textlib::Typist_CharacterDelayClear(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_typist.character_delay_clear", s, o);
    Value me = SelfValue();
    Line(1);
    me[v___character_delay] = false;
    me[v___character_delay_dict] = Value::Struct();
    return Return(result, me);
}

// ---- state queries -------------------------------------------------------------------------------

namespace {

RValue* ReadMember(const char* name, CInstance* s, CInstance* o, RValue* result,
                   const CompiledNameEntry& member) {
    Script script(name, s, o);
    Value me = SelfValue();
    Line(1);
    return Return(result, me[member]);
}

}  // namespace

RValue* zv::textlib::Typist_GetSkip(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    return ReadMember("__vevizuri_class_typist.get_skip", s, o, result, v___skip);
}

RValue* zv::textlib::Typist_GetIgnoreDelay(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    return ReadMember("__vevizuri_class_typist.get_ignore_delay", s, o, result, v___ignore_delay);
}

RValue* zv::textlib::Typist_GetPaused(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    return ReadMember("__vevizuri_class_typist.get_paused", s, o, result, v___paused);
}

RValue* zv::textlib::Typist_GetTextElement(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    return ReadMember("__vevizuri_class_typist.get_text_element", s, o, result, v___last_element);
}

RValue* zv::textlib::Typist_GetExecutionScope(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    return ReadMember("__vevizuri_class_typist.get_execution_scope", s, o, result, v___function_scope);
}

RValue* zv::textlib::Typist_GetPosition(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_typist.get_position", s, o);
    Value me = SelfValue();
    Line(1);
    if (me[v___in].Get().IsUndefined()) return Return(result, 0);
    return Return(result, me[v___window_array].Get()[me[v___window_index].Get().Int()]);
}

RValue* zv::textlib::Typist_GetState(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_typist.get_state", s, o);
    Value me = SelfValue();
    Line(1);
    if (me[v___last_element].Get().IsUndefined() || me[v___last_page].Get().IsUndefined() ||
        me[v___last_character].Get().IsUndefined())
        return Return(result, 0);
    Line(2);
    if (me[v___in].Get().IsUndefined()) return Return(result, 1);
    Line(3);
    if (!Call(f_weak_ref_alive, me[v___last_element])) return Return(result, 2);
    Line(4);
    const Value model = Typist_ElementModel(me);
    if (!Call(f_is_struct, model)) return Return(result, 2);
    Line(5);
    Value pages = Invoke(model, v___get_page_array);
    if (Call(f_array_length, pages) <= me[v___last_page]) return Return(result, 1);
    Line(6);
    Value page = pages[me[v___last_page].Get().Int()];
    const Value max = Typist_PageLength(me, page);
    if (max <= 0) return Return(result, 1);
    Line(7);
    Value windows = me[v___window_array];
    const int32_t index = me[v___window_index].Get().Int();
    const Value head = windows[index], tail = windows[index + 1];
    const Value smoothness = me[v___smoothness];
    const Value t =
        Call(f_clamp, (head + Call(f_max, 0, tail + smoothness - max)) / (max + smoothness), 0, 1);
    Line(8);
    if (me[v___in]) {
        if (me[v___delay_paused] || Call(f_array_length, me[v___event_stack]) > 0)
            return Return(result, Call(f_min, 1 - 2 * Call(f_math_get_epsilon), t));
        return Return(result, t);
    }
    Line(9);
    return Return(result, 1 + t);
}
