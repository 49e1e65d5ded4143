// Rollback players: the player records made when a session starts, and one managed instance of the
// player object per player, made on the first running frame and after every room change.
#include <string>
#include <vector>

#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/gc/object_base.h"
#include "runner/net/rollback/session.h"
#include "runner/objects/event/dispatch.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object.h"
#include "runner/objects/object/object_table.h"
#include "runner/sprites/sprite.h"
#include "runner/sprites/sprite_load.h"
#include "runner/world/layer.h"
#include "runner/world/room.h"

namespace {

constexpr uint32_t kMemberFlags = PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE;

bool LocalNameAllowed() {
    return g_Rollback.numPlayers == 1 || g_Rollback.sessionType == RollbackSessionType::SyncTest;
}

// The name member with its fallback; false after the error for a session that needs a record.
bool AddInfoMembers(KKObjectBase* target, int32_t player) {
    auto it = g_Rollback.playerInfos.find(player);
    const RollbackPlayerInfo* info = it == g_Rollback.playerInfos.end() ? nullptr : &it->second;
    if (info) {
        target->AddString("player_name", info->name.c_str(), kMemberFlags);
    } else if (LocalNameAllowed()) {
        target->AddString("player_name", ("local player " + std::to_string(player)).c_str(), kMemberFlags);
    } else {
        Error_Raise("Failed to get user info for player_id %d.", player);
        return false;
    }
    return true;
}

void AddRecordMembers(KKObjectBase* target, int32_t player) {
    auto it = g_Rollback.playerInfos.find(player);
    const RollbackPlayerInfo* info = it == g_Rollback.playerInfos.end() ? nullptr : &it->second;
    target->AddString("player_avatar_url", info ? info->avatarUrl.c_str() : "", kMemberFlags);
    target->AddInteger("player_avatar_sprite", info ? info->avatarSprite : 0, kMemberFlags);
    target->AddString("player_type", info && info->guest ? "Guest" : "User", kMemberFlags);
    target->AddString("player_user_id", info ? info->userId.c_str() : "", kMemberFlags);
}

}  // namespace

void Rollback_AddPlayerInfo(int32_t player, bool guest) {
    RollbackPlayerInfo& info = g_Rollback.playerInfos[player];
    info.playerId = player;
    info.name = "player " + std::to_string(player);
    info.avatarUrl.clear();
    info.avatarSprite = Sprite_CreatePlaceholder(Sprite_CreateNew());
    info.status = "JOINED";
    info.guest = guest;
    info.userId.clear();
}

void Rollback_SetPlayerStatus(int32_t player, const char* status) {
    auto it = g_Rollback.playerInfos.find(player);
    if (it != g_Rollback.playerInfos.end()) it->second.status = status;
}

void Rollback_GetPlayerInfoStruct(RValue* result, int32_t player) {
    KKObjectBase* target = Rollback_NewStruct(result);
    if (player < 0 || player >= g_Rollback.numPlayers) {
        Error_Raise("Info player_id %d is out of range.", player);
        return;
    }
    if (!AddInfoMembers(target, player)) return;
    AddRecordMembers(target, player);
}

CLayer* Rollback_FindPlayerLayer() {
    if (!g_RunRoom) return nullptr;
    const std::string name = g_Rollback.playerLayer.empty() ? "Instances" : g_Rollback.playerLayer;
    return Layer_FindByName(g_RunRoom, name.c_str());
}

void Rollback_CreatePlayerObjects() {
    if (MainConsole)
        MainConsole->Output("Creating %d player objects in room.\n",
                            static_cast<int32_t>(g_Rollback.playerInstances.size()));
    CLayer* layer = Rollback_FindPlayerLayer();
    if (!layer) {
        Error_Raise(
            "Could not get the layer to create players. You should pass layer name to the "
            "rollback_define_player "
            "function or create Instances layer.");
        return;
    }
    std::vector<int32_t> players;
    for (const auto& entry : g_Rollback.playerInstances) players.push_back(entry.first);
    for (int32_t player : players) Rollback_CreatePlayerObject(layer, player);
}

void Rollback_CreatePlayerObject(CLayer* layer, int32_t player) {
    if (MainConsole) MainConsole->Output("Creating player object for player %d.\n", player);
    const int32_t object = g_Rollback.playerObject;
    if (object == -1) {
        if (MainConsole)
            MainConsole->Output(
                "If player objects are created manually, make sure they are managed or multiplayer may not "
                "work "
                "correctly.\n");
        return;
    }
    if (!Object_Exists(object)) {
        if (MainConsole) MainConsole->Output("Could not find the provided player object: %d.\n", object);
        return;
    }
    CInstance* inst = Room_CreateInstanceOnLayer(g_RunRoom, 0, 0, layer, object);
    if (!inst) return;
    if (!(inst->instFlags & InstanceFlags::Managed)) {
        Error_Raise("Player objects must be managed when running multiplayer games.");
        return;
    }
    g_Rollback.playerInstances[player] = inst->id;
    if (!AddInfoMembers(inst, player)) return;
    inst->AddInteger("player_id", player, kMemberFlags);
    inst->AddBool("player_local", player == g_Rollback.localPlayerId ? 1 : 0, kMemberFlags);
    AddRecordMembers(inst, player);
    RValue prefs;
    prefs.flags = 0;
    prefs.bits = 0;
    prefs.kind = VALUE_UNDEFINED;
    ValueReleaseGuard guard{&prefs};
    auto it = g_Rollback.playerPrefs.find(player);
    if (it != g_Rollback.playerPrefs.end()) RollbackPrefs_ToValue(it->second, &prefs);
    inst->AddValue("player_prefs", &prefs, kMemberFlags);
    Event_Perform(inst, inst, EVENT_PRECREATE, 0);
    inst->instFlags |= InstanceFlags::Created;
    Event_Perform(inst, inst, EVENT_CREATE, 0);
}
