// The joint creators: library definitions filled from script values (metres, radians). Values the
// library asserts against (limits out of order, no axis, a tiny pulley ratio) raise in debug mode only;
// otherwise the joint is made with them. Only what would stop the process inside the library (a pulley
// ratio of exactly 0) is refused with -1.
#include <box2d/b2_body.h>
#include <box2d/b2_distance_joint.h>
#include <box2d/b2_friction_joint.h>
#include <box2d/b2_gear_joint.h>
#include <box2d/b2_prismatic_joint.h>
#include <box2d/b2_pulley_joint.h>
#include <box2d/b2_revolute_joint.h>
#include <box2d/b2_weld_joint.h>
#include <box2d/b2_wheel_joint.h>

#include "runner/world/physics/physics_install.h"
#include "runner/world/physics/physics_joint.h"
#include "runner/world/physics/physics_object.h"
#include "runner/world/physics/physics_world.h"

namespace {

// Both bodies exist, differ and are woken.
bool Prepare(CPhysicsObject* a, CPhysicsObject* b) {
    if (!a || !b || !a->body || !b->body || a->body == b->body) return false;
    Physics_WakeBody(a->body);
    Physics_WakeBody(b->body);
    return true;
}

// The new joint's id, -1 when the world refused it.
int32_t IdOf(const CPhysicsJoint* joint) {
    return joint ? joint->id : -1;
}

// The spring as the script gave it, turned into the library's stiffness and damping.
int32_t WithSpring(CPhysicsJoint* joint, float frequency, float dampingRatio) {
    if (!joint) return -1;
    joint->frequency = frequency;
    joint->dampingRatio = dampingRatio;
    joint->ApplySpring();
    return joint->id;
}

}  // namespace

int32_t CPhysicsWorld::CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchorA,
                                           b2Vec2 anchorB, bool collide) {
    if (!Prepare(a, b)) return -1;
    b2DistanceJointDef d;
    d.Initialize(a->body, b->body, anchorA, anchorB);
    // Rigid until a frequency makes it a spring: the length held between equal limits.
    d.minLength = d.maxLength = d.length;
    d.stiffness = 0;
    d.damping = 0;
    d.collideConnected = collide;
    return IdOf(CreateJoint(d));
}

int32_t CPhysicsWorld::CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchorA, b2Vec2 anchorB,
                                       float maxLength, bool collide) {
    if (!Prepare(a, b) || !(maxLength >= 0)) return -1;
    b2DistanceJointDef d;
    d.bodyA = a->body;
    d.bodyB = b->body;
    d.localAnchorA = a->body->GetLocalPoint(anchorA);
    d.localAnchorB = b->body->GetLocalPoint(anchorB);
    // Slack below the maximum length, held at it.
    d.length = maxLength;
    d.minLength = 0;
    d.maxLength = maxLength;
    d.stiffness = 0;
    d.damping = 0;
    d.collideConnected = collide;
    CPhysicsJoint* j = CreateJoint(d);
    if (j) j->rope = true;
    return IdOf(j);
}

int32_t CPhysicsWorld::CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, float lower,
                                           float upper, bool limit, float maxTorque, float speed, bool motor,
                                           bool collide) {
    Physics_Check(lower <= upper, "lowerAngle <= upperAngle");
    if (!Prepare(a, b)) return -1;
    b2RevoluteJointDef d;
    d.Initialize(a->body, b->body, anchor);
    d.lowerAngle = lower;
    d.upperAngle = upper;
    d.enableLimit = limit;
    d.maxMotorTorque = maxTorque;
    d.motorSpeed = speed;
    d.enableMotor = motor;
    d.collideConnected = collide;
    return IdOf(CreateJoint(d));
}

