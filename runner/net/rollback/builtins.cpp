// The rollback_* built-in functions and variables.
#include <cmath>
#include <string>

#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/convert.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/net/rollback/inputs.h"
#include "runner/net/rollback/session.h"
#include "runner/objects/instance/instance.h"
#include "runner/world/run/run.h"

namespace {

#define ROLLBACK_BUILTIN(name) \
    void name(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)

bool Locked(const char* name) {
    if (!g_Rollback.sessionCreated) return false;
    Error_Raise("%s must be called before rollback_create_game and rollback_join_game.", name);
    return true;
}

void SetBoolResult(RValue& result, bool v) {
    FreeValueIfCounted(&result);
    result = MakeBool(v ? 1 : 0);
}

int32_t TruncatedId(const RValue* v) {
    const double d = std::trunc(RValue_Kind(v) == VALUE_REAL ? v->real : RValue_ToReal(v));
    return d >= -2147483648.0 && d <= 2147483647.0 ? static_cast<int32_t>(d) : 0;
}

// The player id of the calling instance's player_id member; player 0 after the error.
int32_t InstancePlayerId(CInstance* self, const char* message) {
    RValue* member = self ? self->FindMember("player_id") : nullptr;
    if (!member || member->kind == VALUE_UNSET) {
        Error_Raise("%s", message);
        return 0;
    }
    return TruncatedId(member);
}

KKObjectBase* StructArg(RValue* args, int32_t i) {
    return RValue_Kind(&args[i]) == VALUE_OBJECT && args[i].obj &&
                   args[i].obj->objectKind != OBJECT_KIND_INSTANCE
               ? args[i].obj
               : nullptr;
}

ROLLBACK_BUILTIN(F_RollbackUseManualStart) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    if (!Locked("rollback_use_manual_start")) g_Rollback.manualStart = true;
}

ROLLBACK_BUILTIN(F_RollbackUseLateJoin) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    if (!Locked("rollback_use_late_join")) g_Rollback.lateJoinAllowed = true;
}

ROLLBACK_BUILTIN(F_RollbackChat) {
    (void)result, (void)self, (void)other;
    if (g_Rollback.sessionType == RollbackSessionType::Multiplayer && !g_Rollback.connected) {
        Error_Raise(
            "Could not call rollback_chat before fully connected to the game. Try waiting for the "
            "rollback_game_info "
            "event.");
        return;
    }
    // Chat needs a network backend, which this runner does not have: the message goes nowhere.
    if (argc > 0) (void)Arg_GetString(args, 0);
    if (argc > 1) (void)Arg_GetInt32(args, 1);
}

ROLLBACK_BUILTIN(F_RollbackUsePlayerPrefs) {
    (void)result, (void)self, (void)other;
    if (Locked("rollback_use_player_prefs")) return;
    if (argc > 0) {
        RollbackPrefsRecord record;
        if (!RollbackPrefs_FromValue(&record, &args[0])) return;
        g_Rollback.defaultPrefs = record;
    }
    g_Rollback.usePlayerPrefs = true;
}

ROLLBACK_BUILTIN(F_RollbackSetPlayerPrefs) {
    (void)result, (void)self, (void)other, (void)argc;
    if (!g_Rollback.usePlayerPrefs) {
        Error_Raise("rollback_use_player_prefs must be called before rollback_set_player_prefs.");
        return;
    }
    if (g_Rollback.gameRunning) {
        Error_Raise("rollback_set_player_prefs has to be called before rollback_start_game.");
        return;
    }
    RollbackPrefsRecord record;
    if (!RollbackPrefs_FromValue(&record, &args[0])) return;
    if (!g_Rollback.session ||
        (g_Rollback.sessionType == RollbackSessionType::Multiplayer && !g_Rollback.connected)) {
        g_Rollback.defaultPrefs = record;
        return;
    }
    if (g_Rollback.session->SetPlayerPrefs(record.data, record.size) != RollbackResult_Ok)
        Error_Raise("rollback_set_player_prefs failed to set the preferences.");
}

ROLLBACK_BUILTIN(F_RollbackGetPlayerPrefs) {
    (void)self, (void)other;
    if (!g_Rollback.usePlayerPrefs) {
        Error_Raise("rollback_use_player_prefs must be called before rollback_get_player_prefs.");
        return;
    }
    const int32_t player = argc > 0 ? Arg_GetInt32(args, 0) : g_Rollback.localPlayerId;
    if (g_Rollback.sessionType == RollbackSessionType::Multiplayer && !g_Rollback.connected &&
        player == g_Rollback.localPlayerId && g_Rollback.defaultPrefs.present) {
        RollbackPrefs_ToValue(g_Rollback.defaultPrefs, &result);
        return;
    }
    auto it = g_Rollback.playerPrefs.find(player);
    if (it == g_Rollback.playerPrefs.end() || !it->second.present) {
        FreeValueIfCounted(&result);
        result.flags = 0;
        result.kind = VALUE_UNDEFINED;
        return;
    }
    RollbackPrefs_ToValue(it->second, &result);
}

