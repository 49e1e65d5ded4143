// The letter pieces: J, L and S bind their outlines' polygons in code, every letter turns by itself
// in the arena room, same letters merge with points doubled per passive, and the I letter takes a
// marker's place and scores its contacts.
#include <vector>

#include "game/pieces/items/items.h"
#include "game/pieces/items/letter_outlines.h"

using namespace families;
using namespace zv;
using namespace std::literals;

const std::vector<items::LetterOutline>& items::Letters_Outlines() {
    static const std::vector<LetterOutline> outlines = {
        {"JLetter"sv,
         5,
         {
             {{-1, 13}, {-1, -45}, {29, -45}, {29, 43}},
             {{-31, 13}, {-1, 13}, {29, 43}, {-31, 43}},
         }},
        {"LLetter"sv,
         10,
         {
             {{-67, -98}, {-1, -98}, {-1, 31}, {-67, 97}},
             {{-1, 31}, {65, 31}, {65, 97}, {-67, 97}},
         }},
        {"SLetter"sv,
         10,
         {
             {{-1, -30}, {56, -30}, {56, 84}},
             {{-58, -86}, {-1, -86}, {-1, -30}},
             {{-58, -86}, {-1, -30}, {56, 84}, {-1, 27}},
             {{56, 84}, {-1, 84}, {-1, 27}},
             {{-58, -86}, {-1, 27}, {-58, 28}},
         }},
        {"TLetter"sv,
         10,
         {
             {{-58, -114}, {55, -114}, {55, -1}, {-58, -1}},
             {{168, -1}, {168, 112}, {-170, 112}, {-170, -1}},
         }},
        {"ZLetter"sv,
         5,
         {
             {{-1, -70}, {46, -70}, {46, 22}, {0, 22}, {-1, -25}},
             {{-47, -25}, {-1, -25}, {0, 22}, {0, 68}, {-47, 68}},
         }},
    };
    return outlines;
}

namespace {
enum LetterIndex { kJ, kL, kS, kT, kZ };

// The passives' speed factor and the frame factor.
Value SpeedFactor() {
    return Owned(game::Triangle31) ? Value(1.5) : Value(1);
}
Value FrameFactor() {
    return Value(60) / global[g_VAR_fpsnum];
}

// Binds the letter's polygons to self at its image scale (1 but on the shop's deck shelf), in place of
// any it bound before in this room.
void BindBody(LetterIndex letter) {
    const items::LetterOutline& outline = items::Letters_Outlines()[letter];
    const Value scale = self.image_xscale();
    Line(1);  // var ox = sprite_width / 2 - sprite_xoffset, oy = sprite_height / 2 - sprite_yoffset;
    // Both built-ins already carry the image scale, as the polygons' points do below.
    const Value ox = self.sprite_width() / 2 - self.sprite_xoffset();
    const Value oy = self.sprite_height() / 2 - self.sprite_yoffset();
    std::vector<Value> fixtures;
    for (const items::LetterPolygon& polygon : outline.polygons) {
        Line(2);  // var fixture = physics_fixture_create(); physics_fixture_set_polygon_shape(fixture);
        fixtures.push_back(Call(f_physics_fixture_create));
        Call(f_physics_fixture_set_polygon_shape, fixtures.back());
        for (const items::LetterPoint& point : polygon) {
            Line(3);  // physics_fixture_add_point(fixture, px, py);
            Call(f_physics_fixture_add_point, fixtures.back(), point.x * scale, point.y * scale);
        }
    }
    Body_RemoveOwnBindings();
    for (const Value& fixture : fixtures) {
        Line(4);  // physics_fixture_set_density(fixture, density); ... friction 0.2, damping 0.1, restitution
                  // 0.1
        Call(f_physics_fixture_set_density, fixture, outline.density);
        Call(f_physics_fixture_set_friction, fixture, 0.2);
        Call(f_physics_fixture_set_linear_damping, fixture, 0.1);
        Call(f_physics_fixture_set_angular_damping, fixture, 0.1);
        Call(f_physics_fixture_set_restitution, fixture, 0.1);
        Line(5);  // physics_fixture_set_sensor(fixture, false); physics_fixture_set_awake(fixture, true);
        Call(f_physics_fixture_set_sensor, fixture, false);
        Call(f_physics_fixture_set_awake, fixture, true);
        Line(6);  // array_push(boundfixtures, physics_fixture_bind_ext(fixture, id, -ox, -oy));
                  // physics_fixture_delete(fixture);
        Body_KeepBinding(Call(f_physics_fixture_bind_ext, fixture, self.id(), Value(0) - ox, Value(0) - oy));
        Call(f_physics_fixture_delete, fixture);
    }
}

// The letter's body bound, then the inherited event.
void BuildBody(CInstance* inSelf, CInstance* inOther, LetterIndex letter) {
    BindBody(letter);
    Line(7);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
}

// The inherited Step, then, in the arena room, the rotation held and k and f worked out; false
// elsewhere.
bool TurningStep(CInstance* inSelf, CInstance* inOther) {
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    Line(2);  // if (room != Arena) exit;
    if (Room() != game::Arena) return false;
    Line(3);  // phy_fixed_rotation = true;
    self.phy_fixed_rotation() = true;
    return true;
}

// A steady clockwise turn of rate degrees a step at 60 frames a second, wrapped past 360 to 0.
void SteadyTurn(CInstance* inSelf, CInstance* inOther, double rate) {
    if (!TurningStep(inSelf, inOther)) return;
    Line(4);  // phy_rotation += rate * k * f;
    self.phy_rotation() += rate * SpeedFactor() * FrameFactor();
    Line(5);  // if (phy_rotation > 360) phy_rotation = 0;
    if (self.phy_rotation() > 360) self.phy_rotation() = 0;
}

// Two letters of one kind: the merge points doubled for each letter passive.
void SameLetterMerge() {
    Line(1);  // var points = combinepoints;
    Value points = self[g_VAR_combinepoints];
    Line(2);  // if (instance_exists(Triangle31)) points *= 2;
    if (Owned(game::Triangle31)) points *= 2;
    Line(3);  // if (instance_exists(Triangle32)) points *= 2;
    if (Owned(game::Triangle32)) points *= 2;
    Line(4);  // script_execute(ObjectCombine, asset_get_index(futureobject), points);
    Call(zvl_Script_ObjectCombine, Call(f_asset_get_index, self[g_VAR_futureobject]), points);
}
}  // namespace

