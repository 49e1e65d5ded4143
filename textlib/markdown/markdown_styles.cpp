// Markdown styles: the default set, and the check of a user's set before it is stored.
#include "textlib/markdown/markdown_styles.h"

#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/support/script_file.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace zv::textlib {

Value Markdown_DefaultStyles() {
    Value styles = Value::Struct();
    styles[v_body] = Value::Struct();
    Value header1 = Value::Struct();
    header1[v_scale] = 1.6;
    header1[v_bold] = true;
    header1[v_italic] = true;
    styles[v_header1] = header1;
    Value header2 = Value::Struct();
    header2[v_scale] = 1.4;
    header2[v_bold] = true;
    styles[v_header2] = header2;
    Value header3 = Value::Struct();
    header3[v_scale] = 1.2;
    header3[v_italic] = true;
    styles[v_header3] = header3;
    Value quote = Value::Struct();
    quote[v_scale] = 0.9;
    quote[v_italic] = true;
    quote[v_color] = 15198183;
    quote[v_prefix] = "  "_k;
    styles[v_quote] = quote;
    Value bold = Value::Struct();
    bold[v_bold] = true;
    styles[v_bold] = bold;
    Value italic = Value::Struct();
    italic[v_italic] = true;
    styles[v_italic] = italic;
    Value boldItalic = Value::Struct();
    boldItalic[v_bold] = true;
    boldItalic[v_italic] = true;
    styles[v_bold_italic] = boldItalic;
    Value link = Value::Struct();
    link[v_bold] = true;
    link[v_color] = 16752607;
    styles[v_link] = link;
    return styles;
}

Value Markdown_ResolveStyle(const Value& user, const Value& defaults, const Value& name) {
    const Value own = Call(f_variable_struct_get, user, name);
    return own.IsUndefined() ? Call(f_variable_struct_get, defaults, name) : own;
}

}  // namespace zv::textlib

namespace {

bool IsStyleName(const Value& name) {
    for (const Value* style : {&"body"_k, &"header1"_k, &"header2"_k, &"header3"_k, &"quote"_k, &"bold"_k,
                               &"italic"_k, &"bold_italic"_k, &"link"_k})
        if (name == *style) return true;
    return false;
}

// The checks of one style's properties; false once the library's error was raised.
bool CheckStyle(const Value& style, const Value& styleName) {
    Line(4);
    if (!Call(f_is_struct, style)) {
        Call(zvl_Script___vevizuri_error, "Child struct <"_k, styleName, "> must be a struct (datatype="_k,
             Call(f_typeof, style), ")"_k);
        return false;
    }
    Value properties = Call(f_variable_struct_get_names, style);
    const int32_t count = Call(f_array_length, properties).Int();
    for (int32_t i = 0; i < count; ++i) {
        const Value property = properties[i];
        const Value value = Call(f_variable_struct_get, style, property);
        const bool given = !value.IsUndefined();
        // Which kind test the property takes, and the words of its message.
        const Value* wrongKind = nullptr;
        Line(5);
        if (property == "font"_k) {
            if (given && !Call(f_is_string, value)) {
                Call(zvl_Script___vevizuri_error,
                     "Child struct property \"font\" must be the name of a font as a string (datatype="_k,
                     Call(f_typeof, value), ", style=\""_k, styleName, "\")"_k);
                return false;
            }
            if (given && !Call(zvl_Script_vevizuri_font_exists, value)) {
                Call(zvl_Script___vevizuri_error, "\"font\" property \""_k, value, "\" is not a font (style=\""_k,
                     styleName, "\")"_k);
                return false;
            }
        } else if (property == "color"_k || property == "scale"_k) {
            if (given && !Call(f_is_numeric, value)) wrongKind = &"\" must be a number (datatype="_k;
        } else if (property == "bold"_k || property == "italic"_k) {
            if (given && !Call(f_is_bool, value)) wrongKind = &"\" must be <true> or <false> (datatype="_k;
        } else if (property == "prefix"_k || property == "suffix"_k) {
            if (given && !Call(f_is_string, value)) wrongKind = &"\" must be a string (datatype="_k;
        } else {
            Call(zvl_Script___vevizuri_error, "Child struct property <"_k, property,
                 "> not permitted (style="_k, styleName, ")"_k);
            return false;
        }
        if (wrongKind) {
            Call(zvl_Script___vevizuri_error, "Child struct property \""_k, property, *wrongKind,
                 Call(f_typeof, value), ", style=\""_k, styleName, "\")"_k);
            return false;
        }
    }
    return true;
}

// A sprite given by index or reference must exist; one given by name must name a sprite asset.
bool CheckBulletSprite(const Value& sprite) {
    Line(3);
    if (sprite.IsUndefined()) return true;
    if (Call(f_is_numeric, sprite)) {
        if (Call(f_sprite_exists, sprite)) return true;
        Call(zvl_Script___vevizuri_error, "<bullet_sprite> sprite"_k, sprite, " does not exist"_k);
        return false;
    }
    if (!Call(f_is_string, sprite)) {
        Call(
            zvl_Script___vevizuri_error,
            "<bullet_sprite> is the wrong datatype. It must be a sprite index or the name of a sprite (datatype="_k,
            Call(f_typeof, sprite), ")"_k);
        return false;
    }
    if (Call(f_asset_get_type, sprite) == 1) return true;
    Call(zvl_Script___vevizuri_error, "<bullet_sprite> sprite \""_k, sprite, "\" is not a sprite"_k);
    return false;
}

}  // namespace

RValue* zvl_Script_vevizuri_markdown_set_styles(CInstance* s, CInstance* o, RValue* result, int argc,
                                                RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 2);
    Value statics = Statics(zvl_Script_vevizuri_markdown_set_styles);
    const Value styles = Value::Copy(arguments[0]);
    Line(1);
    StaticInit(statics, v__once, [&] { statics[v__vevizuri_state] = Call(zvl_Script___vevizuri_get_state); });
    Line(2);
    if (!Value::Copy(arguments[1])) {
        if (!Call(f_is_struct, styles)) {
            Call(zvl_Script___vevizuri_error, "Input was not a struct (datatype="_k, Call(f_typeof, styles),
                 ")"_k);
            return Return(result, Value());
        }
        Value names = Call(f_variable_struct_get_names, styles);
        const int32_t count = Call(f_array_length, names).Int();
        for (int32_t i = 0; i < count; ++i) {
            const Value name = names[i];
            const Value value = Call(f_variable_struct_get, styles, name);
            if (name == "bullet_sprite"_k) {
                if (!CheckBulletSprite(value)) return Return(result, Value());
            } else if (!IsStyleName(name)) {
                Call(zvl_Script___vevizuri_error, "Root struct name \""_k, name, "\" not permitted"_k);
                return Return(result, Value());
            } else if (!value.IsUndefined() && !CheckStyle(value, name)) {
                return Return(result, Value());
            }
        }
    }
    Line(6);
    Value state = statics[v__vevizuri_state];
    state[v___markdown_styles_struct] = styles;
    return Return(result, true);
}

ZV_TEXTLIB_FILE_INITIALISER(vevizuri_markdown_set_styles, ZV_TEXTLIB_BINDING(vevizuri_markdown_set_styles))
