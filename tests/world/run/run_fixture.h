// A small game for the frame and room-change tests: objects with handlers that log what ran, room
// definitions with instance records made in code, a room order, and the run's hooks reset around
// each test. The collector stays off: nothing here makes the instances roots, so a collection would
// take them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runner/core/error/console.h"
#include "runner/core/gc/collector.h"
#include "runner/objects/instance/registry.h"
#include "runner/objects/room/room_table.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"
#include "runner/world/run/run_install.h"
#include "tests/objects/event_world_fixture.h"

class RunWorld : public EventWorld {
  public:
    static RunWorld* Self() { return static_cast<RunWorld*>(Current()); }

    void SetUp() override {
        EventWorld::SetUp();
        g_RoomTableHooks = RoomTableHooks{};
        g_RoomWorldHooks = RoomWorldHooks{};
        World_InstallRoomHooks();
        Run_InstallHooks();
        Room_ResetTables();
        g_Run = RunState{};
        g_RunHooks = RunHooks{};
        g_NextInstanceIdFromData = 100000;
        g_RoomDestroyedCount = 0;
        g_ConsoleHooks.logLine = [](const char* line) { Self()->lines.emplace_back(line); };
        collectorWasOn_ = g_GCSettings.enabled;
        g_GCSettings.enabled = false;
    }

    void TearDown() override {
        Run_SetFrameCallback(nullptr);
        RoomChangeCode = kRoomChangeNone;
        Run_FreeLiveRooms();
        Run_ResetPersistentLists();
        Run_ClearPendingLists();
        PointerList_Clear(&InstanceActivationChanges);
        Room_ResetTables();
        g_RunHooks = RunHooks{};
        g_Run = RunState{};
        g_RoomTableHooks = RoomTableHooks{};
        g_RoomWorldHooks = RoomWorldHooks{};
        g_EventRoomHooks = EventRoomHooks{};
        g_ConsoleHooks.logLine = nullptr;
        g_GCSettings.enabled = collectorWasOn_;
        EventWorld::TearDown();
    }

    int32_t AddRoom(bool persistent = false) {
        const int32_t index = Room_Add();
        Room_Get(index)->persistent = persistent;
        return index;
    }

    // An instance record of the room definition; answers its id.
    int32_t Place(int32_t room, int32_t object, float x = 0, float y = 0) {
        return Room_Get(room)->AddInstanceRecord(x, y, object);
    }

    RoomInstanceRecord* Record(int32_t room) { return Room_Get(room)->ownedRecords.back(); }

    // The objects finished and the game started in a room of its own holding one instance of
    // `object`, which `inst` receives.
    void StartWithOne(int32_t object, CInstance** inst = nullptr) {
        Finish();
        const int32_t room = AddRoom();
        Place(room, object);
        SetOrder({room});
        ASSERT_TRUE(Run_GameStart());
        if (inst) *inst = g_RunRoom->active.first;
    }

    // The room order as the general chunk of the newest format holds it.
    void SetOrder(const std::vector<int32_t>& order) {
        orderImage_.assign(128 + 4 + 4 * order.size(), 0);
        const uint32_t n = static_cast<uint32_t>(order.size());
        std::memcpy(&orderImage_[128], &n, 4);
        if (!order.empty()) std::memcpy(&orderImage_[132], order.data(), 4 * order.size());
        ByteView image{orderImage_.data(), orderImage_.size()};
        ASSERT_TRUE(Room_LoadOrder(image, 0, orderImage_.size(), 14));
    }

    // A handler that logs "<what>:<instance id>".
    void LogHandler(CObject* object, int32_t type, int32_t subtype, const std::string& what, Body then = {}) {
        AddHandler(object, type, subtype, [what, then](CInstance* self, CInstance* other) {
            Self()->log.push_back(what + ":" + std::to_string(self->id));
            if (then) then(self, other);
        });
    }

    // Destroys the way the destroy built-ins do: flagged now, deleted at the end of the stage.
    static void Destroy(CInstance* inst) {
        inst->instFlags |= InstanceFlags::Destroyed;
        ++g_RoomDestroyedCount;
    }

    int32_t Count(const std::string& entry) const {
        int32_t n = 0;
        for (const std::string& e : log) n += e == entry;
        return n;
    }

    bool HasLine(const std::string& text) const {
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    // Ids of the current room's active instances in list order.
    static std::vector<int32_t> ActiveIds() {
        std::vector<int32_t> ids;
        if (g_RunRoom)
            for (CInstance* i = g_RunRoom->active.first; i; i = i->roomNext) ids.push_back(i->id);
        return ids;
    }

    std::vector<std::string> log;
    std::vector<std::string> lines;

  private:
    std::vector<uint8_t> orderImage_;
    bool collectorWasOn_ = true;
};
