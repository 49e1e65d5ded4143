// The settings room's names and volume values, drawn in the GUI layer every frame; the panel writes
// them all from one object.
#include "game/settings/settings.h"

using namespace zv;
using zv::textlib::Invoke;

namespace {

constexpr int32_t kDeckPrompts = 3;
// From the label to the right column of the settings, where the buttons beside the names stand.
constexpr int32_t kShortcutsBeside = 325;

void LabelDraw(const Value& key) {
    Line(1);  // vevizuri(Text(key), undefined).draw(x, y - global.correctheightUI);
    const Value element = Call(zvl_Script_vevizuri, Call(zvl_Script_Text, key), Value());
    Invoke(element, textlib::v_draw, self.x(), self.y() - global[g_VAR_correctheightUI]);
}

void VolumeDraw(const CompiledNameEntry& volume) {
    Line(1);  // vevizuri("[MidFont]" + string(round(volume * 100)), undefined).draw(...);
    settings::DrawInterfaceText(settings::VolumeText(global[volume]), self.x(), self.y());
}

}  // namespace

void zvl_Object_UI_Settings_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    const auto name = [](const Value& key) { return Call(zvl_Script_Text, key); };
    Line(1);  // the first name stands at a fixed point, the others at the panel's
    settings::DrawInterfaceText(name("tr_ui_aa"_k), 512, 512);
    Line(2);
    if (!(global[g_VAR_controllertype] == kDeckPrompts))
        settings::DrawInterfaceText(name("tr_ui_controllertypelabel"_k), self.x(), self.y());
    Line(3);
    for (const Value* key : {&"tr_ui_cursorspeed"_k, &"tr_ui_fontsize"_k, &"tr_ui_fps"_k,
                             &"tr_ui_fullscreen"_k, &"tr_ui_language"_k, &"tr_ui_music"_k})
        settings::DrawInterfaceText(name(*key), self.x(), self.y());
    Line(4);
    settings::DrawInterfaceText(settings::VolumeText(global[g_VAR_musicvol]), self.x(), self.y());
    Line(5);
    for (const Value* key : {&"tr_ui_resolution"_k, &"tr_ui_save"_k, &"tr_ui_sound"_k})
        settings::DrawInterfaceText(name(*key), self.x(), self.y());
    Line(6);
    settings::DrawInterfaceText(settings::VolumeText(global[g_VAR_soundvol]), self.x(), self.y());
    Line(7);
    for (const Value* key : {&"tr_ui_vibrations"_k, &"tr_ui_vsync"_k})
        settings::DrawInterfaceText(name(*key), self.x(), self.y());
}

void zvl_Object_UI_ControllerTypeLabel_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // the handheld's prompts offer no choice, so no name for it
    if (global[g_VAR_controllertype] == kDeckPrompts) Call(f_instance_destroy);
}

#define ZV_SETTINGS_LABEL(object, key)                                                           \
    void zvl_Object_##object##_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) { \
        Script script(__func__, inSelf, inOther);                                                \
        LabelDraw(key);                                                                          \
    }

ZV_SETTINGS_LABEL(UI_AA, "tr_ui_aa"_k)
ZV_SETTINGS_LABEL(UI_ControllerTypeLabel, "tr_ui_controllertypelabel"_k)
ZV_SETTINGS_LABEL(UI_CursorSpeedLabel, "tr_ui_cursorspeed"_k)
ZV_SETTINGS_LABEL(UI_FontSizeLabel, "tr_ui_fontsize"_k)
ZV_SETTINGS_LABEL(UI_FPSlabel, "tr_ui_fps"_k)
ZV_SETTINGS_LABEL(UI_FullScreenLabel, "tr_ui_fullscreen"_k)
ZV_SETTINGS_LABEL(UI_LanguageLabel, "tr_ui_language"_k)
ZV_SETTINGS_LABEL(UI_MusicLabel, "tr_ui_music"_k)
ZV_SETTINGS_LABEL(UI_Ommetaphobia, "tr_ui_ommetaphobia"_k)
ZV_SETTINGS_LABEL(UI_Perf, "tr_ui_perf"_k)
ZV_SETTINGS_LABEL(UI_PerfPhy, "tr_ui_perfphy"_k)
ZV_SETTINGS_LABEL(UI_ResolutionLabel, "tr_ui_resolution"_k)
ZV_SETTINGS_LABEL(UI_SaveLabel, "tr_ui_save"_k)

// The name, and beside it, where the right column's buttons stand, the three keys that open the
// side rooms from a run, each with the name its room's button carries.
void zvl_Object_UI_Shortcuts_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    LabelDraw("tr_ui_shortcuts"_k);
    Line(2);
    const auto name = [](const Value& key) { return Call(zvl_Script_Text, key); };
    settings::DrawInterfaceText("A   "_k + name("tr_b_arena"_k) + "\nD   "_k + name("tr_b_inventory"_k) +
                                    "\nW   "_k + name("tr_b_wiki"_k),
                                self.x() + kShortcutsBeside, self.y());
}
ZV_SETTINGS_LABEL(UI_SoundLabel, "tr_ui_sound"_k)
ZV_SETTINGS_LABEL(UI_VibrationsLabel, "tr_ui_vibrations"_k)
ZV_SETTINGS_LABEL(UI_Vsync, "tr_ui_vsync"_k)

void zvl_Object_UI_MusicVol_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    VolumeDraw(g_VAR_musicvol);
}

void zvl_Object_UI_SoundVol_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    VolumeDraw(g_VAR_soundvol);
}
