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
#include <unordered_map>
#include <utility>
#include <vector>

class CInstance;
class CPhysicsFixture;
class CPhysicsObject;
class CPhysicsJoint;
class CRunnerContactListener;
class CRunnerContactFilter;
class CPhysicsDebugRender;
class IBuffer;
struct PhysicsParticleState;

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

// Updates a second a world may be asked for: each is one step of every body, all in one frame.
constexpr int32_t kPhysicsMaxUpdateSpeed = 10000;

// The frames a second a world steps by at a game speed: the speed truncated to a whole number, so a
// speed below one steps nothing (no paths, no simulation); 0 for no speed.
double Physics_FrameRate(double gameSpeed);
// The update speed a world takes from the game: that rate in whole updates, within the cap.
int32_t Physics_UpdateSpeedForGame(double gameSpeed);

class CPhysicsWorld {
  public:
    CPhysicsWorld(float scale, int32_t updateSpeed);
    // The settings and gravity of another world; bodies, joints and particles are not copied.
    explicit CPhysicsWorld(const CPhysicsWorld& other);
    // Deletes every physics object of the world (clearing its instance's link) and every joint.
    ~CPhysicsWorld();
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    void SetGravity(float x, float y);
    // One frame of the world at the game's speed in frames a second (as set, not rounded).
    void Update(double gameSpeed, bool anyPath);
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

    // Particles and particle groups (physics_particles.cpp). Positions, velocities and sizes in
    // pixels, angles in degrees (group begin) or radians (drawing); groups are group-table indices.
    int32_t CreateParticle(uint32_t flags, float x, float y, float vx, float vy, uint32_t colour, float alpha,
                           int32_t category);
    void DeleteParticle(int32_t index);
    void DeleteParticlesInCircle(float x, float y, float radius);
    void DeleteParticlesInBox(float x, float y, float halfWidth, float halfHeight);
    void DeleteParticlesInPolygon(const float* points, int32_t count);
    void SetParticleFlags(int32_t index, uint32_t flags);
    void SetParticleCategoryFlags(int32_t category, uint32_t flags);
    void SetParticleGroupFlags(int32_t group, uint32_t flags);
    uint32_t GetParticleGroupFlags(int32_t group) const;
    void BeginParticleGroup(uint32_t flags, uint32_t groupFlags, float x, float y, float angle, float vx,
                            float vy, float angularVelocity, uint32_t colour, float alpha, float strength,
                            int32_t category);
    void SetParticleGroupCircle(float radius);
    void SetParticleGroupBox(float halfWidth, float halfHeight);
    void SetParticleGroupPolygon();
    void AddParticleGroupPoint(float x, float y);
    // The new group's index, or -1 when the fill would pass the particle cap (nothing made).
    int32_t EndParticleGroup();
    void JoinParticleGroups(int32_t a, int32_t b);
    void DeleteParticleGroup(int32_t group);
    int32_t GetParticleGroupCount(int32_t group) const;
    enum class GroupStat { Mass, Inertia, CentreX, CentreY, VelX, VelY, AngVel, X, Y, Angle };
    float GetParticleGroupStat(int32_t group, GroupStat stat) const;
    void WriteParticleData(IBuffer* buffer, uint32_t dataFlags, int32_t first, int32_t last) const;
    void WriteAllParticleData(IBuffer* buffer, uint32_t dataFlags) const;
    void WriteGroupParticleData(IBuffer* buffer, uint32_t dataFlags, int32_t group) const;
    void WriteOneParticleData(IBuffer* buffer, uint32_t dataFlags, int32_t index) const;
    void DrawParticles(uint32_t typeMask, int32_t category, int32_t sprite, int32_t frame) const;
    void DrawParticlesExt(uint32_t typeMask, int32_t category, int32_t sprite, int32_t frame, float xScale,
                          float yScale, float angle, uint32_t colour, float alpha) const;
    int32_t GetParticleCount() const;
    int32_t GetParticleMaxCount() const;
    // False when the count is negative or above the cap.
    bool SetParticleMaxCount(int32_t count);
    float GetParticleRadius() const;
    void SetParticleRadius(float radius);
    float GetParticleDensity() const;
    void SetParticleDensity(float density);
    float GetParticleDamping() const;
    void SetParticleDamping(float damping);
    float GetParticleGravityScale() const;
    void SetParticleGravityScale(float scale);
    // The group-table capacity (its growth is part of the behaviour scripts see).
    int32_t ParticleGroupTableCapacity() const;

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
    // The slot from the game's collision pairs; refused (-1, the runtime error raised) sets *refused.
    int32_t AssignCollisionCategoryFromPairs(int32_t objectIndex, bool* refused);
    void InitListeners();
    void GrowContacts();
    void InitParticles();
    void DestroyParticles();
    void StepParticles(float dt);

