#include "runner/world/physics/physics_object.h"

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_joint.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_pulley_joint.h>

#include <cmath>
#include <initializer_list>
#include <limits>

#include "runner/world/physics/physics_world.h"

namespace {
constexpr float kPi = 3.14159265358979f;

// A value that is not finite would spread through the solver and the broad phase: such writes are
// dropped.
bool Finite(std::initializer_list<float> values) {
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}
}  // namespace

void Physics_WakeBody(b2Body* body) {
    // The library restarts the sleep time when it wakes a body.
    body->SetAwake(true);
}

void Physics_KeepMoverMass(b2Body* body) {
    if (body->GetType() != b2_dynamicBody || body->GetMass() > 0) return;
    b2MassData one;
    one.mass = 1;
    one.center.SetZero();
    one.I = 0;
    body->SetMassData(&one);
}

CPhysicsObject::CPhysicsObject(CPhysicsWorld* owner, b2Body* b, CInstance* inst, float ox, float oy,
                               int32_t slot)
    : body(b),
      world(owner),
      instance(inst),
      offsetX(ox),
      offsetY(oy),
      previousX(b->GetPosition().x),
      previousY(b->GetPosition().y),
      categorySlot(slot) {}

CPhysicsObject::~CPhysicsObject() {
    if (world) world->DestroyBody(this);
    fixtures.clear();
}

int32_t CPhysicsObject::AddFixture(b2Fixture* fixture) {
    const int32_t id = nextFixtureId++;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
        if (f == fixture) fixtures[id] = fixture;
    return id;
}

b2Fixture* CPhysicsObject::FindFixture(int32_t id) const {
    auto it = fixtures.find(id);
    return it == fixtures.end() ? nullptr : it->second;
}

bool CPhysicsObject::RemoveFixture(int32_t id) {
    b2Fixture* f = FindFixture(id);
    if (!f) return false;
    world->ForgetFixtureContacts(f);
    body->DestroyFixture(f);
    Physics_KeepMoverMass(body);
    fixtures.erase(id);
    return true;
}

void CPhysicsObject::SetLinearVelocity(float vx, float vy) {
    if (!Finite({vx, vy})) return;
    const bool moving = vx * vx + vy * vy > 0;
    if (moving && body->GetType() == b2_staticBody) body->SetType(b2_kinematicBody);
    if (body->GetType() != b2_staticBody) {
        if (moving) Physics_WakeBody(body);
        body->SetLinearVelocity(b2Vec2(vx, vy));
    }
    Physics_WakeBody(body);
}

void CPhysicsObject::SetAngularVelocity(float degreesPerSecond) {
    if (!Finite({degreesPerSecond})) return;
    if (body->GetType() != b2_staticBody) {
        const float w = degreesPerSecond * kPi / 180.0f;
        if (w * w > 0) Physics_WakeBody(body);
        body->SetAngularVelocity(w);
    }
    Physics_WakeBody(body);
}

void CPhysicsObject::SetPosition(float x, float y) {
    if (!Finite({x, y})) return;
    body->SetTransform(b2Vec2(x, y), body->GetAngle());
    Physics_WakeBody(body);
}

void CPhysicsObject::SetRotation(float degrees) {
    if (!Finite({degrees})) return;
    body->SetTransform(body->GetPosition(), degrees * kPi / 180.0f);
    Physics_WakeBody(body);
}

void CPhysicsObject::ApplyForce(float px, float py, float fx, float fy) {
    if (!Finite({px, py, fx, fy})) return;
    if (body->GetType() != b2_dynamicBody) return;
    body->ApplyForce(b2Vec2(fx, fy), b2Vec2(px, py), true);
}

void CPhysicsObject::ApplyImpulse(float px, float py, float jx, float jy) {
    if (!Finite({px, py, jx, jy})) return;
    if (body->GetType() != b2_dynamicBody) return;
    body->ApplyLinearImpulse(b2Vec2(jx, jy), b2Vec2(px, py), true);
}

void CPhysicsObject::ApplyLocalForce(float px, float py, float fx, float fy) {
    const b2Vec2 p = body->GetWorldPoint(b2Vec2(px, py));
    const b2Vec2 f = body->GetWorldVector(b2Vec2(fx, fy));
    ApplyForce(p.x, p.y, f.x, f.y);
}

void CPhysicsObject::ApplyLocalImpulse(float px, float py, float jx, float jy) {
    const b2Vec2 p = body->GetWorldPoint(b2Vec2(px, py));
    const b2Vec2 j = body->GetWorldVector(b2Vec2(jx, jy));
    ApplyImpulse(p.x, p.y, j.x, j.y);
}

void CPhysicsObject::ApplyTorque(float torque) {
    if (!Finite({torque})) return;
    if (body->GetType() == b2_dynamicBody) body->ApplyTorque(torque, true);
}

void CPhysicsObject::ApplyAngularImpulse(float impulse) {
    if (!Finite({impulse})) return;
    if (body->GetType() == b2_dynamicBody) body->ApplyAngularImpulse(impulse, true);
}

