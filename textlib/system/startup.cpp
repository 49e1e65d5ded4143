// The library's one-time start-up, the system file's initialiser, and the per-frame upkeep.
#include <algorithm>
#include <cmath>

#include "runner/core/exception/try_scope.h"
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {

// The per-frame callback: function () { __vevizuri_tick(); }
RValue* TickCallback(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_initialize.anon_tick", s, o);
    Line(1);
    Call(zvl_Script___vevizuri_tick);
    return Return(result, Value());
}

}  // namespace

RValue* zvl_Script___vevizuri_initialize(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script(__func__, s, o);
    Value statics = Statics(zvl_Script___vevizuri_initialize);
    Line(1);
    if (!statics[v__initialized].Get().IsUndefined()) return Return(result, Value());
    statics[v__initialized] = true;
    Line(2);
    Call(zvl_Script___vevizuri_trace,
         "Welcome to Vevizuri, the text library that draws this game's words! "_k
         "This is version 8.7.0, 2023-03-13"_k);
    Line(3);
    Call(zvl_Script___vevizuri_trace,
         "Verbose mode is off, set VEVIZURI_VERBOSE to <true> to see more information"_k);
    Line(4);
    {
        ScriptTry guard;
        try {
            const Value callback = MethodOf(TickCallback);
            const Value source = Call(f_time_source_create, 0, 1, 1, callback, Value::Array({}), -1);
            Call(f_time_source_start, source);
        } catch (const KKZVLException& e) {
            Value caught;
            guard.Catch(e, caught.raw());
            Call(zvl_Script___vevizuri_trace, caught);
            Call(zvl_Script___vevizuri_error, "Versions earlier than Zorvant 2022 LTS are not supported"_k);
        }
    }
    Line(5);
    Call(zvl_Script___vevizuri_get_font_directory);
    Call(zvl_Script___vevizuri_get_state);
    Call(zvl_Script___vevizuri_get_generator_state);
    Call(zvl_Script___vevizuri_glyph_data_initialize);
    Call(zvl_Script___vevizuri_get_font_data_map);
    Call(zvl_Script___vevizuri_config_colours);
    Call(zvl_Script___vevizuri_get_buffer_a);
    Call(zvl_Script___vevizuri_get_buffer_b);
    Call(zvl_Script___vevizuri_get_anim_properties);
    Call(zvl_Script___vevizuri_effects_maps_initialize);
    Call(zvl_Script___vevizuri_typewrite_events_map_initialize);
    Call(zvl_Script___vevizuri_krutidev_lookup_map_initialize);
    Call(zvl_Script___vevizuri_krutidev_matra_lookup_map_initialize);
    Call(zvl_Script_vevizuri_anim_reset);
    return Return(result, Value());
}

RValue* zvl_GlobalScript___vevizuri_system(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script(__func__, s, o);
    Line(1);
    Call(zvl_Script___vevizuri_initialize);
    Line(2);
    Call(zvl_Script___vevizuri_font_add_all_from_project);
    Line(3);
    BindGlobals({
        {"__vevizuri_initialize", zvl_Script___vevizuri_initialize},
        {"__vevizuri_trace", zvl_Script___vevizuri_trace},
        {"__vevizuri_loud", zvl_Script___vevizuri_loud},
        {"__vevizuri_error", zvl_Script___vevizuri_error},
        {"__vevizuri_get_font_directory", zvl_Script___vevizuri_get_font_directory},
        {"__vevizuri_get_font_data", zvl_Script___vevizuri_get_font_data},
        {"__vevizuri_process_colour", zvl_Script___vevizuri_process_colour},
        {"__vevizuri_random", zvl_Script___vevizuri_random},
        {"__vevizuri_array_find_index", zvl_Script___vevizuri_array_find_index},
        {"__vevizuri_asset_is_krutidev", zvl_Script___vevizuri_asset_is_krutidev},
        {"__vevizuri_buffer_read_unicode", zvl_Script___vevizuri_buffer_read_unicode},
        {"__vevizuri_buffer_peek_unicode", zvl_Script___vevizuri_buffer_peek_unicode},
        {"__vevizuri_buffer_write_unicode", zvl_Script___vevizuri_buffer_write_unicode},
        {"__vevizuri_image_speed_get", zvl_Script___vevizuri_image_speed_get},
        {"__vevizuri_matrix_inverse", zvl_Script___vevizuri_matrix_inverse},
    });
    return Return(result, Value());
}

// ---- per-frame upkeep ----------------------------------------------------------------------------

