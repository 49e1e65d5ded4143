// The wheels: a bike wheel absorbs the wheels and baby wheels it touches and grows with every one
// absorbed in the run, its circle built in code; the nail only runs its parent's events.
#include "game/pieces/families/families.h"

using namespace families;
using namespace zv;

namespace {
// The bike wheel's size, its drawing scale and its circle bound to it in place of one it bound
// before in this room, then the parent's event.
void BikeWheelBody(CInstance* inSelf, CInstance* inOther) {
    Line(1);  // if (room == Arena || room == ArenaView) s = 300 + 10 * global.combinenumber; else s = 320;
    const Value room = BuiltinVariable("room");
    const Value size = room == RoomRef(game::Arena) || room == RoomRef(game::ArenaView)
                           ? Value(global[g_VAR_combinenumber] * 10 + 300)
                           : Value(320);
    Line(2);  // image_xscale = s / 520; image_yscale = s / 520;
    self.image_xscale() = size / 520;
    self.image_yscale() = size / 520;
    Line(3);  // var f = physics_fixture_create();
    const Value fixture = Call(f_physics_fixture_create);
    Line(4);  // physics_fixture_set_circle_shape(f, s / 2); ... density 2, friction 0.2, damping 0.1, 0.1,
              // restitution 0.1, sensor 0, awake 1
    Call(f_physics_fixture_set_circle_shape, fixture, size / 2);
    Call(f_physics_fixture_set_density, fixture, 2);
    Call(f_physics_fixture_set_friction, fixture, 0.2);
    Call(f_physics_fixture_set_linear_damping, fixture, 0.1);
    Call(f_physics_fixture_set_angular_damping, fixture, 0.1);
    Call(f_physics_fixture_set_restitution, fixture, 0.1);
    Call(f_physics_fixture_set_sensor, fixture, 0);
    Call(f_physics_fixture_set_awake, fixture, 1);
    Line(5);  // remove this wheel's own earlier circle; array_push(boundfixtures, physics_fixture_bind_ext(f,
              // id, 0, 0));
    Body_RemoveOwnBindings();
    Body_KeepBinding(Call(f_physics_fixture_bind_ext, fixture, self.id(), 0, 0));
    Line(6);  // physics_fixture_delete(f);
    Call(f_physics_fixture_delete, fixture);
    Line(7);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
}

// One absorption, the bike wheel's side: counted in the run, then merged.
void Absorb() {
    Line(1);  // if (room == Arena) { global.combinenumber += 1; script_execute(ObjectCombine, BikeWheel,
              // combinepoints); }
    if (BuiltinVariable("room") == RoomRef(game::Arena)) {
        global[g_VAR_combinenumber] += 1;
        Call(zvl_Script_ObjectCombine, game::BikeWheel, self[g_VAR_combinepoints]);
    }
}

// The wheel's or baby wheel's side of an absorption; the merge itself tests the room.
void AbsorbedInto() {
    Line(1);  // script_execute(ObjectCombine, BikeWheel, combinepoints);
    Call(zvl_Script_ObjectCombine, game::BikeWheel, self[g_VAR_combinepoints]);
}
}  // namespace

void zvl_Object_BikeWheel_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    BikeWheelBody(inSelf, inOther);
}

void zvl_Object_BikeWheel_Other_4(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    BikeWheelBody(inSelf, inOther);
}

void zvl_Object_BikeWheel_Collision_BabyWheel(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Absorb();
}

void zvl_Object_BikeWheel_Collision_Wheel(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Absorb();
}

void zvl_Object_BabyWheel_Collision_BikeWheel(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    AbsorbedInto();
}

void zvl_Object_Wheel_Collision_BikeWheel(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    AbsorbedInto();
}

void zvl_Object_Wheel_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_wheel";
    self[g_VAR_desc] = "tr_wheel"_k;
    Line(3);  // combinepoints = 20;
    self[g_VAR_combinepoints] = 20;
}

void zvl_Object_EvilWheel_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
}

void zvl_Object_EvilWheel_Other_4(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
}
