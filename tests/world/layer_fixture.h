// A room with no hooks set, fresh layer numbering, and instances made for the test that are
// deleted after it.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/registry.h"
#include "runner/world/room.h"

class LayerFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        Layer_ResetNumbering();
        g_RoomWorldHooks = RoomWorldHooks{};
    }
    void TearDown() override {
        room.RemoveAllLayers();
        for (CInstance* i : made) {
            Instance_Unregister(i);
            delete i;
        }
        g_RoomWorldHooks = RoomWorldHooks{};
    }
    CInstance* Make(int32_t id, float depth) {
        auto* inst = new CInstance(0, 0, id, -1, false);
        inst->depth = depth;
        Instance_Register(inst);
        made.push_back(inst);
        return inst;
    }
    CRoom room;
    std::vector<CInstance*> made;
};
