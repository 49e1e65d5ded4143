// The default font, a font's glyph ranges and characters, and the text element test.
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/support/script_file.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {

Value StateStatic(Value& statics) {
    StaticInit(statics, v__once, [&] { statics[v__vevizuri_state] = Call(zvl_Script___vevizuri_get_state); });
    return statics[v__vevizuri_state];
}

// One range, as numbers or as the 16-digit text of a pointer holding the code point.
Value GlyphRange(const Value& first, const Value& last, bool hex) {
    if (hex) return Value::Array({Call(f_string, Call(f_ptr, first)), Call(f_string, Call(f_ptr, last))});
    return Value::Array({first, last});
}

}  // namespace

RValue* zvl_Script_vevizuri_font_get_default(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script(__func__, s, o);
    Value statics = Statics(zvl_Script_vevizuri_font_get_default);
    Line(1);
    Value state = StateStatic(statics);
    return Return(result, state[v___default_font]);
}

RValue* zvl_Script_vevizuri_font_set_default(CInstance* s, CInstance* o, RValue* result, int argc,
                                             RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 1);
    Value statics = Statics(zvl_Script_vevizuri_font_set_default);
    Line(1);
    Call(zvl_Script___vevizuri_initialize);
    Line(2);
    if (Call(f_is_string, arguments[0])) {
        Value state = StateStatic(statics);
        state[v___default_font] = arguments[0];
        return Return(result, Value());
    }
    Line(3);
    Call(zvl_Script___vevizuri_error,
         "The default font should be defined using its name as a string.\n(Input was an invalid datatype)"_k);
    return Return(result, Value());
}

// Runs of consecutive code points, in ascending order; a font without glyphs has none.
RValue* zvl_Script_vevizuri_font_get_glyph_ranges(CInstance* s, CInstance* o, RValue* result, int argc,
                                                  RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 2);
    Line(1);
    const bool hex = !Value::Copy(arguments[1]).IsUndefined() && Value::Copy(arguments[1]);
    Line(2);
    Value record = Call(zvl_Script___vevizuri_get_font_data, arguments[0]);
    if (record.IsUndefined()) return Return(result, Value());
    Line(3);
    Value keys = Call(f_ds_map_keys_to_array, record[v___glyphs_map]);
    Call(f_array_sort, keys, true);
    Line(4);
    Value ranges = Value::Array({});
    const int32_t count = Call(f_array_length, keys).Int();
    if (count == 0) return Return(result, ranges);
    Value start = keys[0];
    Value end = keys[0];
    Line(5);
    for (int32_t i = 1; i < count; ++i) {
        const Value k = keys[i];
        if (k > end + 1) {
            Call(f_array_push, ranges, GlyphRange(start, end, hex));
            start = k;
        }
        end = k;
    }
    Line(6);
    Call(f_array_push, ranges, GlyphRange(start, end, hex));
    return Return(result, ranges);
}

RValue* zvl_Script_vevizuri_font_has_character(CInstance* s, CInstance* o, RValue* result, int argc,
                                               RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 2);
    Line(1);
    Value record = Call(zvl_Script___vevizuri_get_font_data, arguments[0]);
    if (record.IsUndefined()) return Return(result, Value());
    Line(2);
    const Value code = Call(f_ord, arguments[1]);
    Line(3);
    return Return(result, Call(f_ds_map_exists, record[v___glyphs_map], code));
}

RValue* zvl_Script_vevizuri_is_text_element(CInstance* s, CInstance* o, RValue* result, int argc,
                                            RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 1);
    Line(1);
    if (!Call(f_is_struct, arguments[0])) return Return(result, false);
    Line(2);
    return Return(result, Call(f_instanceof, arguments[0]) == "__vevizuri_class_element"_k);
}

ZV_TEXTLIB_FILE_INITIALISER(vevizuri_font_get_default, ZV_TEXTLIB_BINDING(vevizuri_font_get_default))
ZV_TEXTLIB_FILE_INITIALISER(vevizuri_font_set_default, ZV_TEXTLIB_BINDING(vevizuri_font_set_default))
ZV_TEXTLIB_FILE_INITIALISER(vevizuri_font_get_glyph_ranges,
                            ZV_TEXTLIB_BINDING(vevizuri_font_get_glyph_ranges))
ZV_TEXTLIB_FILE_INITIALISER(vevizuri_font_has_character, ZV_TEXTLIB_BINDING(vevizuri_font_has_character))
ZV_TEXTLIB_FILE_INITIALISER(vevizuri_is_text_element, ZV_TEXTLIB_BINDING(vevizuri_is_text_element))
