// The typist's per-frame step, with what it calls: the association with the element being drawn,
// the in-text events, sound synchronisation, typing sounds and the game's callbacks.
#include <algorithm>
#include <limits>

#include "textlib/textlib_functions.h"
#include "textlib/typist/typist.h"

using namespace zv;
using namespace zv::textlib;

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

bool HasData(const Value& data) {
    return Call(f_is_array, data) && Call(f_array_length, data) >= 1;
}

// Calls a game function held as a method or a script index; anything else is ignored.
template <Operand... A>
void CallGameFunction(const Value& function, const A&... args) {
    if (Call(f_is_method, function))
        Call(function, args...);
    else if (Call(f_is_real, function) && Call(f_script_exists, function))
        Call(f_script_execute, function, args...);
}

}  // namespace

// ---- association and sound synchronisation -------------------------------------------------------

RValue* zv::textlib::Typist_Associate(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_typist.__associate", s, o);
    ScriptArguments arguments(argc, args, 1);
    Value me = SelfValue();
    const Value element = Value::Copy(arguments[0]);
    Line(1);
    const bool carrySkip = static_cast<bool>(me[v___skip]) &&
                           (me[v___last_element].Get().IsUndefined() || !me[v___drawn_since_skip]);
    Line(2);
    const Value last = me[v___last_element];
    if (last.IsUndefined() || !Call(f_weak_ref_alive, last) || Value(last)[v_ref] != element) {
        Invoke(me, v_reset);
        me[v___last_element] = Call(f_weak_ref_create, element);
    } else if (Value(element)[v___page] != me[v___last_page]) {
        Invoke(me, v_reset);
    }
    Line(3);
    me[v___last_page] = Value(element)[v___page];
    Line(4);
    if (carrySkip) {
        me[v___skip] = true;
        me[v___drawn_since_skip] = false;
    }
    return Return(result, me);
}

RValue* zv::textlib::Typist_SyncToSound(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_typist.sync_to_sound", s, o);
    ScriptArguments arguments(argc, args, 1);
    Value me = SelfValue();
    const Value instance = Value::Copy(arguments[0]);
    Line(1);
    if (instance < 400000) {
        Call(
            zvl_Script___vevizuri_error,
            "Cannot synchronise to a sound asset. Please provide a sound instance (as returned by audio_play_sound())"_k);
        return Return(result, Value());
    }
    Line(2);
    if (!Call(f_audio_is_playing, instance)) {
        Call(zvl_Script___vevizuri_error, "Sound instance "_k, instance,
             " is not playing\nCannot sync to a stopped sound instance"_k);
        return Return(result, Value());
    }
    Line(3);
    me[v___paused] = false;
    me[v___delay_paused] = false;
    Invoke(me, v___sync_reset);
    me[v___sync_started] = true;
    me[v___sync_instance] = instance;
    return Return(result, me);
}

RValue* zv::textlib::Typist_SyncReset(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_typist.__sync_reset", s, o);
    Value me = SelfValue();
    Line(1);
    me[v___sync_started] = false;
    me[v___sync_instance] = Value();
    me[v___sync_paused] = false;
    me[v___sync_pause_end] = kInfinity;
    return Return(result, Value());
}

// ---- in-text events ------------------------------------------------------------------------------

