// The save-slot switches, the reset-data button and its confirmation pair. A slot change and a
// deletion both end in an in-process restart; the flag keeps the platform running across it.
#include "game/settings/settings.h"
#include "runner/shell/files/save_area.h"

using namespace zv;

namespace {

void PreCreate(const Value& label) {
    Call(f_event_inherited);
    self[g_VAR_desc] = label;
}

// The reset button is a tenth wider than the template (352 pixels), so "Effacer la sauvegarde" reads
// at its font's size.
constexpr double kResetScale = 1.1;
// The pair opens 240 and 372 pixels right of the reset button, each 0.35 of the template's width:
// two boxes of 112 pixels with 20 between them, easy to tell apart and to hit, the second ending
// short of the shortcut list beside it; the first keeps 8 pixels clear of the wider reset button.
constexpr double kPairScale = 0.35;
constexpr int32_t kConfirmRight = 240;
constexpr int32_t kCancelRight = 372;

void SlotStep(int slot) {
    Line(1);
    Call(f_event_inherited);
    Line(2);  // the active slot's switch is marked in every state
    if (global[g_VAR_active_save] == slot)
        self.sprite_index() = AssetRef(REFTYPE_SPRITE, game::spr_button_selected);
}

void SlotClick(int slot) {
    Line(1);
    Call(f_event_inherited);
    Line(2);
    if (global[g_VAR_active_save] == slot) return;
    Line(3);
    global[g_VAR_active_save] = slot;
    Line(4);  // the device settings name the new slot before anything else
    Call(zvl_Script_SaveDeviceData);
    Line(5);
    Call(zvl_Script_LoadPlayerData);
    Line(6);
    global[g_VAR_is_game_restarting] = true;
    Line(7);
    Call(f_game_restart);
}

// The active slot's progress and run files, for a slot's suffix ("" for slot 0), with their safeguard
// copies, damaged copies and the leftovers of interrupted saves: a damaged first save after the
// deletion must not bring the deleted progress back from an old copy.
void DeleteSlotFiles(const Value& prefix, const Value& suffix) {
    for (const Value* stem : {&"playerdata"_k, &"savedgame"_k, &"saveddatagame"_k})
        for (const Value* tag : {&""_k, &"_safeguard"_k, &"_damaged"_k}) {
            const Value name = prefix + *stem + suffix + *tag + ".save"_k;
            Call(f_file_delete, name);
            LoadSave_RemoveStaleTemps(name.Text().c_str());
        }
}

}  // namespace

#define ZV_SETTINGS_SLOT_SWITCH(n, key)                                                                     \
    void zvl_Object_B_Save##n##Switch_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) { \
        Script script(__func__, inSelf, inOther);                                                           \
        Line(1);                                                                                            \
        PreCreate(key);                                                                                     \
    }                                                                                                       \
    void zvl_Object_B_Save##n##Switch_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {      \
        Script script(__func__, inSelf, inOther);                                                           \
        SlotStep(n);                                                                                        \
    }                                                                                                       \
    void zvl_Object_B_Save##n##Switch_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {    \
        Script script(__func__, inSelf, inOther);                                                           \
        SlotClick(n);                                                                                       \
    }

ZV_SETTINGS_SLOT_SWITCH(0, "tr_save_0"_k)
ZV_SETTINGS_SLOT_SWITCH(1, "tr_save_1"_k)
ZV_SETTINGS_SLOT_SWITCH(2, "tr_save_2"_k)

void zvl_Object_B_ResetData_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    PreCreate("tr_b_resetdata"_k);
    Line(2);
    self.image_xscale() = kResetScale;
}

void zvl_Object_B_ResetData_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);  // shown: remove the pair; else place it beside this button
    if (Call(f_instance_exists, game::B_ConfirmDeleteData)) {
        Line(3);
        With(game::B_ConfirmDeleteData, [&] { Call(f_instance_destroy); });
        With(game::B_CancelDeleteData, [&] { Call(f_instance_destroy); });
    } else {
        Line(4);
        Call(f_instance_create_layer, self.x() + kConfirmRight, self.y(), "Buttons"_k,
             game::B_ConfirmDeleteData);
        Line(5);
        Call(f_instance_create_layer, self.x() + kCancelRight, self.y(), "Buttons"_k,
             game::B_CancelDeleteData);
    }
}

void zvl_Object_B_ConfirmDeleteData_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    PreCreate("tr_b_confirmdelete"_k);
    Line(2);
    self.image_xscale() = kPairScale;
}

void zvl_Object_B_ConfirmDeleteData_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    const Value prefix = Call(f_string, global[g_VAR_u_id]);
    Line(2);  // slot 0 also loses the names of the older, unprefixed naming, first
    if (global[g_VAR_active_save] == 0) {
        Call(f_file_delete, "savedgame.save"_k);
        Call(f_file_delete, "saveddatagame.save"_k);
        Call(f_file_delete, "playerdata.save"_k);
        DeleteSlotFiles(prefix, ""_k);
    }
    Line(3);
    if (global[g_VAR_active_save] == 1) DeleteSlotFiles(prefix, "_1"_k);
    Line(4);
    if (global[g_VAR_active_save] == 2) DeleteSlotFiles(prefix, "_2"_k);
    Line(5);
    global[g_VAR_is_game_restarting] = true;
    Line(6);
    Call(f_game_restart);
}

void zvl_Object_B_CancelDeleteData_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    PreCreate("tr_b_canceldelete"_k);
    Line(2);
    self.image_xscale() = kPairScale;
}

void zvl_Object_B_CancelDeleteData_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);
    With(game::B_ConfirmDeleteData, [&] { Call(f_instance_destroy); });
    Line(3);
    With(game::B_CancelDeleteData, [&] { Call(f_instance_destroy); });
}
