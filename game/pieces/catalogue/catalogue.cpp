// The piece catalogue: each family parent and each piece sets its own values after its parent's
// pre-create, so the base defaults, then the family's, then the piece's hold.
#include "game/game_builtins.h"
#include "game/game_variables.h"
#include "game/pieces/catalogue/catalogue.h"
#include "game/support/script_toolkit.h"

using namespace zv;

void zvl_Object_Fruits_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_fruits";
    self[g_VAR_desc] = "tr_fruits"_k;
}

void zvl_Object_Animals_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_animals";
    self[g_VAR_desc] = "tr_animals"_k;
}

void zvl_Object_SportBalls_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // firstwallitem = "";
    self[g_VAR_firstwallitem] = ""_k;
    Line(3);  // firstwallhit = false;
    self[g_VAR_firstwallhit] = false;
}

void zvl_Object_Transportations_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // evolveobject = "None";
    self[g_VAR_evolveobject] = "None"_k;
}

void zvl_Object_OtherObjects_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // invoked = false;
    self[g_VAR_invoked] = false;
}

void zvl_Object_OtherObjectsNotDestroyOnPurchase_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*,
                                                             RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // invoked = false;
    self[g_VAR_invoked] = false;
}

void zvl_Object_Cherry_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_cherry";
    self[g_VAR_desc] = "tr_cherry"_k;
    Line(3);  // objcost = 1;
    self[g_VAR_objcost] = 1;
    Line(4);  // combinepoints = 2;
    self[g_VAR_combinepoints] = 2;
    Line(5);  // eatingpoints = 3;
    self[g_VAR_eatingpoints] = 3;
    Line(6);  // futureobject = "Strawberry";
    self[g_VAR_futureobject] = "Strawberry"_k;
}

void zvl_Object_Strawberry_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_strawberry";
    self[g_VAR_desc] = "tr_strawberry"_k;
    Line(3);  // objcost = 3;
    self[g_VAR_objcost] = 3;
    Line(4);  // combinepoints = 5;
    self[g_VAR_combinepoints] = 5;
    Line(5);  // eatingpoints = 7;
    self[g_VAR_eatingpoints] = 7;
    Line(6);  // futureobject = "Raisin";
    self[g_VAR_futureobject] = "Raisin"_k;
}

void zvl_Object_Raisin_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_raisin";
    self[g_VAR_desc] = "tr_raisin"_k;
    Line(3);  // objcost = 5;
    self[g_VAR_objcost] = 5;
    Line(4);  // combinepoints = 10;
    self[g_VAR_combinepoints] = 10;
    Line(5);  // futureobject = "Apple";
    self[g_VAR_futureobject] = "Apple"_k;
}

void zvl_Object_Melon_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_melon";
    self[g_VAR_desc] = "tr_melon"_k;
    Line(3);  // objcost = 150;
    self[g_VAR_objcost] = 150;
    Line(4);  // combinepoints = 100;
    self[g_VAR_combinepoints] = 100;
    Line(5);  // eatingpoints = 70;
    self[g_VAR_eatingpoints] = 70;
    Line(6);  // futureobject = "Watermelon";
    self[g_VAR_futureobject] = "Watermelon"_k;
}

void zvl_Object_Ladybugs_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_ladybugs";
    self[g_VAR_desc] = "tr_ladybugs"_k;
    Line(3);  // objcost = 1;
    self[g_VAR_objcost] = 1;
    Line(4);  // combinepoints = 1;
    self[g_VAR_combinepoints] = 1;
    Line(5);  // eatingpoints = 1;
    self[g_VAR_eatingpoints] = 1;
    Line(6);  // futureobject = "Mouse";
    self[g_VAR_futureobject] = "Mouse"_k;
}

void zvl_Object_Mouse_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_mouse";
    self[g_VAR_desc] = "tr_mouse"_k;
    Line(3);  // objcost = 3;
    self[g_VAR_objcost] = 3;
    Line(4);  // combinepoints = 3;
    self[g_VAR_combinepoints] = 3;
    Line(5);  // eatingpoints = 3;
    self[g_VAR_eatingpoints] = 3;
    Line(6);  // futureobject = "Cat";
    self[g_VAR_futureobject] = "Cat"_k;
}

void zvl_Object_Cat_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_cat";
    self[g_VAR_desc] = "tr_cat"_k;
    Line(3);  // objcost = 5;
    self[g_VAR_objcost] = 5;
    Line(4);  // combinepoints = 7;
    self[g_VAR_combinepoints] = 7;
    Line(5);  // eatingpoints = 7;
    self[g_VAR_eatingpoints] = 7;
    Line(6);  // futureobject = "Dog";
    self[g_VAR_futureobject] = "Dog"_k;
}

