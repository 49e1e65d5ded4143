// A run world with the physics area installed: one room with a physics world of scale 0.1 (ten
// pixels a metre) stepped once a frame at 60 steps a second, objects made in code, and the physics
// built-ins callable by name.
#pragma once

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>

#include <vector>

#include "runner/core/variable/builtin_catalogue.h"
#include "runner/core/variable/variable.h"
#include "runner/shell/frame/game_speed.h"
#include "runner/world/physics/physics_builtins.h"
#include "runner/world/physics/physics_fixture.h"
#include "runner/world/physics/physics_install.h"
#include "runner/world/physics/physics_joint.h"
#include "runner/world/physics/physics_object.h"
#include "runner/world/physics/physics_world.h"
#include "tests/core/error/raise_capture.h"
#include "tests/world/collision/collision_fixture.h"

class PhysicsWorldTest : public CollisionWorld {
  public:
    static constexpr float kScale = 0.1f;

    void SetUp() override {
        CollisionWorld::SetUp();
        Physics_InstallHooks();
        int32_t id;
        if (!Function_FindIdByName("physics_world_create", &id)) Physics_RegisterBuiltins();
        GameSpeed_SetFPS(60);
        // The phy_* variables in a table of their own.
        BuiltinCatalogue_ClearProvided();
        Physics_ProvideBuiltinVariables();
        BuiltinVar_InitTable();
    }

    void TearDown() override {
        BuiltinVar_FreeTable();
        BuiltinCatalogue_ClearProvided();
        if (g_RunRoom && g_RunRoom->physics) {
            delete g_RunRoom->physics;
            g_RunRoom->physics = nullptr;
        }
        CollisionWorld::TearDown();
        g_PhysicsHooks = PhysicsHooks{};
    }

    // Objects that take part in physics (so the collision pairs are made for them).
    CObject* PhysicsObject(int32_t index, const char* name, int32_t parent = -1) {
        CObject* o = AddObject(index, parent, name);
        o->usesPhysics = true;
        return o;
    }

    // Starts the room and gives it a world with gravity (0, 10).
    std::vector<CInstance*> StartPhysicsRoom(const std::vector<std::tuple<int32_t, float, float>>& placed) {
        std::vector<CInstance*> out = StartRoom(placed);
        GameSpeed_SetFPS(60);
        g_RunRoom->physics = new CPhysicsWorld(kScale, 60);
        return out;
    }

    CPhysicsWorld* World() { return g_RunRoom->physics; }

    // A fixture template made through the built-ins; sizes in pixels.
    int32_t Circle(float radius, float density) {
        const int32_t f = IdOf(Call("physics_fixture_create", nullptr, {}));
        Call("physics_fixture_set_circle_shape", nullptr, {Real(f), Real(radius)});
        Call("physics_fixture_set_density", nullptr, {Real(f), Real(density)});
        return f;
    }
    int32_t Box(float hw, float hh, float density) {
        const int32_t f = IdOf(Call("physics_fixture_create", nullptr, {}));
        Call("physics_fixture_set_box_shape", nullptr, {Real(f), Real(hw), Real(hh)});
        Call("physics_fixture_set_density", nullptr, {Real(f), Real(density)});
        return f;
    }
    int32_t Bind(int32_t fixture, CInstance* inst) {
        return IdOf(Call("physics_fixture_bind", inst, {Real(fixture), Real(-1)}));
    }

    static b2Body* BodyOf(CInstance* inst) {
        return inst->physicsObject ? inst->physicsObject->body : nullptr;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) Run_FrameBody();
    }

    RaiseCapture raised;
};
