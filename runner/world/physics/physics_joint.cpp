#include "runner/world/physics/physics_joint.h"

#include <box2d/b2_body.h>
#include <box2d/b2_distance_joint.h>
#include <box2d/b2_friction_joint.h>
#include <box2d/b2_gear_joint.h>
#include <box2d/b2_prismatic_joint.h>
#include <box2d/b2_pulley_joint.h>
#include <box2d/b2_revolute_joint.h>
#include <box2d/b2_weld_joint.h>
#include <box2d/b2_wheel_joint.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "runner/world/physics/physics_install.h"
#include "runner/world/physics/physics_world.h"

namespace {

constexpr float kPi = 3.14159265358979f;

std::map<int32_t, std::unique_ptr<CPhysicsJoint>> g_joints;
int32_t g_lastJointId = 0;

// The joint as its own kind; only called where the kind was checked.
template <typename T>
T* As(b2Joint* j) {
    return static_cast<T*>(j);
}

void WakeBoth(b2Joint* j) {
    j->GetBodyA()->SetAwake(true);
    j->GetBodyB()->SetAwake(true);
}

// Removes the record and the library joint; gear joints built on it go first, as the library
// requires.
void DestroyRecord(int32_t id) {
    auto it = g_joints.find(id);
    if (it == g_joints.end()) return;
    b2Joint* joint = it->second->joint;
    std::vector<int32_t> gears;
    for (const auto& [gid, record] : g_joints) {
        if (record->joint->GetType() != e_gearJoint) continue;
        auto* g = static_cast<b2GearJoint*>(record->joint);
        if (g->GetJoint1() == joint || g->GetJoint2() == joint) gears.push_back(gid);
    }
    for (int32_t g : gears) DestroyRecord(g);
    it = g_joints.find(id);
    if (it == g_joints.end()) return;
    it->second->world->World()->DestroyJoint(joint);
    g_joints.erase(it);
}

}  // namespace

CPhysicsJoint* PhysicsJoint_Find(int32_t id) {
    auto it = g_joints.find(id);
    return it == g_joints.end() ? nullptr : it->second.get();
}

CPhysicsJoint* PhysicsJoint_FindByJoint(const b2Joint* joint) {
    for (const auto& [id, record] : g_joints)
        if (record->joint == joint) return record.get();
    return nullptr;
}

void PhysicsJoint_ForgetBody(const b2Body* body) {
    // The library destroys the body's joints with it; gear joints on those joints that hang on
    // other bodies would be left pointing at them, so every joint of the body is deleted here.
    std::vector<int32_t> ids;
    for (const b2JointEdge* e = body->GetJointList(); e; e = e->next)
        if (CPhysicsJoint* r = PhysicsJoint_FindByJoint(e->joint)) ids.push_back(r->id);
    for (int32_t id : ids) DestroyRecord(id);
}

void PhysicsJoint_ForgetWorld(const CPhysicsWorld* world) {
    for (auto it = g_joints.begin(); it != g_joints.end();)
        it = it->second->world == world ? g_joints.erase(it) : std::next(it);
}

CPhysicsJoint* CPhysicsWorld::CreateJoint(const b2JointDef& definition) {
    if (!Physics_Check(!world_->IsLocked(), "IsLocked() == false")) return nullptr;
    b2Joint* joint = world_->CreateJoint(&definition);
    if (!joint) return nullptr;
    const int32_t id = ++g_lastJointId;
    auto record = std::make_unique<CPhysicsJoint>(this, joint, id);
    CPhysicsJoint* out = record.get();
    g_joints[id] = std::move(record);
    return out;
}

bool CPhysicsWorld::DeleteJoint(int32_t id) {
    CPhysicsJoint* r = PhysicsJoint_Find(id);
    if (!r || r->world != this) return false;
    DestroyRecord(id);
    return true;
}

void CPhysicsJoint::EnableMotor(bool on) {
    switch (joint->GetType()) {
        case e_revoluteJoint:
            WakeBoth(joint);
            static_cast<b2RevoluteJoint*>(joint)->EnableMotor(on);
            break;
        case e_prismaticJoint:
            WakeBoth(joint);
            static_cast<b2PrismaticJoint*>(joint)->EnableMotor(on);
            break;
        case e_wheelJoint:
            WakeBoth(joint);
            static_cast<b2WheelJoint*>(joint)->EnableMotor(on);
            break;
        default:
            break;
    }
}

