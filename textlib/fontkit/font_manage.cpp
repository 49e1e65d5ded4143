// The fonts the game manages by name at run time: existence, deletion, duplication, forced filtering,
// and the retired entry points that name what replaced them.
#include "textlib/fonts/font_record.h"
#include "textlib/fontkit/fontkit.h"
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

RValue* zvl_Script_vevizuri_font_exists(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 1);
    Value statics = Statics(zvl_Script_vevizuri_font_exists);
    const Value fontMap = Font_DataMapStatic(statics);
    Line(1);
    return Return(result, Call(f_ds_map_exists, fontMap, arguments[0]));
}

RValue* zvl_Script_vevizuri_font_delete(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 1);
    Value statics = Statics(zvl_Script_vevizuri_font_delete);
    const Value fontMap = Font_DataMapStatic(statics);
    Line(1);
    if (!Call(f_ds_map_exists, fontMap, arguments[0])) return Return(result, Value());
    Line(2);
    Invoke(Call(f_ds_map_find_value, fontMap, arguments[0]), v___destroy);
    Line(3);
    Call(f_ds_map_delete, fontMap, arguments[0]);
    return Return(result, Value());
}

RValue* zvl_Script_vevizuri_font_duplicate(CInstance* s, CInstance* o, RValue* result, int argc,
                                           RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 2);
    Value statics = Statics(zvl_Script_vevizuri_font_duplicate);
    const Value fontMap = Font_DataMapStatic(statics);
    Line(1);
    Value source = Call(zvl_Script___vevizuri_get_font_data, arguments[0]);
    Line(2);
    if (Call(f_ds_map_exists, fontMap, arguments[1])) {
        Call(zvl_Script___vevizuri_error, "Font \""_k, arguments[1], "\" already exists"_k);
        return Return(result, Value());
    }
    Line(3);
    Value record = New(zvl_Script___vevizuri_class_font, "__vevizuri_class_font", arguments[1],
                       Call(f_ds_grid_width, source[v___glyph_data_grid]), source[v___msdf]);
    Line(4);
    Invoke(source, v___copy_to, record, true);
    Line(5);
    record[v___runtime] = true;
    return Return(result, Value());
}

// Every column of the grid, not only as many as the glyph map holds: a superfont's or a thinned
// font's mapped glyphs need not sit in the first columns.
RValue* zvl_Script_vevizuri_font_force_bilinear_filtering(CInstance* s, CInstance* o, RValue* result,
                                                          int argc, RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 2);
    Line(1);
    Value record = Call(zvl_Script___vevizuri_get_font_data, arguments[0]);
    Line(2);
    const Value grid = record[v___glyph_data_grid];
    const Value width = Call(f_ds_grid_width, grid);
    if (width > 0)
        Call(f_ds_grid_set_region, grid, 0, static_cast<int32_t>(GLYPH_BILINEAR), width - 1,
             static_cast<int32_t>(GLYPH_BILINEAR), arguments[1]);
    return Return(result, Value());
}

namespace {

RValue* Retired(const char* name, CInstance* s, CInstance* o, RValue* result, const Value& message) {
    Script script(name, s, o);
    Line(1);
    Call(zvl_Script___vevizuri_error, message);
    return Return(result, Value());
}

}  // namespace

RValue* zvl_Script_vevizuri_font_add_all(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    return Retired(__func__, s, o, result,
                   "vevizuri_font_add_all() has been fully deprecated - all standard fonts are automatically "
                   "loaded on boot\nAdditionally, you can delete all .kk files from Included Files"_k);
}

RValue* zvl_Script_vevizuri_font_add(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    return Retired(__func__, s, o, result,
                   "vevizuri_font_add() has been fully deprecated - all standard fonts are automatically "
                   "loaded on boot\nAdditionally, you can delete all .kk files from Included Files"_k);
}

RValue* zvl_Script_vevizuri_font_add_from_sprite(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    return Retired(
        __func__, s, o, result,
        "vevizuri_font_add_from_sprite() has been fully deprecated\nPlease use ZV's native "
        "font_add_sprite_ext()\nSpace width can be customised with vevizuri_glyph_set() if required"_k);
}

RValue* zvl_Script_vevizuri_font_add_msdf(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    return Retired(__func__, s, o, result,
                   "vevizuri_font_add_msdf() has been fully deprecated\nPlease tag MSDF sprites with "
                   "\"vevizuri msdf\" and rename your source JSON files to match the sprite's name"_k);
}

RValue* zvl_Script_vevizuri_font_combine(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    return Retired(__func__, s, o, result,
                   "vevizuri_font_combine() has been removed. Please use the font collaging functions "
                   "instead:\nvevizuri_super_create()\nvevizuri_super_copy_all()\netc."_k);
}

RValue* zvl_Script_vevizuri_font_bake_outline(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    return Retired(__func__, s, o, result,
                   "This function has been deprecated\nPlease use vevizuri_font_bake_outline_4dir() or "
                   "vevizuri_font_bake_outline_8dir()"_k);
}

ZV_FONTKIT_FILE(vevizuri_font_exists, ZV_FONTKIT_BINDING(vevizuri_font_exists))
ZV_FONTKIT_FILE(vevizuri_font_delete, ZV_FONTKIT_BINDING(vevizuri_font_delete))
ZV_FONTKIT_FILE(vevizuri_font_duplicate, ZV_FONTKIT_BINDING(vevizuri_font_duplicate))
ZV_FONTKIT_FILE(vevizuri_font_force_bilinear_filtering,
                ZV_FONTKIT_BINDING(vevizuri_font_force_bilinear_filtering))
ZV_FONTKIT_FILE(vevizuri_font_add_all, ZV_FONTKIT_BINDING(vevizuri_font_add_all))
ZV_FONTKIT_FILE(vevizuri_font_add, ZV_FONTKIT_BINDING(vevizuri_font_add))
ZV_FONTKIT_FILE(vevizuri_font_add_from_sprite, ZV_FONTKIT_BINDING(vevizuri_font_add_from_sprite))
ZV_FONTKIT_FILE(vevizuri_font_add_msdf, ZV_FONTKIT_BINDING(vevizuri_font_add_msdf))
ZV_FONTKIT_FILE(vevizuri_font_combine, ZV_FONTKIT_BINDING(vevizuri_font_combine))
ZV_FONTKIT_FILE(vevizuri_font_bake_outline, ZV_FONTKIT_BINDING(vevizuri_font_bake_outline))
