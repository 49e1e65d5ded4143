// Room changes: the room end and room start sequences with the persistent instances carried
// between them, the running room copies, game start and game end, and the frame end's handling of
// the pending room change.
#include <string>
#include <vector>

#include "runner/shell/input/virtual_keys.h"
#include "runner/core/call/call.h"
#include "runner/core/error/console.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/memory/memory.h"
#include "runner/objects/event/dispatch.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/registry.h"
#include "runner/objects/object/object.h"
#include "runner/objects/object/object_table.h"
#include "runner/objects/event/stages.h"
#include "runner/objects/room/room_table.h"
#include "runner/shell/builtins/file_builtins.h"
#include "runner/shell/extension/extension_main.h"
#include "runner/shell/gamepad/gamepad.h"
#include "runner/shell/input/io_state.h"
#include "runner/world/collision/trees.h"
#include "runner/world/layer.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"

namespace {

// The running copy of each room, by room index (null: never entered, or left and not persistent).
std::vector<CRoom*> g_LiveRooms;

// Persistent instances between a room end and the next room start, with the name of the layer
// each was on (empty entry: none, or a layer made at run time).
struct CarriedInstance {
    CInstance* instance;
    bool hasLayerName;
    std::string layerName;
};
std::vector<CarriedInstance> g_Carried;

template <typename F, typename... A>
void Call(F hook, A... args) {
    if (hook) hook(args...);
}

void ProcessAndDelete(CRoom* room, bool forced = false) {
    Run_ProcessPendingChanges();
    if (room) room->DeleteDestroyedInstances(forced);
}

// Deletes a room copy; its instances leave their objects' lists first, since the room's own
// clean-up only unlinks them from itself.
void DestroyRoomCopy(CRoom* room) {
    if (!room) return;
    for (RoomInstanceList* list : {&room->active, &room->deactivated})
        for (CInstance* inst = list->first; inst; inst = inst->roomNext) {
            Run_RemoveFromPendingLists(inst);
            inst->Unregister();
        }
    // Layers first: their instance elements point at the instances the room deletes.
    room->RemoveAllLayers();
    delete room;
    if (g_RunRoom == room) g_RunRoom = nullptr;
}

// Whether some ancestor of the object takes part in collisions.
bool AncestorCollides(const CObject* object) {
    for (const CObject* p = object ? object->parent : nullptr; p; p = p->parent)
        if (p->flags & (OBJECT_IN_COLLISION_EVENT | OBJECT_IN_TREES)) return true;
    return false;
}

// The layer a carried instance arrives on: the room's layer of its name, else a new layer of that
// name at its depth; null when it had no name (it then gets a layer of its depth).
CLayer* ArrivalLayer(CRoom* room, const CarriedInstance& c) {
    if (!c.hasLayerName) return nullptr;
    if (CLayer* layer = Layer_FindByName(room, c.layerName.c_str())) return layer;
    return Layer_CreateLayer(room, static_cast<int32_t>(c.instance->depth), c.layerName.c_str());
}

void PutOnLayer(CRoom* room, CLayer* layer, CInstance* inst) {
    if (layer)
        Layer_AddInstanceToLayer(room, layer, inst);
    else
        Layer_AddInstance(room, inst);
}

// The room's own instance with the carried instance's id (a persistent room may hold one).
CInstance* SameIdInRoom(CRoom* room, const CInstance* carried) {
    for (CInstance* inst = room->active.first; inst; inst = inst->roomNext)
        if (inst->id == carried->id && inst != carried) return inst;
    return nullptr;
}

void ArriveCarried(CRoom* room, const CarriedInstance& c) {
    CInstance* carried = c.instance;
    CLayer* layer = ArrivalLayer(room, c);
    if (CInstance* existing = SameIdInRoom(room, carried)) {
        // That instance takes over the carried one's state.
        Layer_RemoveInstance(room, existing);
        const int32_t id = existing->id;
        existing->CopyFrom(carried, true);
        existing->id = id;
        existing->instFlags = (existing->instFlags & kInstanceArrivalKeep) | kInstanceCarried;
        existing->layerId = layer ? layer->id : -1;
        PutOnLayer(room, layer, existing);
        existing->instFlags &= ~InstanceFlags::InCollisionTree;
        Room_ReleaseInstance(carried);
        if (Instance_Find(id) != existing) Instance_Register(existing);
        return;
    }
    carried->RejoinObjectLists();
    carried->MakeDirty();
    room->AppendActive(carried);
    if (Instance_Find(carried->id) != carried) Instance_Register(carried);
    carried->instFlags &= kInstanceArrivalKeep;
    carried->layerId = layer ? layer->id : -1;
    PutOnLayer(room, layer, carried);
    carried->instFlags |= kInstanceCarried;
    carried->instFlags &= ~InstanceFlags::InCollisionTree;
    CObject* object = carried->object;
    if (object && !(object->flags & (OBJECT_IN_COLLISION_EVENT | OBJECT_IN_TREES)) &&
        AncestorCollides(object))
        object->flags |= OBJECT_IN_TREES;
}

void RunCode(CInstance* self, CInstance* other, CCode* code) {
    if (!code) return;
    RValue result = MakeUnset();
    Code_RunOrError(self, other, code, &result, 1);
    FreeValueIfCounted(&result);
}

CCode* CodeOf(CCode* made, int32_t index) {
    return made ? made : Code_GetByIndex(index);
}

void RunCreateEvents(CRoom* room) {
    const std::vector<int32_t> ids = std::move(room->createdIds);
    const std::vector<RoomInstanceCode> codes = std::move(room->createdCode);
    room->createdIds.clear();
    room->createdCode.clear();
    for (size_t k = 0; k < ids.size(); ++k) {
        CInstance* inst = Instance_Find(ids[k]);
        if (!inst) continue;
        if (inst->instFlags & kInstanceCarried) {
            inst->instFlags &= ~kInstanceCarried;
            continue;
        }
        if (inst->instFlags & (InstanceFlags::Destroyed | InstanceFlags::RollbackDestroyPending)) continue;
        const RoomInstanceCode code = k < codes.size() ? codes[k] : RoomInstanceCode{};
        Event_Perform(inst, inst, EVENT_PRECREATE, 0);
        RunCode(inst, inst, CodeOf(code.preCreation, code.preCreationCode));
        inst->instFlags |= InstanceFlags::Created;
        Event_Perform(inst, inst, EVENT_CREATE, 0);
        RunCode(inst, inst, CodeOf(code.creation, code.creationCode));
    }
}

// The room's creation code runs with a fresh collected object as self and other.
void RunRoomCreationCode(CRoom* room) {
    CCode* code = CodeOf(room->creationCode, room->creationCodeIndex);
    if (!code) return;
    EventVariablesScope saved;
    auto* scope = new KKObjectBase();
    GC_RegisterObject(scope);
    CInstance* self = reinterpret_cast<CInstance*>(scope);
    RunCode(self, self, code);
}

// Revisiting a persistent room: its instances rejoin their objects and the id map, and get back the
// physics bodies room end took from them (at rest, where they stood).
void RebindPersistentRoom(CRoom* room) {
    for (CInstance* inst = room->active.first; inst; inst = inst->roomNext) {
        inst->RejoinObjectLists();
        if (Instance_Find(inst->id) != inst) Instance_Register(inst);
        inst->instFlags &= ~InstanceFlags::InCollisionTree;
        inst->MakeDirty();
        inst->RecreatePhysicsBody(room);
    }
    for (CInstance* inst = room->deactivated.first; inst; inst = inst->roomNext) {
        inst->instFlags &= ~InstanceFlags::InCollisionTree;
        inst->RecreatePhysicsBody(room);
    }
}

void TraceLine(const char* text) {
    TraceConsole->Output("%s\n", text);
}

}  // namespace