float CPhysicsJoint::GetValue(int32_t number) const {
    const float s = world->scale;
    const float inv = world->updateSpeed > 0 ? 1.0f / static_cast<float>(world->updateSpeed) : 0.0f;
    const b2JointType type = joint->GetType();
    const bool distance = type == e_distanceJoint && !rope;
    switch (number) {
        case 0:
            return joint->GetAnchorA().x / s;
        case 1:
            return joint->GetAnchorA().y / s;
        case 2:
            return joint->GetAnchorB().x / s;
        case 3:
            return joint->GetAnchorB().y / s;
        case 4:
            return joint->GetReactionForce(inv).x;
        case 5:
            return joint->GetReactionForce(inv).y;
        case 6:
            return joint->GetReactionTorque(inv);
        case 7:
            if (type == e_revoluteJoint) return As<b2RevoluteJoint>(joint)->GetMotorSpeed();
            if (type == e_prismaticJoint) return As<b2PrismaticJoint>(joint)->GetMotorSpeed();
            if (type == e_wheelJoint) return As<b2WheelJoint>(joint)->GetMotorSpeed();
            return 0;
        case 8:
            if (type == e_revoluteJoint) return As<b2RevoluteJoint>(joint)->GetJointAngle();
            if (type == e_weldJoint) return static_cast<const b2WeldJoint*>(joint)->GetReferenceAngle();
            return 0;
        case 9:
            if (type == e_revoluteJoint) return As<b2RevoluteJoint>(joint)->GetMotorTorque(inv);
            if (type == e_wheelJoint) return As<b2WheelJoint>(joint)->GetMotorTorque(inv);
            return 0;
        case 10:
            if (type == e_revoluteJoint) return As<b2RevoluteJoint>(joint)->GetMaxMotorTorque();
            if (type == e_wheelJoint) return As<b2WheelJoint>(joint)->GetMaxMotorTorque();
            return 0;
        case 11:
            if (type == e_prismaticJoint) return As<b2PrismaticJoint>(joint)->GetJointTranslation() / s;
            if (type == e_wheelJoint) return As<b2WheelJoint>(joint)->GetJointTranslation() / s;
            return 0;
        case 12:
            if (type == e_prismaticJoint) return As<b2PrismaticJoint>(joint)->GetJointSpeed();
            if (type == e_wheelJoint) return As<b2WheelJoint>(joint)->GetJointAngularSpeed();
            return 0;
        case 13:
            return type == e_prismaticJoint ? As<b2PrismaticJoint>(joint)->GetMotorForce(inv) : 0;
        case 14:
            return type == e_prismaticJoint ? As<b2PrismaticJoint>(joint)->GetMaxMotorForce() : 0;
        case 15:
            if (distance) return As<b2DistanceJoint>(joint)->GetLength() / s;
            if (type == e_pulleyJoint) return As<b2PulleyJoint>(joint)->GetLengthA() / s;
            return 0;
        case 16:
            return type == e_pulleyJoint ? As<b2PulleyJoint>(joint)->GetLengthB() / s : 0;
        case 17:
            return distance || type == e_wheelJoint || type == e_weldJoint ? dampingRatio : 0;
        case 18:
            return distance || type == e_wheelJoint || type == e_weldJoint ? frequency : 0;
        case 19:
            return type == e_revoluteJoint ? As<b2RevoluteJoint>(joint)->GetLowerLimit() * 180.0f / kPi : 0;
        case 20:
            return type == e_revoluteJoint ? As<b2RevoluteJoint>(joint)->GetUpperLimit() * 180.0f / kPi : 0;
        case 21:
            return type == e_revoluteJoint && As<b2RevoluteJoint>(joint)->IsLimitEnabled() ? 1 : 0;
        case 22:
            return rope ? As<b2DistanceJoint>(joint)->GetMaxLength() / s : 0;
        case 23:
            return type == e_frictionJoint ? As<b2FrictionJoint>(joint)->GetMaxTorque() : 0;
        case 24:
            return type == e_frictionJoint ? As<b2FrictionJoint>(joint)->GetMaxForce() : 0;
        default:
            return 0;
    }
}

