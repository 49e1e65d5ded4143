// Style families, kerning pairs and glyph fields of registered fonts.
#include "textlib/fonts/font_record.h"
#include "textlib/registry/code_point.h"
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/support/script_file.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace zv::textlib {

Value Registry_CodePointOf(const Value& character) {
    return Call(f_is_real, character) ? character : Call(f_ord, character);
}

}  // namespace zv::textlib

namespace {

// The pair key: the second code point's low 16 bits above the first's, so code points that differ
// only above bit 15 share their pairs.
Value KerningKey(const Value& first, const Value& second) {
    return Value(((second.Int64() & 0xFFFF) << 16) | (first.Int64() & 0xFFFF));
}

// A lookup that finds nothing (undefined or a null pointer) reads as 0.
Value KerningAmount(const Value& kerning, const Value& key) {
    const Value amount = Call(f_ds_map_find_value, kerning, key);
    return amount.IsUndefined() || (amount.Kind() == VALUE_PTR && amount.raw()->ptr == nullptr) ? Value(0)
                                                                                                : amount;
}

// After a change of field `property` of the space glyph: its partner field takes the same value,
// and a new line height reaches every glyph and the font's height.
void SpaceRules(Value& record, const Value& space, int32_t property) {
    static constexpr int32_t kPartners[][2] = {{GLYPH_ADVANCE, GLYPH_WIDTH},
                                               {GLYPH_WIDTH, GLYPH_ADVANCE},
                                               {GLYPH_HEIGHT, GLYPH_FONT_HEIGHT},
                                               {GLYPH_FONT_HEIGHT, GLYPH_HEIGHT}};
    const Value grid = record[v___glyph_data_grid];
    const Value now = Call(f_ds_grid_get, grid, space, property);
    for (const auto& pair : kPartners)
        if (property == pair[0]) Font_GridSet(grid, space.Int(), pair[1], now);
    if (property == GLYPH_HEIGHT || property == GLYPH_FONT_HEIGHT) {
        const int32_t row = GLYPH_FONT_HEIGHT;
        Call(f_ds_grid_set_region, grid, 0, row, Call(f_ds_grid_width, grid) - 1, row, now);
        Invoke(record, v___calculate_font_height);
    }
}

// The glyph index of a character, or undefined after the library's error.
Value GlyphOf(Value& record, const Value& character, const Value& font) {
    const Value glyph = Call(f_ds_map_find_value, record[v___glyphs_map], Registry_CodePointOf(character));
    if (glyph.IsUndefined())
        Call(zvl_Script___vevizuri_error, "Character \""_k, character, "\" not found for font \""_k, font,
             "\""_k);
    return glyph;
}

}  // namespace

// Every registered member of the family carries all four names, so a style tag can move from any
// member to any other.
RValue* zvl_Script_vevizuri_font_set_style_family(CInstance* s, CInstance* o, RValue* result, int argc,
                                                  RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 4);
    Value statics = Statics(zvl_Script_vevizuri_font_set_style_family);
    const Value fontMap = Font_DataMapStatic(statics);
    Line(1);
    Value family = Call(f_array_create, 4, Value());
    for (int32_t i = 0; i < 4; ++i)
        if (Call(f_is_string, arguments[i])) family[i] = arguments[i];
    Line(2);
    for (int32_t i = 0; i < 4; ++i) {
        Value record = Call(f_ds_map_find_value, fontMap, family[i]);
        if (!Call(f_is_struct, record)) continue;
        record[v___style_regular] = family[0];
        record[v___style_bold] = family[1];
        record[v___style_italic] = family[2];
        record[v___style_bold_italic] = family[3];
    }
    return Return(result, Value());
}

RValue* zvl_Script_vevizuri_kerning_pair_get(CInstance* s, CInstance* o, RValue* result, int argc,
                                             RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 3);
    Line(1);
    Value record = Call(zvl_Script___vevizuri_get_font_data, arguments[0]);
    if (record.IsUndefined()) return Return(result, Value());
    Line(2);
    const Value first = Registry_CodePointOf(Value::Copy(arguments[1]));
    const Value second = Registry_CodePointOf(Value::Copy(arguments[2]));
    Line(3);
    return Return(result, KerningAmount(record[v___kerning_map], KerningKey(first, second)));
}