ROLLBACK_BUILTIN(F_RollbackDefinePlayer) {
    (void)result, (void)self, (void)other;
    const int32_t object = Arg_GetInt32(args, 0);
    if (g_Rollback.sessionCreated && object != g_Rollback.playerObject) {
        Locked("rollback_define_player");
        return;
    }
    if (argc >= 2 && RValue_Kind(&args[1]) == VALUE_STRING) g_Rollback.playerLayer = Arg_GetString(args, 1);
    g_Rollback.playerObject = object;
}

ROLLBACK_BUILTIN(F_RollbackDefineInput) {
    (void)result, (void)self, (void)other, (void)argc;
    if (Locked("rollback_define_input")) return;
    if (KKObjectBase* definition = StructArg(args, 0)) RollbackInputs::Define(definition);
}

ROLLBACK_BUILTIN(F_RollbackDefineMockInput) {
    (void)result, (void)self, (void)other;
    if (Locked("rollback_define_mock_input")) return;
    if (argc < 2) return;
    if (KKObjectBase* definition = StructArg(args, 1))
        RollbackInputs::DefineMock(TruncatedId(&args[0]), definition);
}

ROLLBACK_BUILTIN(F_RollbackDefineInputFrameDelay) {
    (void)result, (void)self, (void)other, (void)argc;
    g_Rollback.inputFrameDelay = Arg_GetInt32(args, 0);
    if (g_Rollback.session) g_Rollback.session->SetFrameDelay(g_Rollback.inputFrameDelay);
}

ROLLBACK_BUILTIN(F_RollbackDefineExtraNetworkLatency) {
    (void)result, (void)self, (void)other, (void)argc;
    g_Rollback.extraNetworkLatency = Arg_GetInt32(args, 0);
    if (g_Rollback.session) g_Rollback.session->SetExtraLatency(g_Rollback.extraNetworkLatency);
}

void MarkSessionCreated() {
    Rollback_SetSessionActive(true);
    g_Rollback.sessionCreated = true;
    Random_SeedReadOnly = true;
}

void SetDefaultPrefs(bool forEach, int32_t player) {
    const RollbackPrefsRecord& prefs = g_Rollback.defaultPrefs;
    if (!prefs.present) return;
    const int32_t r = forEach ? g_Rollback.session->SetPlayerPrefsFor(prefs.data, prefs.size, player)
                              : g_Rollback.session->SetPlayerPrefs(prefs.data, prefs.size);
    if (r != RollbackResult_Ok)
        Error_Raise("rollback_create_game failed to set the default player preferences.");
}