float CPhysicsObject::GetDensity(int32_t id) const {
    const b2Fixture* f = FindFixture(id);
    return f ? f->GetDensity() : 0;
}
float CPhysicsObject::GetFriction(int32_t id) const {
    const b2Fixture* f = FindFixture(id);
    return f ? f->GetFriction() : 0;
}
float CPhysicsObject::GetRestitution(int32_t id) const {
    const b2Fixture* f = FindFixture(id);
    return f ? f->GetRestitution() : 0;
}

void CPhysicsObject::SetDensity(int32_t id, float value) {
    b2Fixture* f = FindFixture(id);
    if (!f || !(value >= 0)) return;  // the library refuses negative densities
    f->SetDensity(value);
    body->ResetMassData();
    Physics_KeepMoverMass(body);
}
void CPhysicsObject::SetFriction(int32_t id, float value) {
    if (!Finite({value})) return;
    if (b2Fixture* f = FindFixture(id)) f->SetFriction(value);
}
void CPhysicsObject::SetRestitution(int32_t id, float value) {
    if (!Finite({value})) return;
    if (b2Fixture* f = FindFixture(id)) f->SetRestitution(value);
}

bool CPhysicsObject::SetMassProperties(float mass, float cx, float cy, float inertia) {
    if (!std::isfinite(mass) || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(inertia))
        return false;
    // The library keeps a mass of 1 for a non-positive one and needs a positive inertia about the
    // centre whenever an inertia is given.
    const float m = mass > 0 ? mass : 1.0f;
    if (inertia > 0 && !body->IsFixedRotation() && !(inertia - m * (cx * cx + cy * cy) > 0)) return false;
    b2MassData data;
    data.mass = mass;
    data.center.Set(cx, cy);
    data.I = inertia;
    body->SetMassData(&data);
    return true;
}

bool CPhysicsObject::RayCast(double x1, double y1, double x2, double y2, float maxFraction, double* normalX,
                             double* normalY, double* fraction) const {
    const float s = world->scale;
    b2RayCastInput input;
    input.p1.Set(static_cast<float>(x1 * s), static_cast<float>(y1 * s));
    input.p2.Set(static_cast<float>(x2 * s), static_cast<float>(y2 * s));
    input.maxFraction = maxFraction;
    // A ray of no length has no direction for the library to normalise.
    if (b2DistanceSquared(input.p1, input.p2) <= 0) return false;
    double best = std::numeric_limits<double>::max();
    bool hit = false;
    for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        const b2Shape* shape = f->GetShape();
        for (int32_t child = 0; child < shape->GetChildCount(); ++child) {
            b2RayCastOutput out;
            if (!shape->RayCast(&out, input, body->GetTransform(), child)) continue;
            if (out.fraction < best) {
                best = out.fraction;
                *normalX = out.normal.x;
                *normalY = out.normal.y;
                *fraction = out.fraction;
                hit = true;
            }
        }
    }
    return hit;
}

void CPhysicsObject::DrawDebug(float k) const {
    const PhysicsHooks& h = g_PhysicsHooks;
    if (!h.line || !h.ellipse) return;
    const b2Transform& xf = body->GetTransform();
    for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        const b2Shape* shape = f->GetShape();
        if (shape->GetType() == b2Shape::e_circle) {
            const auto* c = static_cast<const b2CircleShape*>(shape);
            const b2Vec2 p = b2Mul(xf, c->m_p);
            const float r = c->m_radius;
            h.ellipse((p.x - r) * k, (p.y - r) * k, (p.x + r) * k, (p.y + r) * k, true);
        } else if (shape->GetType() == b2Shape::e_polygon) {
            const auto* poly = static_cast<const b2PolygonShape*>(shape);
            for (int32_t i = 0; i < poly->m_count; ++i) {
                const b2Vec2 a = b2Mul(xf, poly->m_vertices[i]);
                const b2Vec2 b = b2Mul(xf, poly->m_vertices[(i + 1) % poly->m_count]);
                h.line(a.x * k, a.y * k, b.x * k, b.y * k);
            }
        }
    }
    for (const b2JointEdge* e = body->GetJointList(); e; e = e->next) {
        b2Joint* j = e->joint;
        const b2Vec2 a = j->GetAnchorA();
        const float ax = a.x * k, ay = a.y * k;
        switch (j->GetType()) {
            case e_revoluteJoint:
                h.line(ax - 2, ay - 2, ax + 2, ay + 2);
                h.line(ax - 2, ay + 2, ax + 2, ay - 2);
                break;
            case e_prismaticJoint:
                h.line(ax, ay, body->GetPosition().x * k, body->GetPosition().y * k);
                break;
            case e_distanceJoint: {
                const b2Vec2 b = j->GetAnchorB();
                h.line(ax, ay, b.x * k, b.y * k);
                break;
            }
            case e_pulleyJoint: {
                const auto* p = static_cast<const b2PulleyJoint*>(j);
                const bool isA = j->GetBodyA() == body;
                const b2Vec2 own = isA ? j->GetAnchorA() : j->GetAnchorB();
                const b2Vec2 ground = isA ? p->GetGroundAnchorA() : p->GetGroundAnchorB();
                h.line(own.x * k, own.y * k, ground.x * k, ground.y * k);
                const b2Vec2 ga = p->GetGroundAnchorA(), gb = p->GetGroundAnchorB();
                h.line(ga.x * k, ga.y * k, gb.x * k, gb.y * k);
                break;
            }
            default:
                break;
        }
    }
}
