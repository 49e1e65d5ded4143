// The phy_* built-in variables over an instance's body and the contact being dispatched.
#include <box2d/b2_body.h>

#include <cmath>

#include "runner/core/error/error.h"
#include "runner/core/value/value.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object_table.h"
#include "runner/shell/frame/game_speed.h"
#include "runner/world/physics/physics_install.h"
#include "runner/world/physics/physics_object.h"
#include "runner/world/physics/physics_world.h"
#include "runner/world/room.h"

namespace {

constexpr float kPi = 3.1415927f;

b2Body* BodyOf(CInstance* self) {
    return self && self->physicsObject ? self->physicsObject->body : nullptr;
}

CPhysicsWorld* World() {
    return g_RunRoom ? g_RunRoom->physics : nullptr;
}

bool Real(RValue* result, double v) {
    BuiltinVar_ResultReal(result, v);
    return true;
}
bool Undefined(RValue* result) {
    BuiltinVar_ResultUndefined(result);
    return true;
}

// A setter's body, or the message of an instance without physics.
b2Body* NeedBody(CInstance* self) {
    b2Body* body = BodyOf(self);
    if (!body) {
        const char* name = self ? Object_GetName(self->objectIndex) : nullptr;
        Error_Raise(
            "Can not set the physics property for object \"%s\", as physics have not been enabled for this "
            "object.",
            name ? name : "<unknown>");
    }
    return body;
}

// Room, world and body for the setters that scale; null without them (with the messages).
CPhysicsObject* NeedRoomWorldBody(CInstance* self, bool* quiet) {
    *quiet = !g_RunRoom;
    if (!g_RunRoom) return nullptr;
    if (!World()) {
        Error_Raise("Can not set any physics properties as physics has not been in this room.");
        return nullptr;
    }
    return NeedBody(self) ? self->physicsObject : nullptr;
}

double Speed() {
    const double fps = GameSpeed_GetFPS();
    return fps > 0 ? fps : 1;
}

// ---- getters ----------------------------------------------------------------------------------

template <double (*Value)(b2Body*)>
bool GetBody(CInstance* self, int32_t, RValue* result) {
    b2Body* body = BodyOf(self);
    return body ? Real(result, Value(body)) : Undefined(result);
}

template <double (*Value)(b2Body*, CPhysicsObject*, float)>
bool GetScaled(CInstance* self, int32_t, RValue* result) {
    b2Body* body = BodyOf(self);
    CPhysicsWorld* w = World();
    return body && w ? Real(result, Value(body, self->physicsObject, w->scale)) : Undefined(result);
}

double Rotation(b2Body* b) {
    return static_cast<float>(b->GetAngle() * 180.0f / kPi);
}
double AngularVelocity(b2Body* b) {
    return b->GetAngularVelocity() * 180.0f / kPi;
}
double AngularDamping(b2Body* b) {
    return b->GetAngularDamping();
}
double LinearDamping(b2Body* b) {
    return b->GetLinearDamping();
}
double Bullet(b2Body* b) {
    return b->IsBullet() ? 1 : 0;
}
double FixedRotation(b2Body* b) {
    return b->IsFixedRotation() ? 1 : 0;
}
double Active(b2Body* b) {
    return b->IsEnabled() ? 1 : 0;
}
double Mass(b2Body* b) {
    return b->GetMass();
}
double Inertia(b2Body* b) {
    return b->GetInertia();
}
double Dynamic(b2Body* b) {
    return b->GetType() == b2_dynamicBody ? 1 : 0;
}
double Kinematic(b2Body* b) {
    return b->GetType() == b2_kinematicBody ? 1 : 0;
}
double Sleeping(b2Body* b) {
    return b->IsAwake() ? 0 : 1;
}

double PositionX(b2Body* b, CPhysicsObject*, float s) {
    return b->GetPosition().x / s;
}
double PositionY(b2Body* b, CPhysicsObject*, float s) {
    return b->GetPosition().y / s;
}
double VelocityX(b2Body* b, CPhysicsObject*, float s) {
    return b->GetLinearVelocity().x / s;
}
double VelocityY(b2Body* b, CPhysicsObject*, float s) {
    return b->GetLinearVelocity().y / s;
}
double SpeedX(b2Body* b, CPhysicsObject*, float s) {
    return b->GetLinearVelocity().x / s / Speed();
}
double SpeedY(b2Body* b, CPhysicsObject*, float s) {
    return b->GetLinearVelocity().y / s / Speed();
}
double ComX(b2Body* b, CPhysicsObject*, float s) {
    return b->GetWorldCenter().x / s;
}
double ComY(b2Body* b, CPhysicsObject*, float s) {
    return b->GetWorldCenter().y / s;
}
double PreviousX(b2Body*, CPhysicsObject* p, float s) {
    return p->previousX / s;
}
double PreviousY(b2Body*, CPhysicsObject* p, float s) {
    return p->previousY / s;
}
double SpeedTotal(b2Body* b, CPhysicsObject*, float s) {
    const auto fps = static_cast<float>(Speed());
    const float vx = b->GetLinearVelocity().x / s / fps;
    const float vy = b->GetLinearVelocity().y / s / fps;
    return std::sqrt(vx * vx + vy * vy);
}

bool GetCollisionPoints(CInstance* self, int32_t, RValue* result) {
    CPhysicsWorld* w = World();
    return w ? Real(result, Physics_GetContactPointCount(w, self)) : Undefined(result);
}

template <bool Normal, bool Y>
bool GetContact(CInstance* self, int32_t index, RValue* result) {
    if (!g_RunRoom) return Undefined(result);
    if (index < 0) {
        static const char* const kNames[2][2] = {{"phy_collision_x", "phy_collision_y"},
                                                 {"phy_col_normal_x", "phy_col_normal_y"}};
        Error_Raise("Invalid index passed to %s %d", kNames[Normal][Y], index);
        return false;
    }
    CPhysicsWorld* w = World();
    if (!w) return Undefined(result);
    float x = 0, y = 0;
    const bool found = Normal ? Physics_GetContactNormal(w, self, index, &x, &y)
                              : Physics_GetContactPoint(w, self, index, &x, &y);
    if (!found) {
        FreeValue(result);
        ConstructValueUnset(result);
        return true;
    }
    return Real(result, Y ? y : x);
}

// ---- setters ----------------------------------------------------------------------------------

bool SetRotation(CInstance* self, int32_t, RValue* value) {
    if (!NeedBody(self)) return false;
    self->physicsObject->SetRotation(static_cast<float>(BuiltinVar_ValueReal(value)));
    return true;
}

bool SetAngularVelocity(CInstance* self, int32_t, RValue* value) {
    if (!NeedBody(self)) return false;
    self->physicsObject->SetAngularVelocity(static_cast<float>(BuiltinVar_ValueReal(value)));
    return true;
}

template <bool Y>
bool SetPosition(CInstance* self, int32_t, RValue* value) {
    bool quiet;
    CPhysicsObject* p = NeedRoomWorldBody(self, &quiet);
    if (!p) return quiet;
    const float v = static_cast<float>(BuiltinVar_ValueReal(value)) * World()->scale;
    const b2Vec2 at = p->body->GetPosition();
    p->SetPosition(Y ? at.x : v, Y ? v : at.y);
    return true;
}

template <bool Y, bool PerFrame>
bool SetVelocity(CInstance* self, int32_t, RValue* value) {
    bool quiet;
    CPhysicsObject* p = NeedRoomWorldBody(self, &quiet);
    if (!p) return quiet;
    double v = BuiltinVar_ValueReal(value) * World()->scale;
    if (PerFrame) v *= GameSpeed_GetFPS();
    const b2Vec2 now = p->body->GetLinearVelocity();
    p->SetLinearVelocity(Y ? now.x : static_cast<float>(v), Y ? static_cast<float>(v) : now.y);
    return true;
}

template <void (b2Body::*Set)(float)>
bool SetBodyFloat(CInstance* self, int32_t, RValue* value) {
    b2Body* body = NeedBody(self);
    if (!body) return false;
    (body->*Set)(static_cast<float>(BuiltinVar_ValueReal(value)));
    return true;
}

template <void (b2Body::*Set)(bool)>
bool SetBodyFlag(CInstance* self, int32_t, RValue* value) {
    b2Body* body = NeedBody(self);
    if (!body) return false;
    (body->*Set)(BuiltinVar_ValueReal(value) > 0.5);
    return true;
}

const BuiltinCatalogueProvision kProvisions[] = {
    {"phy_rotation", GetBody<Rotation>, SetRotation},
    {"phy_position_x", GetScaled<PositionX>, SetPosition<false>},
    {"phy_position_y", GetScaled<PositionY>, SetPosition<true>},
    {"phy_angular_velocity", GetBody<AngularVelocity>, SetAngularVelocity},
    {"phy_linear_velocity_x", GetScaled<VelocityX>, SetVelocity<false, false>},
    {"phy_linear_velocity_y", GetScaled<VelocityY>, SetVelocity<true, false>},
    {"phy_speed_x", GetScaled<SpeedX>, SetVelocity<false, true>},
    {"phy_speed_y", GetScaled<SpeedY>, SetVelocity<true, true>},
    {"phy_angular_damping", GetBody<AngularDamping>, SetBodyFloat<&b2Body::SetAngularDamping>},
    {"phy_linear_damping", GetBody<LinearDamping>, SetBodyFloat<&b2Body::SetLinearDamping>},
    {"phy_bullet", GetBody<Bullet>, SetBodyFlag<&b2Body::SetBullet>},
    {"phy_fixed_rotation", GetBody<FixedRotation>, SetBodyFlag<&b2Body::SetFixedRotation>},
    {"phy_active", GetBody<Active>, SetBodyFlag<&b2Body::SetEnabled>},
    {"phy_mass", GetBody<Mass>, nullptr},
    {"phy_inertia", GetBody<Inertia>, nullptr},
    {"phy_com_x", GetScaled<ComX>, nullptr},
    {"phy_com_y", GetScaled<ComY>, nullptr},
    {"phy_speed", GetScaled<SpeedTotal>, nullptr},
    {"phy_dynamic", GetBody<Dynamic>, nullptr},
    {"phy_kinematic", GetBody<Kinematic>, nullptr},
    {"phy_sleeping", GetBody<Sleeping>, nullptr},
    {"phy_position_xprevious", GetScaled<PreviousX>, nullptr},
    {"phy_position_yprevious", GetScaled<PreviousY>, nullptr},
    {"phy_collision_points", GetCollisionPoints, nullptr},
    {"phy_collision_x", GetContact<false, false>, nullptr},
    {"phy_collision_y", GetContact<false, true>, nullptr},
    {"phy_col_normal_x", GetContact<true, false>, nullptr},
    {"phy_col_normal_y", GetContact<true, true>, nullptr},
};

}  // namespace

void Physics_ProvideBuiltinVariables() {
    BuiltinCatalogue_ProvideAll(kProvisions);
}
