#include "runner/net/rollback/session.h"

#include <cstdarg>
#include <cstring>

#include "runner/core/call/call.h"
#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/variable/variable.h"
#include "runner/net/rollback/inputs.h"
#include "runner/net/rollback/instances.h"
#include "runner/net/rollback/state_stream.h"
#include "runner/objects/event/dispatch.h"
#include "runner/objects/instance/instance.h"
#include "runner/shell/builtins/file_builtins.h"
#include "runner/shell/support/timing.h"
#include "runner/core/memory/memory.h"
#include "runner/world/collision/trees.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"

RollbackContext g_Rollback;

namespace {

constexpr int32_t kEventOther = 7;
constexpr int32_t kRollbackStartEvent = 77;
constexpr int32_t kRollbackEvent = 78;

// The managed-object lock: creating, destroying, changing or writing managed instances raises an
// error naming the reason while it is held. Released on every exit, script errors included.
class ManagedObjectLock {
  public:
    explicit ManagedObjectLock(const char* reason)
        : savedReason_(g_ManagedObjectState.reason), savedCreation_(Rollback_CreationBlock.reason) {
        ++g_ManagedObjectState.readOnlyDepth;
        g_ManagedObjectState.reason = reason;
        ++Rollback_CreationBlock.count;
        Rollback_CreationBlock.reason = reason;
    }
    ~ManagedObjectLock() {
        --g_ManagedObjectState.readOnlyDepth;
        g_ManagedObjectState.reason = savedReason_;
        --Rollback_CreationBlock.count;
        Rollback_CreationBlock.reason = savedCreation_;
    }
    ManagedObjectLock(const ManagedObjectLock&) = delete;
    ManagedObjectLock& operator=(const ManagedObjectLock&) = delete;

  private:
    const char* savedReason_;
    const char* savedCreation_;
};

// While the simulation runs, the game's generator holds the simulation's state and scripts may not
// reseed it; drawing gets the state it had before. Swapped back on every exit.
class SimulationRandom {
  public:
    SimulationRandom() : drawing_(g_RandomState) {
        g_RandomState = g_Rollback.simulationRandom;
        Random_SeedReadOnly = true;
    }
    ~SimulationRandom() {
        Random_SeedReadOnly = false;
        g_Rollback.simulationRandom = g_RandomState;
        g_RandomState = drawing_;
    }
    SimulationRandom(const SimulationRandom&) = delete;
    SimulationRandom& operator=(const SimulationRandom&) = delete;

  private:
    RandomState drawing_;
};

void SetEventParam(KKObjectBase* param) {
    if (g_Rollback.eventParam) GC_RemoveRoot(g_Rollback.eventParam);
    g_Rollback.eventParam = param;
    if (param) GC_AddRoot(param);
}

void SimulateUnderLock() {
    ManagedObjectLock lock("Managed object can't be changed before the game has started");
    Run_SimulateStep(Run_GetFrameContext());
}

}  // namespace

KKObjectBase* Rollback_NewStruct(RValue* out) {
    FreeValueIfCounted(out);
    out->flags = 0;
    KKObjectBase* obj = Struct_CreateInValue(out);
    Struct_SetupGenericObjectOn(obj);
    return obj;
}

void Rollback_PostEvent(int32_t subtype, int64_t eventId, KKObjectBase* param) {
    g_Rollback.eventId = eventId;
    SetEventParam(param);
    Event_PerformForAll(kEventOther, subtype);
}

void Rollback_PostStartEvent(bool firstStart, bool lateJoin) {
    RValue holder;
    holder.kind = VALUE_UNDEFINED;
    KKObjectBase* param = Rollback_NewStruct(&holder);
    const uint32_t flags = PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE;
    param->AddInteger("num_players", g_Rollback.numPlayers, flags);
    param->AddInteger("player_id", g_Rollback.localPlayerId, flags);
    param->AddBool("first_start", firstStart ? 1 : 0, flags);
    param->AddBool("late_join", lateJoin ? 1 : 0, flags);
    Rollback_PostEvent(kRollbackStartEvent, 0, param);
}

