// The scripts' access to the physics world: world settings, fixture templates and binding, forces
// and materials of self's body, joints, ray casts and overlap tests. Pixels and degrees in,
// metres and radians to the world.
#include "runner/world/physics/physics_builtins.h"

#include <box2d/b2_body.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "runner/core/call/call.h"
#include "runner/core/compiled/compiled.h"
#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/value.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/iterator.h"
#include "runner/objects/instance/registry.h"
#include "runner/objects/object/object.h"
#include "runner/objects/object/object_table.h"
#include "runner/shell/frame/game_speed.h"
#include "runner/world/physics/physics_fixture.h"
#include "runner/world/physics/physics_joint.h"
#include "runner/world/physics/physics_object.h"
#include "runner/world/physics/physics_world.h"
#include "runner/world/room.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr uint32_t kSkipped =
    InstanceFlags::Destroyed | InstanceFlags::Deactivated | InstanceFlags::RollbackDestroyPending;

const char kNoRoom[] = "No room is available to create a physics world for";
const char kNoWorld[] = "The current room does not have a physics world representation";
const char kNoBody[] = "The instance does not have an associated physics representation";
const char kNoFixture[] = "The physics fixture does not exist";
const char kNoJoint[] = "A joint does not exist";
const char kNoBindWorld[] = "Cannot bind a fixture if no physics world exists for the current room";

CPhysicsWorld* World() {
    return g_RunRoom ? g_RunRoom->physics : nullptr;
}

// The world, or the message of a missing room or world (false).
CPhysicsWorld* NeedWorld(bool roomMessage = false) {
    if (roomMessage && !g_RunRoom) {
        Error_Raise("%s", kNoRoom);
        return nullptr;
    }
    CPhysicsWorld* w = World();
    if (!w) Error_Raise("%s", kNoWorld);
    return w;
}

CPhysicsFixture* NeedFixture(RValue* args, int32_t i) {
    CPhysicsFixture* f = PhysicsFixture_Find(Arg_GetInt32(args, i));
    if (!f) Error_Raise("%s", kNoFixture);
    return f;
}

CPhysicsObject* BodyOf(CInstance* inst) {
    return inst && inst->physicsObject && inst->physicsObject->body ? inst->physicsObject : nullptr;
}

CPhysicsObject* NeedSelfBody(CInstance* self) {
    CPhysicsObject* p = BodyOf(self);
    if (!p) Error_Raise("%s", kNoBody);
    return p;
}

CInstance* Physics_FindInstance(int32_t id, CInstance* self, CInstance* other) {
    if (id == -1) return self;
    if (id == -2) return other;
    if (id >= 100000) return Instance_Find(id);
    CObject* o = id >= 0 ? Object_Get(id) : nullptr;
    return o && o->ownInstances.head ? o->ownInstances.head->item : nullptr;
}

// Each live instance of the target, in the iterator's order.
template <typename F>
void ForEachTarget(int32_t target, CInstance* self, CInstance* other, F f) {
    InstanceIterator it;
    InstanceIterator::Begin(&it, target, self, other, false);
    for (KKObjectBase* obj = InstanceIterator::Current(&it); obj;
         InstanceIterator::Next(&it), obj = InstanceIterator::Current(&it)) {
        if (obj->objectKind != OBJECT_KIND_INSTANCE) continue;
        auto* inst = static_cast<CInstance*>(obj);
        if (inst->instFlags & kSkipped) continue;
        f(inst);
    }
}

#define NEED(n) \
    if (!Arg_HasCount(argc, n)) return

// ---- world -------------------------------------------------------------------------------------

void F_PhysicsWorldCreate(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    NEED(1);
    if (!g_RunRoom) {
        Error_Raise("%s", kNoRoom);
        return;
    }
    const float scale = Arg_GetFloat(args, 0);
    if (!(scale > 0) || !std::isfinite(scale)) {
        Error_Raise("physics_world_create() needs a scale above 0");
        return;
    }
    const int32_t speed = Physics_UpdateSpeedForGame(GameSpeed_GetFPS());
    if (g_RunRoom->physics) {
        g_RunRoom->physics->scale = scale;
        g_RunRoom->physics->updateSpeed = speed;
    } else {
        g_RunRoom->physics = new CPhysicsWorld(scale, speed);
    }
}

