// The game's language flow: the working fonts that the texts name (BigFont, Font1, ..., B, NB) are
// copies of the sources made for the current language and text size; changing either copies them
// again and lays every cached text out again, so text already on screen takes the new faces.
#include "game/game_builtins.h"
#include "game/game_variables.h"
#include "game/support/script_toolkit.h"
#include "game/testgame/testgame.h"
#include "textlib/textlib_functions.h"

using namespace zv;

namespace {
constexpr ConstantText kWorkingFonts[] = {"BigFont"_kt, "Font1"_kt,        "Font2"_kt,    "FontMax"_kt,
                                          "MidFont"_kt, "MidFontLight"_kt, "TitleFont"_kt};

// name becomes a fresh copy of source.
void CopyFont(const Value& source, const Value& name) {
    Call(zvl_Script_vevizuri_font_delete, name);
    Call(zvl_Script_vevizuri_font_duplicate, source, name);
}
}  // namespace

// language_fonts(): the working fonts for global.locale and global.fontsize.
RValue* zvl_Script_language_fonts(CInstance* inSelf, CInstance* inOther, RValue* result, int, RValue**) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // every working name: a copy of name + "_ref"
    for (const Value& name : kWorkingFonts) CopyFont(name + "_ref"_k, name);
    Line(2);  // var suffix = locale == 2 ? "_Chinese" : locale == 3 ? "_Russian" : locale == 7 ? "_JP" : "";
    const Value locale = global[g_VAR_locale];
    const Value& suffix = locale == 2   ? "_Chinese"_k
                          : locale == 3 ? "_Russian"_k
                          : locale == 7 ? "_JP"_k
                                        : ""_k;
    Line(3);  // if (suffix != "") every working name again: a copy of name + suffix
    if (!(suffix == ""_k))
        for (const Value& name : kWorkingFonts) CopyFont(name + suffix, name);
    Line(4);  // if (fontsize >= 0 && fontsize <= 2) { B and NB of the language and size }
    const Value size = global[g_VAR_fontsize];
    if (size == 0 || size == 1 || size == 2) {
        const Value& sizeName = size == 0 ? "_Small"_k : size == 1 ? "_Medium"_k : "_Big"_k;
        Line(5);
        CopyFont(Value("B"_k) + suffix + sizeName, "B"_k);
        Line(6);
        CopyFont(Value("NB"_k) + suffix + sizeName, "NB"_k);
    }
    Line(7);  // vevizuri_refresh_everything();
    Call(zvl_Script_vevizuri_refresh_everything);
    return result;
}
