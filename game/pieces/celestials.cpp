// The celestial bodies: moons bring meteor showers, the earth clears them, the black hole swallows
// what it touches and never merges, meteorites explode when they go.
#include "game/pieces/families/families.h"

using namespace families;
using namespace zv;

namespace {
// The explosion's colour: red in the low byte.
constexpr int32_t kMeteorExplosion = 0x0E40F4;

// The two lines of a shower of 1 to 4 meteorites, numbered from first in the calling script.
void MeteorShower(int32_t first) {
    Line(first);  // variable = floor(random_range(1, 5));
    self[g_VAR_variable] = Call(f_floor, Call(f_random_range, 1, 5));
    Line(first + 1);  // for (i = 0; i < variable; i++) script_execute(Generate, Meteorites);
    for (self[g_VAR_i] = 0; self[g_VAR_i] < self[g_VAR_variable]; self[g_VAR_i] += 1)
        Call(zvl_Script_Generate, game::Meteorites);
}
}  // namespace

void zvl_Object_Celestials_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    Line(2);  // if (room == Arena && global.createstate == 1 && object_index != Meteorites &&
              // instance_exists(Triangle9))
    if (LiveCreation() && self.object_index() != ObjectRef(game::Meteorites) && Owned(game::Triangle9)) {
        MeteorShower(3);
    }
}

void zvl_Object_Celestials_Collision_CirclesBehavior(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (instance_exists(Triangle9) && futureobject != "None" && other.object_index ==
              // object_index)
    if (Owned(game::Triangle9) && self[g_VAR_futureobject] != "None"_k &&
        other.object_index() == self.object_index()) {
        Line(2);  // combinepoints *= 2;
        self[g_VAR_combinepoints] *= 2;
    }
    Line(3);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
}

void zvl_Object_Moon_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    Line(2);  // if (room == Arena && global.createstate == 1)
    if (LiveCreation()) {
        MeteorShower(3);
    }
}

void zvl_Object_Earth_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (room == Arena && global.createstate == 1) {
    if (LiveCreation()) {
        Line(2);  // if (instance_exists(Triangle10)) {
        if (Owned(game::Triangle10)) {
            Line(3);  // nbmeteorites = instance_number(Meteorites);
            self[g_VAR_nbmeteorites] = Call(f_instance_number, game::Meteorites);
            Line(4);  // global.Score += nbmeteorites * 3;
            global[g_VAR_Score] += self[g_VAR_nbmeteorites] * 3;
            Line(5);  // script_execute(ScoreText, nbmeteorites * 3);
            Call(zvl_Script_ScoreText, self[g_VAR_nbmeteorites] * 3);
        }
        Line(6);  // with (Meteorites) instance_destroy();
        With(game::Meteorites, [&] { Call(f_instance_destroy); });
    }
    Line(7);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
}

void zvl_Object_BlackHole_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    Line(2);  // if (room == Arena && global.createstate == 1 && instance_exists(Triangle11))
    if (LiveCreation() && Owned(game::Triangle11)) {
        Line(3);  // for (i = 0; i < array_length(global.deck); i++) {
        for (self[g_VAR_i] = 0; self[g_VAR_i] < Call(f_array_length, global[g_VAR_deck]);
             self[g_VAR_i] += 1) {
            Line(4);  // var piece = global.deck[i];
            const Value piece = Value(global[g_VAR_deck])[self[g_VAR_i].Int()];
            Line(5);  // if (object_get_parent(piece) != PassiveParent && object_get_parent(piece) != Medals
                      // && piece != BlackHole)
            if (Call(f_object_get_parent, piece) != ObjectRef(game::PassiveParent) &&
                Call(f_object_get_parent, piece) != ObjectRef(game::Medals) &&
                piece != ObjectRef(game::BlackHole)) {
                Line(6);  // script_execute(Generate, piece); script_execute(Generate, piece);
                Call(zvl_Script_Generate, piece);
                Call(zvl_Script_Generate, piece);
            }
        }
    }
}

void zvl_Object_BlackHole_Collision_CirclesBehavior(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (!object_is_ancestor(other.object_index, Malus) && other.object_index != BlackHole
    //         && object_get_parent(other.object_index) != Medals && object_get_parent(other.object_index) !=
    //         PassiveParent
    //         && !(instance_exists(Triangle39) && other.object_index == Brick) && room == Arena) {
    if (!Call(f_object_is_ancestor, other.object_index(), game::Malus) &&
        other.object_index() != ObjectRef(game::BlackHole) &&
        Call(f_object_get_parent, other.object_index()) != ObjectRef(game::Medals) &&
        Call(f_object_get_parent, other.object_index()) != ObjectRef(game::PassiveParent) &&
        !(Owned(game::Triangle39) && other.object_index() == ObjectRef(game::Brick)) &&
        BuiltinVariable("room") == RoomRef(game::Arena)) {
        Line(2);  // global.Score += other.objcost;
        global[g_VAR_Score] += other[g_VAR_objcost];
        Line(3);  // script_execute(ScoreText, other.objcost);
        Call(zvl_Script_ScoreText, other[g_VAR_objcost]);
        Line(4);  // global.Datas.NbDestroy += 1;
        Value(global[g_VAR_Datas])[g_VAR_NbDestroy] += 1;
        Line(5);  // with (other) instance_destroy();
        With(other.id(), [&] { Call(f_instance_destroy); });
    }
}

// A donut is swallowed like any piece.
void zvl_Object_BlackHole_Collision_Donut(CInstance* inSelf, CInstance* inOther, CCode* code,
                                          RValue* result) {
    zvl_Object_BlackHole_Collision_CirclesBehavior(inSelf, inOther, code, result);
}

void zvl_Object_Meteorites_Destroy_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (room != Unlocks) effect_create_below(0, x, y, 1, 0x0E40F4);
    if (BuiltinVariable("room") != RoomRef(game::Unlocks))
        Call(f_effect_create_below, 0, self.x(), self.y(), 1, kMeteorExplosion);
}

void zvl_Object_Meteorites_Collision_DeathLine(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (instance_exists(Triangle2)) instance_destroy(); else event_inherited();
    DeathLineUnlessTriangle2(inSelf, inOther);
}

void zvl_Object_Meteorites_Collision_Discoballs(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (instance_exists(Triangle16)) script_execute(ObjectCombine, other.object_index,
              // other.combinepoints + 1);
    if (Owned(game::Triangle16))
        Call(zvl_Script_ObjectCombine, other.object_index(), other[g_VAR_combinepoints] + 1);
}