    std::unique_ptr<b2World> world_;
    std::vector<PhysicsContactRecord> contacts_;
    int32_t contactCount_ = 0;
    // Where each pair of fixtures' record was last pushed, so that a step's contacts are found at
    // once: a linear search made a step with n touching bodies cost n^4 (hundreds of pieces on one
    // spot froze the game for minutes). An entry is used only while its record is still that pair's.
    struct FixturePairHash {
        size_t operator()(const std::pair<const b2Fixture*, const b2Fixture*>& p) const {
            return std::hash<const void*>()(p.first) * 31 ^ std::hash<const void*>()(p.second);
        }
    };
    std::unordered_map<std::pair<const b2Fixture*, const b2Fixture*>, int32_t, FixturePairHash> contactIndex_;
    std::unique_ptr<CRunnerContactListener> listener_;
    std::unique_ptr<CRunnerContactFilter> filter_;
    std::unique_ptr<CPhysicsDebugRender> drawer_;
    PhysicsCollisionCategory categories_[32];
    bool filtersStale_ = false;
    std::unordered_map<int32_t, int32_t> slotOfObject_;  // objects whose slot is assigned  // a category was
                                                         // made or its mask grew since the last refresh
    // After world_, so the particles go before the library world they query.
    std::unique_ptr<PhysicsParticleState> particles_;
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
    // Drawing in pixels with the runner's primitives, for the debug views.
    uint32_t (*getColour)() = nullptr;
    void (*setColour)(uint32_t colour) = nullptr;
    void (*line)(float x1, float y1, float x2, float y2) = nullptr;
    void (*triangle)(float x1, float y1, float x2, float y2, float x3, float y3, bool outline) = nullptr;
    void (*ellipse)(float x1, float y1, float x2, float y2, bool outline) = nullptr;
    // Particle drawing: a sprite frame's placement and texture (false: no such frame or no texture),
    // and textured triangles at the current depth (n a multiple of 3; vertex colours 0xAABBGGRR).
    bool (*spriteFrame)(int32_t sprite, int32_t frame, struct PhysicsSpriteFrame* out) = nullptr;
    void (*drawTriangles)(void* texture, const struct PhysicsVertex* vertices, int32_t n) = nullptr;
    // The four corner colours of a quad (top-left, top-right, bottom-right, bottom-left).
    void (*quadColours)(uint32_t colour, float alpha, uint32_t out[4]) = nullptr;
    bool (*cornerIdMode)() = nullptr;
    // Buffers: one by index (null: none), the write position, and moving it back (from the start).
    IBuffer* (*findBuffer)(int32_t index) = nullptr;
    int64_t (*bufferTell)(IBuffer* buffer) = nullptr;
    void (*bufferSeek)(IBuffer* buffer, int64_t position) = nullptr;
    // A ds_list's items read as numbers (false: no such list).
    bool (*listNumbers)(int32_t list, std::vector<double>* out) = nullptr;
};

struct PhysicsSpriteFrame {
    void* texture = nullptr;
    float xOffset = 0, yOffset = 0;  // the frame's offset minus the sprite's origin
    float width = 0, height = 0;     // drawn size in pixels
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

struct PhysicsVertex {
    float x, y, u, v;
    uint32_t colour;
};
extern PhysicsHooks g_PhysicsHooks;