void Rollback_SetSessionActive(bool active) {
    g_ManagedObjectState.enabled = active;
    if (active)
        Collision_ExcludeManagedInstances();
    else
        Collision_IncludeManagedInstances();
}

void Rollback_DisplayEvent(const char*, ...) {
    // The on-screen display of session messages is empty on this runner.
}

std::string Rollback_GetLaunchParameter(const char* key) {
    const size_t keyLength = std::strlen(key);
    for (int32_t i = 1; i < Param_Count(); ++i) {
        char* raw = Param_Get(i);
        if (!raw) continue;
        std::string text = raw;
        MemoryManager_FreeDefault(raw);
        const size_t eq = text.find('=');
        if (!text.empty() && eq != std::string::npos && text.compare(0, keyLength, key) == 0)
            return text.substr(eq + 1);
    }
    return {};
}

void Rollback_EndGame() {
    g_Rollback.gameEnded = true;
    g_Rollback.gameRunning = false;
}

void Rollback_CheckManagedReferences() {
    const std::vector<CInstance*> managed = RollbackInstances::Gather();
    RollbackReferenceCheck check(managed);
    for (CInstance* inst : managed)
        if (inst->instFlags & InstanceFlags::Persistent) check.CheckInstance(inst);
}

// ---- frame ---------------------------------------------------------------------------------------

void Rollback_FrameCallback(RunFrameContext* context) {
    if (g_Rollback.gameEnded) {
        Rollback_Reset();
        return;
    }
    if (!g_Rollback.session) return;
    {
        SimulationRandom simulation;
        Run_FrameBegin();
        g_Rollback.session->Idle();
        if (g_Rollback.waitUntil > 0) {
            if (Timing_GetMicroseconds() < g_Rollback.waitUntil) {
                Run_CollectGarbage();
                return;
            }
            g_Rollback.waitUntil = 0;
        }
        Run_InputStep();
        if (!g_Rollback.gameRunning) {
            SimulateUnderLock();
        } else {
            bool advance = true;
            if (!g_Rollback.startEventPosted) {
                g_Rollback.startEventPosted = true;
                Rollback_PostStartEvent(true, g_Rollback.lateJoinActive);
                if (RoomChangeCode != kRoomChangeNone) advance = false;
            }
            if (advance && g_Rollback.playersPending) {
                g_Rollback.playersPending = false;
                Rollback_CheckManagedReferences();
                if (!g_Rollback.lateJoinActive) Rollback_CreatePlayerObjects();
            }
            if (advance && g_Rollback.session) {
                if (g_Rollback.localPlayerId == -1) {
                    Rollback_AdvanceFrame();
                } else {
                    InputBlock& local = RollbackInputs::PackLocal();
                    if (g_Rollback.session->AddLocalInput(g_Rollback.localPlayerId, local.bytes.data(),
                                                          local.Size()) == RollbackResult_Ok)
                        Rollback_AdvanceFrame();
                }
            }
        }
    }
    if (!g_Rollback.session) return;
    {
        ManagedObjectLock lock("Managed object can't be changed during the draw event");
        Run_Draw();
    }
    (void)context;
    SimulationRandom simulation;
    Run_CollectGarbage();
}

