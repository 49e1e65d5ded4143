// The text size and language buttons: both rebind the interface fonts of the script family and
// make every cached text lay itself out again, at once and once more on the next step.
#include "game/settings/settings.h"

using namespace zv;

namespace {

// A click from a language: the next one, its label, and the family whose fonts it brings (none
// when it stays in the same family).
struct LanguageStep {
    int64_t from;
    int64_t to;
    ConstantText label;
    ConstantText displaySuffix;
};
constexpr LanguageStep kLanguageSteps[] = {
    {1, 0, "tr_b_en"_kt, {}},
    {0, 2, "tr_b_cn"_kt, "_Chinese"_kt},
    {2, 3, "tr_b_ru"_kt, "_Russian"_kt},
    {3, 4, "tr_b_pt"_kt, "_ref"_kt},
    {4, 5, "tr_b_es"_kt, {}},
    {5, 6, "tr_b_it"_kt, {}},
    {6, 7, "tr_b_jp"_kt, "_JP"_kt},
    {7, 1, "tr_b_fr"_kt, "_ref"_kt},
};
constexpr ConstantText kLanguageLabels[] = {"tr_b_en"_kt, "tr_b_fr"_kt, "tr_b_cn"_kt, "tr_b_ru"_kt,
                                            "tr_b_pt"_kt, "tr_b_es"_kt, "tr_b_it"_kt, "tr_b_jp"_kt};
constexpr ConstantText kSizeLabels[] = {"tr_b_smallfont"_kt, "tr_b_mediumfont"_kt, "tr_b_bigfont"_kt};

void RefreshTwice() {
    Call(zvl_Script_vevizuri_refresh_everything);
    self.alarm[0] = 1;
}

}  // namespace

void zvl_Object_B_FontSize_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);
    self[g_VAR_desc] = "tr_b_mediumfont"_k;
}

void zvl_Object_B_FontSize_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);  // the current size's label; another size keeps the Pre-Create one
    for (int size = 0; size < 3; ++size)
        if (global[g_VAR_fontsize] == size) self[g_VAR_desc] = kSizeLabels[size].value();
}

void zvl_Object_B_FontSize_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);  // 0 -> 1 -> 2 -> 0
    if (global[g_VAR_fontsize] == 2)
        global[g_VAR_fontsize] = 0;
    else
        global[g_VAR_fontsize] += 1;
    Line(3);  // three separate tests of the new size
    const Value& family = settings::BodyFamily(global[g_VAR_locale]);
    for (int size = 0; size < 3; ++size) {
        if (!(global[g_VAR_fontsize] == size)) continue;
        self[g_VAR_desc] = kSizeLabels[size].value();
        settings::BindBodyFonts(size, family);
    }
    Line(4);
    RefreshTwice();
}

void zvl_Object_B_FontSize_Alarm_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(zvl_Script_vevizuri_refresh_everything);
}

void zvl_Object_B_Language_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);
    self[g_VAR_desc] = "tr_b_en"_k;
}

void zvl_Object_B_Language_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);  // the language's label; a language outside 0 to 7 keeps the label
    for (int language = 0; language < 8; ++language)
        if (global[g_VAR_locale] == language) self[g_VAR_desc] = kLanguageLabels[language].value();
}

void zvl_Object_B_Language_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);  // the first matching row: the next language, and the fonts of a new family
    for (const LanguageStep& step : kLanguageSteps) {
        if (!(global[g_VAR_locale] == step.from)) continue;
        global[g_VAR_locale] = step.to;
        self[g_VAR_desc] = step.label.value();
        if (step.displaySuffix) {
            Line(3);
            settings::BindBodyFonts(global[g_VAR_fontsize], settings::BodyFamily(global[g_VAR_locale]));
            Line(4);
            settings::BindDisplayFonts(step.displaySuffix);
            settings::BindDefaultFont(global[g_VAR_locale]);
        }
        break;
    }
    Line(5);
    RefreshTwice();
}

void zvl_Object_B_Language_Alarm_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(zvl_Script_vevizuri_refresh_everything);
}
