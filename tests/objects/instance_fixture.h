// A small object tree (parent 0, child 1, unrelated 2) and a room of two intrusive lists for the
// instance tests.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/registry.h"
#include "runner/objects/object/object_table.h"

struct TestRoom {
    CInstance* active = nullptr;
    CInstance* deactivated = nullptr;
    bool exists = true;
};
inline TestRoom g_TestRoom;

class InstanceWorldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Object_CreateTable();
        for (int32_t i = 0; i < 3; ++i) {
            objects[i] = new CObject(i);
            g_ObjectTable->Insert(i, objects[i]);
        }
        objects[1]->parent = objects[0];
        objects[1]->parentIndex = 0;
        g_TestRoom = TestRoom{};
        g_InstanceWorldHooks = InstanceWorldHooks{};
        g_InstanceWorldHooks.currentRoomLists = [](CInstance** a, CInstance** d) {
            *a = g_TestRoom.active;
            *d = g_TestRoom.deactivated;
            return g_TestRoom.exists;
        };
        PointerList_Clear(&InstanceActivationChanges);
        PointerList_Clear(&ObjectChangedInstances);
    }
    void TearDown() override {
        InstanceIterationList_Clear();
        PointerList_Clear(&InstanceActivationChanges);
        PointerList_Clear(&ObjectChangedInstances);
        for (CInstance* i : made) {
            Instance_Unregister(i);
            i->Unregister();
            delete i;
        }
        g_InstanceWorldHooks = InstanceWorldHooks{};
        Object_FreeAll();
    }
    CInstance* Make(int32_t objectIndex, float x = 0, float y = 0) {
        auto* i = new CInstance(x, y, nextId++, objectIndex, true);
        Instance_Register(i);
        made.push_back(i);
        return i;
    }
    // Appends to the room's active list (or the deactivated one).
    static void Place(CInstance* inst, bool deactivated = false) {
        CInstance*& head = deactivated ? g_TestRoom.deactivated : g_TestRoom.active;
        CInstance** at = &head;
        while (*at) at = &(*at)->roomNext;
        *at = inst;
        if (deactivated) inst->instFlags |= InstanceFlags::InDeactivatedList | InstanceFlags::Deactivated;
    }

    CObject* objects[3] = {};
    std::vector<CInstance*> made;
    int32_t nextId = 100000;
};
