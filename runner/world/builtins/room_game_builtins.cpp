// Room and game built-ins: they only ask for a room change (the frame carries it out), end, restart,
// save, load or change the game, and set the scheduler. Also the registration of the "Game.." group.
#include <iterator>

#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/objects/room/room_table.h"
#include "runner/shell/files/game_change.h"
#include "runner/shell/frame/frame_sleep.h"
#include "runner/world/builtins/game_builtins.h"
#include "runner/world/builtins/instance_ops.h"
#include "runner/world/collision/collision_builtins.h"
#include "runner/world/motion/motion_builtins.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"

GameStateHooks g_GameStateHooks;

namespace {

// game_end and its compiled entry, once the exit code is known.
void EndGame() {
    // Called again from the end-of-game code, it only sets the exit code.
    if (g_Run.gameEnding) return;
    Game_End();
    MainConsole->Output("###game_end###%d\n", RunnerExitCode);
}

}  // namespace

void F_RoomGoto(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Room_RequestGoto(Arg_GetRef(args, 0, REFTYPE_ROOM, Room_GetCount(), nullptr, false, false));
}

void F_RoomGotoNext(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    Room_GotoNext();
}

void F_RoomGotoPrevious(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    Room_GotoPrevious();
}

void F_RoomRestart(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    Room_RequestGoto(g_Run.currentRoomIndex);
}

void F_RoomNext(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    AssignReal(&result, Room_GetNext(Arg_GetInt32(args, 0)));
}

void F_RoomPrevious(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    AssignReal(&result, Room_GetPrevious(Arg_GetInt32(args, 0)));
}

void F_GameEnd(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc > 0) RunnerExitCode = Arg_GetInt32(args, 0);
    EndGame();
}

void F_GameRestart(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    Game_RequestRestart();
}

void F_GameSave(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    const char* name = Arg_GetString(args, 0);
    if (g_GameStateHooks.saveFile) g_GameStateHooks.saveFile(name);
}

void F_GameSaveBuffer(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t buffer = Arg_GetInt32(args, 0);
    if (g_GameStateHooks.saveBuffer) g_GameStateHooks.saveBuffer(buffer);
}

void F_GameLoad(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    const char* name = Arg_GetString(args, 0);
    if (g_GameStateHooks.loadFile) g_GameStateHooks.loadFile(name);
}

void F_GameLoadBuffer(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t buffer = Arg_GetInt32(args, 0);
    if (g_GameStateHooks.loadBuffer) g_GameStateHooks.loadBuffer(buffer);
}

void F_GameChange(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    const char* workingDirectory = Arg_GetString(args, 0);
    const char* launchParameters = Arg_GetString(args, 1);
    Game_Change("", launchParameters, workingDirectory);
}

void F_Sleep(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Timing_Sleep(static_cast<int64_t>(Arg_GetInt32(args, 0)) * 1000, false);
}

void F_SchedulerResolutionSet(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Timing_SetSchedulerResolution(Arg_GetInt32(args, 0));
}

void F_SchedulerResolutionGet(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    AssignReal(&result, Timing_GetSchedulerResolution());
}

// ---- compiled-code entries ---------------------------------------------------------------------

void Compiled_GameEnd(int32_t argc, RValue* args) {
    if (argc > 0) RunnerExitCode = RValue_ToInt32(&args[0]);
    EndGame();
}

void Compiled_GameRestart() {
    Game_RequestRestart();
}

void Compiled_RoomGotoNext() {
    Room_GotoNext();
}

// ---- registration ------------------------------------------------------------------------------

