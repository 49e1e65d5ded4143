// A run world with the collision area installed and a fake mask provider: sprite n has the mask
// the test puts in masks[n] (no entry: no sprite). Rooms, objects and frames come from RunWorld.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "runner/core/function/function.h"
#include "runner/core/value/convert.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/registry.h"
#include "runner/world/collision/collision_builtins.h"
#include "runner/world/collision/geometry.h"
#include "runner/world/collision/trees.h"
#include "runner/world/motion/motion_builtins.h"
#include "tests/world/run/run_fixture.h"

class CollisionWorld : public RunWorld {
  public:
    static CollisionWorld* Self() { return static_cast<CollisionWorld*>(Current()); }

    void SetUp() override {
        RunWorld::SetUp();
        Collision_InstallHooks();
        g_CollisionMaskHooks = CollisionMaskHooks{};
        g_CollisionMaskHooks.mask = [](int32_t sprite, CollisionMask* out) {
            auto it = Self()->masks.find(sprite);
            if (it == Self()->masks.end()) return false;
            *out = it->second;
            return true;
        };
        g_CollisionListHooks.exists = [](int32_t list) { return list == 7; };
        g_CollisionListHooks.append = [](int32_t, const RValue* v) { Self()->listed.push_back(*v); };
        CollisionTrees_Clear();
        g_InstanceIntegerBounds = false;
        int32_t id;
        if (!Function_FindIdByName("collision_point", &id)) {
            Collision_RegisterBuiltins();
            Motion_RegisterBuiltins();
        }
    }

    void TearDown() override {
        RunWorld::TearDown();
        CollisionTrees_Free();
        Collision_AllObjectsPrepared = false;
        Collision_ExcludedFlags = InstanceFlags::Destroyed | InstanceFlags::Deactivated |
                                  InstanceFlags::InCollisionTree | InstanceFlags::RollbackDestroyPending;
        g_CollisionMaskHooks = CollisionMaskHooks{};
        g_CollisionListHooks = CollisionListHooks{};
        g_InstanceBoxHooks.computeBBox = nullptr;
        g_InstanceIntegerBounds = false;
    }

    // A w x h rectangle mask with the origin at (ox, oy).
    static CollisionMask Rect(float w, float h, int32_t ox = 0, int32_t oy = 0,
                              int32_t kind = kCollisionMaskRectangle) {
        CollisionMask m;
        m.right = w - 1;
        m.bottom = h - 1;
        m.xorigin = ox;
        m.yorigin = oy;
        m.frameCount = 1;
        m.kind = kind;
        return m;
    }

    // Starts a one-room game whose instance records are `placed` (object, x, y); answers the
    // instances in record order.
    std::vector<CInstance*> StartRoom(const std::vector<std::tuple<int32_t, float, float>>& placed) {
        Finish();
        const int32_t room = AddRoom();
        std::vector<int32_t> ids;
        for (const auto& [object, x, y] : placed) ids.push_back(Place(room, object, x, y));
        SetOrder({room});
        EXPECT_TRUE(Run_GameStart());
        std::vector<CInstance*> out;
        for (int32_t id : ids) out.push_back(Instance_Find(id));
        return out;
    }

    // Calls a registered built-in by name with real or instance-reference arguments.
    RValue Call(const char* name, CInstance* self, std::vector<RValue> args) {
        int32_t id = -1;
        EXPECT_TRUE(Function_FindIdByName(name, &id)) << name;
        const FunctionEntry* entry = Function_EntryAt(id);
        RValue result{};
        result.kind = VALUE_UNDEFINED;
        entry->implementation(result, self, self, static_cast<int32_t>(args.size()), args.data());
        return result;
    }
    static RValue Real(double d) {
        RValue v{};
        v.kind = VALUE_REAL;
        v.real = d;
        return v;
    }
    // The id of an instance reference (kind 15), else the real as an integer.
    static int32_t IdOf(const RValue& v) {
        if (RValue_Kind(&v) == VALUE_REF) return static_cast<int32_t>(v.bits & 0xFFFFFF);
        return static_cast<int32_t>(v.real);
    }

    std::map<int32_t, CollisionMask> masks;
    std::vector<RValue> listed;
};
