// Public scripts over the whole cache: laying every cached text out again, throwing every cache away,
// and the library-wide thickness offset of MSDF text.
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/support/script_file.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {

// Empties a struct in place: holders of a reference to it see it empty.
void RemoveAllMembers(Value dict) {
    Value names = Call(f_variable_struct_get_names, dict);
    const int32_t n = Call(f_array_length, names).Int();
    for (int32_t i = 0; i < n; ++i) Call(f_variable_struct_remove, dict, names[i]);
}

// The models of the model cache whose weak references still reach them.
Value LiveModels(const Value& dict) {
    Value names = Call(f_variable_struct_get_names, dict);
    Value live = Value::Array({});
    const int32_t n = Call(f_array_length, names).Int();
    for (int32_t i = 0; i < n; ++i) {
        const Value weak = Call(f_variable_struct_get, dict, names[i]);
        if (!weak.IsUndefined() && Call(f_weak_ref_alive, weak)) Call(f_array_push, live, weak[v_ref]);
    }
    return live;
}

}  // namespace

RValue* zvl_Script_vevizuri_refresh_everything(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script(__func__, s, o);
    Line(1);
    Value cache = Call(zvl_Script___vevizuri_get_cache_state);
    // The models alive now: one whose elements have left the element cache is refreshed by none of
    // them, yet a new element of the same text and font name would take it up, laid out in the
    // fonts as they were (a text drawn at the old size or in the old language's face for good).
    Value before = LiveModels(cache[v___mcache_dict]);
    Line(2);
    Value elements = cache[v___ecache_array];
    const int32_t n = Call(f_array_length, elements).Int();
    Line(3);
    for (int32_t i = 0; i < n; ++i) Invoke(elements[i], v_refresh);
    // What the elements did not lay out again goes, to be built afresh when next drawn.
    const int32_t stale = Call(f_array_length, before).Int();
    for (int32_t i = 0; i < stale; ++i)
        if (before[i].Get()[v___flushed] != true) Invoke(before[i], v___flush);
    return Return(result, Value());
}

RValue* zvl_Script_vevizuri_msdf_thickness_offset(CInstance* s, CInstance* o, RValue* result, int argc,
                                                  RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 1);
    Value statics = Statics(zvl_Script_vevizuri_msdf_thickness_offset);
    Line(1);
    if (statics[v__vevizuri_state].Get().IsUndefined())
        statics[v__vevizuri_state] = Call(zvl_Script___vevizuri_get_state);
    Line(2);
    statics[v__vevizuri_state].Get()[v___msdf_thickness_offset] = Value::Copy(arguments[0]);
    return Return(result, Value());
}

RValue* zvl_Script_vevizuri_flush_everything(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script(__func__, s, o);
    Value cache = Call(zvl_Script___vevizuri_get_cache_state);
    Line(1);
    Value elements = cache[v___ecache_array];
    const int32_t elementCount = Call(f_array_length, elements).Int();
    for (int32_t i = 0; i < elementCount; ++i) elements[i].Get()[v___flushed] = true;
    Line(2);
    // Pages still alive release their own buffers (and their entries), so that no buffer is deleted
    // twice when such a page is flushed later; what is left belongs to collected pages.
    Value refs = cache[v___gc_vbuff_refs];
    Value ids = cache[v___gc_vbuff_ids];
    Value livePages = Value::Array({});
    const int32_t refCount = Call(f_array_length, refs).Int();
    for (int32_t i = 0; i < refCount; ++i)
        if (Call(f_weak_ref_alive, refs[i])) Call(f_array_push, livePages, refs[i].Get()[v_ref]);
    const int32_t liveCount = Call(f_array_length, livePages).Int();
    for (int32_t i = 0; i < liveCount; ++i) Invoke(livePages[i], v___flush);
    const int32_t idCount = Call(f_array_length, ids).Int();
    for (int32_t i = 0; i < idCount; ++i) Call(f_vertex_delete_buffer, ids[i]);
    Line(3);
    RemoveAllMembers(cache[v___ecache_dict]);
    Line(4);
    Call(f_array_resize, cache[v___ecache_name_array], 0);
    Call(f_array_resize, elements, 0);
    Line(5);
    RemoveAllMembers(cache[v___mcache_dict]);
    Line(6);
    Call(f_array_resize, cache[v___mcache_name_array], 0);
    Line(7);
    Call(f_array_resize, refs, 0);
    Call(f_array_resize, ids, 0);
    return Return(result, Value());
}

ZV_TEXTLIB_FILE_INITIALISER(vevizuri_refresh_everything, ZV_TEXTLIB_BINDING(vevizuri_refresh_everything))
ZV_TEXTLIB_FILE_INITIALISER(vevizuri_msdf_thickness_offset,
                            ZV_TEXTLIB_BINDING(vevizuri_msdf_thickness_offset))
ZV_TEXTLIB_FILE_INITIALISER(vevizuri_flush_everything, ZV_TEXTLIB_BINDING(vevizuri_flush_everything))
