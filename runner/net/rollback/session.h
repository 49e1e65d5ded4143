// The runner-wide rollback context and the session that runs over a local backend: the frame
// callback that replaces the frame body while a session exists, the advance of one simulation frame,
// the reset that ends a session, the session listener that saves and restores the game state and
// turns backend events into script events, the player records and player objects, and the player
// preferences kept as one serialised value.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runner/core/value/value.h"
#include "runner/net/rollback/backend.h"
#include "runner/shell/platform/random.h"

class CInstance;
class CLayer;
class KKObjectBase;
struct RunFrameContext;

enum class RollbackSessionType : int32_t { SinglePlayer = 0, SyncTest = 1, Multiplayer = 2, None = 3 };

// One player's preferences: one value in the state-stream form, at most 800 bytes.
struct RollbackPrefsRecord {
    int32_t size = 0;
    bool present = false;
    uint8_t data[kRollbackPayloadBytes] = {};
};
using RollbackPlayerPrefs = RollbackPrefsRecord;

// The game generator's whole state (16 state words, index, seed) as a session keeps it.
using RandomStateRecord = RandomState;

struct RollbackPlayerInfo {
    int32_t playerId = 0;
    std::string name;
    std::string avatarUrl;
    int32_t avatarSprite = 0;
    std::string status;
    bool guest = false;
    std::string userId;
};

struct RollbackContext {
    std::unique_ptr<RollbackSession> session;
    RollbackSessionType sessionType = RollbackSessionType::None;
    bool sessionCreated = false;
    bool gameRunning = false;
    bool gameEnded = false;
    bool connected = false;
    bool lateJoinActive = false;
    bool playersPending = true;
    bool startEventPosted = false;
    int32_t numPlayers = 0;
    int32_t localPlayerId = -1;
    uint32_t sessionSeed = 0;
    int64_t currentFrame = 0;
    int64_t eventId = 0;
    KKObjectBase* eventParam = nullptr;  // a collector root while it is the parameter
    int64_t waitUntil = 0;
    RandomStateRecord simulationRandom{};
    int32_t playerObject = -1;
    std::string playerLayer;
    int32_t inputFrameDelay = -1;
    int32_t extraNetworkLatency = 0;
    bool displayEvents = true;
    bool randomInput = true;
    bool manualStart = false;
    bool lateJoinAllowed = false;
    bool usePlayerPrefs = false;
    RollbackPrefsRecord defaultPrefs;
    std::map<int32_t, RollbackPrefsRecord> playerPrefs;
    std::map<int32_t, RollbackPlayerInfo> playerInfos;
    std::map<int32_t, int32_t> playerInstances;
    std::string apiServerHost = "api.zorvant.local";
    std::string frontendHost;
};
extern RollbackContext g_Rollback;

// ---- session ----
void Rollback_FrameCallback(RunFrameContext* context);
bool Rollback_AdvanceFrame();
void Rollback_Reset();
void Rollback_EndGame();
void Rollback_CheckManagedReferences();
SessionListener* Rollback_GetListener();
void Rollback_DisplayEvent(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A new plain struct.
KKObjectBase* Rollback_NewStruct(RValue* out);
// Runs the rollback start event (subtype 77) or the rollback event (78) on every instance.
void Rollback_PostEvent(int32_t subtype, int64_t eventId, KKObjectBase* param);
// The start event's parameter.
void Rollback_PostStartEvent(bool firstStart, bool lateJoin);
// Sets the managed-object rule of the whole runner (collision trees, variable writes).
void Rollback_SetSessionActive(bool active);
// A launch parameter "key=value" (the key compared as a prefix); "" when none.
std::string Rollback_GetLaunchParameter(const char* key);
// Forgets everything (a new game).
void Rollback_Shutdown();

// ---- preferences ----
// Raises and answers false for a value whose encoding exceeds the record.
bool RollbackPrefs_FromValue(RollbackPrefsRecord* out, const RValue* value);
void RollbackPrefs_ToValue(const RollbackPrefsRecord& record, RValue* out);

// ---- players ----
void Rollback_AddPlayerInfo(int32_t player, bool guest);
void Rollback_SetPlayerStatus(int32_t player, const char* status);
void Rollback_GetPlayerInfoStruct(RValue* result, int32_t player);
void Rollback_CreatePlayerObjects();
void Rollback_CreatePlayerObject(CLayer* layer, int32_t player);
CLayer* Rollback_FindPlayerLayer();

// ---- listener pieces ----
void Rollback_PrintStateSummary(const uint8_t* bytes, size_t size);

// ---- built-ins ----
void Rollback_RegisterFunctions();
void Rollback_RegisterVariables();
// Hooks, devices and variables; called once at start-up.
void Rollback_Install();
