// The names markup may use: macros bound to functions, named colours and sound aliases.
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/support/script_file.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {

Value ColourStatic(Value& statics) {
    StaticInit(statics, v__once,
               [&] { statics[v__colourDict] = Call(zvl_Script___vevizuri_config_colours); });
    return statics[v__colourDict];
}

}  // namespace

RValue* zvl_Script_vevizuri_add_macro(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 2);
    const Value name = Value::Copy(arguments[0]);
    const Value function = Value::Copy(arguments[1]);
    Line(1);
    Call(zvl_Script___vevizuri_initialize);
    Line(2);
    if (!Call(f_is_string, name)) {
        Call(zvl_Script___vevizuri_error, "Macro names should be strings.\n(Input to script was \""_k, name,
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
            Call(zvl_Script___vevizuri_error, "Script with asset index "_k, function, " doesn't exist\n "_k,
                 false);
            return Return(result, Value());
        }
    }
    Line(4);
    if (Call(f_variable_struct_exists, Call(zvl_Script___vevizuri_config_colours), name)) {
        Call(zvl_Script___vevizuri_trace,
             "Warning! Macro name \""_k + name + "\" has already been defined as a colour"_k);
        return Return(result, Value());
    }
    Line(5);
    if (Call(f_ds_map_exists, Call(zvl_Script___vevizuri_get_effects_map), name)) {
        Call(zvl_Script___vevizuri_trace,
             "Warning! Macro name \""_k + name + "\" has already been defined as an effect"_k);
        return Return(result, Value());
    }
    Line(6);
    if (Call(f_ds_map_exists, Call(zvl_Script___vevizuri_get_typewriter_events_map), name)) {
        Call(zvl_Script___vevizuri_trace,
             "Warning! Macro name \""_k + name + "\" has already been defined as a typist event"_k);
        return Return(result, Value());
    }
    Line(7);
    const Value macros = Call(zvl_Script___vevizuri_get_macros_map);
    const Value old = Call(f_ds_map_find_value, macros, name);
    if (!old.IsUndefined()) {
        const Value tiedTo = Call(f_is_method, old) ? Call(f_string, old) : Call(f_script_get_name, old);
        Call(zvl_Script___vevizuri_trace,
             "Warning! Overwriting event ["_k + name + "] tied to \""_k + tiedTo + "\""_k);
    }
    Line(8);
    Call(f_ds_map_set, macros, name, function);
    return Return(result, Value());
}

RValue* zvl_Script_vevizuri_color_get(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 1);
    Value statics = Statics(zvl_Script_vevizuri_color_get);
    Line(1);
    return Return(result, Call(f_variable_struct_get, ColourStatic(statics), arguments[0]));
}

// Cached text is laid out again, so that it shows the changed colour.
RValue* zvl_Script_vevizuri_color_set(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 2);
    Value statics = Statics(zvl_Script_vevizuri_color_set);
    const Value colours = ColourStatic(statics);
    const Value name = Value::Copy(arguments[0]);
    const Value colour = Value::Copy(arguments[1]);
    Line(1);
    if (colour == Value()) {
        if (Call(f_variable_struct_exists, colours, name)) {
            Call(f_variable_struct_remove, colours, name);
            Call(zvl_Script_vevizuri_refresh_everything);
        }
        return Return(result, Value());
    }
    Line(2);
    if (!Call(f_is_numeric, colour)) {
        Call(zvl_Script___vevizuri_error, "Colour values should be 24-bit BGR values"_k);
        return Return(result, Value());
    }
    Line(3);
    if (Call(f_variable_struct_get, colours, name) != colour) {
        Call(f_variable_struct_set, colours, name, colour);
        Call(zvl_Script_vevizuri_refresh_everything);
    }
    return Return(result, Value());
}

RValue* zvl_Script_vevizuri_external_sound_add(CInstance* s, CInstance* o, RValue* result, int argc,
                                               RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 2);
    const Value sound = Value::Copy(arguments[0]);
    const Value alias = Value::Copy(arguments[1]);
    Line(1);
    const Value sounds = Call(zvl_Script___vevizuri_get_external_sound_map);
    Line(2);
    if (Call(f_ds_map_exists, sounds, alias)) {
        Call(zvl_Script___vevizuri_error, "External sound alias \""_k, alias, "\" already exists"_k);
        return Return(result, Value());
    }
    Line(3);
    if (!Call(f_audio_exists, sound)) {
        Call(zvl_Script___vevizuri_error, "Audio asset "_k, sound, " could not be found"_k);
        return Return(result, Value());
    }
    Line(4);
    Call(f_ds_map_set, sounds, alias, sound);
    return Return(result, Value());
}

RValue* zvl_Script_vevizuri_external_sound_remove(CInstance* s, CInstance* o, RValue* result, int argc,
                                                  RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 1);
    Line(1);
    Call(f_ds_map_delete, Call(zvl_Script___vevizuri_get_external_sound_map), arguments[0]);
    return Return(result, Value());
}

RValue* zvl_Script_vevizuri_external_sound_exists(CInstance* s, CInstance* o, RValue* result, int argc,
                                                  RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 1);
    Line(1);
    return Return(result,
                  Call(f_ds_map_exists, Call(zvl_Script___vevizuri_get_external_sound_map), arguments[0]));
}

ZV_TEXTLIB_FILE_INITIALISER(vevizuri_add_macro, ZV_TEXTLIB_BINDING(vevizuri_add_macro))
ZV_TEXTLIB_FILE_INITIALISER(vevizuri_color_get, ZV_TEXTLIB_BINDING(vevizuri_color_get))
ZV_TEXTLIB_FILE_INITIALISER(vevizuri_color_set, ZV_TEXTLIB_BINDING(vevizuri_color_set))
ZV_TEXTLIB_FILE_INITIALISER(vevizuri_external_sound_add, ZV_TEXTLIB_BINDING(vevizuri_external_sound_add))
ZV_TEXTLIB_FILE_INITIALISER(vevizuri_external_sound_remove,
                            ZV_TEXTLIB_BINDING(vevizuri_external_sound_remove))
ZV_TEXTLIB_FILE_INITIALISER(vevizuri_external_sound_exists,
                            ZV_TEXTLIB_BINDING(vevizuri_external_sound_exists))
