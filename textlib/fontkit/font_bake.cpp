// Font baking: every glyph of a font drawn with room around it onto a surface, run once through a
// shader (outline or shadow), kept as a sprite that the glyphs of a new font point at.
#include <vector>

#include "textlib/fonts/font_record.h"
#include "textlib/fontkit/fontkit.h"
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {

constexpr int32_t kTriangleList = 4;
constexpr int32_t kWhite = 0xFFFFFF;

// Where one glyph's cell starts on the bake surface; glyphs without a texture get none.
struct BakeCell {
    bool drawn = false;
    double x = 0, y = 0;
};

// Places every cell, row by row, before anything is made: false when one does not fit. A cell that
// opens a new row is checked on that row, so no glyph is drawn past the surface's bottom edge.
bool Bake_LayOut(const Value& grid, int32_t glyphs, const Value& size, const Value& border, const Value& left,
                 const Value& top, const Value& right, const Value& bottom, std::vector<BakeCell>* cells) {
    const double limit = size.Real();
    double x = 0, y = 0, rowHeight = 0;
    cells->assign(static_cast<size_t>(glyphs), BakeCell{});
    for (int32_t i = 0; i < glyphs; ++i) {
        const Value texture = Call(f_ds_grid_get, grid, i, static_cast<int32_t>(GLYPH_TEXTURE));
        if (Call(f_is_numeric, texture) || texture.IsUndefined()) continue;
        const double cellWidth =
            (Call(f_ds_grid_get, grid, i, static_cast<int32_t>(GLYPH_WIDTH)) + border + left + right).Real();
        const double cellHeight =
            (Call(f_ds_grid_get, grid, i, static_cast<int32_t>(GLYPH_HEIGHT)) + border + top + bottom).Real();
        if (x + cellWidth >= limit) {
            x = 0;
            y += rowHeight;
            rowHeight = 0;
        }
        if (y + cellHeight >= limit || cellWidth > limit) return false;
        (*cells)[static_cast<size_t>(i)] = {true, x, y};
        x += cellWidth;
        rowHeight = std::max(rowHeight, cellHeight);
    }
    return true;
}

// One quad of the glyph's image into the buffer of its texture page.
void Bake_WriteVertex(const Value& buffer, const Value& x, const Value& y, const Value& u, const Value& v) {
    Call(f_vertex_position, buffer, x, y);
    Call(f_vertex_colour, buffer, kWhite, 1);
    Call(f_vertex_texcoord, buffer, u, v);
}

// grid[# 0 .. last, row] op= value, for the region built-ins.
void Bake_Region(const ScriptBuiltin& op, const Value& grid, const Value& last, GlyphRow row,
                 const Value& value) {
    Call(op, grid, 0, static_cast<int32_t>(row), last, static_cast<int32_t>(row), value);
}

// A colour as a number: a named colour is looked up among the library's colours.
Value Bake_Colour(const Value& colour) {
    if (!Call(f_is_string, colour)) return colour;
    const Value colours = Call(zvl_Script___vevizuri_config_colours);
    if (!Call(f_variable_struct_exists, colours, colour)) {
        Call(zvl_Script___vevizuri_error, "Colour \""_k, colour, "\" not recognised"_k);
        return Value();
    }
    return Value(Call(f_variable_struct_get, colours, colour).Int64() & 0xFFFFFF);
}

// Sets one colour uniform (red, green, blue from 0 to 1, then any more values) on the current shader.
template <Operand... More>
void Bake_SetColourUniform(const Value& name, const Value& colour, const More&... more) {
    Call(f_shader_set_uniform_f, Call(f_shader_get_uniform, Call(f_shader_current), name),
         Call(f_colour_get_red, colour) / 255.0, Call(f_colour_get_green, colour) / 255.0,
         Call(f_colour_get_blue, colour) / 255.0, more...);
}

// The three outline wrappers: (source, new, colour, smooth, surface size).
RValue* Bake_Outline(const char* name, CInstance* s, CInstance* o, RValue* result, int argc, RValue** args,
                     int32_t shader, int32_t padding) {
    Script script(name, s, o);
    ScriptArguments arguments(argc, args, 5);
    Line(1);
    const Value colour = Bake_Colour(Value::Copy(arguments[2]));
    Line(2);
    Call(f_shader_set, shader);
    Bake_SetColourUniform("u_vOutlineColor"_k, colour);
    Call(f_shader_reset);
    Line(3);
    Call(zvl_Script_vevizuri_font_bake_shader, arguments[0], arguments[1], shader, 2, padding, padding,
         padding, padding, padding, arguments[3], arguments[4]);
    return Return(result, Value());
}

}  // namespace

