// The page: one screenful of a model's laid-out text, its ranges and bounds, its events and
// regions, and one vertex buffer per texture its glyphs use, drawn with the text shaders.
#include "textlib/pages/pages.h"
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {

constexpr int32_t kTriangleList = 4;

// Vertex buffer entry slots.
constexpr int32_t kEntryBuffer = 0;
constexpr int32_t kEntryTexture = 1;
constexpr int32_t kEntryMsdfRange = 2;
constexpr int32_t kEntryMsdfThickness = 3;
constexpr int32_t kEntryTexelWidth = 4;
constexpr int32_t kEntryTexelHeight = 5;
constexpr int32_t kEntryShader = 6;
constexpr int32_t kEntryFilter = 8;

RValue* Page_GetVertexBuffer(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_page.__get_vertex_buffer", s, o);
    ScriptArguments arguments(argc, args, 5);
    Value statics = Statics(Page_GetVertexBuffer);
    Value me = SelfValue();
    const Value texture = Value::Copy(arguments[0]);
    const Value msdfRange = Value::Copy(arguments[1]);
    Value model = Value::Copy(arguments[4]);
    Line(1);
    const Value key = Call(f_string, texture);
    Line(2);
    Value found = Call(f_variable_struct_get, me[v___texture_to_vertex_buffer_dict], key);
    if (!found.IsUndefined()) return Return(result, found[kEntryBuffer]);
    Line(3);
    Value shader;
    if (msdfRange.IsUndefined()) {
        shader = kShaderStandard;
        model[v___uses_standard_font] = true;
    } else {
        shader = kShaderMsdf;
        model[v___uses_msdf_font] = true;
    }
    Line(4);
    if (statics[v__vertex_format].Get().IsUndefined()) {
        Call(f_vertex_format_begin);
        Call(f_vertex_format_add_position_3d);
        Call(f_vertex_format_add_normal);
        Call(f_vertex_format_add_colour);
        Call(f_vertex_format_add_texcoord);
        Call(f_vertex_format_add_custom, 2, 2);
        statics[v__vertex_format] = Call(f_vertex_format_end);
    }
    Line(5);
    const Value buffer = Call(f_vertex_create_buffer);
    Call(f_vertex_begin, buffer, statics[v__vertex_format]);
    Line(6);
    Call(f_array_push, me[v___gc_vbuff_refs], Call(f_weak_ref_create, me));
    Call(f_array_push, me[v___gc_vbuff_ids], buffer);
    Line(7);
    Value entry = Call(f_array_create, 9);
    entry[kEntryBuffer] = buffer;
    entry[kEntryTexture] = texture;
    entry[kEntryMsdfRange] = msdfRange;
    entry[kEntryMsdfThickness] = arguments[2];
    entry[kEntryTexelWidth] = Call(f_texture_get_texel_width, texture);
    entry[kEntryTexelHeight] = Call(f_texture_get_texel_height, texture);
    entry[kEntryShader] = shader;
    entry[kEntryFilter] = arguments[3];
    Line(8);
    Call(f_array_push, me[v___vertex_buffer_array], entry);
    Call(f_variable_struct_set, me[v___texture_to_vertex_buffer_dict], key, entry);
    Line(9);
    return Return(result, buffer);
}

RValue* Page_FinalizeVertexBuffers(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_page.__finalize_vertex_buffers", s, o);
    ScriptArguments arguments(argc, args, 1);
    Value me = SelfValue();
    const Value freeze = Value::Copy(arguments[0]);
    Line(1);
    Value entries = me[v___vertex_buffer_array];
    const int32_t count = Call(f_array_length, entries).Int();
    for (int32_t i = 0; i < count; ++i) {
        const Value buffer = entries[i].Get()[kEntryBuffer];
        Call(f_vertex_end, buffer);
        if (freeze) Call(f_vertex_freeze, buffer);
    }
    Line(2);
    me[v___frozen] = freeze;
    return Return(result, Value());
}

RValue* Page_Freeze(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_page.__freeze", s, o);
    Value me = SelfValue();
    Line(1);
    if (me[v___frozen]) return Return(result, Value());
    Line(2);
    Value entries = me[v___vertex_buffer_array];
    const int32_t count = Call(f_array_length, entries).Int();
    for (int32_t i = 0; i < count; ++i) Call(f_vertex_freeze, entries[i].Get()[kEntryBuffer]);
    me[v___frozen] = true;
    return Return(result, Value());
}

RValue* Page_Submit(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_page.__submit", s, o);
    ScriptArguments arguments(argc, args, 2);
    Value statics = Statics(Page_Submit);
    Value me = SelfValue();
    const Value feather = Value::Copy(arguments[0]);
    const Value doubleDraw = Value::Copy(arguments[1]);
    Line(1);
    StaticInit(statics, v__once, [&] {
        const Value msdf(kShaderMsdf);
        statics[v__msdf_u_vTexel] = Call(f_shader_get_uniform, msdf, "u_vTexel"_k);
        statics[v__msdf_u_fMSDFRange] = Call(f_shader_get_uniform, msdf, "u_fMSDFRange"_k);
        statics[v__msdf_u_fMSDFThicknessOffset] =
            Call(f_shader_get_uniform, msdf, "u_fMSDFThicknessOffset"_k);
        statics[v__msdf_u_fSecondDraw] = Call(f_shader_get_uniform, msdf, "u_fSecondDraw"_k);
    });
    Line(2);
    Value state = me[v___vevizuri_state];
    if (!me[v___frozen] && me[v___created_frame] < state[v___frames]) Invoke(me, v___freeze);
    Line(3);
    Value shader;
    Line(4);
    Value entries = me[v___vertex_buffer_array];
    const int32_t count = Call(f_array_length, entries).Int();
    for (int32_t i = 0; i < count; ++i) {
        Value entry = entries[i];
        if (entry[kEntryShader] != shader) {
            shader = entry[kEntryShader];
            Call(f_shader_set, shader);
        }
        const Value filter = entry[kEntryFilter];
        Value previousFilter;
        if (!filter.IsUndefined()) {
            previousFilter = Call(f_gpu_get_tex_filter);
            Call(f_gpu_set_tex_filter, filter);
        }
        if (shader == kShaderMsdf) {
            Call(f_shader_set_uniform_f, statics[v__msdf_u_vTexel], entry[kEntryTexelWidth],
                 entry[kEntryTexelHeight]);
            Call(f_shader_set_uniform_f, statics[v__msdf_u_fMSDFRange], feather * entry[kEntryMsdfRange]);
            Call(f_shader_set_uniform_f, statics[v__msdf_u_fMSDFThicknessOffset],
                 state[v___msdf_thickness_offset] + entry[kEntryMsdfThickness]);
            Call(f_vertex_submit, entry[kEntryBuffer], kTriangleList, entry[kEntryTexture]);
            if (doubleDraw) {
                Call(f_shader_set_uniform_f, statics[v__msdf_u_fSecondDraw], 1);
                Call(f_vertex_submit, entry[kEntryBuffer], kTriangleList, entry[kEntryTexture]);
                Call(f_shader_set_uniform_f, statics[v__msdf_u_fSecondDraw], 0);
            }
        } else {
            Call(f_vertex_submit, entry[kEntryBuffer], kTriangleList, entry[kEntryTexture]);
        }
        if (!filter.IsUndefined()) Call(f_gpu_set_tex_filter, previousFilter);
    }
    Line(5);
    Call(f_shader_reset);
    return Return(result, Value());
}

RValue* Page_Flush(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_page.__flush", s, o);
    Value me = SelfValue();
    Line(1);
    Value entries = me[v___vertex_buffer_array];
    const int32_t count = Call(f_array_length, entries).Int();
    for (int32_t i = 0; i < count; ++i) {
        const Value buffer = entries[i].Get()[kEntryBuffer];
        Call(f_vertex_delete_buffer, buffer);
        const Value ids = me[v___gc_vbuff_ids];
        const Value index = Call(zvl_Script___vevizuri_array_find_index, ids, buffer);
        if (index >= 0) {
            Call(f_array_delete, me[v___gc_vbuff_refs], index, 1);
            Call(f_array_delete, ids, index, 1);
        }
    }
    Line(2);
    me[v___texture_to_vertex_buffer_dict] = Value::Struct();
    Call(f_array_resize, me[v___vertex_buffer_array], 0);
    return Return(result, Value());
}

RValue* Page_GetGlyphData(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_page.__get_glyph_data", s, o);
    Line(1);
    Call(zvl_Script___vevizuri_error,
         "Cannot get glyph data, VEVIZURI_ALLOW_GLYPH_DATA_GETTER = <false>\nPlease set "
         "VEVIZURI_ALLOW_GLYPH_DATA_GETTER to <true> to get glyph data"_k);
    return Return(result, Value());
}

}  // namespace