RValue* zv::textlib::Typist_ProcessEventStack(CInstance* s, CInstance* o, RValue* result, int argc,
                                              RValue** args) {
    Script script("__vevizuri_class_typist.__process_event_stack", s, o);
    ScriptArguments arguments(argc, args, 3);
    Value statics = Statics(Typist_ProcessEventStack);
    Value me = SelfValue();
    const Value max = Value::Copy(arguments[0]);
    const Value element = Value::Copy(arguments[1]);
    const Value scope = Value::Copy(arguments[2]);
    Line(1);
    StaticInit(statics, v__once, [&] {
        statics[v__typewriter_events_map] = Call(zvl_Script___vevizuri_get_typewriter_events_map);
    });
    Line(2);
    const int32_t count = Call(f_array_length, me[v___event_stack]).Int();
    for (int32_t i = 0; i < count; ++i) {
        // A handler may have restarted the typist, which empties the stack: read it each pass.
        Value stack = me[v___event_stack];
        if (Call(f_array_length, stack) < 1) break;
        Line(3);
        Value event = stack[0];
        Call(f_array_delete, stack, 0, 1);
        const Value position = me[v___per_line] ? event[v_line_index].Get() : event[v_character_index].Get();
        const Value name = event[v_name];
        Value data = event[v_data];
        Line(4);
        if (name == "pause"_k) {
            if ((me[v___skip] || me[v___sync_started]) && me[v___skip_paused]) continue;
            if (me[v___last_character] >= max && Call(f_array_length, me[v___event_stack]) == 0) {
                Call(zvl_Script___vevizuri_trace,
                     "Warning! Ignoring [pause] command before the end of a page"_k);
                continue;
            }
            me[v___paused] = true;
            return Return(result, false);
        }
        Line(5);
        if (name == "delay"_k) {
            if (me[v___skip] || me[v___ignore_delay] || me[v___sync_started]) continue;
            const Value duration = HasData(data) ? Call(f_real, data[0]) : Value(450);
            me[v___delay_paused] = true;
            me[v___delay_end] = BuiltinVariable("current_time") + duration;
            return Return(result, false);
        }
        Line(6);
        if (name == "sync"_k) {
            if (me[v___skip] || !me[v___sync_started]) continue;
            // A sync tag without its time has nothing to wait for.
            if (!HasData(data)) {
                Call(zvl_Script___vevizuri_trace, "Warning! [sync] command without a time ignored"_k);
                continue;
            }
            me[v___sync_paused] = true;
            me[v___sync_pause_end] = Call(f_real, data[0]);
            return Return(result, false);
        }
        Line(7);
        if (name == "speed"_k) {
            if (HasData(data)) me[v___inline_speed] = Call(f_real, data[0]);
            continue;
        }
        if (name == "/speed"_k) {
            me[v___inline_speed] = 1;
            continue;
        }
        Line(8);
        if (name == "__vevizuri_audio_playback__"_k) {
            if (!HasData(data)) continue;
            Value sound = data[0];
            if (Call(f_is_string, sound)) sound = Call(f_asset_get_index, sound);
            Call(f_audio_play_sound, sound, 1, false);
            continue;
        }
        Line(9);
        if (name == "__vevizuri_typist_sound__"_k) {
            Invoke(me, v_sound, Call(f_asset_get_index, data[1]), Call(f_real, data[2]),
                   Call(f_real, data[3]), Call(f_real, data[4]));
            continue;
        }
        Line(10);
        if (name == "__vevizuri_typist_sound_per_char__"_k) {
            const Value length = Call(f_array_length, data);
            if (length == 4)
                Invoke(me, v_sound_per_char, Call(f_asset_get_index, data[1]), Call(f_real, data[2]),
                       Call(f_real, data[3]));
            else if (length == 5)
                Invoke(me, v_sound_per_char, Call(f_asset_get_index, data[1]), Call(f_real, data[2]),
                       Call(f_real, data[3]), data[4]);
            continue;
        }
        Line(11);
        const Value handler = Call(f_ds_map_find_value, statics[v__typewriter_events_map], name);
        if (Call(f_is_method, handler) || (Call(f_is_real, handler) && Call(f_script_exists, handler))) {
            With(scope, [&] { CallGameFunction(handler, element, data, position); });
        } else {
            Call(zvl_Script___vevizuri_trace, "Warning! Event ["_k + name + "] not recognised"_k);
        }
    }
    return Return(result, true);
}

// ---- sounds and callbacks ------------------------------------------------------------------------