ROLLBACK_BUILTIN(F_RollbackCreateGame) {
    (void)result, (void)other;
    // One session at a time: a second create is refused and the running session is left alone.
    if (g_Rollback.session) {
        Error_Raise(
            "rollback_create_game called while a rollback game exists. Call rollback_leave_game first.");
        return;
    }
    MarkSessionCreated();
    // Self may be a struct (a method of one, or its toString): only an instance has the flag.
    const bool instance = self && Self_AsObject(self)->objectKind == OBJECT_KIND_INSTANCE;
    if (instance && !(self->instFlags & InstanceFlags::Managed) && MainConsole)
        MainConsole->Output("Warning: Function rollback_create_game is called from an unmanaged instance.\n");
    for (const char* key : {"game", "track"}) (void)Rollback_GetLaunchParameter(key);
    const std::string api = Rollback_GetLaunchParameter("api_env");
    if (!api.empty()) g_Rollback.apiServerHost = api;
    const std::string frontend = Rollback_GetLaunchParameter("frontend_env");
    if (!frontend.empty()) g_Rollback.frontendHost = frontend;
    const int32_t players = Arg_GetInt32(args, 0);
    g_Rollback.numPlayers = players;
    if (players < 1 || players > 4) {
        Error_Raise("rollback_create_game, number of players set to %d but must be in the range 1 to 4.",
                    players);
        return;
    }
    const bool syncTest = argc < 2 || Arg_GetBool(args, 1);
    g_Rollback.sessionType =
        syncTest ? RollbackSessionType::SyncTest
                 : (players == 1 ? RollbackSessionType::SinglePlayer : RollbackSessionType::Multiplayer);
    if (argc >= 3) (void)Arg_GetString(args, 2);
    RollbackInputs::DefineDefault();
    if (g_Rollback.sessionType == RollbackSessionType::SyncTest) {
        if (MainConsole)
            MainConsole->Output("Starting in local synctest mode, all events will fire twice.\n");
        if (g_Rollback.displayEvents)
            Rollback_DisplayEvent("Starting in local synctest mode, all events will fire twice.");
        g_Rollback.session = std::make_unique<RollbackSession>();
        g_Rollback.session->StartSyncTest(Rollback_GetListener(), players, RollbackInputs::InputSize(),
                                          g_Rollback.manualStart, g_Rollback.usePlayerPrefs);
        g_Rollback.session->SetRandomInput(g_Rollback.randomInput);
        Run_SetFrameCallback(Rollback_FrameCallback);
        Run_SetRollbackActive(true);
        g_Rollback.localPlayerId = 0;
        for (int32_t i = 0; i < players; ++i) {
            Rollback_AddPlayerInfo(i, i != 0);
            int32_t handle = 0;
            RollbackPlayer player;
            player.type = i == 0 ? 0 : 1;
            player.number = i + 1;
            g_Rollback.session->AddPlayer(player, &handle);
            SetDefaultPrefs(true, i);
        }
        return;
    }
    if (g_Rollback.sessionType == RollbackSessionType::SinglePlayer) {
        if (MainConsole) MainConsole->Output("Starting in single player mode.\n");
        if (g_Rollback.displayEvents) Rollback_DisplayEvent("Starting in single player mode.");
        g_Rollback.session = std::make_unique<RollbackSession>();
        g_Rollback.session->StartSinglePlayer(Rollback_GetListener(), g_Rollback.manualStart,
                                              g_Rollback.usePlayerPrefs);
        Run_SetFrameCallback(Rollback_FrameCallback);
        g_Rollback.localPlayerId = 0;
        Rollback_AddPlayerInfo(0, false);
        int32_t handle = 0;
        g_Rollback.session->AddPlayer(RollbackPlayer{0, 1}, &handle);
        SetDefaultPrefs(false, 0);
        return;
    }
    // Networked sessions need a network backend, which this runner does not have.
    Error_Raise("Multiplayer rollback is only supported in the tervani target.");
}

ROLLBACK_BUILTIN(F_RollbackJoinGame) {
    (void)self, (void)other, (void)argc, (void)args;
    SetBoolResult(result, false);
    MarkSessionCreated();
    if (MainConsole)
        MainConsole->Output("Warning: You can only join multiplayer games in the tervani target.\n");
}

ROLLBACK_BUILTIN(F_RollbackStartGame) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    if (g_Rollback.session && !g_Rollback.gameRunning) g_Rollback.session->StartGame();
}

ROLLBACK_BUILTIN(F_RollbackLeaveGame) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    Rollback_SetSessionActive(false);
    Rollback_EndGame();
}

ROLLBACK_BUILTIN(F_RollbackGetInput) {
    (void)other;
    Rollback_NewStruct(&result);
    if (!g_Rollback.gameRunning) {
        Error_Raise("Do not read player input before the game has started. Call to rollback_get_input().");
        return;
    }
    const int32_t player =
        argc > 0 ? Arg_GetInt32(args, 0)
                 : InstancePlayerId(self,
                                    "Could not find player_id on this instance, you need to pass it in to "
                                    "rollback_get_input().");
    RollbackInputs::GetPlayerInput(&result, player, g_Rollback.sessionType == RollbackSessionType::SyncTest);
}

ROLLBACK_BUILTIN(F_RollbackGetInfo) {
    (void)other;
    Rollback_NewStruct(&result);
    if (!g_Rollback.gameRunning) {
        Error_Raise("Do not read player info before the game has started. Call to rollback_get_info().");
        return;
    }
    const int32_t player =
        argc > 0 ? Arg_GetInt32(args, 0)
                 : InstancePlayerId(self,
                                    "Could not find player_id on this instance, you need to pass it in to "
                                    "rollback_get_info().");
    Rollback_GetPlayerInfoStruct(&result, player);
}

ROLLBACK_BUILTIN(F_RollbackUseRandomInput) {
    (void)result, (void)self, (void)other, (void)argc;
    g_Rollback.randomInput = Arg_GetBool(args, 0);
    if (g_Rollback.session) g_Rollback.session->SetRandomInput(g_Rollback.randomInput);
}