void zvl_Object_Dog_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_dog";
    self[g_VAR_desc] = "tr_dog"_k;
    Line(3);  // objcost = 10;
    self[g_VAR_objcost] = 10;
    Line(4);  // combinepoints = 15;
    self[g_VAR_combinepoints] = 15;
    Line(5);  // eatingpoints = 25;
    self[g_VAR_eatingpoints] = 25;
    Line(6);  // futureobject = "Bear";
    self[g_VAR_futureobject] = "Bear"_k;
}

void zvl_Object_Bear_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_bear";
    self[g_VAR_desc] = "tr_bear"_k;
    Line(3);  // objcost = 50;
    self[g_VAR_objcost] = 50;
    Line(4);  // combinepoints = 35;
    self[g_VAR_combinepoints] = 35;
    Line(5);  // eatingpoints = 70;
    self[g_VAR_eatingpoints] = 70;
    Line(6);  // futureobject = "Elephant";
    self[g_VAR_futureobject] = "Elephant"_k;
}

void zvl_Object_Elephant_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_elephant";
    self[g_VAR_desc] = "tr_elephant"_k;
    Line(3);  // objcost = 150;
    self[g_VAR_objcost] = 150;
    Line(4);  // combinepoints = 70;
    self[g_VAR_combinepoints] = 70;
    Line(5);  // eatingpoints = 150;
    self[g_VAR_eatingpoints] = 150;
    Line(6);  // futureobject = "Whale";
    self[g_VAR_futureobject] = "Whale"_k;
}

void zvl_Object_Pluton_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_pluton";
    self[g_VAR_desc] = "tr_pluton"_k;
    Line(3);  // objcost = 1;
    self[g_VAR_objcost] = 1;
    Line(4);  // combinepoints = 3;
    self[g_VAR_combinepoints] = 3;
    Line(5);  // futureobject = "Moon";
    self[g_VAR_futureobject] = "Moon"_k;
}

void zvl_Object_Moon_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_moon";
    self[g_VAR_desc] = "tr_moon"_k;
    Line(3);  // objcost = 3;
    self[g_VAR_objcost] = 3;
    Line(4);  // combinepoints = 7;
    self[g_VAR_combinepoints] = 7;
    Line(5);  // futureobject = "Earth";
    self[g_VAR_futureobject] = "Earth"_k;
}

void zvl_Object_Earth_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_earth";
    self[g_VAR_desc] = "tr_earth"_k;
    Line(3);  // objcost = 5;
    self[g_VAR_objcost] = 5;
    Line(4);  // combinepoints = 15;
    self[g_VAR_combinepoints] = 15;
    Line(5);  // futureobject = "Saturn";
    self[g_VAR_futureobject] = "Saturn"_k;
}

void zvl_Object_Saturn_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_saturn";
    self[g_VAR_desc] = "tr_saturn"_k;
    Line(3);  // objcost = 10;
    self[g_VAR_objcost] = 10;
    Line(4);  // combinepoints = 30;
    self[g_VAR_combinepoints] = 30;
    Line(5);  // futureobject = "Jupiter";
    self[g_VAR_futureobject] = "Jupiter"_k;
}

void zvl_Object_Jupiter_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_jupiter";
    self[g_VAR_desc] = "tr_jupiter"_k;
    Line(3);  // objcost = 50;
    self[g_VAR_objcost] = 50;
    Line(4);  // combinepoints = 70;
    self[g_VAR_combinepoints] = 70;
    Line(5);  // futureobject = "Sun";
    self[g_VAR_futureobject] = "Sun"_k;
}

void zvl_Object_Sun_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_sun";
    self[g_VAR_desc] = "tr_sun"_k;
    Line(3);  // objcost = 150;
    self[g_VAR_objcost] = 150;
    Line(4);  // combinepoints = 150;
    self[g_VAR_combinepoints] = 150;
    Line(5);  // futureobject = "BlackHole";
    self[g_VAR_futureobject] = "BlackHole"_k;
}

void zvl_Object_BlackHole_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_blackhole";
    self[g_VAR_desc] = "tr_blackhole"_k;
    Line(3);  // objcost = 500;
    self[g_VAR_objcost] = 500;
}

void zvl_Object_Meteorites_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_asteroids";
    self[g_VAR_desc] = "tr_asteroids"_k;
    Line(3);  // objcost = 1;
    self[g_VAR_objcost] = 1;
}