bool items::Letters_RebindBody() {
    const Value object = self.object_index();
    for (const auto& [piece, letter] : {std::pair{game::JLetter, kJ}, {game::LLetter, kL}, {game::SLetter, kS}})
        if (object == ObjectRef(piece)) {
            BindBody(letter);
            return true;
        }
    return false;
}

#define ZV_LETTER_BODY(letter, outline)                                                                     \
    void zvl_Object_##letter##_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {           \
        Script script(__func__, inSelf, inOther);                                                           \
        BuildBody(inSelf, inOther, outline);                                                                \
    }                                                                                                       \
    void zvl_Object_##letter##_Other_4(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {            \
        Script script(__func__, inSelf, inOther);                                                           \
        BuildBody(inSelf, inOther, outline);                                                                \
    }                                                                                                       \
    void zvl_Object_##letter##_Collision_##letter(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) { \
        Script script(__func__, inSelf, inOther);                                                           \
        SameLetterMerge();                                                                                  \
    }
ZV_LETTER_BODY(JLetter, kJ)
ZV_LETTER_BODY(LLetter, kL)
ZV_LETTER_BODY(SLetter, kS)
ZV_LETTER_BODY(TLetter, kT)
ZV_LETTER_BODY(ZLetter, kZ)
#undef ZV_LETTER_BODY

void zvl_Object_OLetter_Collision_OLetter(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    SameLetterMerge();
}

void zvl_Object_JLetter_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    SteadyTurn(inSelf, inOther, 0.1);
}

void zvl_Object_LLetter_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    SteadyTurn(inSelf, inOther, 2.5);
}

void zvl_Object_ILetter_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    SteadyTurn(inSelf, inOther, 0.5);
}

void zvl_Object_SLetter_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    if (!TurningStep(inSelf, inOther)) return;
    Line(4);  // phy_rotation -= Wave(0.1, 6 * f, 10 / k, 0);
    self.phy_rotation() -= Call(zvl_Script_Wave, 0.1, FrameFactor() * 6, Value(10) / SpeedFactor(), 0);
    Line(5);  // if (phy_rotation < -360) phy_rotation = 0;
    if (self.phy_rotation() < -360) self.phy_rotation() = 0;
}

