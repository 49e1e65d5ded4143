// The library's shared objects behind argument-less getters: made on the first call, the same
// object on every later call, never destroyed.
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {
Value NewMap() {
    return Call(f_ds_map_create);
}
}  // namespace

RValue* zvl_Script___vevizuri_get_state(CInstance* s, CInstance* o, RValue* r, int, RValue**) {
    return Getter(__func__, zvl_Script___vevizuri_get_state, s, o, r, v__struct, [] {
        Value state = Value::Struct();
        state[v___frames] = 0;
        state[v___default_font] = "vevizuri_fallback_font"_k;
        state[v___blink_on_duration] = 50;
        state[v___blink_off_duration] = 50;
        state[v___blink_time_offset] = 0;
        state[v___standard_anim_desync] = false;
        state[v___standard_anim_desync_to_default] = false;
        state[v___standard_anim_default] = false;
        state[v___msdf_anim_desync] = false;
        state[v___msdf_anim_desync_to_default] = false;
        state[v___msdf_anim_default] = false;
        state[v___msdf_thickness_offset] = 0;
        state[v___markdown_styles_struct] = Value::Struct();
        return state;
    });
}

RValue* zvl_Script___vevizuri_get_macros_map(CInstance* s, CInstance* o, RValue* r, int, RValue**) {
    return Getter(__func__, zvl_Script___vevizuri_get_macros_map, s, o, r, v__map, NewMap);
}

RValue* zvl_Script___vevizuri_get_anim_properties(CInstance* s, CInstance* o, RValue* r, int, RValue**) {
    return Getter(__func__, zvl_Script___vevizuri_get_anim_properties, s, o, r, v__array,
                  [] { return Call(f_array_create, 21, Value()); });
}

RValue* zvl_Script___vevizuri_get_buffer_a(CInstance* s, CInstance* o, RValue* r, int, RValue**) {
    return Getter(__func__, zvl_Script___vevizuri_get_buffer_a, s, o, r, v__buffer,
                  [] { return Call(f_buffer_create, 1024, 1, 1); });
}

RValue* zvl_Script___vevizuri_get_buffer_b(CInstance* s, CInstance* o, RValue* r, int, RValue**) {
    return Getter(__func__, zvl_Script___vevizuri_get_buffer_b, s, o, r, v__buffer,
                  [] { return Call(f_buffer_create, 1024, 1, 1); });
}

RValue* zvl_Script___vevizuri_get_effects_map(CInstance* s, CInstance* o, RValue* r, int, RValue**) {
    return Getter(__func__, zvl_Script___vevizuri_get_effects_map, s, o, r, v__map, NewMap);
}

RValue* zvl_Script___vevizuri_get_effects_slash_map(CInstance* s, CInstance* o, RValue* r, int, RValue**) {
    return Getter(__func__, zvl_Script___vevizuri_get_effects_slash_map, s, o, r, v__map, NewMap);
}

RValue* zvl_Script___vevizuri_get_external_sound_map(CInstance* s, CInstance* o, RValue* r, int, RValue**) {
    return Getter(__func__, zvl_Script___vevizuri_get_external_sound_map, s, o, r, v__map, NewMap);
}

RValue* zvl_Script___vevizuri_get_font_data_map(CInstance* s, CInstance* o, RValue* r, int, RValue**) {
    return Getter(__func__, zvl_Script___vevizuri_get_font_data_map, s, o, r, v__map, NewMap);
}

RValue* zvl_Script___vevizuri_get_krutidev_lookup_map(CInstance* s, CInstance* o, RValue* r, int, RValue**) {
    return Getter(__func__, zvl_Script___vevizuri_get_krutidev_lookup_map, s, o, r, v__map, NewMap);
}

RValue* zvl_Script___vevizuri_get_krutidev_matra_lookup_map(CInstance* s, CInstance* o, RValue* r, int,
                                                            RValue**) {
    return Getter(__func__, zvl_Script___vevizuri_get_krutidev_matra_lookup_map, s, o, r, v__map, NewMap);
}

RValue* zvl_Script___vevizuri_get_typewriter_events_map(CInstance* s, CInstance* o, RValue* r, int,
                                                        RValue**) {
    return Getter(__func__, zvl_Script___vevizuri_get_typewriter_events_map, s, o, r, v__map, NewMap);
}

// The cache's dictionaries are structs used as string-keyed maps, read and written by name.
RValue* zvl_Script___vevizuri_get_cache_state(CInstance* s, CInstance* o, RValue* r, int, RValue**) {
    return Getter(__func__, zvl_Script___vevizuri_get_cache_state, s, o, r, v__struct, [] {
        Value cache = Value::Struct();
        cache[v___mcache_dict] = Value::Struct();
        cache[v___mcache_name_array] = Value::Array({});
        cache[v___ecache_dict] = Value::Struct();
        cache[v___ecache_array] = Value::Array({});
        cache[v___ecache_name_array] = Value::Array({});
        cache[v___gc_vbuff_refs] = Value::Array({});
        cache[v___gc_vbuff_ids] = Value::Array({});
        return cache;
    });
}

RValue* zvl_Script___vevizuri_typewrite_events_map_initialize(CInstance* s, CInstance* o, RValue* result, int,
                                                              RValue**) {
    Script script(__func__, s, o);
    Line(1);
    const Value map = Call(zvl_Script___vevizuri_get_typewriter_events_map);
    for (const Value* name : {&"pause"_k, &"delay"_k, &"sync"_k, &"speed"_k, &"/speed"_k})
        Call(f_ds_map_set, map, *name, Value());
    return Return(result, Value());
}