void zvl_Object_FloppyDisk_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_floppydisk";
    self[g_VAR_desc] = "tr_floppydisk"_k;
    Line(3);  // objcost = 1;
    self[g_VAR_objcost] = 1;
    Line(4);  // combinepoints = 4;
    self[g_VAR_combinepoints] = 4;
    Line(5);  // generaterequirement = 4;
    self[g_VAR_generaterequirement] = 4;
}

void zvl_Object_Cassette_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_tape";
    self[g_VAR_desc] = "tr_tape"_k;
    Line(3);  // objcost = 5;
    self[g_VAR_objcost] = 5;
    Line(4);  // combinepoints = 11;
    self[g_VAR_combinepoints] = 11;
    Line(5);  // generaterequirement = 3;
    self[g_VAR_generaterequirement] = 3;
}

void zvl_Object_DVD_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_dvd";
    self[g_VAR_desc] = "tr_dvd"_k;
    Line(3);  // objcost = 150;
    self[g_VAR_objcost] = 150;
    Line(4);  // combinepoints = 111;
    self[g_VAR_combinepoints] = 111;
    Line(5);  // generaterequirement = 3;
    self[g_VAR_generaterequirement] = 3;
}

void zvl_Object_GolfBall_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_golfball";
    self[g_VAR_desc] = "tr_golfball"_k;
    Line(3);  // objcost = 1;
    self[g_VAR_objcost] = 1;
    Line(4);  // combinepoints = 3;
    self[g_VAR_combinepoints] = 3;
    Line(5);  // futureobject = "BillardBall";
    self[g_VAR_futureobject] = "BillardBall"_k;
    Line(6);  // firstwallitem = "Cherry";
    self[g_VAR_firstwallitem] = "Cherry"_k;
}

void zvl_Object_BillardBall_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_billardball";
    self[g_VAR_desc] = "tr_billardball"_k;
    Line(3);  // objcost = 3;
    self[g_VAR_objcost] = 3;
    Line(4);  // combinepoints = 7;
    self[g_VAR_combinepoints] = 7;
    Line(5);  // futureobject = "TennisBall";
    self[g_VAR_futureobject] = "TennisBall"_k;
    Line(6);  // firstwallitem = "Ladybugs";
    self[g_VAR_firstwallitem] = "Ladybugs"_k;
}

void zvl_Object_TennisBall_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_tennisball";
    self[g_VAR_desc] = "tr_tennisball"_k;
    Line(3);  // objcost = 5;
    self[g_VAR_objcost] = 5;
    Line(4);  // combinepoints = 15;
    self[g_VAR_combinepoints] = 15;
    Line(5);  // futureobject = "BasketBall";
    self[g_VAR_futureobject] = "BasketBall"_k;
    Line(6);  // firstwallitem = "Mouse";
    self[g_VAR_firstwallitem] = "Mouse"_k;
}

void zvl_Object_BasketBall_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_basketball";
    self[g_VAR_desc] = "tr_basketball"_k;
    Line(3);  // objcost = 10;
    self[g_VAR_objcost] = 10;
    Line(4);  // combinepoints = 30;
    self[g_VAR_combinepoints] = 30;
    Line(5);  // futureobject = "RugbyBall";
    self[g_VAR_futureobject] = "RugbyBall"_k;
    Line(6);  // firstwallitem = "GolfBall";
    self[g_VAR_firstwallitem] = "GolfBall"_k;
}

void zvl_Object_RugbyBall_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_rugbyball";
    self[g_VAR_desc] = "tr_rugbyball"_k;
    Line(3);  // objcost = 50;
    self[g_VAR_objcost] = 50;
    Line(4);  // combinepoints = 70;
    self[g_VAR_combinepoints] = 70;
    Line(5);  // futureobject = "YogaBall";
    self[g_VAR_futureobject] = "YogaBall"_k;
    Line(6);  // firstwallitem = "Eyeball";
    self[g_VAR_firstwallitem] = "Eyeball"_k;
}

void zvl_Object_BowlingBall_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_bowlingball";
    self[g_VAR_desc] = "tr_bowlingball"_k;
    Line(3);  // objcost = 500;
    self[g_VAR_objcost] = 500;
    Line(4);  // firstwallitem = "";
    self[g_VAR_firstwallitem] = ""_k;
}

void zvl_Object_Car_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_car";
    self[g_VAR_desc] = "tr_car"_k;
    Line(3);  // objcost = 3;
    self[g_VAR_objcost] = 3;
    Line(4);  // combinepoints = 5;
    self[g_VAR_combinepoints] = 5;
    Line(5);  // generaterequirement = 4;
    self[g_VAR_generaterequirement] = 4;
    Line(6);  // evolveobject = "Bus";
    self[g_VAR_evolveobject] = "Bus"_k;
}