CRoom* Run_GetLiveRoom(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(g_LiveRooms.size())) return nullptr;
    return g_LiveRooms[static_cast<size_t>(index)];
}

void Run_FreeLiveRooms() {
    for (CRoom*& room : g_LiveRooms) {
        DestroyRoomCopy(room);
        room = nullptr;
    }
    g_LiveRooms.clear();
    g_RunRoom = nullptr;
    g_Run.frameCounter = 0;
}

void Room_DiscardWithoutEvents(CRoom* room) {
    if (!room) return;
    // Marked destroyed, the instances run no Clean Up when the room deletes them.
    for (RoomInstanceList* list : {&room->active, &room->deactivated})
        for (CInstance* inst = list->first; inst; inst = inst->roomNext)
            inst->instFlags |= InstanceFlags::Destroyed;
    // The views' cameras belong to the camera table, which a saved game replaces on its own.
    for (RoomView& view : room->views) view.cameraID = -1;
}

void Run_ReplaceLiveRooms(std::vector<CRoom*>* rooms, int32_t current) {
    CollisionTrees_Clear();
    if (g_RunRoom) g_RunRoom->StopLayerElements();
    for (CRoom* room : g_LiveRooms) Room_DiscardWithoutEvents(room);
    Run_FreeLiveRooms();
    Run_ResetPersistentLists();
    PointerList_Clear(&InstanceActivationChanges);
    // Whatever the id map still holds belongs to no room any more.
    std::vector<CInstance*> left;
    for (const InstanceRegistryBucket& bucket : g_InstanceRegistry.buckets)
        for (const InstanceRegistryNode* node = bucket.first; node; node = node->next)
            left.push_back(node->instance);
    for (CInstance* inst : left) {
        inst->instFlags |= InstanceFlags::Destroyed;
        inst->Unregister();
        Room_ReleaseInstance(inst);
    }

    g_LiveRooms = std::move(*rooms);
    rooms->clear();
    if (static_cast<int32_t>(g_LiveRooms.size()) < Room_GetCount())
        g_LiveRooms.resize(static_cast<size_t>(Room_GetCount()), nullptr);
    g_Run.currentRoomIndex = current;
    CRoom* room = Run_GetLiveRoom(current);
    g_RunRoom = room;
    if (!room) return;
    for (RoomInstanceList* list : {&room->active, &room->deactivated})
        for (CInstance* inst = list->first; inst; inst = inst->roomNext) {
            if (list == &room->active) inst->RejoinObjectLists();
            if (Instance_Find(inst->id) != inst) Instance_Register(inst);
            inst->instFlags &= ~InstanceFlags::InCollisionTree;
            inst->MakeDirty();
            Layer_AddInstance(room, inst);
        }
    room->StartLayerElements();
    CollisionTrees_Rebuild(true);
    Call(g_RunHooks.sizeApplicationSurface);
}

