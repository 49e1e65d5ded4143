// The arena objects: each gives itself its outline at Create and again at every Room Start; arenas 3,
// 7 and 6 also keep their pose (angle and position of the body) in three globals across rooms.
#include "content_ids/game.h"
#include "game/arenas/arenas.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/support/script_toolkit.h"
#include "runner/core/script/script.h"

using namespace zv;

namespace {

// A script as a script's code names it: its id, past the built-ins' range.
int32_t ScriptId(int32_t script) {
    return kScriptIdBase + script;
}

// script_execute(<outline>);
void RunOutline(const char* name, CInstance* inSelf, CInstance* inOther, int32_t outline) {
    Script script(name, inSelf, inOther);
    Line(1);  // script_execute(<outline>);
    Call(f_script_execute, ScriptId(outline));
}

// The pose the arena had when its room last ended; the outline is built before it is restored.
void RestorePose() {
    Line(2);  // phy_rotation = global.arenarot;
    self.phy_rotation() = global[g_VAR_arenarot];
    Line(3);  // phy_position_x = global.arenax;
    self.phy_position_x() = global[g_VAR_arenax];
    Line(4);  // phy_position_y = global.arenay;
    self.phy_position_y() = global[g_VAR_arenay];
}

void RunOutlineThenRestorePose(const char* name, CInstance* inSelf, CInstance* inOther, int32_t outline) {
    Script script(name, inSelf, inOther);
    Line(1);  // script_execute(<outline>);
    Call(f_script_execute, ScriptId(outline));
    RestorePose();
}

void SavePose(const char* name, CInstance* inSelf, CInstance* inOther) {
    Script script(name, inSelf, inOther);
    Line(1);  // global.arenarot = phy_rotation;
    global[g_VAR_arenarot] = self.phy_rotation();
    Line(2);  // global.arenax = phy_position_x;
    global[g_VAR_arenax] = self.phy_position_x();
    Line(3);  // global.arenay = phy_position_y;
    global[g_VAR_arenay] = self.phy_position_y();
}

void CallOutline(const char* name, CInstance* inSelf, CInstance* inOther, CompiledFunction outline) {
    Script script(name, inSelf, inOther);
    Line(1);  // <outline>();
    Call(outline);
}

}  // namespace

#define ZV_ARENA_PLAIN(object, outline)                                                       \
    void zvl_Object_##object##_Create_0(CInstance* self, CInstance* other, CCode*, RValue*) { \
        RunOutline(__func__, self, other, game::outline);                                     \
    }                                                                                         \
    void zvl_Object_##object##_Other_4(CInstance* self, CInstance* other, CCode*, RValue*) {  \
        RunOutline(__func__, self, other, game::outline);                                     \
    }
ZV_ARENA_OBJECTS_PLAIN(ZV_ARENA_PLAIN)
#undef ZV_ARENA_PLAIN

#define ZV_ARENA_POSE_AT_START(object, outline)                                               \
    void zvl_Object_##object##_Create_0(CInstance* self, CInstance* other, CCode*, RValue*) { \
        RunOutline(__func__, self, other, game::outline);                                     \
    }                                                                                         \
    void zvl_Object_##object##_Other_4(CInstance* self, CInstance* other, CCode*, RValue*) {  \
        RunOutlineThenRestorePose(__func__, self, other, game::outline);                      \
    }                                                                                         \
    void zvl_Object_##object##_Other_5(CInstance* self, CInstance* other, CCode*, RValue*) {  \
        SavePose(__func__, self, other);                                                      \
    }
ZV_ARENA_OBJECTS_POSE_AT_START(ZV_ARENA_POSE_AT_START)
#undef ZV_ARENA_POSE_AT_START

// A train swaps arena 6 for its other size mid-room: the new one takes the old one's pose at Create.
#define ZV_ARENA_POSE_AT_CREATE(object, outline)                                              \
    void zvl_Object_##object##_Create_0(CInstance* self, CInstance* other, CCode*, RValue*) { \
        RunOutlineThenRestorePose(__func__, self, other, game::outline);                      \
    }                                                                                         \
    void zvl_Object_##object##_Other_4(CInstance* self, CInstance* other, CCode*, RValue*) {  \
        RunOutline(__func__, self, other, game::outline);                                     \
    }                                                                                         \
    void zvl_Object_##object##_Other_5(CInstance* self, CInstance* other, CCode*, RValue*) {  \
        SavePose(__func__, self, other);                                                      \
    }
ZV_ARENA_OBJECTS_POSE_AT_CREATE(ZV_ARENA_POSE_AT_CREATE)
#undef ZV_ARENA_POSE_AT_CREATE

#define ZV_ARENA_DIRECT(object, outline)                                                      \
    void zvl_Object_##object##_Create_0(CInstance* self, CInstance* other, CCode*, RValue*) { \
        CallOutline(__func__, self, other, zvl_Script_##outline);                             \
    }                                                                                         \
    void zvl_Object_##object##_Other_4(CInstance* self, CInstance* other, CCode*, RValue*) {  \
        CallOutline(__func__, self, other, zvl_Script_##outline);                             \
    }
ZV_ARENA_OBJECTS_DIRECT(ZV_ARENA_DIRECT)
#undef ZV_ARENA_DIRECT

// The arena view room's still copy of the pieces the arena room held when it was left, rebuilt from
// the dropper's snapshot (last entry first; the snapshot stays intact), then that room's own arena.
void zvl_Object_ArenaCopyManager_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // var copy = variable_clone(global.arrayObjectArena);
    Value copy = Call(f_variable_clone, global[g_VAR_arrayObjectArena]);
    Line(2);  // while (array_length(copy) > 0) {
    while (Call(f_array_length, copy) > 0.0) {
        Line(3);  // var entry = array_pop(copy);
        const Value entry = Call(f_array_pop, copy);
        Line(4);  // var made = instance_create_layer(entry.x, entry.y, "Instances",
                  // asset_get_index(entry.obj));
        const Value made = Call(f_instance_create_layer, Call(f_variable_struct_get, entry, "x"_k),
                                Call(f_variable_struct_get, entry, "y"_k), "Instances"_k,
                                Call(f_asset_get_index, Call(f_variable_struct_get, entry, "obj"_k)));
        Line(5);  // made.phy_rotation = entry.rot;
        Of(made).phy_rotation() = Call(f_variable_struct_get, entry, "rot"_k);
        Line(6);  // if (variable_instance_exists(entry, "_speedx")) made.speedx = entry._speedx;
        if (Call(f_variable_instance_exists, entry, "_speedx"_k))
            Of(made)[g_VAR_speedx] = Call(f_variable_struct_get, entry, "_speedx"_k);
        Line(7);  // if (variable_instance_exists(entry, "_speedy")) made.speedy = entry._speedy;
        if (Call(f_variable_instance_exists, entry, "_speedy"_k))
            Of(made)[g_VAR_speedy] = Call(f_variable_struct_get, entry, "_speedy"_k);
    }
    Line(8);  // WallManagement();
    Call(zvl_Script_WallManagement);
}