namespace {
// A distance joint is rigid, its length held between equal limits, until a frequency makes it a
// spring about that length, free from no length to any.
void HoldLength(b2DistanceJoint* j, bool spring) {
    const float length = j->GetLength();
    j->SetMinLength(0);
    j->SetMaxLength(spring ? b2_maxFloat : length);
    j->SetMinLength(spring ? 0 : length);
}
}  // namespace

void CPhysicsJoint::ApplySpring() {
    float stiffness = 0, damping = 0;
    const b2Body* a = joint->GetBodyA();
    const b2Body* b = joint->GetBodyB();
    switch (joint->GetType()) {
        case e_distanceJoint:
            if (rope) return;
            HoldLength(static_cast<b2DistanceJoint*>(joint), frequency > 0);
            b2LinearStiffness(stiffness, damping, frequency, dampingRatio, a, b);
            static_cast<b2DistanceJoint*>(joint)->SetStiffness(stiffness);
            static_cast<b2DistanceJoint*>(joint)->SetDamping(damping);
            break;
        case e_wheelJoint:
            b2LinearStiffness(stiffness, damping, frequency, dampingRatio, a, b);
            static_cast<b2WheelJoint*>(joint)->SetStiffness(stiffness);
            static_cast<b2WheelJoint*>(joint)->SetDamping(damping);
            break;
        case e_weldJoint:
            b2AngularStiffness(stiffness, damping, frequency, dampingRatio, a, b);
            static_cast<b2WeldJoint*>(joint)->SetStiffness(stiffness);
            static_cast<b2WeldJoint*>(joint)->SetDamping(damping);
            break;
        default:
            break;
    }
}

void CPhysicsJoint::SetValue(int32_t number, float value) {
    if (!std::isfinite(value)) return;
    const b2JointType type = joint->GetType();
    const bool distance = type == e_distanceJoint && !rope;
    const bool spring = distance || type == e_wheelJoint || type == e_weldJoint;
    switch (number) {
        case 7:
            if (type == e_revoluteJoint) As<b2RevoluteJoint>(joint)->SetMotorSpeed(value);
            if (type == e_prismaticJoint) As<b2PrismaticJoint>(joint)->SetMotorSpeed(value);
            if (type == e_wheelJoint) As<b2WheelJoint>(joint)->SetMotorSpeed(value);
            break;
        case 10:
            if (type == e_revoluteJoint) As<b2RevoluteJoint>(joint)->SetMaxMotorTorque(value);
            if (type == e_wheelJoint) As<b2WheelJoint>(joint)->SetMaxMotorTorque(value);
            break;
        case 14:
            if (type == e_prismaticJoint) As<b2PrismaticJoint>(joint)->SetMaxMotorForce(value);
            break;
        case 15:
            if (distance) {
                As<b2DistanceJoint>(joint)->SetLength(value);
                HoldLength(As<b2DistanceJoint>(joint), frequency > 0);
            }
            break;
        case 17:
            if (spring) {
                dampingRatio = value;
                ApplySpring();
            }
            break;
        case 18:
            if (spring) {
                frequency = value;
                ApplySpring();
            }
            break;
        case 19:
        case 20:
            if (type == e_revoluteJoint) {
                const float lower =
                    number == 19 ? value * kPi / 180.0f : As<b2RevoluteJoint>(joint)->GetLowerLimit();
                const float upper =
                    number == 20 ? value * kPi / 180.0f : As<b2RevoluteJoint>(joint)->GetUpperLimit();
                // Limits out of order would stop the process inside the library: outside debug mode
                // they are left as they were.
                if (Physics_Check(lower <= upper, "lower <= upper"))
                    As<b2RevoluteJoint>(joint)->SetLimits(lower, upper);
            }
            break;
        case 21:
            if (type == e_revoluteJoint) As<b2RevoluteJoint>(joint)->EnableLimit(value > 0.5f);
            break;
        case 22:
            if (rope) As<b2DistanceJoint>(joint)->SetMaxLength(value);
            break;
        case 23:
            if (type == e_frictionJoint) {
                if (Physics_Check(value >= 0, "b2IsValid(torque) && torque >= 0.0f"))
                    As<b2FrictionJoint>(joint)->SetMaxTorque(value);
            }
            break;
        case 24:
            if (type == e_frictionJoint) {
                if (Physics_Check(value >= 0, "b2IsValid(force) && force >= 0.0f"))
                    As<b2FrictionJoint>(joint)->SetMaxForce(value);
            }
            break;
        default:
            break;
    }
}
