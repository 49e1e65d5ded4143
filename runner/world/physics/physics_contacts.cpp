#include "runner/world/physics/physics_contacts.h"

#include <box2d/b2_block_allocator.h>
#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>

#include <new>

#include <functional>
#include <type_traits>
#include <utility>

#include "runner/core/error/console.h"
#include "runner/objects/instance/instance.h"
#include "runner/world/physics/physics_object.h"
#include "runner/world/physics/physics_world.h"

void CRunnerContactListener::BeginContact(b2Contact* contact) {
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor())
        world_->PushContact(contact);
}

void CRunnerContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*) {
    world_->PushContact(contact);
}

bool CRunnerContactFilter::ShouldCollide(b2Fixture* a, b2Fixture* b) {
    const b2Filter& fa = a->GetFilterData();
    const b2Filter& fb = b->GetFilterData();
    if (fa.groupIndex == fb.groupIndex && fa.groupIndex != 0) return fa.groupIndex > 0;
    return (Physics_FixtureMask(a) & Physics_FixtureCategory(b)) != 0 &&
           (Physics_FixtureMask(b) & Physics_FixtureCategory(a)) != 0;
}

namespace {

// A contact between one segment of a chain (fixture A) and a circle or polygon (fixture B), with
// the segment taken as a two-sided edge.
template <typename Shape>
class TwoSidedChainContact : public b2Contact {
  public:
    TwoSidedChainContact(b2Fixture* chain, int32 index, b2Fixture* other)
        : b2Contact(chain, index, other, 0) {}

    static b2Contact* Create(b2Fixture* a, int32 indexA, b2Fixture* b, int32, b2BlockAllocator* allocator) {
        void* memory = allocator->Allocate(sizeof(TwoSidedChainContact));
        return new (memory) TwoSidedChainContact(a, indexA, b);
    }
    static void Destroy(b2Contact* contact, b2BlockAllocator* allocator) {
        static_cast<TwoSidedChainContact*>(contact)->~TwoSidedChainContact();
        allocator->Free(contact, sizeof(TwoSidedChainContact));
    }
    static void Register(b2Shape::Type other) {
        if (!s_initialized) {
            InitializeRegisters();
            s_initialized = true;
        }
        AddType(Create, Destroy, b2Shape::e_chain, other);
    }

    void Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB) override {
        b2EdgeShape edge;
        static_cast<b2ChainShape*>(m_fixtureA->GetShape())->GetChildEdge(&edge, m_indexA);
        edge.m_oneSided = false;
        const auto* shape = static_cast<const Shape*>(m_fixtureB->GetShape());
        if constexpr (std::is_same_v<Shape, b2CircleShape>)
            b2CollideEdgeAndCircle(manifold, &edge, xfA, shape, xfB);
        else
            b2CollideEdgeAndPolygon(manifold, &edge, xfA, shape, xfB);
    }
};

}  // namespace

void Physics_UseTwoSidedChains() {
    static bool done = false;
    if (done) return;
    done = true;
    TwoSidedChainContact<b2CircleShape>::Register(b2Shape::e_circle);
    TwoSidedChainContact<b2PolygonShape>::Register(b2Shape::e_polygon);
}

// The 32-bit category sits in the low half of the user data word, the mask in the high half.
static_assert(sizeof(uintptr_t) >= 8, "fixture bits need a 64-bit user data word");

void Physics_SetFixtureBits(b2Fixture* fixture, uint32_t category, uint32_t mask) {
    fixture->GetUserData().pointer = (static_cast<uintptr_t>(mask) << 32) | category;
}
// The library offers its user data only through a non-const accessor.
uint32_t Physics_FixtureCategory(const b2Fixture* fixture) {
    return static_cast<uint32_t>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer & 0xFFFFFFFFu);
}
uint32_t Physics_FixtureMask(const b2Fixture* fixture) {
    return static_cast<uint32_t>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer >> 32);
}

// ---- the contact stack -------------------------------------------------------------------------

void CPhysicsWorld::GrowContacts() {
    contacts_.resize(contacts_.size() + 10);
}