bool Rollback_AdvanceFrame() {
    RollbackSession* session = g_Rollback.session.get();
    if (!session) return false;
    InputBlock& frame = RollbackInputs::FrameInputs();
    int32_t disconnectFlags = 0;
    if (session->SyncInput(frame.bytes.data(), frame.Size(), &disconnectFlags) != RollbackResult_Ok)
        return false;
    RollbackInputs::Advance();
    Run_SimulateStep(Run_GetFrameContext());
    if (g_Rollback.gameEnded) return false;
    const int32_t target = RoomChangeCode;
    if (target != kRoomChangeNone) {
        if (session->SyncOnFrame(true) != RollbackResult_Ok) {
            if (MainConsole)
                MainConsole->Output(
                    "Failed sync_on_frame: %ld, skip changing rooms to %d and rerun the frame.\n",
                    static_cast<long>(g_Rollback.currentFrame), target);
            RoomChangeCode = kRoomChangeNone;
            return false;
        }
        if (MainConsole)
            MainConsole->Output("Success sync_on_frame: %ld, change room to %d.\n",
                                static_cast<long>(g_Rollback.currentFrame), target);
    }
    ++g_Rollback.currentFrame;
    Run_SetFrameNumber(g_Rollback.currentFrame);
    Run_SetConfirmedFrame(session->GetConfirmedFrame());
    if (RoomChangeCode != kRoomChangeNone) {
        if (Run_HandleRoomChange()) return false;
        Rollback_CheckManagedReferences();
        Rollback_CreatePlayerObjects();
        Rollback_PostStartEvent(false, false);
    }
    if (!g_Rollback.session) return false;
    g_Rollback.session->AdvanceFrame();
    return true;
}

void Rollback_Reset() {
    if (MainConsole) MainConsole->Output("Resetting the game state\n");
    // The backend goes first: nothing may call back into a session being taken apart.
    std::unique_ptr<RollbackSession> session = std::move(g_Rollback.session);
    session.reset();
    RollbackContext& c = g_Rollback;
    c.playersPending = true;
    c.startEventPosted = false;
    c.sessionCreated = false;
    c.gameEnded = false;
    c.connected = false;
    c.gameRunning = false;
    c.lateJoinActive = false;
    c.numPlayers = 0;
    c.playerInstances.clear();
    c.playerInfos.clear();
    c.playerPrefs.clear();
    c.localPlayerId = -1;
    c.sessionSeed = 0;
    c.sessionType = RollbackSessionType::None;
    c.currentFrame = 0;
    c.eventId = 0;
    SetEventParam(nullptr);
    c.usePlayerPrefs = false;
    c.defaultPrefs = RollbackPrefsRecord{};
    Run_SetFrameCallback(nullptr);
    Run_SetRollbackActive(false);
    RollbackInputs::Reset();
}

void Rollback_Shutdown() {
    g_Rollback.session.reset();
    SetEventParam(nullptr);
    g_Rollback = RollbackContext{};
    RollbackInputs::Clear();
    // Managed instances take part in collisions again, as they do outside a session.
    if (g_ManagedObjectState.enabled) Rollback_SetSessionActive(false);
    Random_SeedReadOnly = false;
}

// ---- preferences -----------------------------------------------------------------------------------

bool RollbackPrefs_FromValue(RollbackPrefsRecord* out, const RValue* value) {
    RollbackByteWriter buffer;
    RollbackStateWriter writer({});
    if (!writer.WriteValue(buffer, nullptr, value)) return false;
    const size_t size = buffer.Bytes().size();
    // The record holds 800 bytes; a longer value is refused rather than cut.
    if (size > sizeof out->data) {
        Error_Raise("Player preferences take %d bytes when serialised, more than the %d bytes allowed.",
                    static_cast<int32_t>(size), static_cast<int32_t>(sizeof out->data));
        return false;
    }
    *out = RollbackPrefsRecord{};
    out->size = static_cast<int32_t>(size);
    out->present = true;
    std::memcpy(out->data, buffer.Bytes().data(), size);
    return true;
}

void RollbackPrefs_ToValue(const RollbackPrefsRecord& record, RValue* out) {
    FreeValueIfCounted(out);
    out->flags = 0;
    out->bits = 0;
    out->kind = VALUE_UNDEFINED;
    const size_t size = record.size < 0 ? 0 : static_cast<size_t>(record.size);
    if (size > sizeof record.data) return;
    RollbackByteReader check(record.data, size);
    if (!RollbackStream_CheckValue(check, 0)) return;
    RollbackByteReader reader(record.data, size);
    RollbackRefMap map({});
    map.ReadValue(reader, nullptr, nullptr, out);
}