void zvl_Object_OLetter_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    if (!TurningStep(inSelf, inOther)) return;
    Line(4);  // phy_rotation = Wave(0, 360, 15 / k, 0);
    self.phy_rotation() = Call(zvl_Script_Wave, 0, 360, Value(15) / SpeedFactor(), 0);
}

void zvl_Object_ILetter_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (room == Arena) {
    if (Room() == game::Arena) {
        Line(2);  // if (!instance_exists(ILetterSpot)) instance_destroy(); else {
        if (!Exists(game::ILetterSpot)) {
            Call(f_instance_destroy);
        } else {
            Line(3);  // var spot = instance_find(ILetterSpot, irandom(instance_number(ILetterSpot) - 1));
            const Value spot = Call(f_instance_find, game::ILetterSpot,
                                    Call(f_irandom, Call(f_instance_number, game::ILetterSpot) - 1));
            Line(4);  // phy_position_x = spot.x; phy_position_y = spot.y;
            self.phy_position_x() = Of(spot).x();
            self.phy_position_y() = Of(spot).y();
            Line(5);  // instance_destroy(spot);
            Call(f_instance_destroy, spot);
        }
    }
    Line(6);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
}

void zvl_Object_ILetter_Collision_CirclesBehavior(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    Line(2);  // if (room != Arena || bounce) exit;
    if (Room() != game::Arena || static_cast<bool>(self[g_VAR_bounce])) return;
    Line(3);  // var points = 10;
    Value points = 10;
    Line(4);  // if (instance_exists(Triangle31)) points *= 2;
    if (Owned(game::Triangle31)) points *= 2;
    Line(5);  // if (instance_exists(Triangle32)) points *= 2;
    if (Owned(game::Triangle32)) points *= 2;
    Line(6);  // global.Score += points;
    global[g_VAR_Score] += points;
    Line(7);  // ScoreText(points);
    Call(zvl_Script_ScoreText, points);
    Line(8);  // bounce = true;
    self[g_VAR_bounce] = true;
    Line(9);  // alarm[0] = game_get_speed(0) * 0.5;
    self.alarm[0] = Call(f_game_get_speed, 0) * 0.5;
}

void zvl_Object_ILetter_Alarm_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // bounce = false;
    self[g_VAR_bounce] = false;
}

// The letters' catalogue values the catalogue leaves to them.
namespace {
void LetterValues(CInstance* inSelf, CInstance* inOther, const Value& desc, double cost, double points,
                  const Value& next) {
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    Line(2);  // desc = ...;
    self[g_VAR_desc] = desc;
    Line(3);  // objcost = ...;
    self[g_VAR_objcost] = cost;
    Line(4);  // combinepoints = ...;
    self[g_VAR_combinepoints] = points;
    Line(5);  // futureobject = ...;
    self[g_VAR_futureobject] = next;
}
}  // namespace

void zvl_Object_TLetter_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    LetterValues(inSelf, inOther, "tr_letterT"_k, 150, 100, "ILetter"_k);
}

void zvl_Object_ZLetter_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    LetterValues(inSelf, inOther, "tr_letterZ"_k, 3, 5, "SLetter"_k);
}

// The T letter stands at 15 degrees (22.5 under Triangle31) a drop of the run.
void zvl_Object_TLetter_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    if (!TurningStep(inSelf, inOther)) return;
    Line(4);  // phy_rotation = global.Datas.NbPlayed * (15 * k);
    self.phy_rotation() = Value(global[g_VAR_Datas])[g_VAR_NbPlayed] * (SpeedFactor() * 15);
}

// The Z letter faces three times (4.5 under Triangle31) the direction to the dropper; with no
// dropper in the room it keeps to the physics.
void zvl_Object_ZLetter_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    Line(2);  // if (room != Arena || !instance_exists(Cloud)) exit;
    if (Room() != game::Arena || !Exists(game::Cloud)) return;
    Line(3);  // phy_fixed_rotation = true;
    self.phy_fixed_rotation() = true;
    Line(4);  // var d = point_direction(phy_position_x, phy_position_y, Cloud.x, Cloud.y);
    const Value cloud = Call(f_instance_find, game::Cloud, 0);
    const Value d =
        Call(f_point_direction, self.phy_position_x(), self.phy_position_y(), Of(cloud).x(), Of(cloud).y());
    Line(5);  // phy_rotation = d * (3 * k);
    self.phy_rotation() = d * (SpeedFactor() * 3);
}