void CPhysicsWorld::PushContact(b2Contact* contact) {
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    const b2Manifold* m = contact->GetManifold();
    b2WorldManifold wm;
    wm.Initialize(m, a->GetBody()->GetTransform(), a->GetShape()->m_radius, b->GetBody()->GetTransform(),
                  b->GetShape()->m_radius);
    auto fill = [&](PhysicsContactRecord& r, int32_t k) {
        r.manifolds[k] = *m;
        float* w = r.worldPoints[k];
        w[0] = wm.normal.x;
        w[1] = wm.normal.y;
        w[2] = wm.points[0].x;
        w[3] = wm.points[0].y;
        w[4] = wm.points[1].x;
        w[5] = wm.points[1].y;
    };
    // The pair's key, the same whichever fixture the library names first.
    const std::pair<const b2Fixture*, const b2Fixture*> key =
        std::less<const b2Fixture*>()(a, b) ? std::make_pair(a, b) : std::make_pair(b, a);
    const auto known = contactIndex_.find(key);
    if (known != contactIndex_.end() && known->second < contactCount_) {
        PhysicsContactRecord& r = contacts_[known->second];
        if ((r.fixtureA == a && r.fixtureB == b) || (r.fixtureA == b && r.fixtureB == a)) {
            if (r.manifoldCount >= kPhysicsMaxManifolds) {
                if (MainConsole) MainConsole->Output("WARNING: Too many manifolds in collision\n");
                return;
            }
            fill(r, r.manifoldCount++);
            return;
        }
    }
    if (contactCount_ >= static_cast<int32_t>(contacts_.size())) GrowContacts();
    contactIndex_[key] = contactCount_;
    PhysicsContactRecord& r = contacts_[contactCount_++];
    r.manifoldCount = 1;
    r.fixtureA = a;
    r.fixtureB = b;
    fill(r, 0);
}

PhysicsContactRecord* CPhysicsWorld::PopContact() {
    if (contactCount_ == 0) return nullptr;
    if (contactCount_ == 1) contactIndex_.clear();
    return &contacts_[--contactCount_];
}

void CPhysicsWorld::ForgetFixtureContacts(const b2Fixture* fixture) {
    // Popped records too: the one being dispatched must not reach a fixture that is gone.
    for (PhysicsContactRecord& r : contacts_) {
        if (r.fixtureA == fixture) r.fixtureA = nullptr;
        if (r.fixtureB == fixture) r.fixtureB = nullptr;
    }
}

// ---- contact queries ---------------------------------------------------------------------------

namespace {

const PhysicsContactRecord* RecordOf(const CPhysicsWorld* world, const CInstance* instance) {
    if (!world || !instance) return nullptr;
    const PhysicsContactRecord* r = world->currentContact;
    if (!r) return nullptr;
    for (const b2Fixture* f : {r->fixtureA, r->fixtureB})
        if (f && reinterpret_cast<const CInstance*>(
                     const_cast<b2Fixture*>(f)->GetBody()->GetUserData().pointer) == instance)
            return r;
    return nullptr;
}

// The manifold holding point index i, and the point's place in it; -1 past the last point.
int32_t Locate(const PhysicsContactRecord* r, int32_t index, int32_t* point) {
    if (index < 0) return -1;
    int32_t before = 0;
    for (int32_t k = 0; k < r->manifoldCount; ++k) {
        const int32_t n = r->manifolds[k].pointCount;
        if (index < before + n) {
            *point = index - before;
            return k;
        }
        before += n;
    }
    return -1;
}

}  // namespace

int32_t Physics_GetContactPointCount(const CPhysicsWorld* world, const CInstance* instance) {
    const PhysicsContactRecord* r = RecordOf(world, instance);
    if (!r) return 0;
    int32_t n = 0;
    for (int32_t k = 0; k < r->manifoldCount; ++k) n += r->manifolds[k].pointCount;
    return n;
}

namespace {

// Manifold k's normal (offset 0) or point p (offset 2 + 2p), divided by `unit`.
bool ContactPair(const CPhysicsWorld* world, const CInstance* instance, int32_t index, bool normal, float* x,
                 float* y) {
    const PhysicsContactRecord* r = RecordOf(world, instance);
    int32_t p = 0;
    const int32_t k = r ? Locate(r, index, &p) : -1;
    if (k < 0) return false;
    const int32_t at = normal ? 0 : 2 + 2 * p;
    const float unit = normal ? 1.0f : world->scale;
    *x = r->worldPoints[k][at] / unit;
    *y = r->worldPoints[k][at + 1] / unit;
    return true;
}

}  // namespace

bool Physics_GetContactPoint(const CPhysicsWorld* world, const CInstance* instance, int32_t index, float* x,
                             float* y) {
    return ContactPair(world, instance, index, false, x, y);
}

bool Physics_GetContactNormal(const CPhysicsWorld* world, const CInstance* instance, int32_t index, float* x,
                              float* y) {
    return ContactPair(world, instance, index, true, x, y);
}
