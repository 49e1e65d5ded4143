#include "runner/world/physics/physics_world.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_shape.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <vector>

#include "runner/core/error/error.h"
#include "runner/world/physics/physics_install.h"
#include "runner/objects/event/dispatch.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object.h"
#include "runner/objects/object/object_table.h"
#include "runner/world/collision/trees.h"
#include "runner/world/physics/physics_contacts.h"
#include "runner/core/code/profile_sections.h"
#include "runner/world/physics/physics_debug_draw.h"
#include "runner/world/physics/physics_fixture.h"
#include "runner/world/physics/physics_joint.h"
#include "runner/world/physics/physics_object.h"
#include "runner/world/physics/physics_particles.h"
#include "runner/world/room.h"

PhysicsHooks g_PhysicsHooks;

namespace {

constexpr float kPi = 3.14159265358979f;

CInstance* InstanceOf(b2Body* body) {
    return reinterpret_cast<CInstance*>(body->GetUserData().pointer);
}

// Partner objects of a Collision event with the object, duplicates kept, -1 skipped.
std::vector<int32_t> Partners(int32_t objectIndex) {
    std::vector<int32_t> out;
    for (uint64_t pair : Collision_ObjectPairs()) {
        const auto hi = static_cast<int32_t>(pair >> 32);
        const auto lo = static_cast<int32_t>(pair & 0xFFFFFFFFu);
        if (hi == objectIndex && lo != -1) out.push_back(lo);
        if (lo == objectIndex && hi != -1) out.push_back(hi);
    }
    return out;
}

int32_t PairCount(int32_t objectIndex) {
    return static_cast<int32_t>(Partners(objectIndex).size());
}

}  // namespace

CPhysicsWorld::CPhysicsWorld(float worldScale, int32_t speed) : updateSpeed(speed), scale(worldScale) {
    contacts_.resize(10);
    world_ = std::make_unique<b2World>(b2Vec2(0, 10));
    InitListeners();
}

CPhysicsWorld::CPhysicsWorld(const CPhysicsWorld& other)
    : updateSpeed(other.updateSpeed),
      iterations(other.iterations),
      scale(other.scale) {
    contacts_.resize(10);
    world_ = std::make_unique<b2World>(other.world_->GetGravity());
    InitListeners();
}

void CPhysicsWorld::InitListeners() {
    paused = false;
    currentContact = nullptr;
    listener_ = std::make_unique<CRunnerContactListener>(this);
    filter_ = std::make_unique<CRunnerContactFilter>();
    world_->SetContactListener(listener_.get());
    world_->SetContactFilter(filter_.get());
    Physics_UseTwoSidedChains();
    for (PhysicsCollisionCategory& c : categories_) c = PhysicsCollisionCategory{};
    slotOfObject_.clear();
    drawer_ = std::make_unique<CPhysicsDebugRender>(this);
    world_->SetDebugDraw(drawer_.get());
    InitParticles();
}

CPhysicsWorld::~CPhysicsWorld() {
    world_->SetContactListener(nullptr);
    // Every instance of this world loses its body, wherever its room is, so no link is left dangling.
    for (b2Body* body = world_->GetBodyList(); body;) {
        b2Body* next = body->GetNext();
        CInstance* inst = InstanceOf(body);
        if (inst && inst->physicsObject && inst->physicsObject->world == this) DestroyPhysicsObject(inst);
        body = next;
    }
    PhysicsJoint_ForgetWorld(this);
    DestroyParticles();
    world_->SetDebugDraw(nullptr);
    world_.reset();
}

void CPhysicsWorld::SetGravity(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    world_->SetGravity(b2Vec2(x, y));
    if (x == 0 && y == 0) return;
    for (b2Body* body = world_->GetBodyList(); body; body = body->GetNext())
        if (body->GetType() == b2_dynamicBody) Physics_WakeBody(body);
}