void zvl_Object_Bus_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_bus";
    self[g_VAR_desc] = "tr_bus"_k;
    Line(3);  // objcost = 1;
    self[g_VAR_objcost] = 1;
    Line(4);  // combinepoints = 10;
    self[g_VAR_combinepoints] = 10;
    Line(5);  // generaterequirement = 8;
    self[g_VAR_generaterequirement] = 8;
    Line(6);  // evolveobject = "Tram";
    self[g_VAR_evolveobject] = "Tram"_k;
}

void zvl_Object_Metro_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_metro";
    self[g_VAR_desc] = "tr_metro"_k;
    Line(3);  // objcost = 50;
    self[g_VAR_objcost] = 50;
    Line(4);  // combinepoints = 40;
    self[g_VAR_combinepoints] = 40;
    Line(5);  // generaterequirement = 32;
    self[g_VAR_generaterequirement] = 32;
    Line(6);  // evolveobject = "Bike";
    self[g_VAR_evolveobject] = "Bike"_k;
}

void zvl_Object_Bike_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_bike";
    self[g_VAR_desc] = "tr_bike"_k;
    Line(3);  // objcost = 150;
    self[g_VAR_objcost] = 150;
    Line(4);  // combinepoints = 100;
    self[g_VAR_combinepoints] = 100;
    Line(5);  // generaterequirement = 64;
    self[g_VAR_generaterequirement] = 64;
    Line(6);  // evolveobject = "Train";
    self[g_VAR_evolveobject] = "Train"_k;
}

void zvl_Object_BlueDiscoball_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_bluediscoball";
    self[g_VAR_desc] = "tr_bluediscoball"_k;
    Line(3);  // objcost = 3;
    self[g_VAR_objcost] = 3;
    Line(4);  // combinepoints = 2;
    self[g_VAR_combinepoints] = 2;
    Line(5);  // futureobject = "BlueDiscoball";
    self[g_VAR_futureobject] = "BlueDiscoball"_k;
}

void zvl_Object_PinkDiscoball_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_pinkdisco";
    self[g_VAR_desc] = "tr_pinkdisco"_k;
    Line(3);  // objcost = 5;
    self[g_VAR_objcost] = 5;
    Line(4);  // combinepoints = 3;
    self[g_VAR_combinepoints] = 3;
    Line(5);  // futureobject = "PinkDiscoball";
    self[g_VAR_futureobject] = "PinkDiscoball"_k;
}

void zvl_Object_GoldDiscoball_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_golddisco";
    self[g_VAR_desc] = "tr_golddisco"_k;
    Line(3);  // objcost = 10;
    self[g_VAR_objcost] = 10;
    Line(4);  // combinepoints = 5;
    self[g_VAR_combinepoints] = 5;
    Line(5);  // futureobject = "GoldDiscoball";
    self[g_VAR_futureobject] = "GoldDiscoball"_k;
}

void zvl_Object_RainbowDiscoball_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_rainbowdisco";
    self[g_VAR_desc] = "tr_rainbowdisco"_k;
    Line(3);  // objcost = 50;
    self[g_VAR_objcost] = 50;
    Line(4);  // combinepoints = 10;
    self[g_VAR_combinepoints] = 10;
    Line(5);  // futureobject = "RainbowDiscoball";
    self[g_VAR_futureobject] = "RainbowDiscoball"_k;
}

void zvl_Object_JLetter_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_letterJ";
    self[g_VAR_desc] = "tr_letterJ"_k;
    Line(3);  // objcost = 1;
    self[g_VAR_objcost] = 1;
    Line(4);  // combinepoints = 2;
    self[g_VAR_combinepoints] = 2;
    Line(5);  // futureobject = "ZLetter";
    self[g_VAR_futureobject] = "ZLetter"_k;
}

void zvl_Object_SLetter_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_letterS";
    self[g_VAR_desc] = "tr_letterS"_k;
    Line(3);  // objcost = 5;
    self[g_VAR_objcost] = 5;
    Line(4);  // combinepoints = 10;
    self[g_VAR_combinepoints] = 10;
    Line(5);  // futureobject = "LLetter";
    self[g_VAR_futureobject] = "LLetter"_k;
}

void zvl_Object_LLetter_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_letterL";
    self[g_VAR_desc] = "tr_letterL"_k;
    Line(3);  // objcost = 10;
    self[g_VAR_objcost] = 10;
    Line(4);  // combinepoints = 20;
    self[g_VAR_combinepoints] = 20;
    Line(5);  // futureobject = "OLetter";
    self[g_VAR_futureobject] = "OLetter"_k;
}

