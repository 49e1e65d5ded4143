// The apple and the pineapple (their tier values and creation bonuses), a dog eating an apple, and
// the animals' merge bonus under Triangle5.
#include "game/manager/platform_calls.h"
#include "game/shop/passives/passives.h"

using namespace zv;
using passives::ObjectRef;

void zvl_Object_Apple_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_apple";
    self[g_VAR_desc] = "tr_apple"_k;
    Line(3);  // combinepoints = 20;
    self[g_VAR_combinepoints] = 20;
    Line(4);  // futureobject = "Ananas";
    self[g_VAR_futureobject] = "Ananas"_k;
    Line(5);  // objcost = 10;
    self[g_VAR_objcost] = 10;
    Line(6);  // eatingpoints = 25;
    self[g_VAR_eatingpoints] = 25;
}

void zvl_Object_Apple_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (room == Arena && global.createstate && instance_exists(Triangle7))
    if (Room() == game::Arena && global[g_VAR_createstate] && Call(f_instance_exists, game::Triangle7)) {
        Line(3);  // global.deleter += 1;
        global[g_VAR_deleter] += 1;
        Line(4);  // ScoreTextDeleter(1);
        Call(zvl_Script_ScoreTextDeleter, 1);
    }
}

void zvl_Object_Apple_Collision_Dog(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (room != Arena) exit;
    if (Room() != game::Arena) return;
    Line(2);  // if (instance_exists(Triangle5)) exit;
    if (Call(f_instance_exists, game::Triangle5)) return;
    Line(3);  // global.animalseaten += 1;
    global[g_VAR_animalseaten] += 1;
    Line(4);  // global.Datas.NbDestroy += 1;
    Of(global[g_VAR_Datas])[g_VAR_NbDestroy] += 1;
    Line(5);  // global.TotalObjectEaten += 1;
    global[g_VAR_TotalObjectEaten] += 1;
    Line(6);  // steam_set_stat_int("nbfruiteaten", global.TotalObjectEaten);
    manager::PlatformCall("steam_set_stat_int", false, "nbfruiteaten", global[g_VAR_TotalObjectEaten]);
    Line(7);  // if (instance_exists(Triangle18))
    if (Call(f_instance_exists, game::Triangle18)) {
        Line(8);  // var fruits = [Strawberry, Raisin, Cherry, Apple];
        Value fruits = Value::Array({ObjectRef(game::Strawberry), ObjectRef(game::Raisin),
                                     ObjectRef(game::Cherry), ObjectRef(game::Apple)});
        Line(9);  // fruits = array_shuffle(fruits);
        fruits = Call(f_array_shuffle, fruits);
        Line(10);  // Generate(array_pop(fruits));
        Call(zvl_Script_Generate, Call(f_array_pop, fruits));
    }
    Line(11);  // if (instance_exists(Triangle4))
    if (Call(f_instance_exists, game::Triangle4)) {
        Line(12);  // var n = floor(random_range(2, 11));
        const Value n = Call(f_floor, Call(f_random_range, 2, 11));
        Line(13);  // for (i = 0; i < n; i++) Generate(Ladybugs);
        for (self[g_VAR_i] = 0; self[g_VAR_i] < n; self[g_VAR_i] += 1)
            Call(zvl_Script_Generate, game::Ladybugs);
    }
    Line(14);  // instance_destroy();
    Call(f_instance_destroy);
    Line(15);  // var p = Dog.eatingpoints;
    const Value p = Of(game::Dog)[g_VAR_eatingpoints];
    Line(16);  // if (instance_exists(Triangle6)) { global.Score += p * 2; ScoreText(p * 2); }
    if (Call(f_instance_exists, game::Triangle6)) {
        global[g_VAR_Score] += p * 2;
        Call(zvl_Script_ScoreText, p * 2);
    } else {
        Line(17);  // else { global.Score += p; ScoreText(p); }
        global[g_VAR_Score] += p;
        Call(zvl_Script_ScoreText, p);
    }
}

void zvl_Object_Ananas_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_pineapple";
    self[g_VAR_desc] = "tr_pineapple"_k;
    Line(3);  // combinepoints = 40;
    self[g_VAR_combinepoints] = 40;
    Line(4);  // futureobject = "Melon";
    self[g_VAR_futureobject] = "Melon"_k;
    Line(5);  // objcost = 50;
    self[g_VAR_objcost] = 50;
}

void zvl_Object_Ananas_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (room == Arena && global.createstate)
    if (Room() == game::Arena && global[g_VAR_createstate]) {
        Line(3);  // global.deleter += 1;
        global[g_VAR_deleter] += 1;
        Line(4);  // ScoreTextDeleter(1);
        Call(zvl_Script_ScoreTextDeleter, 1);
    }
}

// Under Triangle5 two equal animals merge for twice their points; the doubled value serves this
// merge only, so a long contact never grows it.
void zvl_Object_Animals_Collision_CirclesBehavior(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // var points = combinepoints;
    const Value points = self[g_VAR_combinepoints];
    Line(2);  // if (instance_exists(Triangle5) && futureobject != "None" && object_index ==
              // other.object_index)
    if (Call(f_instance_exists, game::Triangle5) && self[g_VAR_futureobject] != "None"_k &&
        self.object_index() == other.object_index()) {
        Line(3);  // combinepoints = points * 2;
        self[g_VAR_combinepoints] = points * 2;
    }
    Line(4);  // event_inherited();
    Call(f_event_inherited);
    Line(5);  // combinepoints = points;
    self[g_VAR_combinepoints] = points;
}