int32_t CPhysicsWorld::AssignCollisionCategory(int32_t objectIndex) {
    // The game's collision pairs never change, so an object's slot, once assigned, stays; the pair
    // list is long, and a room of pieces binds hundreds of bodies of a few objects.
    const auto known = slotOfObject_.find(objectIndex);
    if (known != slotOfObject_.end()) return known->second;
    bool refused = false;
    const int32_t slot = AssignCollisionCategoryFromPairs(objectIndex, &refused);
    if (!refused) slotOfObject_[objectIndex] = slot;
    return slot;
}

int32_t CPhysicsWorld::AssignCollisionCategoryFromPairs(int32_t objectIndex, bool* refused) {
    const std::vector<int32_t> partners = Partners(objectIndex);
    if (partners.empty()) return -1;
    int32_t owner = objectIndex;
    // Children that only inherit their parent's collisions share the parent's slot.
    for (int32_t guard = 0; guard < 10000; ++guard) {
        CObject* o = Object_Get(owner);
        const int32_t parent = o ? o->parentIndex : -1;
        if (parent < 0 || !Object_Get(parent)) break;
        if (PairCount(parent) != static_cast<int32_t>(partners.size())) break;
        owner = parent;
    }
    int32_t slot = -1;
    for (int32_t s = 0; s < 32 && slot < 0; ++s)
        if (categories_[s].object == owner) slot = s;
    if (slot < 0) {
        for (int32_t s = 0; s < 32 && slot < 0; ++s)
            if (categories_[s].object == -1) slot = s;
        if (slot < 0) {
            const char* name = Object_GetName(objectIndex);
            Error_Raise(
                "Unable to assign a collision category for object %s.\nConsider using parenting to reduce "
                "collision overheads where possible.",
                name ? name : "<unknown>");
            *refused = true;
            return -1;
        }
        categories_[slot] = {owner, 1u << slot, 0};
        filtersStale_ = true;
    }
    for (int32_t p : partners) {
        for (PhysicsCollisionCategory& c : categories_) {
            if (c.object != p) continue;
            const uint32_t mine = categories_[slot].maskBits, theirs = c.maskBits;
            categories_[slot].maskBits |= c.categoryBits;
            c.maskBits |= categories_[slot].categoryBits;
            if (categories_[slot].maskBits != mine || c.maskBits != theirs) filtersStale_ = true;
        }
    }
    return slot;
}

void CPhysicsWorld::RefreshFilters() {
    for (b2Body* body = world_->GetBodyList(); body; body = body->GetNext()) {
        CInstance* inst = InstanceOf(body);
        if (!inst || !inst->physicsObject || inst->physicsObject->categorySlot < 0) continue;
        const PhysicsCollisionCategory& c = categories_[inst->physicsObject->categorySlot];
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
            if (Physics_FixtureCategory(f) == c.categoryBits && Physics_FixtureMask(f) == c.maskBits)
                continue;
            Physics_SetFixtureBits(f, c.categoryBits, c.maskBits);
            // Setting the filter again makes the library look at the fixture's pairs afresh.
            f->SetFilterData(f->GetFilterData());
        }
    }
}

