// The text model: one marked-up string laid out once, under one set of layout settings, as pages of
// vertex buffers; shared by cache name through the model cache, which holds it only weakly.
#include "textlib/model/model.h"

#include "textlib/support/script_file.h"
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {

// All layouts share one generator state, so a build may not start while another runs (a macro that
// draws text would otherwise reset the scratch grids under the build that called it).
int32_t g_buildsUnderway = 0;

class BuildUnderway {
  public:
    BuildUnderway() { ++g_buildsUnderway; }
    ~BuildUnderway() { --g_buildsUnderway; }
    BuildUnderway(const BuildUnderway&) = delete;
    BuildUnderway& operator=(const BuildUnderway&) = delete;
};

RValue* Model_Submit(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_model.__submit", s, o);
    ScriptArguments arguments(argc, args, 3);
    Value me = SelfValue();
    Line(1);
    if (me[v___flushed]) return Return(result, Value());
    Line(2);
    Value pages = me[v___pages_array];
    Value page = pages[Value::Copy(arguments[0]).Int()];
    Line(3);
    const bool doubleDraw = (me[v___has_arabic] || me[v___has_thai]) && Value::Copy(arguments[2]);
    Invoke(page, v___submit, Value::Copy(arguments[1]), doubleDraw);
    return Return(result, Value());
}

RValue* Model_Freeze(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_model.__freeze", s, o);
    Value me = SelfValue();
    Line(1);
    if (me[v___frozen] != true) {
        Line(2);
        Value pages = me[v___pages_array];
        for (int32_t i = 0; i < me[v___pages]; ++i) Invoke(pages[i], v___freeze);
        Line(3);
        me[v___frozen] = true;
    }
    return Return(result, Value());
}

RValue* Model_Flush(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_model.__flush", s, o);
    Value me = SelfValue();
    Line(1);
    if (me[v___flushed]) return Return(result, Value());
    Line(2);
    Invoke(me, v___reset);
    // The name stays in the name array; the per-frame upkeep removes it.
    Line(3);
    Call(f_variable_struct_remove, me[v___mcache_dict], CacheKey(me[v___cache_name]));
    Line(4);
    me[v___flushed] = true;
    return Return(result, Value());
}

RValue* Model_Reset(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_model.__reset", s, o);
    Value me = SelfValue();
    Line(1);
    Value pages = me[v___pages_array];
    for (int32_t i = 0; i < me[v___pages]; ++i) Invoke(pages[i], v___flush);
    Line(2);
    me[v___pages] = 0;
    me[v___width] = 0;
    me[v___height] = 0;
    me[v___min_x] = 0;
    me[v___min_y] = 0;
    me[v___max_x] = 0;
    me[v___max_y] = 0;
    me[v___valign] = Value();
    me[v___fit_scale] = 1;
    me[v___pages_array] = Value::Array({});
    return Return(result, Value());
}

RValue* Model_NewPage(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_model.__new_page", s, o);
    Value me = SelfValue();
    Line(1);
    const Value page = New(zvl_Script___vevizuri_class_page, "__vevizuri_class_page");
    Line(2);
    Call(f_array_push, me[v___pages_array], page);
    Line(3);
    me[v___pages] += 1;
    return Return(result, page);
}

RValue* Model_FinalizeVertexBuffers(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_model.__finalize_vertex_buffers", s, o);
    ScriptArguments arguments(argc, args, 1);
    Value me = SelfValue();
    Line(1);
    Value pages = me[v___pages_array];
    for (int32_t i = 0; i < Call(f_array_length, pages); ++i)
        Invoke(pages[i], v___finalize_vertex_buffers, Value::Copy(arguments[0]));
    return Return(result, Value());
}

}  // namespace

