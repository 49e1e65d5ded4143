// Fixture templates that scripts build before binding them to instances: a shape with its point
// list, the material values and the body settings a binding uses when it creates the body. Binding
// copies the template into the library, so a template can change or go away without touching bodies.
#pragma once

#include <box2d/b2_fixture.h>

#include <cstdint>
#include <vector>

class CInstance;

enum class PhysicsShapeKind : int32_t { None, Circle, Box, Edge, Polygon, Chain };

class CPhysicsFixture {
  public:
    explicit CPhysicsFixture(int32_t id);
    ~CPhysicsFixture();
    CPhysicsFixture(const CPhysicsFixture&) = delete;
    CPhysicsFixture& operator=(const CPhysicsFixture&) = delete;

    // Sizes in metres. Each setter replaces the shape and starts an empty point list where the
    // shape takes points; negative sizes or values that are not numbers are refused with a runtime
    // error (false).
    bool SetCircleShape(float radius);
    bool SetBoxShape(float halfWidth, float halfHeight);
    bool SetEdgeShape(float x1, float y1, float x2, float y2);
    void SetPolygonShape();
    void SetChainShape(bool loop);
    // False when the point is refused (no room, wrong shape, concave); errors are raised as runtime
    // errors where the shape is wrong.
    bool AddPoint(float x, float y);
    // Builds the library shape from the point list before a binding; false (with a runtime error
    // naming the instance's object) when the points cannot make a shape the library accepts.
    bool Finalise(CInstance* instance);

    b2Shape* Shape() { return shape_; }
    PhysicsShapeKind Kind() const { return kind_; }
    const std::vector<b2Vec2>& Points() const { return points_; }

    float linearDamping = 0;
    float angularDamping = 0;
    bool awake = true;
    bool kinematic = false;
    bool loop = false;
    int32_t id;
    // The library definition used at binding; its shape is shape_.
    b2FixtureDef definition;

  private:
    void ClearShape();
    // Makes the new shape the definition's.
    template <typename S>
    S* Adopt(S* shape, PhysicsShapeKind kind) {
        shape_ = shape;
        kind_ = kind;
        definition.shape = shape;
        return shape;
    }

    b2Shape* shape_ = nullptr;
    PhysicsShapeKind kind_ = PhysicsShapeKind::None;
    std::vector<b2Vec2> points_;
    bool hasPointList_ = false;
};

CPhysicsFixture* PhysicsFixture_Create();
CPhysicsFixture* PhysicsFixture_Find(int32_t id);
bool PhysicsFixture_Delete(int32_t id);
// Deletes every template (program exit, test teardown); ids keep counting.
void PhysicsFixture_DeleteAll();
// Moves the definition's shape by v (metres): circle centre, edge end points, polygon and chain
// vertices; neighbour vertices and a polygon's centroid stay.
void PhysicsShape_Translate(b2FixtureDef* definition, b2Vec2 v);