int32_t Run_CarriedCount() {
    return static_cast<int32_t>(g_Carried.size());
}

CInstance* Run_GetCarried(int32_t index) {
    if (index < 0 || index >= Run_CarriedCount()) return nullptr;
    return g_Carried[static_cast<size_t>(index)].instance;
}

void Run_ResetPersistentLists() {
    for (CarriedInstance& c : g_Carried) Room_ReleaseInstance(c.instance);
    g_Carried.clear();
    g_Carried.shrink_to_fit();
}

// ---- room end ----------------------------------------------------------------------------------

void Room_End(bool gameEnding) {
    CRoom* room = g_RunRoom;
    if (!room) return;
    for (const RoomView& view : room->views)
        if (view.cameraID >= 0) Call(g_RunHooks.setCameraKept, view.cameraID, room->persistent);
    Call(g_RunHooks.dropUnkeptCameras);

    ProcessAndDelete(room, true);
    const int32_t savedCode = RoomChangeCode;
    RoomChangeCode = kRoomChangeNone;
    Call(g_RunHooks.effectsNotify, "room_end");
    Event_PerformForAll(EVENT_OTHER, kOtherRoomEnd);
    ProcessAndDelete(room);
    if (gameEnding) {
        Event_PerformForAll(EVENT_OTHER, kOtherGameEnd);
        room->RunGameEndCleanUp();
        ProcessAndDelete(room);
    }
    RoomChangeCode = savedCode;

    Call(g_RunHooks.removeRoomParticles);
    VirtualKey_ClearAll();
    Call(g_RunHooks.effectsReset);
    room->UpdateActiveLists();
    PointerList_Clear(&InstanceActivationChanges);

    g_Carried.clear();
    g_Carried.reserve(10);
    for (CInstance* inst = room->active.first; inst; inst = inst->roomNext) {
        if (inst->physicsObject && g_InstanceWorldHooks.physicsDestroy) {
            g_InstanceWorldHooks.physicsDestroy(inst, room);
            inst->physicsObject = nullptr;
        }
        if ((inst->instFlags & kInstanceCarryMask) != InstanceFlags::Persistent) continue;
        CarriedInstance c{inst, false, {}};
        const CLayer* layer =
            (inst->instFlags & InstanceFlags::OnLayer) ? Layer_FindById(room, inst->layerId) : nullptr;
        if (layer && !layer->dynamic && layer->name.text) {
            c.hasLayerName = true;
            c.layerName = layer->name.text;
        }
        g_Carried.push_back(std::move(c));
    }
    // Carried instances leave the room whether or not it persists: a room that does not persist is
    // deleted below with everything it still holds.
    // They stay in the id map, so the next room makes no instance of its own under their ids.
    for (const CarriedInstance& c : g_Carried) {
        room->RemoveInstance(c.instance, true, false);
        Instance_Register(c.instance);
    }
    ProcessAndDelete(room, true);

    CollisionTrees_Clear();
    const int32_t index = g_Run.currentRoomIndex;
    if (room->persistent) {
        constexpr uint32_t kStays = InstanceFlags::Persistent | InstanceFlags::Deactivated |
                                    InstanceFlags::Destroyed | InstanceFlags::RollbackDestroyPending;
        for (RoomInstanceList* list : {&room->active, &room->deactivated})
            for (CInstance* inst = list->first; inst; inst = inst->roomNext) {
                if (inst->instFlags & kStays) continue;
                Run_RemoveFromPendingLists(inst);
                inst->Unregister();
                Instance_Unregister(inst);
            }
        room->StopLayerElements();
    } else {
        room->StopLayerElements();
        if (index >= 0 && index < static_cast<int32_t>(g_LiveRooms.size()) && g_LiveRooms[index] == room)
            g_LiveRooms[index] = nullptr;
        DestroyRoomCopy(room);
    }
    g_RunRoom = nullptr;
    PointerList_Clear(&InstanceActivationChanges);
}