void zvl_Object_OLetter_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_letterO";
    self[g_VAR_desc] = "tr_letterO"_k;
    Line(3);  // objcost = 50;
    self[g_VAR_objcost] = 50;
    Line(4);  // combinepoints = 40;
    self[g_VAR_combinepoints] = 40;
    Line(5);  // futureobject = "TLetter";
    self[g_VAR_futureobject] = "TLetter"_k;
}

void zvl_Object_ILetter_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_letterI";
    self[g_VAR_desc] = "tr_letterI"_k;
    Line(3);  // objcost = 500;
    self[g_VAR_objcost] = 500;
    Line(4);  // combinepoints = 0;
    self[g_VAR_combinepoints] = 0;
    Line(5);  // bounce = false;
    self[g_VAR_bounce] = false;
}

void zvl_Object_Bomb_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_bomb";
    self[g_VAR_desc] = "tr_bomb"_k;
    Line(3);  // objcost = 5;
    self[g_VAR_objcost] = 5;
}

void zvl_Object_BowlingPin_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_bowlingpin";
    self[g_VAR_desc] = "tr_bowlingpin"_k;
    Line(3);  // objcost = 5;
    self[g_VAR_objcost] = 5;
}

void zvl_Object_Brick_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_brick";
    self[g_VAR_desc] = "tr_brick"_k;
    Line(3);  // objcost = 1;
    self[g_VAR_objcost] = 1;
}

void zvl_Object_ChristmasBall_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_chrismasball";
    self[g_VAR_desc] = "tr_chrismasball"_k;
    Line(3);  // objcost = 1;
    self[g_VAR_objcost] = 1;
}

void zvl_Object_Coins_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_coin";
    self[g_VAR_desc] = "tr_coin"_k;
    Line(3);  // objcost = 3;
    self[g_VAR_objcost] = 3;
}

void zvl_Object_Donut_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_donut";
    self[g_VAR_desc] = "tr_donut"_k;
    Line(3);  // objcost = 10;
    self[g_VAR_objcost] = 10;
}

void zvl_Object_Eyeball_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_eyeball";
    self[g_VAR_desc] = "tr_eyeball"_k;
    Line(3);  // objcost = 1;
    self[g_VAR_objcost] = 1;
}

void zvl_Object_Heart_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_heart";
    self[g_VAR_desc] = "tr_heart"_k;
    Line(3);  // objcost = 10;
    self[g_VAR_objcost] = 10;
}

void zvl_Object_MoneyBill_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_bill";
    self[g_VAR_desc] = "tr_bill"_k;
    Line(3);  // objcost = 10;
    self[g_VAR_objcost] = 10;
}

void zvl_Object_RedWheel_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_redwheel";
    self[g_VAR_desc] = "tr_redwheel"_k;
}

void zvl_Object_Bullet_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_xobject";
    self[g_VAR_desc] = "tr_xobject"_k;
    Line(3);  // objcost = 3;
    self[g_VAR_objcost] = 3;
}

void zvl_Object_GoldenEyeball_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_goldeneyeball";
    self[g_VAR_desc] = "tr_goldeneyeball"_k;
    Line(3);  // objcost = 3;
    self[g_VAR_objcost] = 3;
}

void zvl_Object_EvilWheel_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_nail";
    self[g_VAR_desc] = "tr_nail"_k;
    Line(3);  // combinepoints = 20;
    self[g_VAR_combinepoints] = 20;
}

void zvl_Object_BabyWheel_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_babywheel";
    self[g_VAR_desc] = "tr_babywheel"_k;
    Line(3);  // combinepoints = 20;
    self[g_VAR_combinepoints] = 20;
}

void zvl_Object_BikeWheel_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_bikewheel";
    self[g_VAR_desc] = "tr_bikewheel"_k;
    Line(3);  // combinepoints = 20;
    self[g_VAR_combinepoints] = 20;
    Line(4);  // futureobject = "BikeWheel";
    self[g_VAR_futureobject] = "BikeWheel"_k;
}

void zvl_Object_Dart_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_dart";
    self[g_VAR_desc] = "tr_dart"_k;
    Line(3);  // objcost = 1;
    self[g_VAR_objcost] = 1;
    Line(4);  // hascollide = false;
    self[g_VAR_hascollide] = false;
    Line(5);  // attachedobject = noone;
    self[g_VAR_attachedobject] = noone;
}