int32_t CPhysicsWorld::CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, b2Vec2 axis,
                                            float lower, float upper, bool limit, float maxForce, float speed,
                                            bool motor, bool collide) {
    Physics_Check(lower <= upper, "lowerTranslation <= upperTranslation");
    Physics_Check(axis.LengthSquared() > b2_epsilon, "axis.Length() > b2_epsilon");
    if (!Prepare(a, b)) return -1;
    b2PrismaticJointDef d;
    d.Initialize(a->body, b->body, anchor, axis);
    d.lowerTranslation = lower;
    d.upperTranslation = upper;
    d.enableLimit = limit;
    d.maxMotorForce = maxForce;
    d.motorSpeed = speed;
    d.enableMotor = motor;
    d.collideConnected = collide;
    return IdOf(CreateJoint(d));
}

int32_t CPhysicsWorld::CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 groundA, b2Vec2 groundB,
                                         b2Vec2 localA, b2Vec2 localB, float ratio, bool collide) {
    Physics_Check(ratio > b2_epsilon, "ratio > b2_epsilon");
    if (!Prepare(a, b)) return -1;
    if (ratio == 0) return -1;
    const b2Vec2 anchorA = a->body->GetWorldPoint(localA);
    const b2Vec2 anchorB = b->body->GetWorldPoint(localB);
    // Filled as the library's initialiser fills it, without its check of the ratio.
    b2PulleyJointDef d;
    d.bodyA = a->body;
    d.bodyB = b->body;
    d.groundAnchorA = groundA;
    d.groundAnchorB = groundB;
    d.localAnchorA = a->body->GetLocalPoint(anchorA);
    d.localAnchorB = b->body->GetLocalPoint(anchorB);
    d.lengthA = (anchorA - groundA).Length();
    d.lengthB = (anchorB - groundB).Length();
    d.ratio = ratio;
    d.collideConnected = collide;
    return IdOf(CreateJoint(d));
}

int32_t CPhysicsWorld::CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, b2Vec2 axis,
                                        bool motor, float maxTorque, float speed, float frequency,
                                        float dampingRatio, bool collide) {
    Physics_Check(axis.LengthSquared() > b2_epsilon, "axis.Length() > b2_epsilon");
    if (!Prepare(a, b)) return -1;
    b2WheelJointDef d;
    d.Initialize(a->body, b->body, anchor, axis);
    d.enableMotor = motor;
    d.maxMotorTorque = maxTorque;
    d.motorSpeed = speed;
    d.collideConnected = collide;
    return WithSpring(CreateJoint(d), frequency, dampingRatio);
}

int32_t CPhysicsWorld::CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor,
                                       float referenceAngle, float frequency, float dampingRatio,
                                       bool collide) {
    if (!Prepare(a, b)) return -1;
    b2WeldJointDef d;
    d.Initialize(a->body, b->body, anchor);
    d.referenceAngle = referenceAngle;
    d.collideConnected = collide;
    return WithSpring(CreateJoint(d), frequency, dampingRatio);
}

int32_t CPhysicsWorld::CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor,
                                           float maxForce, float maxTorque, bool collide) {
    if (!(maxForce >= 0) || !(maxTorque >= 0) || !Prepare(a, b)) return -1;
    b2FrictionJointDef d;
    d.Initialize(a->body, b->body, anchor);
    d.maxForce = maxForce;
    d.maxTorque = maxTorque;
    d.collideConnected = collide;
    return IdOf(CreateJoint(d));
}

int32_t CPhysicsWorld::CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, CPhysicsJoint* joint1,
                                       CPhysicsJoint* joint2, float ratio) {
    auto suitable = [this](const CPhysicsJoint* j) {
        return j && j->world == this &&
               (j->joint->GetType() == e_revoluteJoint || j->joint->GetType() == e_prismaticJoint);
    };
    if (!suitable(joint1) || !suitable(joint2) || joint1 == joint2) return -1;
    if (!Prepare(a, b)) return -1;
    // The library ties the gear to the second bodies of the two joints whatever else it is given;
    // the definition names them so the joint's links agree.
    b2GearJointDef d;
    d.bodyA = joint1->joint->GetBodyB();
    d.bodyB = joint2->joint->GetBodyB();
    if (d.bodyA == d.bodyB) return -1;
    d.joint1 = joint1->joint;
    d.joint2 = joint2->joint;
    d.ratio = ratio;
    d.collideConnected = false;
    return IdOf(CreateJoint(d));
}