void F_PhysicsWorldGravity(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    NEED(2);
    if (CPhysicsWorld* w = NeedWorld(true)) w->SetGravity(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1));
}

void F_PhysicsWorldUpdateSpeed(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    NEED(1);
    CPhysicsWorld* w = NeedWorld(true);
    if (!w) return;
    // Each update is one step of the world: past the cap a frame would never end.
    const double speed = Arg_GetReal(args, 0);
    // Past the cap (or no number at all) the cap is used and said, and the script goes on.
    if (!(speed <= kPhysicsMaxUpdateSpeed)) {
        w->updateSpeed = kPhysicsMaxUpdateSpeed;
        MainConsole->Output(
            "physics_world_update_speed() %g is not within the limit of %d updates a second; the limit "
            "is used\n",
            speed, kPhysicsMaxUpdateSpeed);
        return;
    }
    w->updateSpeed = speed > 0 ? static_cast<int32_t>(speed) : 0;
}

void F_PhysicsWorldUpdateIterations(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    NEED(1);
    // As given: with none the library solves no contacts, and bodies pass through one another.
    if (CPhysicsWorld* w = NeedWorld(true)) w->iterations = Arg_GetInt32(args, 0);
}

void F_PhysicsWorldDrawDebug(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    NEED(1);
    if (CPhysicsWorld* w = NeedWorld()) w->DrawDebug(Arg_GetUInt32(args, 0));
}

void F_PhysicsPauseEnable(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    NEED(1);
    CPhysicsWorld* w = World();
    if (!w) {
        Error_Raise("physics_pause_enable() %s", kNoWorld);
        return;
    }
    w->paused = Arg_GetBool(args, 0);
}

// ---- fixtures ----------------------------------------------------------------------------------

void F_PhysicsFixtureCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, PhysicsFixture_Create()->id);
}

template <void (*Apply)(CPhysicsFixture*, RValue*)>
void FixtureSetter(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    NEED(2);
    if (CPhysicsFixture* f = NeedFixture(args, 0)) Apply(f, args);
}

void F_PhysicsFixtureSetKinematic(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    NEED(1);
    if (CPhysicsFixture* f = NeedFixture(args, 0)) f->kinematic = true;
}

void SetAwake(CPhysicsFixture* f, RValue* a) {
    f->awake = Arg_GetBool(a, 1);
}
void SetDensity(CPhysicsFixture* f, RValue* a) {
    // The library has no use for a negative density.
    f->definition.density = std::max(0.0f, Arg_GetFloat(a, 1));
}
void SetRestitution(CPhysicsFixture* f, RValue* a) {
    f->definition.restitution = Arg_GetFloat(a, 1);
}
void SetFriction(CPhysicsFixture* f, RValue* a) {
    f->definition.friction = std::max(0.0f, Arg_GetFloat(a, 1));
}
void SetGroup(CPhysicsFixture* f, RValue* a) {
    f->definition.filter.groupIndex = static_cast<int16_t>(Arg_GetInt32(a, 1));
}
void SetSensor(CPhysicsFixture* f, RValue* a) {
    f->definition.isSensor = Arg_GetBool(a, 1);
}
void SetLinearDamping(CPhysicsFixture* f, RValue* a) {
    f->linearDamping = Arg_GetFloat(a, 1);
}
void SetAngularDamping(CPhysicsFixture* f, RValue* a) {
    f->angularDamping = Arg_GetFloat(a, 1);
}
void SetChain(CPhysicsFixture* f, RValue* a) {
    f->SetChainShape(Arg_GetBool(a, 1));
}