ROLLBACK_BUILTIN(F_RollbackDisplayEvents) {
    (void)result, (void)self, (void)other;
    g_Rollback.displayEvents = argc == 0 || Arg_GetBool(args, 0);
}

ROLLBACK_BUILTIN(F_RollbackSyncOnFrame) {
    (void)self, (void)other, (void)argc, (void)args;
    SetBoolResult(result, g_Rollback.session && g_Rollback.session->SyncOnFrame(false) == RollbackResult_Ok);
}

#undef ROLLBACK_BUILTIN

// ---- variables -------------------------------------------------------------------------------------

bool GetCurrentFrame(CInstance*, int32_t, RValue* result) {
    FreeValueIfCounted(result);
    *result = MakeInt64(g_Rollback.currentFrame);
    return true;
}
bool GetConfirmedFrame(CInstance*, int32_t, RValue* result) {
    FreeValueIfCounted(result);
    *result = MakeInt64(g_Rollback.session ? g_Rollback.session->GetConfirmedFrame() : -1);
    return true;
}
bool GetEventId(CInstance*, int32_t, RValue* result) {
    FreeValueIfCounted(result);
    *result = MakeInt64(g_Rollback.eventId);
    return true;
}
bool GetEventParam(CInstance*, int32_t, RValue* result) {
    FreeValueIfCounted(result);
    result->flags = 0;
    if (!g_Rollback.eventParam) {
        result->bits = 0;
        result->kind = VALUE_UNDEFINED;
        return true;
    }
    RValue param;
    param.flags = 0;
    param.kind = VALUE_OBJECT;
    param.obj = g_Rollback.eventParam;
    ConstructValueCopy(result, &param);
    return true;
}
bool GetGameRunning(CInstance*, int32_t, RValue* result) {
    FreeValueIfCounted(result);
    *result = MakeBool(g_Rollback.gameRunning ? 1 : 0);
    return true;
}
bool GetApiServer(CInstance*, int32_t, RValue* result) {
    const std::string api = Rollback_GetLaunchParameter("api_env");
    RValue_AssignString(result, ("https://" + (api.empty() ? g_Rollback.apiServerHost : api)).c_str());
    return true;
}

}  // namespace

void Rollback_RegisterFunctions() {
    Function_Register("rollback_use_manual_start", F_RollbackUseManualStart, 0);
    Function_Register("rollback_use_late_join", F_RollbackUseLateJoin, 0);
    Function_Register("rollback_chat", F_RollbackChat, 2);
    Function_Register("rollback_use_player_prefs", F_RollbackUsePlayerPrefs, 1);
    Function_Register("rollback_set_player_prefs", F_RollbackSetPlayerPrefs, 1);
    Function_Register("rollback_get_player_prefs", F_RollbackGetPlayerPrefs, 1);
    Function_Register("rollback_define_player", F_RollbackDefinePlayer, 1);
    Function_Register("rollback_define_input", F_RollbackDefineInput, 1);
    Function_Register("rollback_define_mock_input", F_RollbackDefineMockInput, 1);
    Function_Register("rollback_define_input_frame_delay", F_RollbackDefineInputFrameDelay, 1);
    Function_Register("rollback_define_extra_network_latency", F_RollbackDefineExtraNetworkLatency, 1);
    Function_Register("rollback_create_game", F_RollbackCreateGame, 1);
    Function_Register("rollback_join_game", F_RollbackJoinGame, 1);
    Function_Register("rollback_start_game", F_RollbackStartGame, 1);
    Function_Register("rollback_leave_game", F_RollbackLeaveGame, 1);
    Function_Register("rollback_get_input", F_RollbackGetInput, 1);
    Function_Register("rollback_get_info", F_RollbackGetInfo, 1);
    Function_Register("rollback_use_random_input", F_RollbackUseRandomInput, 1);
    Function_Register("rollback_display_events", F_RollbackDisplayEvents, 1);
    Function_Register("rollback_sync_on_frame", F_RollbackSyncOnFrame, 1);
}

void Rollback_RegisterVariables() {
    static const BuiltinCatalogueProvision kProvisions[] = {
        {"rollback_current_frame", GetCurrentFrame, nullptr},
        {"rollback_confirmed_frame", GetConfirmedFrame, nullptr},
        {"rollback_event_id", GetEventId, nullptr},
        {"rollback_event_param", GetEventParam, nullptr},
        {"rollback_game_running", GetGameRunning, nullptr},
        {"rollback_api_server", GetApiServer, nullptr},
    };
    BuiltinCatalogue_ProvideAll(kProvisions);
}
