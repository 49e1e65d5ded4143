// The world's particle state: the particle system, the group table that scripts index, and the
// pending group definition that the group built-ins fill before the group is made.
#pragma once

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_polygon_shape.h>

#include <memory>
#include <vector>

#include "platform/particles/particles.h"

struct PhysicsParticleState {
    explicit PhysicsParticleState(b2World* world) : system(world) {}

    PtSystem system;
    // Script group indices; null entries are free. Its size is the table's capacity.
    std::vector<PtGroup*> table;
    PtGroupDef pending;
    // The pending shape: none, a circle, a box or a polygon (its points kept until the group is made).
    enum class Shape { None, Circle, Box, Polygon } shapeKind = Shape::None;
    b2CircleShape circle;
    b2PolygonShape box;
    std::vector<b2Vec2> polygonPoints;
};
