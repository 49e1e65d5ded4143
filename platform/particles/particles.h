// Particles and particle groups living in a rigid-body world. Particles are small circles of one
// shared radius, kept in parallel buffers indexed 0 to count - 1; a group owns a contiguous run of
// them. Each step solves the particles in sub-steps: gravity, a pressure that grows with how crowded
// a particle is, contact damping, the behaviours their flags ask for (viscosity, powder, surface
// tension, springs, elastic shapes, colour mixing, fixed walls) and two-way contacts with the
// world's fixtures: particles are stopped by bodies and push dynamic bodies back. See README.md.
//
// Main thread only, like the world it steps with. Deterministic: every loop runs in index order and
// nothing depends on the clock or on addresses.
#pragma once

#include <box2d/b2_math.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_shape.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class b2World;
class b2Fixture;

// The hard cap on live particles, whatever the maximum count says: scripts choose counts and shapes,
// and the buffers must stay bounded.
constexpr int32_t kPtParticleCap = 100000;

// Particle flags, passed through from scripts; these are the ones the solver reads.
enum PtParticleFlags : uint32_t {
    kPtWater = 0,
    kPtZombie = 1u << 1,        // removed at the next step
    kPtWall = 1u << 2,          // never moves; others are stopped by it
    kPtSpring = 1u << 3,        // held to its group neighbours by springs of their first distance
    kPtElastic = 1u << 4,       // pulled back to its place in its group's shape
    kPtViscous = 1u << 5,       // shares velocity with its neighbours
    kPtPowder = 1u << 6,        // no pressure: only pushed off when packed closer than half a diameter
    kPtTensile = 1u << 7,       // surface tension: neighbours hold together
    kPtColourMixing = 1u << 8,  // exchanges colour with mixing neighbours
    kPtDestructionListener = 1u << 9,
};

// Group flags.
enum PtGroupFlags : uint32_t {
    kPtSolidGroup = 1u << 0,  // other groups' particles are pushed out of it
    kPtRigidGroup = 1u << 1,  // its particles move as one body
};

struct PtColour {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct PtParticleDef {
    uint32_t flags = 0;
    b2Vec2 position{0, 0};
    b2Vec2 velocity{0, 0};
    PtColour colour;
    int32_t userData = 0;
};

struct PtGroupDef {
    uint32_t flags = 0;
    uint32_t groupFlags = 0;
    b2Vec2 position{0, 0};
    float angle = 0;
    b2Vec2 linearVelocity{0, 0};
    float angularVelocity = 0;
    PtColour colour;
    float strength = 1;
    const b2Shape* shape = nullptr;  // null: an empty group
    bool destroyAutomatically = true;
    int32_t userData = 0;
};

class PtSystem;

class PtGroup {
  public:
    int32_t First() const { return first_; }
    int32_t Count() const { return count_; }
    uint32_t groupFlags = 0;
    int32_t userData = 0;
    float strength = 1;
    bool destroyAutomatically = true;

    // Statistics over the live particles (metres, radians, kilograms).
    float GetMass() const;
    float GetInertia() const;
    b2Vec2 GetCenter() const;
    b2Vec2 GetLinearVelocity() const;
    float GetAngularVelocity() const;
    b2Vec2 GetPosition() const { return transform_.p; }
    float GetAngle() const { return transform_.q.GetAngle(); }

  private:
    friend class PtSystem;
    explicit PtGroup(PtSystem* system) : system_(system) {}
    PtSystem* system_;
    int32_t first_ = 0, count_ = 0;
    b2Transform transform_;
    // Where the group's origin lies from its particles' centre, and its angle, in the rest shape.
    b2Vec2 restOrigin_{0, 0};
    float restAngle_ = 0;
};

class PtSystem {
  public:
    // The world whose fixtures the particles collide with; it must outlive the system.
    explicit PtSystem(b2World* world);
    ~PtSystem();
    PtSystem(const PtSystem&) = delete;
    PtSystem& operator=(const PtSystem&) = delete;

    // The new particle's index, -1 at the maximum count or the cap, 0 while stepping.
    int32_t CreateParticle(const PtParticleDef& def);
    // Marks the particle for removal at the next step; indices outside 0 to count - 1 are ignored.
    void DestroyParticle(int32_t index);
    // Marks every particle inside the shape; the number marked.
    int32_t DestroyParticlesInShape(const b2Shape& shape, const b2Transform& xf);

    // Fills the shape at the definition's place with particles 0.75 diameters apart. Null when the
    // fill would pass the maximum count or the cap (nothing is made then) or while stepping.
    PtGroup* CreateParticleGroup(const PtGroupDef& def);
    // Moves b's particles into a, right after a's own; b is released.
    void JoinParticleGroups(PtGroup* a, PtGroup* b);
    // Marks all of the group's particles; the group goes when they do.
    void DestroyParticlesInGroup(PtGroup* group);
    // Called with each group just before it is released because its particles are all gone.
    std::function<void(PtGroup*)> onGroupReleased;
    int32_t GroupCount() const { return static_cast<int32_t>(groups_.size()); }

