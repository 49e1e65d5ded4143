// The storage media: a medium that completes a group of its kind arms a timer, and the timer turns
// the group into one medium of the next kind; the USB stick turns every ordinary piece into a floppy
// disk once, shortly after it arrives.
#include "game/pieces/families/families.h"

using namespace families;
using namespace zv;

namespace {
// The advance of a group into the next medium, run by a medium's alarm 1.
void Advance(int32_t product) {
    Line(1);  // script_execute(StorageGenerate, combinepoints, product, generaterequirement);
    Call(zvl_Script_StorageGenerate, self[g_VAR_combinepoints], product, self[g_VAR_generaterequirement]);
}
}  // namespace

void zvl_Object_Storage_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    Line(2);  // if (room != Arena) exit;
    if (BuiltinVariable("room") != RoomRef(game::Arena)) return;
    Line(3);  // var req = generaterequirement;
    Value req = self[g_VAR_generaterequirement];
    Line(4);  // if ((object_index == FloppyDisk || object_index == Cassette || object_index == VHS) &&
              // instance_exists(Triangle1)) req = generaterequirement - 1;
    const Value kind = self.object_index();
    if ((kind == ObjectRef(game::FloppyDisk) || kind == ObjectRef(game::Cassette) ||
         kind == ObjectRef(game::VHS)) &&
        Owned(game::Triangle1))
        req = self[g_VAR_generaterequirement] - 1;
    Line(5);  // if (instance_number(object_index) >= req) alarm_set(1, game_get_speed(0) * 1.25);
    if (Call(f_instance_number, kind) >= req) Call(f_alarm_set, 1, Call(f_game_get_speed, 0) * 1.25);
}

void zvl_Object_Storage_Collision_DeathLine(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (instance_exists(Triangle2)) instance_destroy(); else event_inherited();
    DeathLineUnlessTriangle2(inSelf, inOther);
}

void zvl_Object_FloppyDisk_Alarm_1(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Advance(game::Cassette);
}

void zvl_Object_Cassette_Alarm_1(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Advance(game::VHS);
}

void zvl_Object_VHS_Alarm_1(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Advance(game::Vinyl);
}

void zvl_Object_Vinyl_Alarm_1(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Advance(game::DVD);
}

void zvl_Object_DVD_Alarm_1(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Advance(game::USB);
}

void zvl_Object_VHS_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_vhs";
    self[g_VAR_desc] = "tr_vhs"_k;
    Line(3);  // combinepoints = 27;
    self[g_VAR_combinepoints] = 27;
    Line(4);  // generaterequirement = 3;
    self[g_VAR_generaterequirement] = 3;
    Line(5);  // objcost = 10;
    self[g_VAR_objcost] = 10;
}

void zvl_Object_Vinyl_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_vinyl";
    self[g_VAR_desc] = "tr_vinyl"_k;
    Line(3);  // combinepoints = 59;
    self[g_VAR_combinepoints] = 59;
    Line(4);  // generaterequirement = 3;
    self[g_VAR_generaterequirement] = 3;
    Line(5);  // objcost = 50;
    self[g_VAR_objcost] = 50;
}

void zvl_Object_USB_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // usbtrigger = 0;
    self[g_VAR_usbtrigger] = 0;
    Line(3);  // desc = "tr_usb";
    self[g_VAR_desc] = "tr_usb"_k;
    Line(4);  // objcost = 500;
    self[g_VAR_objcost] = 500;
}

void zvl_Object_USB_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    Line(2);  // if (room == Arena) {
    if (BuiltinVariable("room") == RoomRef(game::Arena)) {
        Line(3);  // if (global.createstate == true) usbtrigger = 1;
        if (global[g_VAR_createstate] == true) self[g_VAR_usbtrigger] = 1;
        Line(4);  // if (usbtrigger == 1) alarm_set(1, game_get_speed(0) * 1.5);
        if (self[g_VAR_usbtrigger] == 1) Call(f_alarm_set, 1, Call(f_game_get_speed, 0) * 1.5);
    }
}

void zvl_Object_USB_Alarm_1(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (usbtrigger != 1) exit;
    if (self[g_VAR_usbtrigger] != 1) return;
    Line(2);  // with (CirclesBehavior) {
    With(game::CirclesBehavior, [&] {
        Line(3);  // if (object_index != USB && !object_is_ancestor(object_index, Malus) &&
                  // object_get_parent(object_index) != Medals && object_get_parent(object_index) !=
                  // PassiveParent
                  // && !(instance_exists(Triangle39) && object_index == Brick)) {
        if (self.object_index() != ObjectRef(game::USB) &&
            !Call(f_object_is_ancestor, self.object_index(), game::Malus) &&
            Call(f_object_get_parent, self.object_index()) != ObjectRef(game::Medals) &&
            Call(f_object_get_parent, self.object_index()) != ObjectRef(game::PassiveParent) &&
            !(Owned(game::Triangle39) && self.object_index() == ObjectRef(game::Brick))) {
            Line(4);  // instance_destroy();
            Call(f_instance_destroy);
            Line(5);  // script_execute(Generate, FloppyDisk);
            Call(zvl_Script_Generate, game::FloppyDisk);
        }
    });
    Line(6);  // usbtrigger = 0;
    self[g_VAR_usbtrigger] = 0;
    Line(7);  // if (instance_exists(Triangle3)) script_execute(Generate, FloppyDisk);
    if (Owned(game::Triangle3)) Call(zvl_Script_Generate, game::FloppyDisk);
}