// The group's built-ins in the order they take their indices. The motion, collision and motion-grid
// areas register theirs apart; start-up puts the whole group in this order.
const char* const kGameGroupOrder[] = {
    // motion and collision tests
    "move_random",
    "place_free",
    "place_empty",
    "place_meeting",
    "place_snapped",
    "move_snap",
    "move_towards_point",
    "move_contact_solid",
    "move_contact_all",
    "move_outside_solid",
    "move_outside_all",
    "move_and_collide",
    "move_bounce_solid",
    "move_bounce_all",
    "move_wrap",
    "motion_set",
    "motion_add",
    "distance_to_point",
    "distance_to_object",
    // paths and motion planning
    "path_start",
    "path_end",
    "mp_linear_step",
    "mp_linear_path",
    "mp_linear_step_object",
    "mp_linear_path_object",
    "mp_potential_settings",
    "mp_potential_step",
    "mp_potential_path",
    "mp_potential_step_object",
    "mp_potential_path_object",
    "mp_grid_create",
    "mp_grid_destroy",
    "mp_grid_clear_all",
    "mp_grid_clear_cell",
    "mp_grid_clear_rectangle",
    "mp_grid_add_cell",
    "mp_grid_get_cell",
    "mp_grid_add_rectangle",
    "mp_grid_add_instances",
    "mp_grid_path",
    "mp_grid_draw",
    "mp_grid_to_ds_grid",
    // collision queries
    "collision_point",
    "collision_point_list",
    "collision_rectangle",
    "collision_rectangle_list",
    "collision_circle",
    "collision_circle_list",
    "collision_ellipse",
    "collision_ellipse_list",
    "collision_line",
    "collision_line_list",
    // instances
    "instance_find",
    "instance_exists",
    "instance_number",
    "instance_position",
    "instance_position_list",
    "instance_nearest",
    "instance_furthest",
    "instance_place",
    "instance_place_list",
    "instance_create_depth",
    "instance_create_layer",
    "instance_copy",
    "instance_change",
    "instance_destroy",
    "position_empty",
    "position_meeting",
    "position_destroy",
    "position_change",
    "instance_id_get",
    "instance_deactivate_all",
    "instance_deactivate_object",
    "instance_deactivate_region",
    "instance_activate_all",
    "instance_activate_object",
    "instance_activate_region",
    // rooms and the game
    "room_goto",
    "room_goto_previous",
    "room_goto_next",
    "room_previous",
    "room_next",
    "room_restart",
    "game_end",
    "game_restart",
    "game_load",
    "game_save",
    "game_save_buffer",
    "game_load_buffer",
    "game_change",
    "sleep",
    "scheduler_resolution_set",
    "scheduler_resolution_get",
    // geometry
    "point_in_rectangle",
    "point_in_triangle",
    "point_in_circle",
    "rectangle_in_rectangle",
    "rectangle_in_triangle",
    "rectangle_in_circle",
};

void GameFunctions_Register() {
    Function_Register("instance_find", F_InstanceFind, 2);
    Function_Register("instance_exists", F_InstanceExists, 1);
    Function_Register("instance_number", F_InstanceNumber, 1);
    Function_Register("instance_nearest", F_InstanceNearest, 3);
    Function_Register("instance_furthest", F_InstanceFurthest, 3);
    Function_Register("instance_create_depth", F_InstanceCreateDepth, 4);
    Function_Register("instance_create_layer", F_InstanceCreateLayer, 4);
    Function_Register("instance_copy", F_InstanceCopy, 1);
    Function_Register("instance_change", F_InstanceChange, 2);
    Function_Register("instance_destroy", F_InstanceDestroy, -1);
    Function_Register("instance_id_get", F_InstanceIdGet, 1);
    Function_Register("instance_deactivate_all", F_InstanceDeactivateAll, 1);
    Function_Register("instance_deactivate_object", F_InstanceDeactivateObject, 1);
    Function_Register("instance_deactivate_region", F_InstanceDeactivateRegion, 6);
    Function_Register("instance_activate_all", F_InstanceActivateAll, 0);
    Function_Register("instance_activate_object", F_InstanceActivateObject, 1);
    Function_Register("instance_activate_region", F_InstanceActivateRegion, 5);
    Function_Register("room_goto", F_RoomGoto, 1);
    Function_Register("room_goto_previous", F_RoomGotoPrevious, 0);
    Function_Register("room_goto_next", F_RoomGotoNext, 0);
    Function_Register("room_previous", F_RoomPrevious, 1);
    Function_Register("room_next", F_RoomNext, 1);
    Function_Register("room_restart", F_RoomRestart, 0);
    Function_Register("game_end", F_GameEnd, -1);
    Function_Register("game_restart", F_GameRestart, 0);
    Function_Register("game_load", F_GameLoad, 1);
    Function_Register("game_save", F_GameSave, 1);
    Function_Register("game_save_buffer", F_GameSaveBuffer, 1);
    Function_Register("game_load_buffer", F_GameLoadBuffer, 1);
    Function_Register("game_change", F_GameChange, 2);
    Function_Register("sleep", F_Sleep, 1);
    Function_Register("scheduler_resolution_set", F_SchedulerResolutionSet, 1);
    Function_Register("scheduler_resolution_get", F_SchedulerResolutionGet, 0);
}

void Game_RegisterBuiltins() {
    GameFunctions_Register();
    Collision_RegisterBuiltins();
    Motion_RegisterBuiltins();
}

const char* const* Game_GroupOrder(int32_t* count) {
    *count = static_cast<int32_t>(std::size(kGameGroupOrder));
    return kGameGroupOrder;
}
