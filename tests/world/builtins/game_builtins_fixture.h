// A current room with an object tree whose handlers record what ran, and a caller of the instance,
// room and game built-ins by name.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/core/function/function.h"
#include "runner/core/value/value.h"
#include "runner/core/variable/variable.h"
#include "runner/objects/instance/registry.h"
#include "runner/objects/room/room_table.h"
#include "runner/world/builtins/game_builtins.h"
#include "runner/world/builtins/instance_ops.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"
#include "tests/core/error/raise_capture.h"
#include "tests/objects/event_world_fixture.h"

// Objects: 0 parent, 1 child of 0, 2 unrelated, 3 rollback-managed. Every object records its
// Pre-Create, Create, Destroy and Clean Up events as "<event><object>:<id>".
class GameBuiltinsTest : public EventWorld {
  protected:
    void SetUp() override {
        EventWorld::SetUp();
        for (int32_t i = 0; i < 4; ++i) {
            CObject* o = AddObject(i, i == 1 ? 0 : -1);
            for (auto [type, tag] :
                 {std::pair{EVENT_PRECREATE, "pre"}, std::pair{EVENT_CREATE, "create"},
                  std::pair{EVENT_DESTROY, "destroy"}, std::pair{EVENT_CLEANUP, "cleanup"}}) {
                const std::string label = std::string(tag) + std::to_string(i);
                AddHandler(o, type, 0, [this, label](CInstance* self, CInstance*) {
                    log.push_back(label + ":" + std::to_string(self->id));
                });
            }
        }
        Object_Get(3)->flags |= OBJECT_MANAGED;
        Finish();
        g_RoomWorldHooks = RoomWorldHooks{};
        World_InstallRoomHooks();
        room = new CRoom();
        g_RunRoom = room;
        g_NextInstanceIdFromData = 100000;
        g_RoomDestroyedCount = 0;
        g_RoomPendingDestroyCount = 0;
        RoomChangeCode = kRoomChangeNone;
        g_Run = RunState{};
        g_RunHooks = RunHooks{};
        RunnerExitCode = 0;
        g_ManagedObjectState = ManagedObjectState{};
        g_GameStateHooks = GameStateHooks{};
        Run_SetRollbackActive(false);
        PointerList_Clear(&InstanceActivationChanges);
        PointerList_Clear(&ObjectChangedInstances);
        int32_t probe = -1;
        if (!Function_FindIdByName("instance_create_depth", &probe)) Game_RegisterBuiltins();
    }

    void TearDown() override {
        FreeValue(&result_);
        PointerList_Clear(&InstanceActivationChanges);
        PointerList_Clear(&ObjectChangedInstances);
        Run_SetRollbackActive(false);
        g_RoomWorldHooks = RoomWorldHooks{};
        g_RunRoom = nullptr;
        // Layers first: their instance elements point at the instances the room deletes.
        room->RemoveAllLayers();
        delete room;
        g_RunHooks = RunHooks{};
        RoomChangeCode = kRoomChangeNone;
        EventWorld::TearDown();
    }

    // A created instance of the object placed by depth (no events run).
    CInstance* Put(int32_t objectIndex, float x = 0, float y = 0) {
        CInstance* inst = room->CreateInstanceAtDepth(x, y, 0, objectIndex);
        inst->instFlags |= InstanceFlags::Created;
        return inst;
    }

    static RValue Real(double d) {
        RValue v = MakeReal(d);
        return v;
    }
    static RValue Undefined() {
        RValue v;
        v.flags = 0;
        v.ptr = nullptr;
        v.kind = VALUE_UNDEFINED;
        return v;
    }
    static RValue Ref(int32_t type, int32_t index) {
        RValue v;
        v = MakeRef(type, index);
        return v;
    }

    // Calls a built-in by name with self and other; the arguments are borrowed.
    const RValue& Call(const char* name, std::vector<RValue> args = {}, CInstance* self = nullptr,
                       CInstance* other = nullptr) {
        std::vector<RValue*> pointers;
        for (RValue& a : args) pointers.push_back(&a);
        int32_t id = -1;
        EXPECT_TRUE(Function_FindIdByName(name, &id)) << name;
        Function_CallByIndex(self, other, result_, static_cast<int32_t>(args.size()), id, pointers.data());
        return result_;
    }

    // The result as a number, or the index of an instance reference.
    double Number() const {
        return RValue_Kind(&result_) == VALUE_REF ? static_cast<int32_t>(static_cast<uint32_t>(result_.bits))
                                                  : result_.real;
    }
    bool IsInstanceRef() const {
        return RValue_Kind(&result_) == VALUE_REF &&
               static_cast<int32_t>(result_.bits >> 32) == REFTYPE_INSTANCE;
    }

    CRoom* room = nullptr;
    std::vector<std::string> log;
    RaiseCapture raised;
    RValue result_{};
};