RValue* zv::textlib::Typist_PlaySound(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_typist.__play_sound", s, o);
    ScriptArguments arguments(argc, args, 2);
    Value me = SelfValue();
    const Value head = Value::Copy(arguments[0]);
    Line(1);
    Value sounds = me[v___sound_array];
    if (!Call(f_is_array, sounds) || Call(f_array_length, sounds) <= 0) return Return(result, Value());
    Line(2);
    const bool play = me[v___sound_per_char]
                          ? Call(f_floor, head + 0.0001) > Call(f_floor, me[v___last_audio_character])
                          : BuiltinVariable("current_time") >= me[v___sound_finish_time];
    if (!play) return Return(result, Value());
    Line(3);
    me[v___last_audio_character] = head;
    Value sound =
        sounds[Call(f_floor, Call(zvl_Script___vevizuri_random) * Call(f_array_length, sounds)).Int()];
    if (Call(f_is_string, sound))
        sound = Call(f_ds_map_find_value, Call(zvl_Script___vevizuri_get_external_sound_map), sound);
    if (sound.IsUndefined()) return Return(result, Value());
    Line(4);
    const Value instance = Call(f_audio_play_sound, sound, 0, false);
    Call(f_audio_sound_pitch, instance,
         Call(f_lerp, me[v___sound_pitch_min], me[v___sound_pitch_max], Call(zvl_Script___vevizuri_random)));
    Call(f_audio_sound_gain, instance, me[v___sound_gain], 0);
    Line(5);
    me[v___sound_finish_time] =
        BuiltinVariable("current_time") + 1000 * Call(f_audio_sound_length, instance) - me[v___sound_overlap];
    return Return(result, Value());
}

RValue* zv::textlib::Typist_ExecuteFunctionPerCharacter(CInstance* s, CInstance* o, RValue* result, int argc,
                                                        RValue** args) {
    Script script("__vevizuri_class_typist.__execute_function_per_character", s, o);
    ScriptArguments arguments(argc, args, 1);
    Value me = SelfValue();
    Line(1);
    CallGameFunction(me[v___function_per_char], Value::Copy(arguments[0]), me[v___last_character] - 1, me);
    return Return(result, Value());
}

RValue* zv::textlib::Typist_ExecuteFunctionOnComplete(CInstance* s, CInstance* o, RValue* result, int argc,
                                                      RValue** args) {
    Script script("__vevizuri_class_typist.__execute_function_on_complete", s, o);
    ScriptArguments arguments(argc, args, 1);
    Value me = SelfValue();
    Line(1);
    CallGameFunction(me[v___function_on_complete], Value::Copy(arguments[0]), me);
    return Return(result, Value());
}

// ---- the per-frame step --------------------------------------------------------------------------

namespace {

// The reveal moves on: each pass advances the head by at most one position and handles every
// position up to floor(head + epsilon), so a whole-number speed still reaches the page's end.
// Answers false when the tick must end at once (an event handler restarted the typist).
bool Advance(Value& me, const Value& element, const Value& scope, const Value& max, const Value& speed,
             Value& head) {
    Line(20);
    bool reached = false;
    const Value windows = me[v___window_array];
    Value remaining = me[v___skip] ? max - head : Call(f_min, max - head, speed);
    const Value epsilon = Call(f_math_get_epsilon);
    bool waiting = false;
    while (!waiting && remaining > 0) {
        Line(21);
        head = head + Call(f_min, 1, remaining);
        remaining = remaining - 1;
        while (!waiting && me[v___last_character] <= Call(f_floor, head + epsilon)) {
            Line(22);
            reached = true;
            const Value events =
                Invoke(element, v_get_events, me[v___last_character], Value(), me[v___per_line]);
            const int32_t count = Call(f_is_array, events) ? Call(f_array_length, events).Int() : 0;
            me[v___last_character] += 1;
            if (me[v___last_character] > 1) Invoke(me, v___execute_function_per_character, element);
            Line(23);
            for (int32_t i = 0; i < count; ++i) Call(f_array_push, me[v___event_stack], Value(events)[i]);
            if (!Invoke(me, v___process_event_stack, max, element, scope)) {
                head = me[v___last_character] - 1;
                waiting = true;
            }
            if (me[v___window_array] != windows) return false;
        }
    }
    Line(24);
    if (reached) {
        if (me[v___last_character] <= max)
            Invoke(me, v___play_sound, head, 0);
        else
            Invoke(me, v___execute_function_on_complete, scope);
    }
    return true;
}

// Waits of a revealing typist; true while the reveal stands still this tick.
bool Waiting(Value& me, const Value& element, const Value& scope, const Value& max) {
    Line(10);
    if (me[v___paused]) return true;
    Line(11);
    if (me[v___delay_paused]) {
        if (BuiltinVariable("current_time") > me[v___delay_end] || me[v___ignore_delay]) {
            me[v___delay_paused] = false;
            Typist_OpenWindowAtHead(me);
        } else {
            return true;
        }
    } else if (me[v___sync_started]) {
        Line(12);
        if (Call(f_audio_is_paused, me[v___sync_instance])) return true;
        if (me[v___sync_paused]) {
            if (Call(f_audio_sound_get_track_position, me[v___sync_instance]) > me[v___sync_pause_end]) {
                me[v___sync_paused] = false;
                Typist_OpenWindowAtHead(me);
            } else {
                return true;
            }
        }
    }
    Line(13);
    return Call(f_array_length, me[v___event_stack]) >= 1 &&
           !Invoke(me, v___process_event_stack, max, element, scope);
}

}  // namespace