RValue* zvl_Script_vevizuri_font_bake_shader(CInstance* s, CInstance* o, RValue* result, int argc,
                                             RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 11);
    const Value sourceName = Value::Copy(arguments[0]), newName = Value::Copy(arguments[1]);
    const Value shader = Value::Copy(arguments[2]), border = Value::Copy(arguments[3]);
    const Value left = Value::Copy(arguments[4]), top = Value::Copy(arguments[5]);
    const Value right = Value::Copy(arguments[6]), bottom = Value::Copy(arguments[7]);
    const Value separation = Value::Copy(arguments[8]), smooth = Value::Copy(arguments[9]);
    Value size = Value::Copy(arguments[10]);
    Line(1);
    if (size.IsUndefined()) size = 2048;
    Line(2);
    Value statics = Statics(zvl_Script_vevizuri_font_bake_shader);
    const Value fontMap = Font_DataMapStatic(statics);
    Line(3);
    for (const Value* name : {&sourceName, &newName}) {
        if (!Call(f_is_string, *name)) {
            Call(
                zvl_Script___vevizuri_error,
                "Fonts should be specified using their name as a string.\n(Input was an invalid datatype)"_k);
            return Return(result, Value());
        }
    }
    Line(4);
    if (sourceName == newName) {
        Call(zvl_Script___vevizuri_error, "Source font and new font cannot share the same name"_k);
        return Return(result, Value());
    }
    Line(5);
    Value source = Call(f_ds_map_find_value, fontMap, sourceName);
    Font_EnsureGlyphs(source);
    if (!Call(f_is_struct, source)) {
        Call(zvl_Script___vevizuri_error, "Source font \""_k, sourceName, "\" not found\n\""_k, newName,
             "\" will not be available"_k);
        return Return(result, Value());
    }
    Line(6);
    if (source[v___msdf]) {
        Call(zvl_Script___vevizuri_error, "Source font cannot be an MSDF font"_k);
        return Return(result, Value());
    }
    Line(7);
    const Value sourceGrid = source[v___glyph_data_grid];
    const int32_t n = Call(f_ds_grid_width, sourceGrid).Int();
    // A shader argument that names no shader stops here, not with a surface pushed and a font made.
    Line(8);
    Call(f_shader_set, shader);
    Call(f_shader_reset);
    // Every cell is placed before the font is made, so a bake that cannot fit leaves nothing behind.
    Line(9);
    std::vector<BakeCell> cells;
    if (!Bake_LayOut(sourceGrid, n, size, border, left, top, right, bottom, &cells)) {
        Call(zvl_Script___vevizuri_error, "No space left on "_k, size, "x"_k, size,
             " texture page\nPlease increase the size of the texture page"_k);
        return Return(result, Value());
    }
    // A font already under the new name would stay alive unreachable, with its grid, maps and sprite.
    Line(10);
    const Value replaced = Call(f_ds_map_find_value, fontMap, newName);
    if (Call(f_is_struct, replaced) && replaced != source) {
        Call(zvl_Script___vevizuri_trace, "Warning! A font for "_k, "\""_k, newName, "\""_k,
             " has already been added. Destroying the old font and creating a new one"_k);
        Invoke(replaced, v___destroy);
    }
    Line(11);
    Value record = New(zvl_Script___vevizuri_class_font, "__vevizuri_class_font", newName, n, false);
    Invoke(source, v___copy_to, record, false);
    record[v___runtime] = true;
    const Value grid = record[v___glyph_data_grid];
    Line(12);
    const Value textureMap = Call(f_ds_map_create);
    Line(13);
    for (int32_t i = 0; i < n; ++i) {
        const BakeCell& cell = cells[static_cast<size_t>(i)];
        if (!cell.drawn) continue;
        const Value texture = Call(f_ds_grid_get, sourceGrid, i, static_cast<int32_t>(GLYPH_TEXTURE));
        const Value w = Call(f_ds_grid_get, sourceGrid, i, static_cast<int32_t>(GLYPH_WIDTH));
        const Value h = Call(f_ds_grid_get, sourceGrid, i, static_cast<int32_t>(GLYPH_HEIGHT));
        const Value u0 = Call(f_ds_grid_get, sourceGrid, i, static_cast<int32_t>(GLYPH_U0));
        const Value v0 = Call(f_ds_grid_get, sourceGrid, i, static_cast<int32_t>(GLYPH_V0));
        const Value u1 = Call(f_ds_grid_get, sourceGrid, i, static_cast<int32_t>(GLYPH_U1));
        const Value v1 = Call(f_ds_grid_get, sourceGrid, i, static_cast<int32_t>(GLYPH_V1));
        Line(14);
        const Value key = Call(f_string, texture);
        Value page = Call(f_ds_map_find_value, textureMap, key);
        if (page.IsUndefined()) {
            if (statics[v__vertex_format].Get().IsUndefined()) {
                Call(f_vertex_format_begin);
                Call(f_vertex_format_add_position);
                Call(f_vertex_format_add_color);
                Call(f_vertex_format_add_texcoord);
                statics[v__vertex_format] = Call(f_vertex_format_end);
            }
            const Value buffer = Call(f_vertex_create_buffer);
            Call(f_vertex_begin, buffer, statics[v__vertex_format]);
            page = Value::Struct();
            page[v___vertex_buffer] = buffer;
            page[v___texture] = texture;
            Call(f_ds_map_set, textureMap, key, page);
        }
        const Value buffer = page[v___vertex_buffer];
        Line(15);
        const Value l = cell.x + left, t = cell.y + top;
        const Value r = l + w, b = t + h;
        Line(16);
        Bake_WriteVertex(buffer, l, t, u0, v0);
        Bake_WriteVertex(buffer, r, t, u1, v0);
        Bake_WriteVertex(buffer, l, b, u0, v1);
        Bake_WriteVertex(buffer, r, t, u1, v0);
        Bake_WriteVertex(buffer, r, b, u1, v1);
        Bake_WriteVertex(buffer, l, b, u0, v1);
        Line(17);
        Font_GridSet(grid, i, GLYPH_U0, cell.x);
        Font_GridSet(grid, i, GLYPH_V0, cell.y);
        Font_GridSet(grid, i, GLYPH_U1, cell.x + w + left + right);
        Font_GridSet(grid, i, GLYPH_V1, cell.y + h + top + bottom);
    }
    Line(18);
    const Value glyphSurface = Call(f_surface_create, size, size);
    Call(f_surface_set_target, glyphSurface);
    Call(f_draw_clear_alpha, kWhite, 0);
    Call(f_gpu_set_blendenable, false);
    Line(19);
    Value pages = Call(f_ds_map_values_to_array, textureMap);
    const int32_t pageCount = Call(f_array_length, pages).Int();
    for (int32_t p = 0; p < pageCount; ++p) {
        Value page = pages[p];
        Call(f_vertex_end, page[v___vertex_buffer]);
        Call(f_vertex_submit, page[v___vertex_buffer], kTriangleList, page[v___texture]);
        Call(f_vertex_delete_buffer, page[v___vertex_buffer]);
    }
    Call(f_ds_map_destroy, textureMap);
    Line(20);
    const Value shadedSurface = Call(f_surface_create, size, size);
    Call(f_gpu_set_blendenable, true);
    Call(f_surface_reset_target);
    Line(21);
    const Value glyphTexture = Call(f_surface_get_texture, glyphSurface);
    Call(f_surface_set_target, shadedSurface);
    Call(f_draw_clear_alpha, kWhite, 0);
    const Value filter = Call(f_gpu_get_tex_filter);
    Call(f_gpu_set_tex_filter, smooth);
    Call(f_gpu_set_blendenable, false);
    Call(f_shader_set, shader);
    Call(f_shader_set_uniform_f, Call(f_shader_get_uniform, shader, "u_vTexel"_k),
         Call(f_texture_get_texel_width, glyphTexture), Call(f_texture_get_texel_height, glyphTexture));
    Call(f_draw_surface, glyphSurface, 0, 0);
    Call(f_shader_reset);
    Call(f_gpu_set_tex_filter, filter);
    Call(f_gpu_set_blendenable, true);
    Call(f_surface_reset_target);
    Line(22);
    Call(f_surface_free, glyphSurface);
    Line(23);
    const Value sprite =
        Call(f_sprite_create_from_surface, shadedSurface, 0, 0, size, size, false, false, 0, 0);
    record[v___source_sprite] = sprite;
    Call(f_surface_free, shadedSurface);
    Line(24);
    if (n > 0) {
        const Value last = n - 1;
        Bake_Region(f_ds_grid_add_region, grid, last, GLYPH_X_OFFSET, -1 * left);
        Bake_Region(f_ds_grid_add_region, grid, last, GLYPH_Y_OFFSET, -1 * top);
        Bake_Region(f_ds_grid_add_region, grid, last, GLYPH_WIDTH, left + right);
        Bake_Region(f_ds_grid_add_region, grid, last, GLYPH_HEIGHT, top + bottom);
        Bake_Region(f_ds_grid_add_region, grid, last, GLYPH_FONT_HEIGHT, top + bottom);
        Bake_Region(f_ds_grid_add_region, grid, last, GLYPH_ADVANCE, separation);
        Bake_Region(f_ds_grid_set_region, grid, last, GLYPH_TEXTURE, Call(f_sprite_get_texture, sprite, 0));
        Bake_Region(f_ds_grid_set_region, grid, last, GLYPH_BILINEAR, smooth);
        Line(25);
        Value uvs = Call(f_sprite_get_uvs, sprite, 0);
        const Value su0 = uvs[0], sv0 = uvs[1], su1 = uvs[2], sv1 = uvs[3];
        Call(f_ds_grid_multiply_region, grid, 0, static_cast<int32_t>(GLYPH_U0), last,
             static_cast<int32_t>(GLYPH_V1), 1 / size);
        for (GlyphRow row : {GLYPH_U0, GLYPH_U1}) {
            Bake_Region(f_ds_grid_multiply_region, grid, last, row, su1 - su0);
            Bake_Region(f_ds_grid_add_region, grid, last, row, su0);
        }
        for (GlyphRow row : {GLYPH_V0, GLYPH_V1}) {
            Bake_Region(f_ds_grid_multiply_region, grid, last, row, sv1 - sv0);
            Bake_Region(f_ds_grid_add_region, grid, last, row, sv0);
        }
    }
    // The font keeps the source's height: the glyphs' own line heights grew by the paddings.
    return Return(result, Value());
}

