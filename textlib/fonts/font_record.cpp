// The font record: a font's glyph grid, glyphs map and kerning map, its flags and style family.
#include "textlib/fonts/font_record.h"

#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace zv::textlib {

Value Font_BidiClassOf(const Value& code, const Value& bidiMap) {
    const double c = code.Real();
    if ((c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF1F) ||
        (c >= 0xFF5B && c <= 0xFF64))
        return Value(int64_t{BIDI_SYMBOL});
    if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF))
        return Value(int64_t{BIDI_ISOLATED_CJK});
    const Value mapped = Call(f_ds_map_find_value, bidiMap, code);
    return mapped.IsUndefined() ? Value(int64_t{BIDI_L2R}) : Value(mapped.Int64());
}

Value Font_DataMapStatic(Value& statics) {
    StaticInit(statics, v__once,
               [&] { statics[v__font_data_map] = Call(zvl_Script___vevizuri_get_font_data_map); });
    return statics[v__font_data_map];
}

void Font_ReplaceOldAndDefault(const Value& fontMap, const Value& name, const Value& lead,
                               const Value& tail) {
    if (Call(f_ds_map_exists, fontMap, name)) {
        Call(zvl_Script___vevizuri_trace, lead, "\""_k, name, "\""_k, tail);
        Invoke(Call(f_ds_map_find_value, fontMap, name), v___destroy);
    }
    Value state = Call(zvl_Script___vevizuri_get_state);
    if (state[v___default_font].Get().IsUndefined()) state[v___default_font] = name;
}

void Font_GridSet(const Value& grid, int32_t column, int32_t row, const Value& value) {
    Call(f_ds_grid_set, grid, column, row, value);
}

}  // namespace zv::textlib

namespace {

// __copy_to(target, copy_styles): the glyph data and every member but the name onto target; the
// target keeps its own containers, filled with copies, so each record still owns what it frees.
RValue* Font_CopyTo(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_font.__copy_to", s, o);
    ScriptArguments arguments(argc, args, 2);
    Value me = SelfValue();
    Value target = Value::Copy(arguments[0]);
    // Both read now: the copy walks the source's members, and the target's would overwrite it later.
    Font_EnsureGlyphs(me);
    Font_EnsureGlyphs(target);
    Line(1);
    Value names = Call(f_variable_struct_get_names, me);
    const int32_t count = Call(f_array_length, names).Int();
    Line(2);
    for (int32_t i = 0; i < count; ++i) {
        const Value name = names[i];
        if (name == "__glyphs_map"_k) {
            Call(f_ds_map_copy, target[v___glyphs_map], me[v___glyphs_map]);
        } else if (name == "__glyph_data_grid"_k) {
            Call(f_ds_grid_copy, target[v___glyph_data_grid], me[v___glyph_data_grid]);
        } else if (name == "__kerning_map"_k) {
            Call(f_ds_map_copy, target[v___kerning_map], me[v___kerning_map]);
        } else if (name == "__name"_k) {
        } else if (name == "__style_regular"_k || name == "__style_bold"_k || name == "__style_italic"_k ||
                   name == "__style_bold_italic"_k) {
            if (Value::Copy(arguments[1]))
                Call(f_variable_struct_set, target, name, Call(f_variable_struct_get, me, name));
        } else {
            Call(f_variable_struct_set, target, name, Call(f_variable_struct_get, me, name));
        }
    }
    return Return(result, Value());
}

RValue* Font_CalculateFontHeight(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_font.__calculate_font_height", s, o);
    Value me = SelfValue();
    Line(1);
    const Value index = Call(f_ds_map_find_value, me[v___glyphs_map], 32);
    Line(2);
    const double column = index.Real();
    Line(3);
    me[v___height] = Call(f_ds_grid_get, me[v___glyph_data_grid], column, 6);
    return Return(result, me[v___height]);
}

RValue* Font_Clear(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_font.__clear", s, o);
    Value me = SelfValue();
    Line(1);
    if (!me[v___superfont]) {
        Call(zvl_Script___vevizuri_error, "Cannot clear non-superfont fonts"_k);
        return Return(result, Value());
    }
    Line(2);
    Call(f_ds_map_clear, me[v___glyphs_map]);
    Line(3);
    me[v___msdf_pxrange] = Value();
    me[v___msdf] = Value();
    me[v___height] = 0;
    return Return(result, Value());
}

// Frees all three containers and removes every font-map key that names this record (its own name,
// a rename's, a sprite font's engine name). A source sprite two records share goes with the last.
RValue* Font_Destroy(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_font.__destroy", s, o);
    Value statics = Statics(zvl_Script___vevizuri_class_font);
    Value me = SelfValue();
    const Value fontMap = Font_DataMapStatic(statics);
    Line(1);
    Call(f_ds_map_destroy, me[v___glyphs_map]);
    Call(f_ds_grid_destroy, me[v___glyph_data_grid]);
    Call(f_ds_map_destroy, me[v___kerning_map]);
    Line(2);
    Value keys = Call(f_ds_map_keys_to_array, fontMap);
    const int32_t count = Call(f_array_length, keys).Int();
    bool spriteShared = false;
    for (int32_t i = 0; i < count; ++i) {
        const Value key = keys[i];
        Value record = Call(f_ds_map_find_value, fontMap, key);
        if (record == me)
            Call(f_ds_map_delete, fontMap, key);
        else if (!me[v___source_sprite].Get().IsUndefined() && Call(f_is_struct, record) &&
                 record[v___source_sprite] == me[v___source_sprite])
            spriteShared = true;
    }
    Line(3);
    if (!me[v___source_sprite].Get().IsUndefined()) {
        if (!spriteShared) Call(f_sprite_delete, me[v___source_sprite]);
        me[v___source_sprite] = Value();
    }
    return Return(result, Value());
}

}  // namespace