int32_t CPhysicsWorld::BindFixture(CPhysicsFixture* fixture, CInstance* inst, float ox, float oy,
                                   bool keepOffset) {
    if (!fixture || !inst) return -1;
    const char* name = Object_GetName(inst->objectIndex);
    if (!name) name = "<unknown>";
    if (!std::isfinite(inst->x) || !std::isfinite(inst->y) || !std::isfinite(inst->imageAngle) ||
        !std::isfinite(ox) || !std::isfinite(oy)) {
        Error_Raise("Cannot bind a fixture to %s: its position or angle is not a number", name);
        return -1;
    }
    if (!fixture->Finalise(inst)) return -1;
    if (!fixture->Shape()) {
        Error_Raise("No fixture shape data present for %s\n", name);
        return -1;
    }
    const int32_t slot = AssignCollisionCategory(inst->objectIndex);
    const uint32_t category = slot >= 0 ? categories_[slot].categoryBits : 0;
    const uint32_t mask = slot >= 0 ? categories_[slot].maskBits : 0;
    b2FixtureDef& def = fixture->definition;
    // The library's own 16-bit bits always pass; the contact filter decides by the 32-bit ones.
    def.filter.categoryBits = 0xFFFF;
    def.filter.maskBits = 0xFFFF;
    const b2BodyType type = def.density > 0      ? b2_dynamicBody
                            : fixture->kinematic ? b2_kinematicBody
                                                 : b2_staticBody;
    const float h = -inst->imageAngle * kPi / 180.0f;
    auto rotate = [](float x, float y, float a) {
        if (x == 0 && y == 0) return b2Vec2(0, 0);
        return b2Vec2(x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a));
    };
    auto create = [&](CPhysicsObject* object) {
        b2Fixture* f = object->body->CreateFixture(&def);
        Physics_KeepMoverMass(object->body);
        Physics_SetFixtureBits(f, category, mask);
        return object->AddFixture(f);
    };
    int32_t id;
    if (CPhysicsObject* existing = inst->physicsObject) {
        if (!existing->body->GetFixtureList()) existing->body->SetType(type);
        const b2Vec2 s = rotate(ox * scale, oy * scale, h);
        PhysicsShape_Translate(&def, s);
        id = create(existing);
        PhysicsShape_Translate(&def, -s);
    } else {
        b2BodyDef bd;
        bd.type = type;
        bd.angle = h;
        bd.linearDamping = fixture->linearDamping;
        bd.angularDamping = fixture->angularDamping;
        bd.allowSleep = true;
        bd.awake = fixture->awake;
        bd.userData.pointer = reinterpret_cast<uintptr_t>(inst);
        b2Vec2 shift(0, 0);
        if (keepOffset) {
            const b2Vec2 lm = rotate(ox, oy, h);
            bd.position.Set((inst->x - lm.x) * scale, (inst->y - lm.y) * scale);
        } else {
            bd.position.Set(inst->x * scale, inst->y * scale);
            shift = rotate(ox * scale, oy * scale, h);
        }
        if (!Physics_Check(!world_->IsLocked(), "IsLocked() == false")) return -1;
        b2Body* body = world_->CreateBody(&bd);
        auto* object = new CPhysicsObject(this, body, inst, keepOffset ? ox : 0, keepOffset ? oy : 0, slot);
        inst->physicsObject = object;
        PhysicsShape_Translate(&def, shift);
        id = create(object);
        PhysicsShape_Translate(&def, -shift);
    }
    // Bodies made earlier take the bits of a category that changed; otherwise theirs still hold.
    if (filtersStale_) {
        filtersStale_ = false;
        RefreshFilters();
    }
    return id;
}

void CPhysicsWorld::DestroyPhysicsObject(CInstance* inst) {
    if (!inst || !inst->physicsObject) return;
    CPhysicsObject* object = inst->physicsObject;
    inst->physicsObject = nullptr;
    delete object;
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* object) {
    if (!object || !object->body) return;
    if (!Physics_Check(!world_->IsLocked(), "IsLocked() == false")) return;
    for (b2Fixture* f = object->body->GetFixtureList(); f; f = f->GetNext()) ForgetFixtureContacts(f);
    PhysicsJoint_ForgetBody(object->body);
    world_->DestroyBody(object->body);
    object->body = nullptr;
}

bool CPhysicsWorld::TestOverlap(CInstance* a, CInstance* b, float x, float y, float angle) const {
    if (!a || !b || !a->physicsObject || !b->physicsObject) return false;
    const b2Body* bodyA = a->physicsObject->body;
    const b2Body* bodyB = b->physicsObject->body;
    if (!bodyA || !bodyB) return false;
    const b2Transform at(b2Vec2(x, y), b2Rot(angle));
    for (const b2Fixture* fa = bodyA->GetFixtureList(); fa; fa = fa->GetNext())
        for (const b2Fixture* fb = bodyB->GetFixtureList(); fb; fb = fb->GetNext())
            if (b2TestOverlap(fa->GetShape(), 0, fb->GetShape(), 0, at, bodyB->GetTransform())) return true;
    return false;
}