// ---- room start --------------------------------------------------------------------------------

void Room_Start(int32_t index, bool gameStart) {
    RoomChangeCode = kRoomChangeNone;
    if (gameStart) IO_ClearState();
    Call(g_RunHooks.clearEffectParticles);
    if (index < 0) return;
    if (static_cast<size_t>(index) >= g_LiveRooms.size())
        g_LiveRooms.resize(static_cast<size_t>(index) + 1, nullptr);
    g_Run.currentRoomIndex = index;

    CRoom* room = g_LiveRooms[static_cast<size_t>(index)];
    const bool isNew = room == nullptr;
    if (isNew) {
        room = new CRoom();
        // Current before its instances are made, so that each gets its object's body in the room's
        // own physics world.
        g_RunRoom = room;
        room->CopyFrom(Room_Get(index), true, true);
        room->name = Room_GetName(index);
        g_LiveRooms[static_cast<size_t>(index)] = room;
    } else {
        g_RunRoom = room;
        RebindPersistentRoom(room);
    }

    CollisionTrees_Rebuild(true);
    Call(g_RunHooks.setUpRoomViews);
    Call(g_RunHooks.reattachParticles, room);
    Call(g_RunHooks.sizeApplicationSurface);

    std::vector<CarriedInstance> carried;
    carried.swap(g_Carried);
    for (const CarriedInstance& c : carried) ArriveCarried(room, c);

    room->StartLayerElements();
    if (isNew) RunCreateEvents(room);

    ProcessAndDelete(room);
    if (gameStart) {
        Event_PerformForAll(EVENT_OTHER, kOtherGameStart);
        ProcessAndDelete(room);
    }
    if (isNew) RunRoomCreationCode(room);
    Event_PerformForAll(EVENT_OTHER, kOtherRoomStart);
    Call(g_RunHooks.effectsNotify, "room_start");
    ProcessAndDelete(room);
}

