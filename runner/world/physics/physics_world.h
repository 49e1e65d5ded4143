// The physics world of a room: the library world in metres, the room's scale, the stepping that
// replaces per-instance motion, the write-back of bodies into their instances, the collision
// categories derived from the objects' Collision events, and the contact stack whose records become
// Collision events after the step.
#pragma once

#include <box2d/b2_collision.h>
#include <box2d/b2_joint.h>
#include <box2d/b2_world.h>

#include <cstdint>
#include <memory>
#include <vector>

class CInstance;
class CPhysicsFixture;
class CPhysicsObject;
class CPhysicsJoint;
class CRunnerContactListener;
class CRunnerContactFilter;
class CPhysicsDebugRender;

struct PhysicsCollisionCategory {
    int32_t object = -1;  // -1: the slot is free
    uint32_t categoryBits = 0;
    uint32_t maskBits = 0;
};

constexpr int32_t kPhysicsMaxManifolds = 8;

struct PhysicsContactRecord {
    int32_t manifoldCount = 0;
    b2Fixture* fixtureA = nullptr;
    b2Fixture* fixtureB = nullptr;
    b2Manifold manifolds[kPhysicsMaxManifolds];
    // Per manifold: normal x, normal y, point 0 x, point 0 y, point 1 x, point 1 y (metres).
    float worldPoints[kPhysicsMaxManifolds][6];
};

class CPhysicsWorld {
  public:
    CPhysicsWorld(float scale, int32_t updateSpeed);
    // The settings and gravity of another world; bodies, joints and particles are not copied.
    explicit CPhysicsWorld(const CPhysicsWorld& other);
    // Deletes every physics object of the world (clearing its instance's link) and every joint.
    ~CPhysicsWorld();
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    void SetGravity(float x, float y);
    void Update(int32_t fps, bool anyPath);
    int32_t AssignCollisionCategory(int32_t objectIndex);
    // The instance's fixture id, or -1 when nothing was bound.
    int32_t BindFixture(CPhysicsFixture* fixture, CInstance* instance, float offsetX, float offsetY,
                        bool keepOffset);
    // Deletes the instance's physics object and clears the link.
    void DestroyPhysicsObject(CInstance* instance);
    // Removes the object's body (with its fixtures and joints) from the library world.
    void DestroyBody(CPhysicsObject* object);
    bool TestOverlap(CInstance* instance, CInstance* other, float x, float y, float angle) const;

    void PushContact(b2Contact* contact);
    PhysicsContactRecord* PopContact();
    void ForgetFixtureContacts(const b2Fixture* fixture);
    int32_t ContactCount() const { return contactCount_; }

    void DrawDebug(uint32_t flags);

    // Joints (physics_joint.cpp); the records live in one table for the whole run.
    CPhysicsJoint* CreateJoint(const b2JointDef& definition);
    bool DeleteJoint(int32_t id);
    // The creators take the two physics objects and script values already in metres and radians;
    // each answers the joint's id, or -1 with nothing made.
    int32_t CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchorA, b2Vec2 anchorB,
                                bool collide);
    int32_t CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchorA, b2Vec2 anchorB,
                            float maxLength, bool collide);
    int32_t CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, float lower, float upper,
                                bool limit, float maxTorque, float speed, bool motor, bool collide);
    int32_t CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, b2Vec2 axis,
                                 float lower, float upper, bool limit, float maxForce, float speed,
                                 bool motor, bool collide);
    int32_t CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 groundA, b2Vec2 groundB,
                              b2Vec2 localA, b2Vec2 localB, float ratio, bool collide);
    int32_t CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, b2Vec2 axis, bool motor,
                             float maxTorque, float speed, float frequency, float dampingRatio, bool collide);
    int32_t CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, float referenceAngle,
                            float frequency, float dampingRatio, bool collide);
    int32_t CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, float maxForce,
                                float maxTorque, bool collide);
    int32_t CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, CPhysicsJoint* joint1,
                            CPhysicsJoint* joint2, float ratio);

    b2World* World() { return world_.get(); }
    const b2World* World() const { return world_.get(); }
    const PhysicsCollisionCategory& Category(int32_t slot) const { return categories_[slot]; }
    // Brings every fixture's filter up to its object's category and mask.
    void RefreshFilters();

    // The record whose Collision events are running, else null.
    PhysicsContactRecord* currentContact = nullptr;
    int32_t updateSpeed;
    int32_t iterations = 10;
    float scale;
    bool paused = false;

  private:
    void InitListeners();
    void GrowContacts();

    std::unique_ptr<b2World> world_;
    std::vector<PhysicsContactRecord> contacts_;
    int32_t contactCount_ = 0;
    std::unique_ptr<CRunnerContactListener> listener_;
    std::unique_ptr<CRunnerContactFilter> filter_;
    std::unique_ptr<CPhysicsDebugRender> drawer_;
    PhysicsCollisionCategory categories_[32];
};

// The fixture's 32-bit category and mask, kept in its user data (the library's filter is 16-bit).
void Physics_SetFixtureBits(b2Fixture* fixture, uint32_t category, uint32_t mask);
uint32_t Physics_FixtureCategory(const b2Fixture* fixture);
uint32_t Physics_FixtureMask(const b2Fixture* fixture);

// The contact queries of the collision built-in variables: the current contact's points of the
// instance (0 / false outside a Collision event of one of its bodies).
int32_t Physics_GetContactPointCount(const CPhysicsWorld* world, const CInstance* instance);
bool Physics_GetContactPoint(const CPhysicsWorld* world, const CInstance* instance, int32_t index, float* x,
                             float* y);
bool Physics_GetContactNormal(const CPhysicsWorld* world, const CInstance* instance, int32_t index, float* x,
                              float* y);

// Services of other areas the world calls; the composition root installs them.
struct PhysicsHooks {
    // Profiler section around the update (open true at its start).
    void (*profilerSection)(const char* name, bool open) = nullptr;
    // Drawing in pixels with the runner's primitives, for the debug views.
    uint32_t (*getColour)() = nullptr;
    void (*setColour)(uint32_t colour) = nullptr;
    void (*line)(float x1, float y1, float x2, float y2) = nullptr;
    void (*triangle)(float x1, float y1, float x2, float y2, float x3, float y3, bool outline) = nullptr;
    void (*ellipse)(float x1, float y1, float x2, float y2, bool outline) = nullptr;
};
extern PhysicsHooks g_PhysicsHooks;