RValue* zvl_Script_vevizuri_font_bake_outline_4dir(CInstance* s, CInstance* o, RValue* result, int argc,
                                                   RValue** args) {
    return Bake_Outline(__func__, s, o, result, argc, args, 0, 1);
}

RValue* zvl_Script_vevizuri_font_bake_outline_8dir(CInstance* s, CInstance* o, RValue* result, int argc,
                                                   RValue** args) {
    return Bake_Outline(__func__, s, o, result, argc, args, 2, 1);
}

RValue* zvl_Script_vevizuri_font_bake_outline_8dir_2px(CInstance* s, CInstance* o, RValue* result, int argc,
                                                       RValue** args) {
    return Bake_Outline(__func__, s, o, result, argc, args, 1, 2);
}

// (source, new, x offset, y offset, colour, alpha, separation, smooth): padded on the sides the
// shadow falls towards.
RValue* zvl_Script_vevizuri_font_bake_shadow(CInstance* s, CInstance* o, RValue* result, int argc,
                                             RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 8);
    const Value dx = Value::Copy(arguments[2]), dy = Value::Copy(arguments[3]);
    Line(1);
    const Value colour = Bake_Colour(Value::Copy(arguments[4]));
    Line(2);
    Call(f_shader_set, 3);
    Call(f_shader_set_uniform_f, Call(f_shader_get_uniform, Call(f_shader_current), "u_vShadowDelta"_k), dx,
         dy);
    Bake_SetColourUniform("u_vShadowColor"_k, colour, arguments[5]);
    Call(f_shader_reset);
    Line(3);
    Call(zvl_Script_vevizuri_font_bake_shader, arguments[0], arguments[1], 3, 2, Call(f_max, 0, -1 * dx),
         Call(f_max, 0, -1 * dy), Call(f_max, 0, dx), Call(f_max, 0, dy), arguments[6], arguments[7],
         Value());
    return Return(result, Value());
}

ZV_FONTKIT_FILE(vevizuri_font_bake_shader, ZV_FONTKIT_BINDING(vevizuri_font_bake_shader))
ZV_FONTKIT_FILE(vevizuri_font_bake_outline_4dir, ZV_FONTKIT_BINDING(vevizuri_font_bake_outline_4dir))
ZV_FONTKIT_FILE(vevizuri_font_bake_outline_8dir, ZV_FONTKIT_BINDING(vevizuri_font_bake_outline_8dir))
ZV_FONTKIT_FILE(vevizuri_font_bake_outline_8dir_2px, ZV_FONTKIT_BINDING(vevizuri_font_bake_outline_8dir_2px))
ZV_FONTKIT_FILE(vevizuri_font_bake_shadow, ZV_FONTKIT_BINDING(vevizuri_font_bake_shadow))