RValue* zvl_Script_vevizuri_kerning_pair_set(CInstance* s, CInstance* o, RValue* result, int argc,
                                             RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 5);
    Line(1);
    const bool relative = !Value::Copy(arguments[4]).IsUndefined() && Value::Copy(arguments[4]);
    Line(2);
    const Value first = Registry_CodePointOf(Value::Copy(arguments[1]));
    const Value second = Registry_CodePointOf(Value::Copy(arguments[2]));
    Line(3);
    Value record = Call(zvl_Script___vevizuri_get_font_data, arguments[0]);
    if (record.IsUndefined()) return Return(result, Value());
    const Value kerning = record[v___kerning_map];
    Line(4);
    const Value key = KerningKey(first, second);
    Line(5);
    const Value amount =
        relative ? KerningAmount(kerning, key) + Value::Copy(arguments[3]) : Value::Copy(arguments[3]);
    Line(6);
    Call(f_ds_map_set, kerning, key, amount);
    return Return(result, amount);
}

RValue* zvl_Script_vevizuri_glyph_get(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 3);
    Line(1);
    Value record = Call(zvl_Script___vevizuri_get_font_data, arguments[0]);
    if (record.IsUndefined()) return Return(result, Value());
    Line(2);
    const Value glyph = GlyphOf(record, Value::Copy(arguments[1]), Value::Copy(arguments[0]));
    if (glyph.IsUndefined()) return Return(result, Value());
    Line(3);
    return Return(result, Call(f_ds_grid_get, record[v___glyph_data_grid], glyph, arguments[2]));
}

// The space's width and advance move together, as do its height and line height; a change of the
// line height reaches every glyph and the font's height.
RValue* zvl_Script_vevizuri_glyph_set(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 5);
    const Value character = Value::Copy(arguments[1]);
    const Value value = Value::Copy(arguments[3]);
    Line(1);
    const bool relative = !Value::Copy(arguments[4]).IsUndefined() && Value::Copy(arguments[4]);
    Line(2);
    Value record = Call(zvl_Script___vevizuri_get_font_data, arguments[0]);
    if (record.IsUndefined()) return Return(result, Value());
    const Value grid = record[v___glyph_data_grid];
    const int32_t property = Value::Copy(arguments[2]).Int();
    const int32_t last = Call(f_ds_grid_width, grid).Int() - 1;
    Line(3);
    if (character == Value(-3) || character == "all"_k) {
        Call(relative ? f_ds_grid_add_region : f_ds_grid_set_region, grid, 0, property, last, property,
             value);
        Line(4);
        const Value space = Call(f_ds_map_find_value, record[v___glyphs_map], 32);
        if (space.IsUndefined()) {
            Call(zvl_Script___vevizuri_error, "Space character not found for font \""_k, arguments[0],
                 "\""_k);
            return Return(result, Value());
        }
        Line(5);
        SpaceRules(record, space, property);
        return Return(result, Value());
    }
    Line(7);
    const Value glyph = GlyphOf(record, character, Value::Copy(arguments[0]));
    if (glyph.IsUndefined()) return Return(result, Value());
    Line(8);
    const Value now = relative ? Call(f_ds_grid_get, grid, glyph, property) + value : value;
    Line(9);
    Font_GridSet(grid, glyph.Int(), property, now);
    Line(10);
    if (Registry_CodePointOf(character) == 32) SpaceRules(record, glyph, property);
    return Return(result, now);
}

ZV_TEXTLIB_FILE_INITIALISER(vevizuri_font_set_style_family,
                            ZV_TEXTLIB_BINDING(vevizuri_font_set_style_family))
ZV_TEXTLIB_FILE_INITIALISER(vevizuri_kerning_pair_get, ZV_TEXTLIB_BINDING(vevizuri_kerning_pair_get))
ZV_TEXTLIB_FILE_INITIALISER(vevizuri_kerning_pair_set, ZV_TEXTLIB_BINDING(vevizuri_kerning_pair_set))
ZV_TEXTLIB_FILE_INITIALISER(vevizuri_glyph_get, ZV_TEXTLIB_BINDING(vevizuri_glyph_get))
ZV_TEXTLIB_FILE_INITIALISER(vevizuri_glyph_set, ZV_TEXTLIB_BINDING(vevizuri_glyph_set))