void F_PhysicsFixtureSetCircleShape(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    NEED(2);
    CPhysicsFixture* f = NeedFixture(args, 0);
    CPhysicsWorld* w = f ? NeedWorld() : nullptr;
    if (w) f->SetCircleShape(Arg_GetFloat(args, 1) * w->scale);
}

void F_PhysicsFixtureSetBoxShape(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    NEED(3);
    CPhysicsFixture* f = NeedFixture(args, 0);
    CPhysicsWorld* w = f ? NeedWorld() : nullptr;
    if (w) f->SetBoxShape(Arg_GetFloat(args, 1) * w->scale, Arg_GetFloat(args, 2) * w->scale);
}

void F_PhysicsFixtureSetEdgeShape(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    NEED(5);
    CPhysicsFixture* f = NeedFixture(args, 0);
    CPhysicsWorld* w = f ? NeedWorld() : nullptr;
    if (!w) return;
    const float s = w->scale;
    f->SetEdgeShape(Arg_GetFloat(args, 1) * s, Arg_GetFloat(args, 2) * s, Arg_GetFloat(args, 3) * s,
                    Arg_GetFloat(args, 4) * s);
}

void F_PhysicsFixtureSetPolygonShape(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    NEED(1);
    if (CPhysicsFixture* f = NeedFixture(args, 0)) f->SetPolygonShape();
}

void F_PhysicsFixtureAddPoint(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    NEED(3);
    CPhysicsFixture* f = NeedFixture(args, 0);
    CPhysicsWorld* w = f ? NeedWorld() : nullptr;
    if (!w) return;
    if (!f->AddPoint(Arg_GetFloat(args, 1) * w->scale, Arg_GetFloat(args, 2) * w->scale))
        Error_Raise(
            "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points");
}

void Bind(RValue& result, CInstance* self, int32_t argc, RValue* args, float ox, float oy) {
    Arg_ResultReal(result, -1);
    CPhysicsFixture* f = NeedFixture(args, 0);
    if (!f) return;
    CPhysicsWorld* w = World();
    if (!w) {
        Error_Raise("%s", kNoBindWorld);
        return;
    }
    (void)argc;
    int32_t id = -1;
    // The iteration passes self as other too, so -2 also means self.
    ForEachTarget(Arg_GetInt32(args, 1), self, self,
                  [&](CInstance* inst) { id = w->BindFixture(f, inst, ox, oy, false); });
    Arg_ResultReal(result, id);
}

void F_PhysicsFixtureBind(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    NEED(2);
    Bind(result, self, argc, args, 0, 0);
}

void F_PhysicsFixtureBindExt(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    NEED(4);
    Bind(result, self, argc, args, Arg_GetFloat(args, 2), Arg_GetFloat(args, 3));
}

void F_PhysicsFixtureDelete(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    NEED(1);
    PhysicsFixture_Delete(Arg_GetInt32(args, 0));
}

// ---- self's body -------------------------------------------------------------------------------

template <void (CPhysicsObject::*Apply)(float, float, float, float), bool ScalePoint>
void F_PhysicsApplyPair(RValue&, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    NEED(4);
    CPhysicsObject* p = NeedSelfBody(self);
    CPhysicsWorld* w = p ? NeedWorld() : nullptr;
    if (!w) return;
    const float k = ScalePoint ? w->scale : 1.0f;
    (p->*Apply)(Arg_GetFloat(args, 0) * k, Arg_GetFloat(args, 1) * k, Arg_GetFloat(args, 2),
                Arg_GetFloat(args, 3));
}

void F_PhysicsApplyAngularImpulse(RValue&, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    NEED(1);
    CPhysicsObject* p = NeedSelfBody(self);
    if (p && NeedWorld()) p->ApplyAngularImpulse(Arg_GetFloat(args, 0));
}

void F_PhysicsApplyTorque(RValue&, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    NEED(1);
    if (CPhysicsObject* p = NeedSelfBody(self)) p->ApplyTorque(Arg_GetFloat(args, 0));
}

