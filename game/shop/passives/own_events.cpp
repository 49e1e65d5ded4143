// The passives whose effect lies in events of their own: storage alarms, a Christmas ball every few
// seconds, the reroll price, wheels made small, a dart and a bike wheel kept in play, transport
// evolution counted with sport balls, the cheap heart, and the whale's generator.
#include "game/shop/passives/passives.h"

using namespace zv;
using passives::ObjectRef;
using passives::Seconds;

namespace {

// One item of the generator: generate it and spend one of the passive's remaining items.
void GenerateCounted(int32_t object) {
    Call(zvl_Script_Generate, object);
    if (self[g_VAR_generaterequirement] > 0) self[g_VAR_generaterequirement] -= 1;
}

}  // namespace

void zvl_Object_Triangle1_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (room == Arena) with (Storage) alarm[1] = game_get_speed(0) * 1.5;
    if (Room() == game::Arena) With(ObjectRef(game::Storage), [&] { self.alarm[1] = Seconds(1.5); });
}

void zvl_Object_Triangle12_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (room == Arena) alarm[0] = game_get_speed(0) * _alarmtime;
    if (Room() == game::Arena) self.alarm[0] = Call(f_game_get_speed, 0) * self[g_VAR__alarmtime];
}

void zvl_Object_Triangle12_Alarm_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (room != Arena) exit;
    if (Room() != game::Arena) return;
    Line(2);  // Generate(ChristmasBall);
    Call(zvl_Script_Generate, game::ChristmasBall);
    Line(3);  // alarm[0] = game_get_speed(0) * _alarmtime;
    self.alarm[0] = Call(f_game_get_speed, 0) * self[g_VAR__alarmtime];
}

void zvl_Object_Triangle17_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (room == Arena) global.costreroll = 1;
    if (Room() == game::Arena) global[g_VAR_costreroll] = 1;
}

void zvl_Object_Triangle17_Destroy_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (room == Arena) global.costreroll = 2;
    if (Room() == game::Arena) global[g_VAR_costreroll] = 2;
    Line(2);  // event_inherited();
    Call(f_event_inherited);
}

void zvl_Object_Triangle22_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (room == Arena && instance_exists(Wheel))
    if (Room() == game::Arena && Call(f_instance_exists, game::Wheel)) {
        Line(3);  // with (Wheel) instance_change(BabyWheel, true);
        With(ObjectRef(game::Wheel), [&] { Call(f_instance_change, game::BabyWheel, true); });
    }
}

void zvl_Object_Triangle26_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (room == Arena && !instance_exists(Dart)) Generate(Dart);
    if (Room() == game::Arena && !Call(f_instance_exists, game::Dart)) Call(zvl_Script_Generate, game::Dart);
}

void zvl_Object_Triangle29_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (room != Arena) exit;
    if (Room() != game::Arena) return;
    Line(3);  // with (Transportations)
    With(ObjectRef(game::Transportations), [&] {
        Line(4);  // if (instance_exists(Triangle29))
        if (Call(f_instance_exists, game::Triangle29)) {
            Line(5);  // var n = instance_number(object_index) + instance_number(SportBalls);
            const Value n =
                Call(f_instance_number, self.object_index()) + Call(f_instance_number, game::SportBalls);
            Line(6);  // if (n >= generaterequirement) alarm[5] = game_get_speed(0) * 0.5;
            if (n >= self[g_VAR_generaterequirement]) self.alarm[5] = Seconds(0.5);
        }
    });
}

void zvl_Object_Triangle33_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (room == Arena && !instance_exists(BikeWheel)) Generate(BikeWheel);
    if (Room() == game::Arena && !Call(f_instance_exists, game::BikeWheel))
        Call(zvl_Script_Generate, game::BikeWheel);
}

void zvl_Object_Triangle35_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (room == Arena) global.heartpassivecost = true;
    if (Room() == game::Arena) global[g_VAR_heartpassivecost] = true;
}

void zvl_Object_Triangle35_Other_4(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (room == Arena) global.heartpassivecost = true;
    if (Room() == game::Arena) global[g_VAR_heartpassivecost] = true;
}

void zvl_Object_Triangle35_Destroy_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (room == Arena) global.heartpassivecost = false;
    if (Room() == game::Arena) global[g_VAR_heartpassivecost] = false;
}

void zvl_Object_Triangle35_Collision_DeathLine(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (room == Arena) global.heartpassivecost = false;
    if (Room() == game::Arena) global[g_VAR_heartpassivecost] = false;
}

void zvl_Object_Triangle36_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (room == Arena) alarm[0] = game_get_speed(0) * 0.15;
    if (Room() == game::Arena) self.alarm[0] = Seconds(0.15);
}

void zvl_Object_Triangle36_Other_4(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (room == Arena) alarm[0] = game_get_speed(0) * 0.2;
    if (Room() == game::Arena) self.alarm[0] = Seconds(0.2);
}

void zvl_Object_Triangle36_Alarm_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (room != Arena || generaterequirement <= 0) exit;
    if (Room() != game::Arena || self[g_VAR_generaterequirement] <= 0) return;
    Line(2);  // for (var n = 0; n < irandom_range(1, 2); n++) { Generate(Bomb); spend one; }
    for (Value n = 0; n < Call(f_irandom_range, 1, 2); n += 1) GenerateCounted(game::Bomb);
    Line(3);  // for (var n = 0; n < irandom_range(2, 3); n++) { Generate(Heart); spend one; }
    for (Value n = 0; n < Call(f_irandom_range, 2, 3); n += 1) GenerateCounted(game::Heart);
    Line(4);  // for (var n = 0; n < irandom_range(2, 4); n++) { Generate(ChristmasBall); spend one; }
    for (Value n = 0; n < Call(f_irandom_range, 2, 4); n += 1) GenerateCounted(game::ChristmasBall);
    Line(5);  // alarm[0] = game_get_speed(0) * 0.5;
    self.alarm[0] = Seconds(0.5);
}
