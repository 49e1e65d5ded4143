// Sprite fonts: the engine's font_add_sprite and font_add_sprite_ext, with a library font record
// under the sprite's name and under the engine font's name.
#include "textlib/fonts/font_record.h"
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {
constexpr int kAssetSprite = 1;

RValue* AddSpriteWith(const char* name, const ScriptBuiltin& builtin, CInstance* s, CInstance* o,
                      RValue* result, int argc, RValue** args) {
    Script script(name, s, o);
    ScriptArguments arguments(argc, args, 4);
    Line(1);
    const Value font = Call(builtin, arguments[0], arguments[1], arguments[2], arguments[3]);
    Line(2);
    Call(zvl_Script___vevizuri_font_add_sprite_common, arguments[0], font, arguments[2], arguments[3]);
    return Return(result, font);
}
}  // namespace

RValue* zvl_Script___vevizuri_font_add_sprite(CInstance* s, CInstance* o, RValue* result, int argc,
                                              RValue** args) {
    return AddSpriteWith(__func__, f_font_add_sprite, s, o, result, argc, args);
}

RValue* zvl_Script___vevizuri_font_add_sprite_ext(CInstance* s, CInstance* o, RValue* result, int argc,
                                                  RValue** args) {
    return AddSpriteWith(__func__, f_font_add_sprite_ext, s, o, result, argc, args);
}

RValue* zvl_Script___vevizuri_font_add_sprite_common(CInstance* s, CInstance* o, RValue* result, int argc,
                                                     RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 4);
    Value statics = Statics(zvl_Script___vevizuri_font_add_sprite_common);
    StaticInit(statics, v__once, [&] {
        statics[v__font_data_map] = Call(zvl_Script___vevizuri_get_font_data_map);
        statics[v__tex_index_lookup_map] = Call(f_ds_map_create);
    });
    const Value fontMap = statics[v__font_data_map];
    const Value lookup = statics[v__tex_index_lookup_map];
    const Value sprite = Value::Copy(arguments[0]);
    const Value font = Value::Copy(arguments[1]);
    const bool proportional = static_cast<bool>(Value::Copy(arguments[2]));
    const Value separation = Value::Copy(arguments[3]);
    Line(1);
    Call(zvl_Script___vevizuri_initialize);
    Line(2);
    Value info = Call(f_font_get_info, font);
    const Value name = Call(f_sprite_get_name, sprite);
    Line(3);
    Font_ReplaceOldAndDefault(
        fontMap, name, "Warning! A spritefont for "_k,
        " has already been added. Destroying the old spritefont and creating a new one"_k);
    Line(4);
    const Value krutidev = Call(zvl_Script___vevizuri_asset_is_krutidev, sprite, kAssetSprite);
    Value glyphData = Call(zvl_Script___vevizuri_get_glyph_data);
    const Value bidiMap = glyphData[v___bidi_map];
    Line(6);
    const Value W = Call(f_sprite_get_width, sprite);
    const Value H = Call(f_sprite_get_height, sprite);
    Value spriteInfo = Call(f_sprite_get_info, sprite);
    Value frames = spriteInfo[v_frames];
    const Value X = Call(f_sprite_get_xoffset, sprite);
    const Value Y = Call(f_sprite_get_yoffset, sprite);
    Line(7);
    const Value glyphs = info[v_glyphs];
    Value names = Call(f_variable_struct_get_names, glyphs);
    const int32_t n = Call(f_array_length, names).Int();
    Line(8);
    Value record = New(zvl_Script___vevizuri_class_font, "__vevizuri_class_font", name, n, false);
    const Value grid = record[v___glyph_data_grid];
    const Value glyphsMap = record[v___glyphs_map];
    if (krutidev) record[v___is_krutidev] = true;
    Line(9);
    Call(f_ds_map_set, fontMap, Call(f_font_get_name, font), record);
    Line(10);
    const int32_t frameCount = Call(f_array_length, frames).Int();
    for (int32_t i = 0; i < n; ++i) {
        const Value glyphName = names[i];
        Value code = Call(f_ord, glyphName);
        Value glyph = Call(f_variable_struct_get, glyphs, glyphName);
        const Value f = glyph[v_char];
        Value uv = Call(f_sprite_get_uvs, sprite, f);
        if (code == 32) {
            Value spaceWidth;
            if (!proportional)
                spaceWidth = W + separation;
            else if (f < frameCount)
                spaceWidth = Value(frames[f.Int()])[v_crop_width] + separation;
            else
                spaceWidth =
                    (1 + Call(f_sprite_get_bbox_right, sprite) - Call(f_sprite_get_bbox_left, sprite)) +
                    separation;
            Value first = frames[0];
            const Value cells[GLYPH_ROW_COUNT] = {glyphName, 32,      Value(int64_t{BIDI_WHITESPACE}),
                                                  -1 * X,    -1 * Y,  spaceWidth,
                                                  H,         H,       spaceWidth,
                                                  0,         1,       first[v_texture],
                                                  0,         0,       0,
                                                  0,         Value(), Value(),
                                                  Value()};
            for (int32_t row = 0; row < GLYPH_ROW_COUNT; ++row) Font_GridSet(grid, i, row, cells[row]);
        } else {
            // A frame index the engine's font does not have would be read past the frames.
            if (!(f >= 0 && f < frameCount)) {
                Call(zvl_Script___vevizuri_error, "Sprite font \""_k, name, "\" maps a character to frame "_k,
                     f, ", which the sprite does not have"_k);
                return Return(result, font);
            }
            Value fr = frames[f.Int()];
            const Value page = fr[v_texture];
            Value handle = Call(f_ds_map_find_value, lookup, page);
            if (handle.IsUndefined()) {
                handle = Call(f_sprite_get_texture, sprite, f);
                Call(f_ds_map_set, lookup, page, handle);
            }
            const Value base = proportional ? Value(0) : Value(fr[v_x_offset]);
            const Value advance = proportional ? fr[v_crop_width] + separation : W + separation;
            Value bidi = Font_BidiClassOf(code, bidiMap);
            if (krutidev && bidi != int64_t{BIDI_WHITESPACE}) {
                bidi = Value(int64_t{BIDI_L2R_DEVANAGARI});
                code = code + 0xFFFF;
            }
            const Value cells[GLYPH_ROW_COUNT] = {glyphName,
                                                  code,
                                                  bidi,
                                                  base - X,
                                                  fr[v_y_offset] - Y,
                                                  fr[v_crop_width],
                                                  fr[v_crop_height],
                                                  H,
                                                  advance,
                                                  -1 * base,
                                                  1,
                                                  handle,
                                                  uv[0],
                                                  uv[2],
                                                  uv[1],
                                                  uv[3],
                                                  Value(),
                                                  Value(),
                                                  Value()};
            for (int32_t row = 0; row < GLYPH_ROW_COUNT; ++row) Font_GridSet(grid, i, row, cells[row]);
        }
        Call(f_ds_map_set, glyphsMap, code, i);
    }
    Line(11);
    Invoke(record, v___calculate_font_height);
    return Return(result, font);
}