void F_PhysicsMassProperties(RValue&, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    NEED(4);
    CPhysicsObject* p = NeedSelfBody(self);
    CPhysicsWorld* w = p ? NeedWorld() : nullptr;
    if (!w) return;
    if (!p->SetMassProperties(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1) * w->scale,
                              Arg_GetFloat(args, 2) * w->scale, Arg_GetFloat(args, 3)))
        Error_Raise(
            "physics_mass_properties() needs an inertia above mass times the squared centre distance");
}

void F_PhysicsDrawDebug(RValue&, CInstance* self, CInstance*, int32_t, RValue*) {
    CPhysicsWorld* w = NeedWorld();
    if (!w) return;
    if (CPhysicsObject* p = BodyOf(self)) p->DrawDebug(1.0f / w->scale);
}

void F_PhysicsTestOverlap(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    Arg_ResultReal(result, 0);
    NEED(4);
    if (!NeedSelfBody(self)) return;
    CPhysicsWorld* w = NeedWorld();
    if (!w) return;
    const float x = Arg_GetFloat(args, 0) * w->scale, y = Arg_GetFloat(args, 1) * w->scale;
    const float angle = Arg_GetFloat(args, 2) * kPi / 180.0f;
    int32_t target = Arg_GetInt32(args, 3);
    bool hit = false;
    ForEachTarget(target, self, other, [&](CInstance* inst) {
        if (!hit && w->TestOverlap(self, inst, x, y, angle)) hit = true;
    });
    if (hit) Arg_ResultReal(result, 1);
}

void F_PhysicsRemoveFixture(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1);
    NEED(2);
    CPhysicsWorld* w = World();
    if (!w) {
        Error_Raise("physics_remove_fixture() %s", kNoWorld);
        return;
    }
    const int32_t id = Arg_GetInt32(args, 1);
    ForEachTarget(Arg_GetInt32(args, 0), self, other, [&](CInstance* inst) {
        if (CPhysicsObject* p = BodyOf(inst)) Arg_ResultReal(result, p->RemoveFixture(id) ? 1 : 0);
    });
}

template <float (CPhysicsObject::*Get)(int32_t) const>
void F_PhysicsGet(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1);
    NEED(1);
    if (CPhysicsObject* p = NeedSelfBody(self)) Arg_ResultReal(result, (p->*Get)(Arg_GetInt32(args, 0)));
}

template <void (CPhysicsObject::*Set)(int32_t, float), bool NonNegative>
void F_PhysicsSet(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    NEED(2);
    CPhysicsObject* p = NeedSelfBody(self);
    if (!p) return;
    float v = Arg_GetFloat(args, 1);
    if (NonNegative && v < 0) v = 0;
    (p->*Set)(Arg_GetInt32(args, 0), v);
    Arg_ResultReal(result, 0);
}

// ---- joints ------------------------------------------------------------------------------------

// The common steps of the creators: result -1, both instances found, both with bodies, a world.
// The gear's joint look-up (false: raised) comes between the bodies and the world.
bool JointParties(RValue& result, CInstance* self, CInstance* other, RValue* args, const char* bodyMessage,
                  CPhysicsObject** a, CPhysicsObject** b, CPhysicsWorld** w,
                  const std::function<bool()>& beforeWorld = nullptr) {
    Arg_ResultReal(result, -1);
    CInstance* i1 = Physics_FindInstance(Arg_GetInt32(args, 0), self, other);
    if (!i1) {
        Error_Raise("Unable to find instance: %d", Arg_GetInt32(args, 0));
        return false;
    }
    CInstance* i2 = Physics_FindInstance(Arg_GetInt32(args, 1), self, other);
    if (!i2) {
        Error_Raise("Unable to find instance: %d", Arg_GetInt32(args, 1));
        return false;
    }
    *a = BodyOf(i1);
    *b = BodyOf(i2);
    *w = World();
    if (!*a || !*b) {
        Error_Raise("%s", *w ? bodyMessage : kNoWorld);
        return false;
    }
    if (beforeWorld && !beforeWorld()) return false;
    if (!*w) {
        Error_Raise("%s", kNoWorld);
        return false;
    }
    // Both bodies must live in the room's world and differ.
    if ((*a)->world != *w || (*b)->world != *w || (*a)->body == (*b)->body) {
        Error_Raise("A joint needs the bodies of two different instances of the room's physics world");
        return false;
    }
    return true;
}

