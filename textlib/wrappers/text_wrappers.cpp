// Stand-ins for the engine's text drawing and measuring calls: each fetches the cached element of the
// string, gives it the engine's current draw settings, and draws or measures it.
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/support/script_file.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {

constexpr double kWhite = 16777215;

// The script's static copy of the library's state, fetched on its first call.
Value LibraryState(CompiledFunction wrapper) {
    Value statics = Statics(wrapper);
    if (statics[v__vevizuri_state].Get().IsUndefined())
        statics[v__vevizuri_state] = Call(zvl_Script___vevizuri_get_state);
    return statics[v__vevizuri_state];
}

// The draw font by name when the engine has it, else the library's default font. Drawing also
// refuses an engine font the library does not know.
Value StartingFont(Value state, bool drawing) {
    const Value font = Call(f_draw_get_font);
    const bool usable = drawing ? Call(f_is_numeric, font) && font >= 0 && Call(f_font_exists, font)
                                : static_cast<bool>(Call(f_font_exists, font));
    if (!usable) return state[v___default_font];
    const Value name = Call(f_font_get_name, font);
    if (drawing && Call(zvl_Script_vevizuri_font_exists, name) == 0)
        Call(zvl_Script___vevizuri_error, "Font \""_k, name,
             "\" does not exist in Vevizuri\n(Fonts added with font_add() are not supported)"_k);
    return name;
}

// The shared steps of the two draw wrappers; the element's setters return the element itself.
Value DrawSetUp(CompiledFunction wrapper, const Value& text) {
    Value state = LibraryState(wrapper);
    const Value font = StartingFont(state, true);
    Value element = Call(zvl_Script_vevizuri, text, "__draw_text_vevizuri__"_k);
    Invoke(element, v_align, Call(f_draw_get_halign), Call(f_draw_get_valign));
    Invoke(element, v_starting_format, font, kWhite);
    Invoke(element, v_blend, Call(f_draw_get_colour), Call(f_draw_get_alpha));
    return element;
}

// The last steps of the two draw wrappers: the reveal when one is given, then the draw at (x, y).
void RevealAndDraw(Value& element, const RValue* revealCount, const RValue* x, const RValue* y) {
    Line(2);
    const Value reveal = Value::Copy(revealCount);
    if (!reveal.IsUndefined()) Invoke(element, v_reveal, reveal);
    Line(3);
    Invoke(element, v_draw, Value::Copy(x), Value::Copy(y));
}

// The element a measuring wrapper asks, with its starting format set.
Value MeasuredElement(CompiledFunction wrapper, const Value& text) {
    const Value font = StartingFont(LibraryState(wrapper), false);
    Value element = Call(zvl_Script_vevizuri, text, Value());
    Invoke(element, v_starting_format, font, kWhite);
    return element;
}

// A measuring wrapper: the string's element, wrapped to the width when the wrapper takes one, asked
// for its measure.
RValue* Measure(const char* name, CompiledFunction wrapper, CInstance* s, CInstance* o, RValue* result,
                int argc, RValue** args, bool wrapped, const CompiledNameEntry& getter) {
    Script script(name, s, o);
    ScriptArguments arguments(argc, args, wrapped ? 2 : 1);
    Line(1);
    Value element = MeasuredElement(wrapper, Value::Copy(arguments[0]));
    if (wrapped) Invoke(element, v_wrap, Value::Copy(arguments[1]));
    return Return(result, Invoke(element, getter));
}

}  // namespace

RValue* zvl_Script_draw_text_vevizuri(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 4);
    Line(1);
    Value element = DrawSetUp(zvl_Script_draw_text_vevizuri, Value::Copy(arguments[2]));
    // The element is the extended form's too: a wrap or a reveal it was given stays.
    RevealAndDraw(element, arguments[3], arguments[0], arguments[1]);
    return Return(result, element);
}

RValue* zvl_Script_draw_text_vevizuri_ext(CInstance* s, CInstance* o, RValue* result, int argc,
                                          RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 5);
    Line(1);
    Value element = DrawSetUp(zvl_Script_draw_text_vevizuri_ext, Value::Copy(arguments[2]));
    Invoke(element, v_wrap, Value::Copy(arguments[3]));
    RevealAndDraw(element, arguments[4], arguments[0], arguments[1]);
    return Return(result, element);
}

RValue* zvl_Script_string_height_vevizuri_ext(CInstance* s, CInstance* o, RValue* result, int argc,
                                              RValue** args) {
    return Measure(__func__, zvl_Script_string_height_vevizuri_ext, s, o, result, argc, args, true,
                   v_get_height);
}

RValue* zvl_Script_string_height_vevizuri(CInstance* s, CInstance* o, RValue* result, int argc,
                                          RValue** args) {
    return Measure(__func__, zvl_Script_string_height_vevizuri, s, o, result, argc, args, false,
                   v_get_height);
}

RValue* zvl_Script_string_width_vevizuri_ext(CInstance* s, CInstance* o, RValue* result, int argc,
                                             RValue** args) {
    return Measure(__func__, zvl_Script_string_width_vevizuri_ext, s, o, result, argc, args, true,
                   v_get_width);
}

RValue* zvl_Script_string_width_vevizuri(CInstance* s, CInstance* o, RValue* result, int argc,
                                         RValue** args) {
    return Measure(__func__, zvl_Script_string_width_vevizuri, s, o, result, argc, args, false, v_get_width);
}

RValue* zvl_Script_string_length_vevizuri(CInstance* s, CInstance* o, RValue* result, int argc,
                                          RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 1);
    Line(1);
    Value element = Call(zvl_Script_vevizuri, Value::Copy(arguments[0]), Value());
    return Return(result, Invoke(element, v_get_glyph_count));
}

ZV_TEXTLIB_FILE_INITIALISER(draw_text_vevizuri, ZV_TEXTLIB_BINDING(draw_text_vevizuri))
ZV_TEXTLIB_FILE_INITIALISER(draw_text_vevizuri_ext, ZV_TEXTLIB_BINDING(draw_text_vevizuri_ext))
ZV_TEXTLIB_FILE_INITIALISER(string_height_vevizuri_ext, ZV_TEXTLIB_BINDING(string_height_vevizuri_ext))
ZV_TEXTLIB_FILE_INITIALISER(string_height_vevizuri, ZV_TEXTLIB_BINDING(string_height_vevizuri))
ZV_TEXTLIB_FILE_INITIALISER(string_width_vevizuri_ext, ZV_TEXTLIB_BINDING(string_width_vevizuri_ext))
ZV_TEXTLIB_FILE_INITIALISER(string_width_vevizuri, ZV_TEXTLIB_BINDING(string_width_vevizuri))
ZV_TEXTLIB_FILE_INITIALISER(string_length_vevizuri, ZV_TEXTLIB_BINDING(string_length_vevizuri))
