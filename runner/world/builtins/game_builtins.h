// The world's script built-ins: instances, rooms and the game (the "Game.." registration group), and
// the entries that compiled game code calls directly instead of through the function table.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

// Adds the instance, room and game built-ins to the function table. Start-up calls it once.
void GameFunctions_Register();
// The name start-up knows the group by: registers the group (the motion grid's built-ins apart).
void Game_RegisterBuiltins();
// The group's names in the order of their table indices, for Function_SetGroupOrder.
const char* const* Game_GroupOrder(int32_t* count);
// room_get_info, which the resource group registers with the room built-ins.
void Room_RegisterInfoBuiltin();

// Saved games, written and read by the game-state layer once it is installed. Unset entries leave
// the built-ins without effect.
struct GameStateHooks {
    void (*saveFile)(const char* name) = nullptr;
    bool (*saveBuffer)(int32_t buffer) = nullptr;
    void (*loadFile)(const char* name) = nullptr;
    bool (*loadBuffer)(int32_t buffer) = nullptr;
};
extern GameStateHooks g_GameStateHooks;

// ---- entries for compiled code -------------------------------------------------------------------

void Compiled_InstanceDestroy(CInstance* self, CInstance* other, int32_t argc, RValue* args);
int32_t Compiled_InstanceNumber(CInstance* self, CInstance* other, int32_t target);
void Compiled_InstanceChange(CInstance* inst, int32_t objectIndex, bool performEvents);
void Compiled_InstanceActivateObject(CInstance* self, CInstance* other, int32_t target);
void Compiled_GameEnd(int32_t argc, RValue* args);
void Compiled_GameRestart();
void Compiled_RoomGotoNext();

// ---- built-ins -----------------------------------------------------------------------------------

void F_InstanceCreateDepth(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_InstanceCreateLayer(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_InstanceCopy(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_InstanceChange(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_InstanceDestroy(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_InstanceExists(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_InstanceFind(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_InstanceNumber(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_InstanceNearest(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_InstanceFurthest(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_InstanceIdGet(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_InstanceActivateAll(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_InstanceActivateObject(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_InstanceActivateRegion(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_InstanceDeactivateAll(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_InstanceDeactivateObject(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                                RValue* args);
void F_InstanceDeactivateRegion(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                                RValue* args);
void F_RoomGoto(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_RoomGotoNext(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_RoomGotoPrevious(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_RoomRestart(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_RoomNext(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_RoomPrevious(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GameEnd(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GameRestart(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GameSave(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GameSaveBuffer(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GameLoad(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GameLoadBuffer(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GameChange(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_Sleep(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_SchedulerResolutionSet(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_SchedulerResolutionGet(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
