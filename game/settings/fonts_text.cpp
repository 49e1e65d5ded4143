// The settings room's shared pieces: rebinding the interface fonts, and the texts of the labels.
#include "game/settings/settings.h"

using namespace zv;

namespace settings {

namespace {

constexpr ConstantText kDisplayFonts[] = {"BigFont"_kt, "Font1"_kt,        "Font2"_kt,    "FontMax"_kt,
                                          "MidFont"_kt, "MidFontLight"_kt, "TitleFont"_kt};

// The library refuses a copy onto a name that exists, so the name goes first.
void CopyFont(const Value& source, const Value& name) {
    Call(zvl_Script_vevizuri_font_delete, name);
    Call(zvl_Script_vevizuri_font_duplicate, source, name);
}

}  // namespace

const Value& BodyFamily(const Value& locale) {
    if (locale == 2) return "_Chinese"_k;
    if (locale == 3) return "_Russian"_k;
    if (locale == 7) return "_JP"_k;
    return ""_k;
}

void BindBodyFonts(const Value& size, const Value& family) {
    // Three separate tests, as an out-of-range size binds nothing.
    const Value* sizes[] = {&"_Small"_k, &"_Medium"_k, &"_Big"_k};
    for (int n = 0; n < 3; ++n) {
        if (!(size == n)) continue;
        CopyFont("B"_k + family + *sizes[n], "B"_k);
        CopyFont("NB"_k + family + *sizes[n], "NB"_k);
    }
}

void BindDisplayFonts(const Value& suffix) {
    for (const Value& name : kDisplayFonts) CopyFont(name + suffix, name);
}

void BindDefaultFont(const Value& locale) {
    // The fallback is a Chinese face: Japanese drawn in it shows the Chinese forms of its kanji. The
    // Japanese face takes the fallback's size, so labels without a face of their own read as large as
    // in the other languages. Elements made before keep the face they started in.
    Call(zvl_Script_vevizuri_font_set_default, locale == 7 ? "NB_JP_Medium"_k : "vevizuri_fallback_font"_k);
}

void DrawInterfaceText(const Value& text, const Value& x, const Value& y) {
    const Value element = Call(zvl_Script_vevizuri, text, Value());
    Invoke(element, textlib::v_draw, x, y - global[g_VAR_correctheightUI]);
}

Value VolumeText(const Value& volume) {
    return "[MidFont]"_k + Call(f_string, Call(f_round, volume * 100));
}

}  // namespace settings
