// The link between an instance and its body in the room's physics world: the offset from the body
// origin to the instance, the previous position, the object's collision category and the instance's
// own numbering of its fixtures. Positions are in metres, offsets in pixels.
#pragma once

#include <box2d/b2_body.h>

#include <cstdint>
#include <map>

class CInstance;
class CPhysicsWorld;

class CPhysicsObject {
  public:
    CPhysicsObject(CPhysicsWorld* world, b2Body* body, CInstance* instance, float offsetX, float offsetY,
                   int32_t categorySlot);
    // Deletes the joints on the body, then the body with its fixtures.
    ~CPhysicsObject();
    CPhysicsObject(const CPhysicsObject&) = delete;
    CPhysicsObject& operator=(const CPhysicsObject&) = delete;

    int32_t AddFixture(b2Fixture* fixture);
    b2Fixture* FindFixture(int32_t id) const;
    bool RemoveFixture(int32_t id);

    void SetLinearVelocity(float vx, float vy);
    void SetAngularVelocity(float degreesPerSecond);
    void SetPosition(float x, float y);
    void SetRotation(float degrees);

    void ApplyForce(float px, float py, float fx, float fy);
    void ApplyImpulse(float px, float py, float jx, float jy);
    void ApplyLocalForce(float px, float py, float fx, float fy);
    void ApplyLocalImpulse(float px, float py, float jx, float jy);
    void ApplyTorque(float torque);
    void ApplyAngularImpulse(float impulse);

    float GetDensity(int32_t id) const;
    float GetFriction(int32_t id) const;
    float GetRestitution(int32_t id) const;
    void SetDensity(int32_t id, float value);
    void SetFriction(int32_t id, float value);
    void SetRestitution(int32_t id, float value);
    // False (nothing changed) when the values would leave the body without a positive inertia
    // about its centre.
    bool SetMassProperties(float mass, float centreX, float centreY, float inertia);

    // Ray cast against every fixture of the body (points in pixels); the nearest hit.
    bool RayCast(double x1, double y1, double x2, double y2, float maxFraction, double* normalX,
                 double* normalY, double* fraction) const;
    // Outlines of the body's circles and polygons and marks of its joints, in the current colour.
    void DrawDebug(float pixelsPerMetre) const;

    b2Body* body;
    CPhysicsWorld* world;
    CInstance* instance;
    float offsetX, offsetY;
    float previousX, previousY;
    int32_t categorySlot;
    int32_t nextFixtureId = 0;
    std::map<int32_t, b2Fixture*> fixtures;
};

// Sets a body's awake flag and restarts its sleep time.
void Physics_WakeBody(b2Body* body);
// A moving body whose shapes hold no mass (a circle of radius 0, an edge) gets a mass of 1 at its
// origin, so that it falls and can be pushed rather than standing still forever.
void Physics_KeepMoverMass(b2Body* body);