double Physics_FrameRate(double gameSpeed) {
    if (!(gameSpeed >= 1)) return 0;
    return std::trunc(std::min(gameSpeed, static_cast<double>(INT32_MAX)));
}

int32_t Physics_UpdateSpeedForGame(double gameSpeed) {
    const double fps = Physics_FrameRate(gameSpeed);
    return fps > 0 ? static_cast<int32_t>(std::min(fps, static_cast<double>(kPhysicsMaxUpdateSpeed))) : 0;
}

void CPhysicsWorld::Update(double gameSpeed, bool anyPath) {
    ProfileScope section(PROFILE_RUNNER, PROFILE_PHYSICS_WORLD_UPDATE);
    const double fps = Physics_FrameRate(gameSpeed);
    if (fps <= 0) return;
    if (anyPath && g_RunRoom) {
        for (CInstance* inst = g_RunRoom->active.first; inst;) {
            CInstance* next = inst->roomNext;
            if (!(inst->instFlags & (InstanceFlags::Destroyed | InstanceFlags::Deactivated)) &&
                inst->GetPathIndex() >= 0) {
                if (inst->AdvancePath()) Event_Perform(inst, inst, EVENT_OTHER, kOtherEndOfPath);
                CPhysicsObject* p = inst->physicsObject;
                if (p && p->body && p->body->GetType() != b2_dynamicBody)
                    p->SetPosition(inst->x * scale, inst->y * scale);
            }
            inst = next;
        }
    }
    // A world of no updates a second steps nothing, but still reclaims, writes back and reports.
    if (paused) return;

    for (b2Body* body = world_->GetBodyList(); body;) {
        b2Body* next = body->GetNext();
        if (CInstance* inst = InstanceOf(body)) {
            if (inst->instFlags & InstanceFlags::Destroyed) {
                DestroyPhysicsObject(inst);
            } else if (inst->physicsObject) {
                inst->physicsObject->previousX = body->GetPosition().x;
                inst->physicsObject->previousY = body->GetPosition().y;
            }
        }
        body = next;
    }

    const int32_t its = iterations;
    for (float d = static_cast<float>(updateSpeed / fps); d > 0; d -= 1) {
        const float dt = d > 1 ? 1.0f / static_cast<float>(updateSpeed) : d / static_cast<float>(updateSpeed);
        world_->Step(dt, its, its);
        StepParticles(dt);
    }
    world_->ClearForces();

    for (b2Body* body = world_->GetBodyList(); body; body = body->GetNext()) {
        CInstance* inst = InstanceOf(body);
        if (!inst || !inst->physicsObject) continue;
        const CPhysicsObject* p = inst->physicsObject;
        const float a = body->GetAngle();
        float offX = p->offsetX, offY = p->offsetY;
        if (offX != 0 || offY != 0) {
            const float c = std::cos(a), s = std::sin(a);
            const float rx = offX * c - offY * s;
            offY = offX * s + offY * c;
            offX = rx;
        }
        inst->x = body->GetPosition().x / scale + offX;
        inst->y = body->GetPosition().y / scale + offY;
        inst->SetImageAngle(-a * 180.0f / kPi);
        inst->instFlags |= InstanceFlags::BBoxDirty;
        inst->QueueCollisionUpdate();
    }

    while (PhysicsContactRecord* r = PopContact()) {
        if (!r->fixtureA || !r->fixtureB) continue;
        currentContact = r;
        CInstance* a = InstanceOf(r->fixtureA->GetBody());
        CInstance* b = InstanceOf(r->fixtureB->GetBody());
        constexpr uint32_t kGone = InstanceFlags::Destroyed | InstanceFlags::RollbackDestroyPending;
        if (a && b && !(a->instFlags & kGone) && !(b->instFlags & kGone)) {
            // Both sides hear of the pair even when the first handler destroys one of them; the
            // instances stay in memory until the end of the frame.
            Event_Perform(a, b, EVENT_COLLISION, b->objectIndex);
            Event_Perform(b, a, EVENT_COLLISION, a->objectIndex);
        }
        currentContact = nullptr;
    }
}