RValue* zvl_Script___vevizuri_class_model(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 2);
    Value statics = Statics(zvl_Script___vevizuri_class_model);
    Value me = SelfValue();
    Line(1);
    StaticInit(statics, v__once, [&] {
        Value cache = Call(zvl_Script___vevizuri_get_cache_state);
        statics[v___mcache_dict] = cache[v___mcache_dict];
        statics[v___mcache_name_array] = cache[v___mcache_name_array];
        statics[v___submit] = MethodOf(Model_Submit);
        statics[v___freeze] = MethodOf(Model_Freeze);
        statics[v___flush] = MethodOf(Model_Flush);
        statics[v___reset] = MethodOf(Model_Reset);
        statics[v___get_bbox] = MethodOf(Model_GetBbox);
        statics[v___get_bbox_revealed] = MethodOf(Model_GetBboxRevealed);
        statics[v___get_width] = MethodOf(Model_GetWidth);
        statics[v___get_height] = MethodOf(Model_GetHeight);
        statics[v___get_page_array] = MethodOf(Model_GetPageArray);
        statics[v___get_page_count] = MethodOf(Model_GetPageCount);
        statics[v___get_text] = MethodOf(Model_GetText);
        statics[v___get_glyph_data] = MethodOf(Model_GetGlyphData);
        statics[v___get_wrapped] = MethodOf(Model_GetWrapped);
        statics[v___get_line_count] = MethodOf(Model_GetLineCount);
        statics[v___get_glyph_count] = MethodOf(Model_GetGlyphCount);
        statics[v___get_glyph_data_grid] = MethodOf(Model_GetGlyphDataGrid);
        statics[v___new_page] = MethodOf(Model_NewPage);
        statics[v___finalize_vertex_buffers] = MethodOf(Model_FinalizeVertexBuffers);
        statics[v__generator_state] = Call(zvl_Script___vevizuri_get_generator_state);
    });
    // Refused before anything shared is touched: the outer build's cache entry, generator state and
    // pages stay as they are.
    if (g_buildsUnderway > 0) {
        Call(zvl_Script___vevizuri_error, "Cannot build text \""_k, arguments[1],
             "\" while other text is being laid out\nMacros and functions called by the layout must not draw, build or measure text"_k);
        return Return(result, Value());
    }
    Line(2);
    me[v___cache_name] = arguments[1];
    Line(3);
    Value cached = Call(f_variable_struct_get, me[v___mcache_dict], CacheKey(me[v___cache_name]));
    if (!cached.IsUndefined() && Call(f_weak_ref_alive, cached)) {
        Value older = cached[v_ref];
        if (!older[v___flushed]) {
            Call(zvl_Script___vevizuri_trace, "Warning! Rebuilding model \""_k, me[v___cache_name], "\""_k);
            Invoke(older, v___flush);
        }
    }
    Line(4);
    Call(f_variable_struct_set, me[v___mcache_dict], CacheKey(me[v___cache_name]),
         Call(f_weak_ref_create, me));
    Call(f_array_push, me[v___mcache_name_array], me[v___cache_name]);
    Line(5);
    me[v___frozen] = Value();
    me[v___flushed] = false;
    me[v___uses_standard_font] = false;
    me[v___uses_msdf_font] = false;
    me[v___pages] = 0;
    me[v___width] = 0;
    me[v___height] = 0;
    me[v___min_x] = 0;
    me[v___min_y] = 0;
    me[v___max_x] = 0;
    me[v___max_y] = 0;
    me[v___valign] = Value();
    me[v___fit_scale] = 1;
    me[v___wrapped] = false;
    me[v___pad_bbox_l] = false;
    me[v___pad_bbox_t] = false;
    me[v___pad_bbox_r] = false;
    me[v___pad_bbox_b] = false;
    me[v___has_r2l] = false;
    me[v___has_arabic] = false;
    me[v___has_thai] = false;
    me[v___has_hebrew] = false;
    me[v___has_devanagari] = false;
    me[v___has_animation] = false;
    me[v___pages_array] = Value::Array({});
    BuildUnderway underway;
    Line(6);
    Value state = me[v__generator_state];
    Value element = Value::Copy(arguments[0]);
    With(state, [&] {
        Value generator = SelfValue();
        Invoke(generator, v___Reset);
        generator[v___element] = element;
        generator[v___overall_bidi] = element[v___bidi_hint];
    });
    Line(7);
    Call(zvl_Script___vevizuri_gen_1_model_limits_and_bezier_curves);
    Call(zvl_Script___vevizuri_gen_2_parser);
    Call(zvl_Script___vevizuri_gen_3_devanagari);
    Call(zvl_Script___vevizuri_gen_4_build_words);
    Call(zvl_Script___vevizuri_gen_5_finalize_bidi);
    Call(zvl_Script___vevizuri_gen_6_build_lines);
    Call(zvl_Script___vevizuri_gen_7_build_pages);
    Call(zvl_Script___vevizuri_gen_8_position_glyphs);
    Call(zvl_Script___vevizuri_gen_9_write_vbuffs);
    Call(zvl_Script___vevizuri_gen_10_set_padding_flags);
    return Return(result, Value());
}

ZV_TEXTLIB_FILE_INITIALISER(__vevizuri_class_model, ZV_TEXTLIB_BINDING(__vevizuri_class_model))
