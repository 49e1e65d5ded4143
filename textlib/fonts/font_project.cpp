// The project's fonts become library fonts before the first room: every standard font asset and
// every sprite tagged for MSDF use.
#include <cmath>

#include "runner/core/exception/try_scope.h"
#include "textlib/fonts/font_record.h"
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {
constexpr int kAssetSprite = 1;
constexpr int kAssetFont = 6;
}  // namespace

RValue* zvl_Script___vevizuri_font_add_all_from_project(CInstance* s, CInstance* o, RValue* result, int,
                                                        RValue**) {
    Script script(__func__, s, o);
    Line(1);
    for (int32_t i = 0; i < 1000 && Call(f_font_exists, i); ++i) {
        Line(2);
        Value tags = Call(f_asset_get_tags, i, kAssetFont);
        bool skip = false;
        const int32_t tagCount = Call(f_is_array, tags) ? Call(f_array_length, tags).Int() : 0;
        for (int32_t t = 0; t < tagCount && !skip; ++t)
            skip = Call(f_string_lower, tags[t]) == "vevizuri skip"_k;
        if (skip) continue;
        Line(3);
        if (Call(f_string_copy, Call(f_font_get_name, i), 1, 9) == "__newfont"_k) continue;
        Line(4);
        Font_DeferFromProject(Call(f_font_get_name, i), i);
    }
    Line(5);
    Value assets = Value::Array({});
    for (const Value* tag : {&"Vevizuri MSDF"_k, &"vevizuri MSDF"_k, &"Vevizuri msdf"_k, &"vevizuri msdf"_k,
                             &"vevizurimsdf"_k}) {
        const Value tagged = Call(f_tag_get_assets, *tag);
        if (Call(f_is_array, tagged))
            Call(f_array_copy, assets, Call(f_array_length, assets), tagged, 0, Call(f_array_length, tagged));
    }
    Line(6);
    const int32_t count = Call(f_array_length, assets).Int();
    for (int32_t i = 0; i < count; ++i) {
        const Value asset = assets[i];
        if (Call(f_asset_get_type, asset) != kAssetSprite)
            Call(zvl_Script___vevizuri_error, "\""_k, "vevizuri msdf"_k, "\""_k,
                 " tag should only be applied to sprite assets ("_k, "\""_k, asset, "\""_k,
                 " had the tag)"_k);
        else
            Call(zvl_Script___vevizuri_font_add_msdf_from_project, Call(f_asset_get_index, asset));
    }
    return Return(result, Value());
}