    void Step(float dt);
    bool IsLocked() const { return locked_; }

    int32_t GetParticleCount() const { return static_cast<int32_t>(flags_.size()); }
    uint32_t GetFlags(int32_t i) const { return flags_[i]; }
    void SetFlags(int32_t i, uint32_t flags) { flags_[i] = flags; }
    b2Vec2 GetPosition(int32_t i) const { return position_[i]; }
    b2Vec2 GetVelocity(int32_t i) const { return velocity_[i]; }
    PtColour GetColour(int32_t i) const { return colour_[i]; }
    int32_t GetUserData(int32_t i) const { return userData_[i]; }
    // Whether any particle was ever given a colour; until then there are no colours to show.
    bool HasColours() const { return hasColours_; }
    // The buffers as arrays of count entries; no colours (null) until a particle was given one.
    const b2Vec2* GetPositionBuffer() const { return position_.data(); }
    const PtColour* GetColourBuffer() const { return hasColours_ ? colour_.data() : nullptr; }
    // The springs between particles (index pairs) in force now.
    int32_t GetSpringCount() const { return static_cast<int32_t>(springs_.size()); }

    // Settings. A maximum count of 0 means the cap alone; values above the cap are refused (false).
    int32_t GetMaxParticleCount() const { return maxCount_; }
    bool SetMaxParticleCount(int32_t count);
    float GetRadius() const { return radius_; }
    void SetRadius(float radius);
    float GetDensity() const { return density_; }
    void SetDensity(float density);
    // The share of the approach speed of touching particles taken away each sub-step.
    float GetDamping() const { return damping_; }
    void SetDamping(float damping) { damping_ = damping; }
    float GetGravityScale() const { return gravityScale_; }
    void SetGravityScale(float scale) { gravityScale_ = scale; }
    float ParticleMass() const;

  private:
    friend class PtGroup;
    struct Contact {
        int32_t a, b;
        float weight;   // 1 when the centres meet, 0 at one diameter
        b2Vec2 normal;  // from a to b
    };
    struct BodyContact {
        int32_t index;
        b2Fixture* fixture;
        float distance;  // from the particle's centre to the fixture's surface
        b2Vec2 normal;   // from the fixture to the particle
        b2Vec2 point;    // on the fixture's surface
    };
    struct Spring {
        int32_t a, b;
        float rest;
    };

    int32_t Room() const;
    int32_t Append(const PtParticleDef& def, PtGroup* group);
    void RemoveZombies();
    void ReleaseEmptyGroups();
    void Reorder(const std::vector<int32_t>& order);
    void RecountGroups();
    void MakeSprings(PtGroup* group);
    void SetRestShape(PtGroup* group);
    void RecentreRestShapes();
    // The best fit (centre and turn) of the group's rest shape onto where its particles are heading.
    b2Transform FitRestShape(const PtGroup* group, float dt) const;

    void FindContacts();
    void FindFixtureCandidates(float dt);
    void FindBodyContacts(float speculative);
    void SubStep(float dt);
    void Pressure(float dt);
    void Damping();
    void Viscosity();
    void Powder(float dt);
    void Tension(float dt);
    void SolidEjection(float dt);
    void Springs(float dt);
    void Elastic(float dt);
    void ColourMixing();
    void RigidGroups(float dt);
    void WallConstraints(float dt);
    void BodyConstraints(float dt);
    void LimitVelocity(float dt);

    b2World* world_;
    std::vector<uint32_t> flags_;
    std::vector<b2Vec2> position_, velocity_;
    std::vector<PtColour> colour_;
    std::vector<int32_t> userData_;
    std::vector<PtGroup*> group_;
    // Where the particle sits in its group's shape (group frame at rest), for elastic particles.
    std::vector<b2Vec2> rest_;
    std::vector<std::unique_ptr<PtGroup>> groups_;
    std::vector<Spring> springs_;

    // Scratch of one step, kept to avoid allocating every frame.
    std::vector<Contact> contacts_;
    std::vector<BodyContact> bodyContacts_;
    std::vector<std::pair<int32_t, b2Fixture*>> candidates_;
    std::vector<float> weight_, pressure_, viscousWeight_;
    std::vector<b2Vec2> viscousSum_;
    std::vector<std::pair<uint64_t, int32_t>> cells_;

    int32_t maxCount_ = 0;
    float radius_ = 1, density_ = 1, damping_ = 1, gravityScale_ = 1;
    bool locked_ = false;
    bool hasColours_ = false;
};

// A convex polygon from up to 8 points (their hull). Fewer than 3 distinct points, or points on one
// line, give the 1-metre half-size square at the origin, as an empty polygon does.
void Pt_SetPolygon(b2PolygonShape* shape, const b2Vec2* points, int32_t count);