b2Vec2 Scaled(RValue* args, int32_t i, float s) {
    return b2Vec2(Arg_GetFloat(args, i) * s, Arg_GetFloat(args, i + 1) * s);
}
b2Vec2 Plain(RValue* args, int32_t i) {
    return b2Vec2(Arg_GetFloat(args, i), Arg_GetFloat(args, i + 1));
}

void JointResult(RValue& result, int32_t id, const char* name) {
    if (id < 0) {
        Error_Raise("%s: the joint's values are out of the range the physics library accepts", name);
        return;
    }
    Arg_ResultReal(result, id);
}

#define JOINT_PARTIES(n, message, ...)                                                        \
    NEED(n);                                                                                  \
    CPhysicsObject *a, *b;                                                                    \
    CPhysicsWorld* w;                                                                         \
    if (!JointParties(result, self, other, args, message, &a, &b, &w, ##__VA_ARGS__)) return; \
    const float s = w->scale;                                                                 \
    (void)s

void F_PhysicsJointDistanceCreate(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                                  RValue* args) {
    JOINT_PARTIES(
        7, "physics_joint_distance_create: An instance does not have an associated physics representation");
    JointResult(result,
                w->CreateDistanceJoint(a, b, Scaled(args, 2, s), Scaled(args, 4, s), Arg_GetBool(args, 6)),
                "physics_joint_distance_create");
}

void F_PhysicsJointRopeCreate(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    JOINT_PARTIES(
        8, "physics_rope_distance_create: An instance does not have an associated physics representation");
    JointResult(result,
                w->CreateRopeJoint(a, b, Scaled(args, 2, s), Scaled(args, 4, s), Arg_GetFloat(args, 6) * s,
                                   Arg_GetBool(args, 7)),
                "physics_joint_rope_create");
}

void F_PhysicsJointRevoluteCreate(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                                  RValue* args) {
    JOINT_PARTIES(
        11, "physics_joint_revolute_create: An instance does not have an associated physics representation");
    JointResult(result,
                w->CreateRevoluteJoint(a, b, Scaled(args, 2, s), Arg_GetFloat(args, 4) * kPi / 180.0f,
                                       Arg_GetFloat(args, 5) * kPi / 180.0f, Arg_GetBool(args, 6),
                                       Arg_GetFloat(args, 7), Arg_GetFloat(args, 8), Arg_GetBool(args, 9),
                                       Arg_GetBool(args, 10)),
                "physics_joint_revolute_create");
}

void F_PhysicsJointPrismaticCreate(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                                   RValue* args) {
    JOINT_PARTIES(
        13, "physics_joint_prismatic_create: An instance does not have an associated physics representation");
    JointResult(
        result,
        w->CreatePrismaticJoint(a, b, Scaled(args, 2, s), Plain(args, 4), Arg_GetFloat(args, 6) * s,
                                Arg_GetFloat(args, 7) * s, Arg_GetBool(args, 8), Arg_GetFloat(args, 9),
                                Arg_GetFloat(args, 10), Arg_GetBool(args, 11), Arg_GetBool(args, 12)),
        "physics_joint_prismatic_create");
}

void F_PhysicsJointPulleyCreate(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                                RValue* args) {
    JOINT_PARTIES(
        12, "physics_joint_pulley_create: An instance does not have an associated physics representation");
    JointResult(result,
                w->CreatePulleyJoint(a, b, Scaled(args, 2, s), Scaled(args, 4, s), Plain(args, 6),
                                     Plain(args, 8), Arg_GetFloat(args, 10), Arg_GetBool(args, 11)),
                "physics_joint_pulley_create");
}

void F_PhysicsJointWheelCreate(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                               RValue* args) {
    JOINT_PARTIES(
        12, "physics_joint_wheel_create: An instance does not have an associated physics representation");
    JointResult(result,
                w->CreateWheelJoint(a, b, Scaled(args, 2, s), Plain(args, 4), Arg_GetBool(args, 6),
                                    Arg_GetFloat(args, 7), Arg_GetFloat(args, 8), Arg_GetFloat(args, 9),
                                    Arg_GetFloat(args, 10), Arg_GetBool(args, 11)),
                "physics_joint_wheel_create");
}

void F_PhysicsJointWeldCreate(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    JOINT_PARTIES(
        8, "physics_joint_weld_create: An instance does not have an associated physics representation");
    JointResult(result,
                w->CreateWeldJoint(a, b, Scaled(args, 2, s), -Arg_GetFloat(args, 4) * kPi / 180.0f,
                                   Arg_GetFloat(args, 5), Arg_GetFloat(args, 6), Arg_GetBool(args, 7)),
                "physics_joint_weld_create");
}

void F_PhysicsJointFrictionCreate(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                                  RValue* args) {
    JOINT_PARTIES(
        7, "physics_joint_friction_create: An instance does not have an associated physics representation");
    JointResult(result,
                w->CreateFrictionJoint(a, b, Scaled(args, 2, s), Arg_GetFloat(args, 4), Arg_GetFloat(args, 5),
                                       Arg_GetBool(args, 6)),
                "physics_joint_friction_create");
}

void F_PhysicsJointGearCreate(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    CPhysicsJoint *j1 = nullptr, *j2 = nullptr;
    JOINT_PARTIES(
        5, "physics_joint_gear_create: An instance does not have an associated physics representation", [&] {
            j1 = PhysicsJoint_Find(Arg_GetInt32(args, 2));
            j2 = PhysicsJoint_Find(Arg_GetInt32(args, 3));
            if (!j1 || !j2) Error_Raise("%s", kNoJoint);
            return j1 && j2;
        });
    Arg_ResultReal(result, w->CreateGearJoint(a, b, j1, j2, Arg_GetFloat(args, 4)));
}

CPhysicsJoint* NeedJoint(RValue* args) {
    CPhysicsJoint* j = PhysicsJoint_Find(Arg_GetInt32(args, 0));
    if (!j) Error_Raise("%s", kNoJoint);
    return j;
}

void F_PhysicsJointEnableMotor(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    NEED(2);
    if (CPhysicsJoint* j = NeedJoint(args)) j->EnableMotor(Arg_GetBool(args, 1));
}

void F_PhysicsJointGetValue(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    NEED(2);
    if (CPhysicsJoint* j = NeedJoint(args)) Arg_ResultReal(result, j->GetValue(Arg_GetInt32(args, 1)));
}

void F_PhysicsJointSetValue(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    NEED(3);
    if (CPhysicsJoint* j = NeedJoint(args)) j->SetValue(Arg_GetInt32(args, 1), Arg_GetFloat(args, 2));
}

void F_PhysicsJointDelete(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    NEED(1);
    if (CPhysicsWorld* w = NeedWorld()) w->DeleteJoint(Arg_GetInt32(args, 0));
}

// ---- ray casts ---------------------------------------------------------------------------------

void AddHit(RValue& result, CInstance* self, double x1, double y1, double x2, double y2, double nx, double ny,
            double fraction, int32_t instanceId) {
    RValue hit;
    hit.flags = 0;
    hit.kind = VALUE_UNDEFINED;
    KKObjectBase* s = Struct_CreateInValue(&hit);
    Struct_SetupGenericObjectOn(s);
    s->AddNumber("normalX", nx, 0);
    s->AddNumber("normalY", ny, 0);
    s->AddNumber("hitpointX", x1 + (x2 - x1) * fraction, 0);
    s->AddNumber("hitpointY", y1 + (y2 - y1) * fraction, 0);
    s->AddNumber("fraction", fraction, 0);
    s->AddInteger("instance", instanceId, 0);
    const int32_t at = RValue_Kind(&result) == VALUE_ARRAY && result.arr ? result.arr->length : 0;
    Array_SetElementInValue(&result, &hit, self, at);
    FreeValue(&hit);
}

void F_PhysicsRaycast(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    CPhysicsWorld* w = World();
    if (!w) {
        Error_Raise("physics_raycast() %s", kNoWorld);
        return;
    }
    if (argc < 5) {
        Error_Raise("physics_raycast() :: must have at least 5 parameters");
        return;
    }
    const double x1 = Arg_GetReal(args, 0), y1 = Arg_GetReal(args, 1);
    const double x2 = Arg_GetReal(args, 2), y2 = Arg_GetReal(args, 3);
    const bool allHits = argc > 5 && RValue_Kind(&args[5]) != VALUE_UNDEFINED && Arg_GetBool(args, 5);
    const float maxFraction =
        argc > 6 && RValue_Kind(&args[6]) != VALUE_UNDEFINED ? Arg_GetFloat(args, 6) : 1.0f;
    std::vector<int32_t> targets;
    if (RValue_Kind(&args[4]) == VALUE_ARRAY) {
        if (!args[4].arr) return;
        for (int32_t i = 0; i < args[4].arr->length; ++i)
            targets.push_back(static_cast<int32_t>(ValueAsReal(&args[4].arr->items[i])));
    } else {
        targets.push_back(Arg_GetInt32(args, 4));
    }
    bool found = false;
    double best = std::numeric_limits<double>::max(), bnx = 0, bny = 0;
    int32_t bestId = 0;
    for (int32_t target : targets) {
        ForEachTarget(target, self, other, [&](CInstance* inst) {
            CPhysicsObject* p = BodyOf(inst);
            if (!p || p->world != w) return;
            double nx, ny, f;
            if (!p->RayCast(x1, y1, x2, y2, maxFraction, &nx, &ny, &f)) return;
            if (allHits) {
                AddHit(result, self, x1, y1, x2, y2, nx, ny, f, inst->id);
            } else if (f < best) {
                best = f;
                bnx = nx;
                bny = ny;
                bestId = inst->id;
                found = true;
            }
        });
    }
    if (found) AddHit(result, self, x1, y1, x2, y2, bnx, bny, best, bestId);
}

}  // namespace

void Physics_RegisterBuiltins() {
    Function_Register("physics_world_create", F_PhysicsWorldCreate, 1);
    Function_Register("physics_world_gravity", F_PhysicsWorldGravity, 2);
    Function_Register("physics_world_update_speed", F_PhysicsWorldUpdateSpeed, 1);
    Function_Register("physics_world_update_iterations", F_PhysicsWorldUpdateIterations, 1);
    Function_Register("physics_world_draw_debug", F_PhysicsWorldDrawDebug, 1);
    Function_Register("physics_pause_enable", F_PhysicsPauseEnable, 1);
    Function_Register("physics_fixture_create", F_PhysicsFixtureCreate, 0);
    Function_Register("physics_fixture_set_kinematic", F_PhysicsFixtureSetKinematic, 1);
    Function_Register("physics_fixture_set_awake", FixtureSetter<SetAwake>, 2);
    Function_Register("physics_fixture_set_density", FixtureSetter<SetDensity>, 2);
    Function_Register("physics_fixture_set_restitution", FixtureSetter<SetRestitution>, 2);
    Function_Register("physics_fixture_set_friction", FixtureSetter<SetFriction>, 2);
    Function_Register("physics_fixture_set_collision_group", FixtureSetter<SetGroup>, 2);
    Function_Register("physics_fixture_set_sensor", FixtureSetter<SetSensor>, 2);
    Function_Register("physics_fixture_set_linear_damping", FixtureSetter<SetLinearDamping>, 2);
    Function_Register("physics_fixture_set_angular_damping", FixtureSetter<SetAngularDamping>, 2);
    Function_Register("physics_fixture_set_circle_shape", F_PhysicsFixtureSetCircleShape, 2);
    Function_Register("physics_fixture_set_box_shape", F_PhysicsFixtureSetBoxShape, 3);
    Function_Register("physics_fixture_set_edge_shape", F_PhysicsFixtureSetEdgeShape, 5);
    Function_Register("physics_fixture_set_polygon_shape", F_PhysicsFixtureSetPolygonShape, 1);
    Function_Register("physics_fixture_set_chain_shape", FixtureSetter<SetChain>, 2);
    Function_Register("physics_fixture_add_point", F_PhysicsFixtureAddPoint, 3);
    Function_Register("physics_fixture_bind", F_PhysicsFixtureBind, 2);
    Function_Register("physics_fixture_bind_ext", F_PhysicsFixtureBindExt, 4);
    Function_Register("physics_fixture_delete", F_PhysicsFixtureDelete, 1);
    Function_Register("physics_apply_force", F_PhysicsApplyPair<&CPhysicsObject::ApplyForce, true>, 4);
    Function_Register("physics_apply_impulse", F_PhysicsApplyPair<&CPhysicsObject::ApplyImpulse, true>, 4);
    Function_Register("physics_apply_angular_impulse", F_PhysicsApplyAngularImpulse, 1);
    Function_Register("physics_apply_local_force", F_PhysicsApplyPair<&CPhysicsObject::ApplyLocalForce, true>,
                      4);
    Function_Register("physics_apply_local_impulse",
                      F_PhysicsApplyPair<&CPhysicsObject::ApplyLocalImpulse, true>, 4);
    Function_Register("physics_apply_torque", F_PhysicsApplyTorque, 1);
    Function_Register("physics_mass_properties", F_PhysicsMassProperties, 4);
    Function_Register("physics_draw_debug", F_PhysicsDrawDebug, 0);
    Function_Register("physics_test_overlap", F_PhysicsTestOverlap, 4);
    Function_Register("physics_remove_fixture", F_PhysicsRemoveFixture, 2);
    Function_Register("physics_get_friction", F_PhysicsGet<&CPhysicsObject::GetFriction>, 1);
    Function_Register("physics_get_density", F_PhysicsGet<&CPhysicsObject::GetDensity>, 1);
    Function_Register("physics_get_restitution", F_PhysicsGet<&CPhysicsObject::GetRestitution>, 1);
    Function_Register("physics_set_friction", F_PhysicsSet<&CPhysicsObject::SetFriction, true>, 2);
    Function_Register("physics_set_density", F_PhysicsSet<&CPhysicsObject::SetDensity, false>, 2);
    Function_Register("physics_set_restitution", F_PhysicsSet<&CPhysicsObject::SetRestitution, false>, 2);
    Function_Register("physics_joint_distance_create", F_PhysicsJointDistanceCreate, 7);
    Function_Register("physics_joint_rope_create", F_PhysicsJointRopeCreate, 8);
    Function_Register("physics_joint_revolute_create", F_PhysicsJointRevoluteCreate, 11);
    Function_Register("physics_joint_prismatic_create", F_PhysicsJointPrismaticCreate, 13);
    Function_Register("physics_joint_pulley_create", F_PhysicsJointPulleyCreate, 12);
    Function_Register("physics_joint_wheel_create", F_PhysicsJointWheelCreate, 12);
    Function_Register("physics_joint_gear_create", F_PhysicsJointGearCreate, 5);
    Function_Register("physics_joint_weld_create", F_PhysicsJointWeldCreate, 8);
    Function_Register("physics_joint_friction_create", F_PhysicsJointFrictionCreate, 7);
    Function_Register("physics_joint_enable_motor", F_PhysicsJointEnableMotor, 2);
    Function_Register("physics_joint_get_value", F_PhysicsJointGetValue, 2);
    Function_Register("physics_joint_set_value", F_PhysicsJointSetValue, 3);
    Function_Register("physics_joint_delete", F_PhysicsJointDelete, 1);
    Physics_RegisterParticleBuiltins();
    Function_Register("physics_raycast", F_PhysicsRaycast, 5);
}