RValue* zvl_Script___vevizuri_class_page(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script(__func__, s, o);
    Value statics = Statics(zvl_Script___vevizuri_class_page);
    Value me = SelfValue();
    Line(1);
    StaticInit(statics, v__once, [&] {
        statics[v___vevizuri_state] = Call(zvl_Script___vevizuri_get_state);
        Value cache = Call(zvl_Script___vevizuri_get_cache_state);
        statics[v___gc_vbuff_refs] = cache[v___gc_vbuff_refs];
        statics[v___gc_vbuff_ids] = cache[v___gc_vbuff_ids];
        statics[v___submit] = MethodOf(Page_Submit);
        statics[v___freeze] = MethodOf(Page_Freeze);
        statics[v___get_glyph_data] = MethodOf(Page_GetGlyphData);
        statics[v___get_vertex_buffer] = MethodOf(Page_GetVertexBuffer);
        statics[v___finalize_vertex_buffers] = MethodOf(Page_FinalizeVertexBuffers);
        statics[v___flush] = MethodOf(Page_Flush);
    });
    Line(2);
    me[v___text] = ""_k;
    me[v___glyph_grid] = Value();
    me[v___created_frame] = me[v___vevizuri_state].Get()[v___frames];
    me[v___frozen] = Value();
    me[v___character_count] = 0;
    me[v___glyph_start] = Value();
    me[v___glyph_end] = Value();
    me[v___glyph_count] = 0;
    me[v___line_start] = Value();
    me[v___line_end] = Value();
    me[v___line_count] = 0;
    me[v___width] = 0;
    me[v___height] = 0;
    me[v___min_x] = 0;
    me[v___min_y] = 0;
    me[v___max_x] = 0;
    me[v___max_y] = 0;
    me[v___vertex_buffer_array] = Value::Array({});
    me[v___texture_to_vertex_buffer_dict] = Value::Struct();
    me[v___char_events] = Value::Struct();
    me[v___line_events] = Value::Struct();
    me[v___region_array] = Value::Array({});
    return Return(result, Value());
}