RValue* zvl_Script___vevizuri_font_add_from_project(CInstance* s, CInstance* o, RValue* result, int argc,
                                                    RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 1);
    Value statics = Statics(zvl_Script___vevizuri_font_add_from_project);
    const Value fontMap = Font_DataMapStatic(statics);
    const Value font = Value::Copy(arguments[0]);
    Line(1);
    const Value name = Call(f_font_get_name, font);
    Line(2);
    Font_LoadPending(name);
    if (Call(f_ds_map_exists, fontMap, name)) {
        Call(zvl_Script___vevizuri_trace, "Warning! A font for "_k, "\""_k, name, "\""_k,
             " has already been added. Destroying the old font and creating a new one"_k);
        Invoke(Call(f_ds_map_find_value, fontMap, name), v___destroy);
    }
    Line(3);
    Value state = Call(zvl_Script___vevizuri_get_state);
    if (state[v___default_font].Get().IsUndefined()) state[v___default_font] = name;
    Line(4);
    ScriptTry guard;
    try {
        const Value isKrutidev = Call(zvl_Script___vevizuri_asset_is_krutidev, font, kAssetFont);
        Value glyphData = Call(zvl_Script___vevizuri_get_glyph_data);
        const Value bidiMap = glyphData[v___bidi_map];
        Value info = Call(f_font_get_info, font);
        const Value infoGlyphs = info[v_glyphs];
        Value names = Call(f_variable_struct_get_names, infoGlyphs);
        const int32_t count = Call(f_array_length, names).Int();
        const Value texture = Call(f_font_get_texture, Call(f_asset_get_index, name));
        const Value tw = Call(f_texture_get_texel_width, texture);
        const Value th = Call(f_texture_get_texel_height, texture);
        Value record = New(zvl_Script___vevizuri_class_font, "__vevizuri_class_font", name, count, false);
        const Value grid = record[v___glyph_data_grid];
        const Value glyphsMap = record[v___glyphs_map];
        const Value kerningMap = record[v___kerning_map];
        if (isKrutidev) record[v___is_krutidev] = true;
        Line(5);
        for (int32_t i = 0; i < count; ++i) {
            Value g = Call(f_variable_struct_get, infoGlyphs, names[i]);
            Value code = g[v_char];
            Value bidi = Font_BidiClassOf(code, bidiMap);
            if (isKrutidev && bidi != int64_t{BIDI_WHITESPACE}) {
                bidi = Value(int64_t{BIDI_L2R_DEVANAGARI});
                code = code + 0xFFFF;
            }
            Value kerning = g[v_kerning];
            if (Call(f_is_array, kerning)) {
                const int32_t pairs = Call(f_array_length, kerning).Int() / 2;
                for (int32_t p = 0; p < pairs; ++p) {
                    const Value other = kerning[2 * p];
                    if (other > 0)
                        Call(f_ds_map_set, kerningMap,
                             Value(((code.Int64() & 0xFFFF) << 16) | (other.Int64() & 0xFFFF)),
                             kerning[2 * p + 1]);
                }
            }
            const Value u0 = g[v_x] * tw;
            const Value v0 = g[v_y] * th;
            const Value cells[GLYPH_ROW_COUNT] = {Call(f_chr, code),
                                                  code,
                                                  bidi,
                                                  g[v_offset],
                                                  0,
                                                  g[v_w],
                                                  g[v_h],
                                                  g[v_h],
                                                  g[v_shift],
                                                  -1 * g[v_offset],
                                                  1,
                                                  texture,
                                                  u0,
                                                  u0 + g[v_w] * tw,
                                                  v0,
                                                  v0 + g[v_h] * th,
                                                  Value(),
                                                  Value(),
                                                  Value()};
            for (int32_t row = 0; row < GLYPH_ROW_COUNT; ++row) Font_GridSet(grid, i, row, cells[row]);
            Call(f_ds_map_set, glyphsMap, code, i);
        }
        Line(6);
        Invoke(record, v___calculate_font_height);
        Line(7);
        const Value spaceHeight = Call(f_ds_grid_get, grid, Call(f_ds_map_find_value, glyphsMap, 32),
                                       static_cast<int32_t>(GLYPH_HEIGHT));
        const Value factor = info[v_size] / spaceHeight;
        Line(8);
        // A space of no height gives no factor to scale by (an infinite one would wreck every metric).
        if (factor > 1 && std::isfinite(factor.Real())) {
            Call(zvl_Script___vevizuri_trace, "Warning! Font "_k, "\""_k, name, "\""_k,
                 " may have been scaled during compilation (font size = "_k, info[v_size],
                 ", space height = "_k, spaceHeight, ", scaling factor = "_k, factor,
                 "). Check that the font is rendering correctly. If it is not, try setting "_k
                 "VEVIZURI_ATTEMPT_FONT_SCALING_FIX to <false>"_k);
            Call(zvl_Script_vevizuri_font_scale, name, Call(f_ceil, factor));
        }
    } catch (const KKZVLException& e) {
        Value caught;
        guard.Catch(e, caught.raw());
        Call(zvl_Script___vevizuri_trace, caught);
        Call(zvl_Script___vevizuri_error, "There was an error whilst reading "_k, "\""_k, name, "\""_k,
             "\n"_k, "Please reimport the font into Zorvant and reset character ranges"_k, "\n"_k,
             "If this issue persists, please report it"_k);
    }
    return Return(result, Value());
}
