#include "runner/world/physics/physics_install.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object.h"
#include "runner/objects/object/object_table.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/world/physics/physics_fixture.h"
#include "runner/world/physics/physics_object.h"
#include "runner/world/physics/physics_world.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"

namespace {

constexpr uint32_t kShapeCircle = 0, kShapeBox = 1, kShapePolygon = 2;

}  // namespace

namespace {
bool g_assertHook = false;
std::string g_assertDetail;
}  // namespace

void Physics_AssertHandler(bool holds, const char* expression) {
    if (holds) return;
    Error_Raise("%s %s", expression ? expression : "", g_assertDetail.c_str());
}

void Physics_InstallAssertHandler() {
    g_assertDetail.clear();
    g_assertHook = true;
}

bool Physics_AssertHandlerInstalled() {
    return g_assertHook;
}

void Physics_RemoveAssertHandler() {
    g_assertHook = false;
}

bool Physics_Check(bool holds, const char* expression) {
    if (!holds && g_assertHook) Physics_AssertHandler(holds, expression);
    return holds;
}

void Physics_CreateBodyFromObject(CInstance* inst) {
    if (!inst || inst->physicsObject) return;
    CObject* o = inst->object;
    if (!o || !o->usesPhysics || !g_RunRoom || !g_RunRoom->physics) return;
    if (!g_InstanceWorldHooks.spriteExists || !g_InstanceWorldHooks.spriteExists(inst->spriteIndex)) return;
    CPhysicsWorld* w = g_RunRoom->physics;
    const float k = w->scale;
    if (o->pointCount <= 0 || !o->physicsPoints) {
        if (DebugConsole) DebugConsole->Output("Physics data with no vertices found, ignoring\n");
        return;
    }
    const char* name = Object_GetName(inst->objectIndex);
    if (!name) name = "<unknown>";
    // A template for this binding only, never entered in the scripts' table.
    CPhysicsFixture f(0);
    float ox = 0, oy = 0;
    const float xs = inst->imageXScale, ys = inst->imageYScale;
    if (o->shape == kShapeCircle) {
        if (o->pointCount < 2) {
            Error_Raise("Corrupt shape data for %s\n", name);
            return;
        }
        if (std::fabs(xs - ys) >= 0.0001f) {
            Error_Raise(
                "Image scale for physics object using circle collision should not vary across axes: %s\n",
                name);
            return;
        }
        if (!f.SetCircleShape(k * o->physicsPoints[1].x * xs)) return;
        ox = -o->physicsPoints[0].x * xs;
        oy = -o->physicsPoints[0].y * xs;
    } else if (o->shape == kShapeBox || o->shape == kShapePolygon) {
        f.SetPolygonShape();
        const bool mirrored = xs * ys < 0;
        for (int32_t i = 0; i < o->pointCount; ++i) {
            const ObjectPhysicsPoint& p = o->physicsPoints[mirrored ? o->pointCount - 1 - i : i];
            if (!f.AddPoint(k * p.x * xs, k * p.y * ys)) break;
        }
    }
    f.definition.isSensor = o->sensor;
    f.definition.filter.groupIndex = static_cast<int16_t>(o->collisionGroup);
    f.definition.density = std::max(0.0f, o->density);
    f.definition.restitution = o->restitution;
    f.definition.friction = std::max(0.0f, o->friction);
    f.linearDamping = o->linearDamping;
    f.angularDamping = o->angularDamping;
    f.awake = o->awake;
    if (o->kinematic) f.kinematic = true;
    w->BindFixture(&f, inst, ox, oy, true);
}

CPhysicsWorld* Physics_CreateRoomWorld(float pixToMeters, int32_t speed, int32_t gx, int32_t gy) {
    // A room's world steps at the data file's game speed; a speed the file cannot give (none, or past
    // the cap) is 60.
    if (speed <= 0) {
        const float fileSpeed = g_GameData.header.gameSpeed;
        speed = fileSpeed >= 1 && fileSpeed < kPhysicsMaxUpdateSpeed ? static_cast<int32_t>(fileSpeed) : 60;
    }
    // A damaged or unset scale would divide every position by zero.
    auto* w = new CPhysicsWorld(pixToMeters > 0 ? pixToMeters : 0.1f, speed);
    w->SetGravity(static_cast<float>(gx), static_cast<float>(gy));
    return w;
}

void Physics_InstallHooks() {
    g_InstanceWorldHooks.physicsCreate = Physics_CreateBodyFromObject;
    g_InstanceWorldHooks.physicsDestroy = [](CInstance* inst, CRoom*) {
        if (inst && inst->physicsObject) inst->physicsObject->world->DestroyPhysicsObject(inst);
    };
    g_RunHooks.physicsStep = [](double gameSpeed, bool anyPath) {
        if (g_RunRoom && g_RunRoom->physics) g_RunRoom->physics->Update(gameSpeed, anyPath);
    };
}