namespace {

// One round-robin pass: max(3, ceil(sqrt(L))) visits walking the list downwards from the cursor,
// wrapping at 0; visit(index) may delete the entry at index.
template <class Visit>
void RoundRobin(Value& statics, const CompiledNameEntry& cursorName, const Value& list, Visit visit) {
    const int32_t length = Call(f_array_length, list).Int();
    double cursor = std::min(statics[cursorName].Real(), static_cast<double>(length));
    const int32_t budget =
        std::max(3, static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(length)))));
    for (int32_t i = 0; i < budget; ++i) {
        cursor -= 1;
        if (cursor < 0) {
            cursor += Call(f_array_length, list).Real();
            if (cursor < 0) {
                cursor = 0;
                break;
            }
        }
        visit(static_cast<int32_t>(cursor));
    }
    statics[cursorName] = cursor;
}

// A name whose dictionary entry is missing or dead leaves the dictionary and the name list.
void PruneName(const Value& dict, Value& names, int32_t index) {
    const Value name = names[index];
    const Value entry = Call(f_variable_struct_get, dict, CacheKey(name));
    if (entry.IsUndefined() || !Call(f_weak_ref_alive, entry)) {
        Call(f_variable_struct_remove, dict, CacheKey(name));
        Call(f_array_delete, names, index, 1);
    }
}

}  // namespace

RValue* zvl_Script___vevizuri_tick(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script(__func__, s, o);
    Value statics = Statics(zvl_Script___vevizuri_tick);
    Line(1);
    StaticInit(statics, v__once, [&] {
        statics[v__vevizuri_state] = Call(zvl_Script___vevizuri_get_state);
        statics[v__cache_state] = Call(zvl_Script___vevizuri_get_cache_state);
        Value cache = statics[v__cache_state];
        statics[v__ecache_list_index] = 0;
        statics[v__ecache_name_index] = 0;
        statics[v__ecache_array] = cache[v___ecache_array];
        statics[v__ecache_dict] = cache[v___ecache_dict];
        statics[v__ecache_name_array] = cache[v___ecache_name_array];
        statics[v__mcache_name_index] = 0;
        statics[v__mcache_dict] = cache[v___mcache_dict];
        statics[v__mcache_name_array] = cache[v___mcache_name_array];
        statics[v__vbuff_index] = 0;
        statics[v__gc_vbuff_refs] = cache[v___gc_vbuff_refs];
        statics[v__gc_vbuff_ids] = cache[v___gc_vbuff_ids];
        statics[v__os_is_paused] = Value();
    });
    Value state = statics[v__vevizuri_state];
    Line(2);
    ++state[v___frames];
    const Value frame = state[v___frames];
    Line(3);
    if (Call(f_os_is_paused) != statics[v__os_is_paused]) {
        statics[v__os_is_paused] = Call(f_os_is_paused);
        state[v___standard_anim_desync] = true;
        state[v___standard_anim_desync_to_default] = true;
        state[v___msdf_anim_desync] = true;
        state[v___msdf_anim_desync_to_default] = true;
    }
    Line(4);
    Value elements = statics[v__ecache_array];
    const Value elementDict = statics[v__ecache_dict];
    RoundRobin(statics, v__ecache_list_index, elements, [&](int32_t i) {
        Value element = elements[i];
        if (element[v___last_drawn] + 10 < frame) {
            Call(f_array_delete, elements, i, 1);
            Call(f_variable_struct_remove, elementDict, CacheKey(element[v___cache_name]));
        }
    });
    Line(5);
    Value elementNames = statics[v__ecache_name_array];
    RoundRobin(statics, v__ecache_name_index, elementNames,
               [&](int32_t i) { PruneName(elementDict, elementNames, i); });
    Line(6);
    Value modelNames = statics[v__mcache_name_array];
    const Value modelDict = statics[v__mcache_dict];
    RoundRobin(statics, v__mcache_name_index, modelNames,
               [&](int32_t i) { PruneName(modelDict, modelNames, i); });
    Line(7);
    Value refs = statics[v__gc_vbuff_refs];
    Value ids = statics[v__gc_vbuff_ids];
    RoundRobin(statics, v__vbuff_index, refs, [&](int32_t i) {
        if (!Call(f_weak_ref_alive, refs[i])) {
            Call(f_vertex_delete_buffer, ids[i]);
            Call(f_array_delete, refs, i, 1);
            Call(f_array_delete, ids, i, 1);
        }
    });
    return Return(result, Value());
}
