// Joints between the bodies of two instances, each with a script handle in one table for the run.
// A joint's record goes when the joint is deleted, when either body goes or with its world.
#pragma once

#include <box2d/b2_joint.h>

#include <cstdint>

class CPhysicsWorld;

class CPhysicsJoint {
  public:
    CPhysicsJoint(CPhysicsWorld* world, b2Joint* joint, int32_t id) : world(world), joint(joint), id(id) {}

    void EnableMotor(bool on);
    float GetValue(int32_t number) const;
    void SetValue(int32_t number, float value);

    CPhysicsWorld* world;
    b2Joint* joint;
    int32_t id;
    // The spring of distance, wheel and weld joints as scripts set it (the library keeps stiffness).
    float frequency = 0;
    float dampingRatio = 0;
    // A rope is a distance joint that only limits the maximum length.
    bool rope = false;

    // Turns frequency and damping ratio into the library's stiffness and damping.
    void ApplySpring();
};

CPhysicsJoint* PhysicsJoint_Find(int32_t id);
CPhysicsJoint* PhysicsJoint_FindByJoint(const b2Joint* joint);
// Drops the records of the body's joints (the library destroys those joints with the body).
void PhysicsJoint_ForgetBody(const b2Body* body);
// Drops the records of every joint of the world.
void PhysicsJoint_ForgetWorld(const CPhysicsWorld* world);