RValue* zvl_Script___vevizuri_class_font(CInstance* s, CInstance* o, RValue* result, int argc,
                                         RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 3);
    Value statics = Statics(zvl_Script___vevizuri_class_font);
    Value me = SelfValue();
    Line(1);
    const Value fontMap = Font_DataMapStatic(statics);
    if (statics[v___destroy].Get().IsUndefined()) {
        statics[v___copy_to] = MethodOf(Font_CopyTo);
        statics[v___calculate_font_height] = MethodOf(Font_CalculateFontHeight);
        statics[v___clear] = MethodOf(Font_Clear);
        statics[v___destroy] = MethodOf(Font_Destroy);
    }
    Line(2);
    me[v___name] = arguments[0];
    Line(3);
    Call(f_ds_map_set, fontMap, arguments[0], me);
    Line(4);
    me[v___glyph_data_grid] = Call(f_ds_grid_create, Value::Copy(arguments[1]).Int(), 19);
    Line(5);
    me[v___glyphs_map] = Call(f_ds_map_create);
    me[v___kerning_map] = Call(f_ds_map_create);
    Line(6);
    me[v___is_krutidev] = false;
    me[v___msdf] = arguments[2];
    me[v___msdf_pxrange] = Value();
    me[v___superfont] = false;
    me[v___runtime] = false;
    me[v___source_sprite] = Value();
    me[v___scale] = 1;
    me[v___height] = 0;
    me[v___style_regular] = Value();
    me[v___style_bold] = Value();
    me[v___style_italic] = Value();
    me[v___style_bold_italic] = Value();
    return Return(result, Value());
}

RValue* zvl_Script_vevizuri_font_rename(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 2);
    Value statics = Statics(zvl_Script_vevizuri_font_rename);
    const Value fontMap = Font_DataMapStatic(statics);
    Line(1);
    const Value record = Call(zvl_Script___vevizuri_get_font_data, arguments[0]);
    if (record.IsUndefined()) return Return(result, Value());
    // Renaming to the same name would store and then delete the one entry: nothing to do.
    if (Value::Copy(arguments[0]) == Value::Copy(arguments[1])) return Return(result, Value());
    Line(2);
    Call(f_ds_map_set, fontMap, arguments[1], record);
    Line(3);
    Call(f_ds_map_delete, fontMap, arguments[0]);
    Line(4);
    Value state = Call(zvl_Script___vevizuri_get_state);
    if (state[v___default_font] == Value::Copy(arguments[0])) state[v___default_font] = arguments[1];
    return Return(result, Value());
}

RValue* zvl_Script_vevizuri_font_scale(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 2);
    Line(1);
    Value record = Call(zvl_Script___vevizuri_get_font_data, arguments[0]);
    if (record.IsUndefined()) return Return(result, Value());
    Line(2);
    const Value grid = record[v___glyph_data_grid];
    Call(f_ds_grid_multiply_region, grid, 0, 3, Call(f_ds_grid_width, grid) - 1, 10, arguments[1]);
    Line(3);
    record[v___scale] *= Value::Copy(arguments[1]);
    Line(4);
    Invoke(record, v___calculate_font_height);
    return Return(result, Value());
}
