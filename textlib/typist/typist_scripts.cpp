// The public scripts around typists: making one, registering the game's typist events, and the two
// scripts of the older interface that now only say where their function went.
#include "textlib/support/script_file.h"
#include "textlib/textlib_functions.h"
#include "textlib/typist/typist.h"

using namespace zv;
using namespace zv::textlib;

RValue* zvl_Script_vevizuri_typist(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 1);
    Line(1);
    Value perLine = Value::Copy(arguments[0]);
    if (perLine.IsUndefined()) perLine = false;
    Line(2);
    return Return(result, New(zvl_Script___vevizuri_class_typist, "__vevizuri_class_typist", perLine));
}

RValue* zvl_Script_vevizuri_typists_add_event(CInstance* s, CInstance* o, RValue* result, int argc,
                                              RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 2);
    const Value name = Value::Copy(arguments[0]);
    const Value function = Value::Copy(arguments[1]);
    Line(1);
    Call(zvl_Script___vevizuri_initialize);
    Line(2);
    if (!Call(f_is_string, name)) {
        Call(zvl_Script___vevizuri_error, "Event names should be strings.\n(Input to script was \""_k, name,
             "\")"_k);
        return Return(result, Value());
    }
    Line(3);
    if (!Call(f_is_method, function)) {
        if (!Call(f_is_real, function)) {
            Call(zvl_Script___vevizuri_error, "Invalid function provided\n(Input datatype was \""_k,
                 Call(f_typeof, function), "\")"_k);
            return Return(result, Value());
        }
        if (!Call(f_script_exists, function)) {
            Call(zvl_Script___vevizuri_error, "Script with asset index "_k, function, " doesn't exist\n "_k);
            return Return(result, Value());
        }
    }
    Line(4);
    if (Call(f_variable_struct_exists, Call(zvl_Script___vevizuri_config_colours), name)) {
        Call(zvl_Script___vevizuri_trace,
             "Warning! Event name \""_k + name + "\" has already been defined as a colour"_k);
        return Return(result, Value());
    }
    if (Call(f_ds_map_exists, Call(zvl_Script___vevizuri_get_effects_map), name)) {
        Call(zvl_Script___vevizuri_trace,
             "Warning! Event name \""_k + name + "\" has already been defined as an effect"_k);
        return Return(result, Value());
    }
    if (Call(f_ds_map_exists, Call(zvl_Script___vevizuri_get_macros_map), name)) {
        Call(zvl_Script___vevizuri_trace,
             "Warning! Macro name \""_k + name + "\" has already been defined as a macro"_k);
        return Return(result, Value());
    }
    Line(5);
    const Value events = Call(zvl_Script___vevizuri_get_typewriter_events_map);
    const Value old = Call(f_ds_map_find_value, events, name);
    if (!old.IsUndefined()) {
        if (Call(f_is_numeric, old) && old < 0) {
            Call(zvl_Script___vevizuri_trace,
                 "Warning! Overwriting event ["_k + name + "] tied to <invalid script>"_k);
        } else {
            const Value tiedTo = Call(f_is_method, old) ? Call(f_string, old) : Call(f_script_get_name, old);
            Call(zvl_Script___vevizuri_trace,
                 "Warning! Overwriting event ["_k + name + "] tied to \""_k + tiedTo + "\""_k);
        }
    }
    Line(6);
    Call(f_ds_map_set, events, name, function);
    return Return(result, Value());
}

RValue* zvl_Script_vevizuri_typewriter_add_character_delay(CInstance* s, CInstance* o, RValue* result, int,
                                                           RValue**) {
    Script script(__func__, s, o);
    Line(1);
    Call(
        zvl_Script___vevizuri_error,
        "vevizuri_typewriter_add_character_delay() has been moved to a typist method\nPlease use <typist>.character_delay_add() instead\nAdditioanlly, VEVIZURI_ALLOW_GLYPH_DATA_GETTER must be set to <true> to use per-character delay"_k);
    return Return(result, Value());
}

RValue* zvl_Script_vevizuri_typewriter_add_event(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script(__func__, s, o);
    Line(1);
    Call(zvl_Script___vevizuri_error,
         "vevizuri_typewriter_add_event() has been replaced by vevizuri_typists_add_event()"_k);
    return Return(result, Value());
}

ZV_TEXTLIB_FILE_INITIALISER(vevizuri_typist, ZV_TEXTLIB_BINDING(vevizuri_typist))
ZV_TEXTLIB_FILE_INITIALISER(vevizuri_typists_add_event, ZV_TEXTLIB_BINDING(vevizuri_typists_add_event))
ZV_TEXTLIB_FILE_INITIALISER(vevizuri_typewriter_add_character_delay,
                            ZV_TEXTLIB_BINDING(vevizuri_typewriter_add_character_delay))
ZV_TEXTLIB_FILE_INITIALISER(vevizuri_typewriter_add_event, ZV_TEXTLIB_BINDING(vevizuri_typewriter_add_event))
