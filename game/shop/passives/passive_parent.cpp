// PassiveParent carries a passive's whole life: offered, bought, dropped into the arena from the
// deck, recorded as unlocked, and offered again once destroyed there. PassiveManager fills the
// passive shop's spots.
#include "game/manager/platform_calls.h"
#include "game/shop/passives/passives.h"

using namespace zv;
using passives::ObjectRef;

namespace passives {

Value Seconds(double seconds) {
    return Call(f_game_get_speed, 0) * seconds;
}

void RemoveFirst(const Value& list, const Value& item) {
    const Value at = Call(f_array_get_index, list, item);
    if (at != -1) Call(f_array_delete, list, at, 1);
}

void GrantAchievement(const Value& id) {
    if (!manager::PlatformCall("steam_get_achievement", true, id))
        manager::PlatformCall("steam_set_achievement", false, id);
}

void PlaceOffers() {
    Line(1);  // global.ObjectList = array_shuffle(global.ObjectList);
    const Value list = Call(f_array_shuffle, global[g_VAR_ObjectList]);
    global[g_VAR_ObjectList] = list;
    Line(2);  // var i = 0;
    int32_t i = 0;
    Line(3);  // with (ObjectSpot)
    With(ObjectRef(game::ObjectSpot), [&] {
        Line(4);  // variable = array_length(global.ObjectList);
        self[g_VAR_variable] = Call(f_array_length, list);
        Line(5);  // if (variable > i)   (a list used up leaves the remaining spots empty)
        if (self[g_VAR_variable] > i) {
            Line(6);  // objectitem = global.ObjectList[i];
            self[g_VAR_objectitem] = list[i];
            Line(7);  // if (!instance_exists(objectitem))
            if (!Call(f_instance_exists, self[g_VAR_objectitem])) {
                Line(8);  // instance_create_layer(x + 0, y + 0, "Instances", objectitem);
                Call(f_instance_create_layer, self.x() + 0, self.y() + 0, "Instances"_k,
                     self[g_VAR_objectitem]);
                Line(9);  // i += 1;
                i += 1;
            }
        }
    });
}

void PassivePreCreate(const char* handler, CInstance* inSelf, CInstance* inOther, const Value& key) {
    Script script(handler, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = key;
    self[g_VAR_desc] = key;
}

}  // namespace passives

void zvl_Object_PassiveManager_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // alarm_set(0, 1);
    Call(f_alarm_set, 0, 1);
}

void zvl_Object_PassiveManager_Alarm_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (room == PassiveShop) place the offers;
    if (Room() == game::PassiveShop) passives::PlaceOffers();
}

void zvl_Object_PassiveParent_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // invoked = false;
    self[g_VAR_invoked] = false;
}

void zvl_Object_PassiveParent_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (room == Arena && !invoked)
    if (Room() == game::Arena && !self[g_VAR_invoked]) {
        Line(3);  // if (!array_contains(global.UnlockListPassive, object_index))
        if (!Call(f_array_contains, global[g_VAR_UnlockListPassive], Index(self.object_index()))) {
            Line(4);  // array_push(global.UnlockListPassive, object_index);
            Call(f_array_push, global[g_VAR_UnlockListPassive], self.object_index());
        }
        Line(5);  // remove object_index from global.deck (its first entry)
        passives::RemoveFirst(global[g_VAR_deck], Index(self.object_index()));
    }
}

void zvl_Object_PassiveParent_Mouse_4(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (room != PassiveShop) exit;
    if (Room() != game::PassiveShop) return;
    Line(2);  // if (global.Money < global.costpassive)
    if (global[g_VAR_Money] < global[g_VAR_costpassive]) {
        Line(3);  // audio_play_sound(snd_refuse, 0, false, 1, undefined, 1); exit;
        Call(f_audio_play_sound, game::snd_refuse, 0, false, 1, Value(), 1);
        return;
    }
    Line(4);  // audio_play_sound(snd_confirm, 0, false, 1, undefined, 1);
    Call(f_audio_play_sound, game::snd_confirm, 0, false, 1, Value(), 1);
    Line(5);  // global.Money -= global.costpassive;
    global[g_VAR_Money] -= global[g_VAR_costpassive];
    Line(6);  // global.DataGoldSpentGame += global.costpassive;
    global[g_VAR_DataGoldSpentGame] += global[g_VAR_costpassive];
    Line(7);  // remove object_index from global.ObjectList (its first entry)
    passives::RemoveFirst(global[g_VAR_ObjectList], Index(self.object_index()));
    Line(8);  // global.costpassive += 3;
    global[g_VAR_costpassive] += 3;
    Line(9);  // array_push(global.ObjectBought, object_index);
    Call(f_array_push, global[g_VAR_ObjectBought], self.object_index());
    Line(10);  // array_push(global.deck, object_index);
    Call(f_array_push, global[g_VAR_deck], self.object_index());
    Line(11);  // instance_destroy();
    Call(f_instance_destroy);
}

void zvl_Object_PassiveParent_Destroy_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (room == Arena)
    if (Room() == game::Arena) {
        Line(2);  // if (object_index != Triangle25 && object_index != Triangle36)
        if (self.object_index() != ObjectRef(game::Triangle25) &&
            self.object_index() != ObjectRef(game::Triangle36)) {
            Line(3);  // remove object_index from global.ObjectBought (its first entry)
            passives::RemoveFirst(global[g_VAR_ObjectBought], Index(self.object_index()));
            Line(4);  // array_push(global.ObjectList, object_index);
            Call(f_array_push, global[g_VAR_ObjectList], self.object_index());
        }
        Line(5);  // if (!steam_get_achievement("ACHIEVEMENT_07")) steam_set_achievement("ACHIEVEMENT_07");
        passives::GrantAchievement("ACHIEVEMENT_07"_k);
    }
    Line(6);  // event_inherited();
    Call(f_event_inherited);
}
