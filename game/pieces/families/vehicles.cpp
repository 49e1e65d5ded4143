// The vehicles: a kind that reaches its count turns, a moment later, into the next kind where its
// pieces lay; 64 bikes make one train at the arena, and a train made in play widens the arena. Cars
// turn the ordinary pieces they touch into cars under Triangle28.
#include "game/pieces/families/families.h"

using namespace families;
using namespace zv;

namespace {
bool InArena() {
    return BuiltinVariable("room") == RoomRef(game::Arena);
}

// The kind of self has reached its count, sport balls counting under Triangle29.
bool KindReady() {
    const Value count = Call(f_instance_number, self.object_index());
    const Value need = Of(self.object_index())[g_VAR_generaterequirement];
    return count >= need ||
           (Owned(game::Triangle29) && count + Call(f_instance_number, game::SportBalls) >= need);
}

// The evolution's points: combinepoints, times the trains when there are any. Lines 2 and 3.
void ScoreEvolution() {
    Line(2);  // if (instance_exists(Train)) pts = combinepoints * instance_number(Train); else pts =
              // combinepoints;
    const Value points = Exists(game::Train)
                             ? Value(self[g_VAR_combinepoints] * Call(f_instance_number, game::Train))
                             : Value(self[g_VAR_combinepoints]);
    Line(3);  // global.Score += pts; script_execute(ScoreText, pts);
    global[g_VAR_Score] += points;
    Call(zvl_Script_ScoreText, points);
}

// The evolution's passes: req of them, one more for each sport ball under Triangle29, each running
// pass(k). Lines 4 and 5.
template <typename Pass>
void EvolutionPasses(Pass pass) {
    Line(4);  // var req = object_index.generaterequirement;
    const Value req = Of(self.object_index())[g_VAR_generaterequirement];
    Line(5);  // for (k = 0; instance_exists(Triangle29) ? k - instance_number(SportBalls) < req : k < req;
              // k++)
    for (double k = 0;; k += 1) {
        const bool more = Owned(game::Triangle29) ? Value(k) - Call(f_instance_number, game::SportBalls) < req
                                                  : Value(k) < req;
        if (!more) break;
        pass();
    }
}

Value NearestOfKind() {
    return Call(f_instance_nearest, BuiltinVariable("room_width") / 2, BuiltinVariable("room_height"),
                self.object_index());
}
}  // namespace

void zvl_Object_Transportations_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    Line(2);  // if (room == Arena && ready) alarm_set(5, game_get_speed(0) * 1.15);
    if (InArena() && KindReady()) Call(f_alarm_set, 5, Call(f_game_get_speed, 0) * 1.15);
}

void zvl_Object_Transportations_Alarm_5(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (room != Arena || !ready) exit;
    if (!InArena() || !KindReady()) return;
    ScoreEvolution();
    EvolutionPasses([&] {
        Line(6);  // var n = instance_nearest(room_width / 2, room_height, object_index);
        const Value n = NearestOfKind();
        Line(7);  // with (n) { instance_create_layer(x, y, "Instances", asset_get_index(evolveobject));
                  // global.Datas.NbCreated += 1; instance_destroy(); }
        With(n, [&] {
            const Value next = Call(f_asset_get_index, self[g_VAR_evolveobject]);
            // A kind that names no next kind (the train's "None") turns nothing.
            if (next < 0) return;
            Call(f_instance_create_layer, self.x(), self.y(), "Instances"_k, next);
            Value(global[g_VAR_Datas])[g_VAR_NbCreated] += 1;
            Call(f_instance_destroy);
        });
    });
}

void zvl_Object_Bike_Alarm_5(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (room != Arena || !ready) exit;
    if (!InArena() || !KindReady()) return;
    ScoreEvolution();
    EvolutionPasses([&] {
        Line(6);  // instance_destroy(instance_nearest(room_width / 2, room_height, object_index));
        const Value n = NearestOfKind();
        if (n != Value(-4)) Call(f_instance_destroy, n);
    });
    Line(8);  // instance_create_layer(ArenaParent.x, ArenaParent.y, "Instances", Train);
    Call(f_instance_create_layer, Of(Value(game::ArenaParent)).x(), Of(Value(game::ArenaParent)).y(),
         "Instances"_k, game::Train);
    Line(9);  // global.Datas.NbCreated += 1;
    Value(global[g_VAR_Datas])[g_VAR_NbCreated] += 1;
}

void zvl_Object_Car_Collision_CirclesBehavior(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (room != Arena || !instance_exists(Triangle28)) exit;
    if (!InArena() || !Owned(game::Triangle28)) return;
    Line(2);  // var o = other.object_index;
    const Value o = other.object_index();
    Line(3);  // if (object_is_ancestor(o, Transportations) || object_is_ancestor(o, Malus) ||
              // object_get_parent(o) == Medals || object_get_parent(o) == PassiveParent ||
              // (instance_exists(Triangle39) && o == Brick)) exit;
    if (static_cast<bool>(Call(f_object_is_ancestor, o, game::Transportations)) ||
        static_cast<bool>(Call(f_object_is_ancestor, o, game::Malus)) ||
        Call(f_object_get_parent, o) == ObjectRef(game::Medals) ||
        Call(f_object_get_parent, o) == ObjectRef(game::PassiveParent) ||
        (Owned(game::Triangle39) && o == ObjectRef(game::Brick)))
        return;
    Line(4);  // with (other) instance_change(Car, true);
    With(other.id(), [&] { Call(f_instance_change, game::Car, true); });
}

void zvl_Object_Tram_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_tram";
    self[g_VAR_desc] = "tr_tram"_k;
    Line(3);  // combinepoints = 20;
    self[g_VAR_combinepoints] = 20;
    Line(4);  // generaterequirement = 16;
    self[g_VAR_generaterequirement] = 16;
    Line(5);  // evolveobject = "Metro";
    self[g_VAR_evolveobject] = "Metro"_k;
    Line(6);  // objcost = 10;
    self[g_VAR_objcost] = 10;
}

void zvl_Object_Train_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_train";
    self[g_VAR_desc] = "tr_train"_k;
    Line(3);  // objcost = 500;
    self[g_VAR_objcost] = 500;
}

void zvl_Object_Train_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    Line(2);  // if (room == Arena && global.createstate == true) {
    if (LiveCreation()) {
        Line(3);  // global.WhaleCreate = true;
        global[g_VAR_WhaleCreate] = true;
        // The arena's pose, handed to the widened arena that the walls' rebuild makes.
        const auto keepPose = [](int32_t arena) {
            global[g_VAR_arenarot] = Of(Value(arena)).phy_rotation();
            global[g_VAR_arenax] = Of(Value(arena)).phy_position_x();
            global[g_VAR_arenay] = Of(Value(arena)).phy_position_y();
        };
        Line(4);  // if (instance_exists(Arena_6_Large)) { arenarot/arenax/arenay from Arena_6_Large }
        if (Exists(game::Arena_6_Large)) {
            keepPose(game::Arena_6_Large);
        } else if (Line(5),
                   Exists(game::Arena_6)) {  // else if (instance_exists(Arena_6)) { ... from Arena_6 }
            keepPose(game::Arena_6);
        }
        Line(6);  // WallManagement();
        Call(zvl_Script_WallManagement);
    }
}
