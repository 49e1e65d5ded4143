// What the library reports while it steps: the listener that records contacts on the world's stack,
// and the filter that decides pairs by the fixtures' 32-bit categories and masks.
#pragma once

#include <box2d/b2_world_callbacks.h>

class CPhysicsWorld;

class CRunnerContactListener : public b2ContactListener {
  public:
    explicit CRunnerContactListener(CPhysicsWorld* world) : world_(world) {}
    // Sensors are recorded when the overlap begins; solid contacts after each solve.
    void BeginContact(b2Contact* contact) override;
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

  private:
    CPhysicsWorld* world_;
};

class CRunnerContactFilter : public b2ContactFilter {
  public:
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
};

// Chains collide on both sides of every segment, as edges do: the library's own chain contacts
// would let shapes through from one side. Called for every world; the first call does the work.
void Physics_UseTwoSidedChains();
