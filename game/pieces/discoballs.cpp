// The disco balls: any two merge into the higher colour of the two, a gold one turns the whole set
// into rainbows once white, blue, pink and gold are all out, and the shop prices them by the reroll.
#include "game/pieces/families/families.h"

using namespace families;
using namespace zv;

namespace {
// The colour's shop price (while a reroll costs its base 2), after the family's Create.
void ShopPrice(CInstance* inSelf, CInstance* inOther, int32_t price) {
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    Line(2);  // if (room == Shop) { if (global.costreroll == 2) objcost = price; else objcost = 0; }
    if (BuiltinVariable("room") == RoomRef(game::Shop))
        self[g_VAR_objcost] = global[g_VAR_costreroll] == 2 ? price : 0;
}

// A meteorite touching the colour under Triangle16: both become one disco ball of that colour.
void AbsorbMeteorite(int32_t colour) {
    Line(1);  // if (instance_exists(Triangle16)) script_execute(ObjectCombine, colour, combinepoints + 1);
    if (Owned(game::Triangle16)) Call(zvl_Script_ObjectCombine, colour, self[g_VAR_combinepoints] + 1);
}
}  // namespace

void zvl_Object_Discoballs_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
}

void zvl_Object_BlueDiscoball_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    ShopPrice(inSelf, inOther, 3);
}

void zvl_Object_PinkDiscoball_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    ShopPrice(inSelf, inOther, 5);
}

void zvl_Object_GoldDiscoball_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    ShopPrice(inSelf, inOther, 10);
}

void zvl_Object_Discoballs_Collision_Discoballs(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    // The higher colour of the pair, rainbow first.
    const auto either = [](int32_t colour) {
        return self.object_index() == ObjectRef(colour) || other.object_index() == ObjectRef(colour);
    };
    Line(1);  // if (object_index == RainbowDiscoball || other.object_index == RainbowDiscoball) temp =
              // RainbowDiscoball;
    if (either(game::RainbowDiscoball)) {
        self[g_VAR_temp] = ObjectRef(game::RainbowDiscoball);
    } else if (Line(2), either(game::GoldDiscoball)) {  // else if (... GoldDiscoball) temp = GoldDiscoball;
        self[g_VAR_temp] = ObjectRef(game::GoldDiscoball);
    } else if (Line(3), either(game::PinkDiscoball)) {  // else if (... PinkDiscoball) temp = PinkDiscoball;
        self[g_VAR_temp] = ObjectRef(game::PinkDiscoball);
    } else if (Line(4), either(game::BlueDiscoball)) {  // else if (... BlueDiscoball) temp = BlueDiscoball;
        self[g_VAR_temp] = ObjectRef(game::BlueDiscoball);
    } else {
        Line(5);  // else temp = WhiteDiscoball;
        self[g_VAR_temp] = ObjectRef(game::WhiteDiscoball);
    }
    Line(6);  // script_execute(ObjectCombine, temp, combinepoints + other.combinepoints);
    Call(zvl_Script_ObjectCombine, self[g_VAR_temp], self[g_VAR_combinepoints] + other[g_VAR_combinepoints]);
}

void zvl_Object_BlueDiscoball_Collision_Meteorites(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    AbsorbMeteorite(game::BlueDiscoball);
}

void zvl_Object_PinkDiscoball_Collision_Meteorites(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    AbsorbMeteorite(game::PinkDiscoball);
}

void zvl_Object_GoldDiscoball_Collision_Meteorites(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    AbsorbMeteorite(game::GoldDiscoball);
}

void zvl_Object_RainbowDiscoball_Collision_Meteorites(CInstance* inSelf, CInstance* inOther, CCode*,
                                                      RValue*) {
    Script script(__func__, inSelf, inOther);
    AbsorbMeteorite(game::RainbowDiscoball);
}

void zvl_Object_GoldDiscoball_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    Line(2);  // if (room == Arena && instance_exists(WhiteDiscoball) && instance_exists(BlueDiscoball)
    //         && instance_exists(PinkDiscoball) && instance_exists(GoldDiscoball))
    if (BuiltinVariable("room") == RoomRef(game::Arena) && Exists(game::WhiteDiscoball) &&
        Exists(game::BlueDiscoball) && Exists(game::PinkDiscoball) && Exists(game::GoldDiscoball)) {
        Line(3);  // with (Discoballs) instance_change(RainbowDiscoball, true);
        With(game::Discoballs, [&] { Call(f_instance_change, game::RainbowDiscoball, true); });
    }
}

void zvl_Object_WhiteDiscoball_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_whitediscoball";
    self[g_VAR_desc] = "tr_whitediscoball"_k;
    Line(3);  // combinepoints = 1;
    self[g_VAR_combinepoints] = 1;
    Line(4);  // objcost = 1;
    self[g_VAR_objcost] = 1;
    Line(5);  // futureobject = "WhiteDiscoball";
    self[g_VAR_futureobject] = "WhiteDiscoball"_k;
}

void zvl_Object_WhiteDiscoball_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    ShopPrice(inSelf, inOther, 1);
}

void zvl_Object_WhiteDiscoball_Collision_Meteorites(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    AbsorbMeteorite(game::WhiteDiscoball);
}