RValue* zv::textlib::Typist_Tick(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_typist.__tick", s, o);
    ScriptArguments arguments(argc, args, 2);
    Value me = SelfValue();
    const Value element = Value::Copy(arguments[0]);
    Line(1);
    const Value scope =
        me[v___function_scope].Get().IsUndefined() ? Value::Copy(arguments[1]) : me[v___function_scope].Get();
    Line(2);
    Invoke(me, v___associate, element);
    if (me[v___skip]) me[v___drawn_since_skip] = true;
    Line(3);
    const Value frames = me[v___vevizuri_state].Get()[v___frames];
    if (!(me[v___last_tick_frame] < frames)) return Return(result, Value());
    me[v___last_tick_frame] = frames;
    Line(4);
    if (me[v___in].Get().IsUndefined()) return Return(result, Value());
    Line(5);
    if (me[v___sync_started] &&
        (me[v___sync_instance].Get().IsUndefined() || !Call(f_audio_is_playing, me[v___sync_instance])))
        Invoke(me, v___sync_reset);
    Line(6);
    const Value speed = me[v___speed] * me[v___inline_speed] * (BuiltinVariable("delta_time") / 16666.0);
    Value windows = me[v___window_array];
    Value head = windows[me[v___window_index].Get().Int()];
    Line(7);
    const Value model = Typist_ElementModel(me);
    if (!Call(f_is_struct, model)) return Return(result, Value());
    Value pages = Invoke(model, v___get_page_array);
    if (!Call(f_is_array, pages) || Call(f_array_length, pages) == 0) return Return(result, Value());
    // A page past the model's pages (the element's text was replaced by a shorter one since the
    // typist last saw it) has nothing to reveal: the element has moved to its last page by now, and
    // the next tick starts the typist over on that page.
    if (Call(f_array_length, pages) <= me[v___last_page]) return Return(result, Value());
    Value page = pages[me[v___last_page].Get().Int()];
    const Value max = Typist_PageLength(me, page);
    Line(8);
    if (me[v___in]) {
        if (!Waiting(me, element, scope, max)) {
            if (!Advance(me, element, scope, max, speed, head)) return Return(result, Value());
            windows[me[v___window_index].Get().Int()] = head;
        }
    } else {
        Line(9);
        windows[me[v___window_index].Get().Int()] = me[v___skip] ? max : Call(f_min, head + speed, max);
    }
    Line(14);
    for (int32_t w = 0; w < 3; ++w) {
        const Value windowHead = windows[2 * w];
        windows[2 * w + 1] = me[v___skip] ? windowHead : Call(f_min, windows[2 * w + 1] + speed, windowHead);
    }
    return Return(result, Value());
}