void Room_Switch(int32_t index) {
    if (!g_Run.releaseBuild)
        Call(g_RunHooks.debugRoomSwitch, Room_GetName(g_Run.currentRoomIndex), Room_GetName(index));
    Room_End(false);
    Room_Start(index, false);
}

// ---- game start and end ------------------------------------------------------------------------

bool Run_GameStart() {
    Call(g_RunHooks.effectsInit);
    TraceLine("Done g_EffectsManager.Init()");
    Call(g_RunHooks.renderStatePopPush);
    TraceLine("Done RenderStateManager");
    // The event lists are computed lazily; the collision participants and pairs are made here.
    EventStages_ResetObjectLists();
    CreateColPairs();
    TraceLine("Done ObjectLists");
    if (!Extension_Initialize()) return false;
    TraceLine("Done Extension_Initialize");
    if (static_cast<int32_t>(g_LiveRooms.size()) < Room_GetCount())
        g_LiveRooms.resize(static_cast<size_t>(Room_GetCount()), nullptr);
    TraceLine("Doing Persistent Instances");
    Run_ResetPersistentLists();
    TraceLine("Done Persistent Instances");

    g_Run.running = true;
    if (!g_Run.waitingForDebugger) {
        int32_t first;
        switch (RoomChangeCode) {
            case kRoomChangeEndGame:
            case kRoomChangeAbort:
                first = -1;
                break;
            case kRoomChangeRestart:
            case kRoomChangeNone:
                first = Room_GetFirst();
                break;
            default:
                first = RoomChangeCode;
                break;
        }
        // A game whose first room does not exist ends here rather than run without a room.
        if (!Room_Exists(first)) {
            DebugConsole->Output("Game ended before loading first room\n");
            g_Run.running = false;
            MemoryManager_ReportStats(nullptr, nullptr, false);
            return true;
        }
        TraceLine("About to startroom");
        Room_Start(first, true);
        if (RoomChangeCode >= 0) Room_Switch(RoomChangeCode);
    }
    MemoryManager_ReportStats(nullptr, nullptr, false);
    return true;
}

void Run_GameEnd() {
    try {
        Room_End(true);
        // Files the game left open reach the disk now; the game-end events above could still write.
        File_CloseAllBinary();
        for (CRoom*& room : g_LiveRooms) {
            DestroyRoomCopy(room);
            room = nullptr;
        }
        g_LiveRooms.clear();
        g_RunRoom = nullptr;
        g_Run.currentRoomIndex = -1;
        if (Extension_Finalize()) {
            Call(g_RunHooks.resetCursor);
            Call(g_RunHooks.stopAudio);
            Call(g_RunHooks.renderStateDefaults);
            CollisionTrees_Clear();
            Call(g_RunHooks.effectsClear);
            GC_Collect(4);
        }
    } catch (const KKZVLException& e) {
        Exception_ReportUnhandled(&e.value);
    }
}

bool Run_HandleRoomChange() {
    const int32_t code = RoomChangeCode;
    switch (code) {
        case kRoomChangeNone:
            return false;
        case kRoomChangeEndGame:
        case kRoomChangeAbort:
            g_Run.running = false;
            return true;
        case kRoomChangeLoadGame:
            RoomChangeCode = kRoomChangeNone;
            IO_ClearState();
            if (g_RunHooks.loadSavedGame) g_RunHooks.loadSavedGame(g_Run.pendingLoadFile);
            return false;
        case kRoomChangeRestart:
            Run_GameEnd();
            Gamepad_ReportConnected();  // connected pads are announced again
            Call(g_RunHooks.debuggerRestart);
            Run_GameStart();
            return false;
        default:
            break;
    }
    // A code that names no room (a stray value written past the requests' checks) ends the game
    // like a failed room change instead of entering a room that does not exist.
    if (!Room_Exists(code)) {
        DebugConsole->Output("Unexisting room number: %d\n", code);
        RoomChangeCode = kRoomChangeAbort;
        g_Run.running = false;
        return true;
    }
    Room_Switch(code);
    return false;
}
