#include "runner/world/physics/physics_fixture.h"

#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_polygon_shape.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "runner/core/error/error.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object_table.h"

namespace {

constexpr int32_t kPolygonPointLimit = b2_maxPolygonVertices;
constexpr float kSkinRadius = 0.01f;
constexpr float kLeastHalfExtent =
    0.0005f;  // metres: a box of 1 mm, its area well above the library's epsilon

std::map<int32_t, std::unique_ptr<CPhysicsFixture>> g_fixtures;
int32_t g_lastFixtureId = 0;

const char* ObjectName(CInstance* instance) {
    const char* name = instance ? Object_GetName(instance->objectIndex) : nullptr;
    return name ? name : "<unknown>";
}

// Twice the signed area of the outline; near zero for collinear or coincident points.
float DoubleArea(const std::vector<b2Vec2>& p) {
    float a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const b2Vec2& u = p[i];
        const b2Vec2& v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return a;
}

// Points closer than the library welds together count once.
int32_t DistinctPoints(const std::vector<b2Vec2>& p) {
    int32_t n = 0;
    const float weld = 0.25f * b2_linearSlop * b2_linearSlop;
    for (size_t i = 0; i < p.size(); ++i) {
        bool unique = true;
        for (size_t j = 0; j < i && unique; ++j) unique = b2DistanceSquared(p[i], p[j]) > weld;
        n += unique;
    }
    return n;
}

}  // namespace

CPhysicsFixture::CPhysicsFixture(int32_t fixtureId) : id(fixtureId) {
    definition.friction = 0.2f;
    definition.restitution = 0;
    definition.density = 0;
    definition.isSensor = false;
    definition.filter.categoryBits = 1;
    definition.filter.maskBits = 0xFFFF;
    definition.filter.groupIndex = 0;
}

CPhysicsFixture::~CPhysicsFixture() {
    ClearShape();
}

void CPhysicsFixture::ClearShape() {
    delete shape_;
    shape_ = nullptr;
    definition.shape = nullptr;
    kind_ = PhysicsShapeKind::None;
    points_.clear();
    points_.shrink_to_fit();
    hasPointList_ = false;
}

bool CPhysicsFixture::SetCircleShape(float radius) {
    ClearShape();
    // A radius of 0 is a point with the skin of a shape; a negative one has no outline to collide.
    if (!(radius >= 0) || !std::isfinite(radius)) {
        Error_Raise("The circle shape of fixture %d needs a radius of 0 or more", id);
        return false;
    }
    Adopt(new b2CircleShape, PhysicsShapeKind::Circle)->m_radius = radius;
    return true;
}

bool CPhysicsFixture::SetBoxShape(float halfWidth, float halfHeight) {
    ClearShape();
    if (!(halfWidth >= 0) || !(halfHeight >= 0) || !std::isfinite(halfWidth) || !std::isfinite(halfHeight)) {
        Error_Raise("The box shape of fixture %d needs a width and a height of 0 or more", id);
        return false;
    }
    auto* box = Adopt(new b2PolygonShape, PhysicsShapeKind::Box);
    // The library stops the process on the mass of a box without area: a flat or empty box is
    // given the least extent that has one, far below what a pixel measures.
    box->SetAsBox(std::max(halfWidth, kLeastHalfExtent), std::max(halfHeight, kLeastHalfExtent));
    box->m_radius = kSkinRadius;
    return true;
}

bool CPhysicsFixture::SetEdgeShape(float x1, float y1, float x2, float y2) {
    ClearShape();
    const b2Vec2 a(x1, y1), b(x2, y2);
    if (!a.IsValid() || !b.IsValid()) {
        Error_Raise("The edge shape of fixture %d needs end points that are numbers", id);
        return false;
    }
    points_ = {a, b};
    hasPointList_ = true;
    auto* edge = Adopt(new b2EdgeShape, PhysicsShapeKind::Edge);
    // Edges collide on both sides, as scripts expect of a wall. Ends at one place make a point.
    edge->SetTwoSided(a, b);
    edge->m_radius = kSkinRadius;
    return true;
}

void CPhysicsFixture::SetPolygonShape() {
    ClearShape();
    Adopt(new b2PolygonShape, PhysicsShapeKind::Polygon)->m_radius = kSkinRadius;
    points_.reserve(kPolygonPointLimit);
    hasPointList_ = true;
}

void CPhysicsFixture::SetChainShape(bool closed) {
    ClearShape();
    loop = closed;
    Adopt(new b2ChainShape, PhysicsShapeKind::Chain)->m_radius = kSkinRadius;
    points_.reserve(8);
    hasPointList_ = true;
}

bool CPhysicsFixture::AddPoint(float x, float y) {
    if (kind_ == PhysicsShapeKind::None) {
        Error_Raise("physics_fixture_add_point called without shape having been set");
        return false;
    }
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    if (kind_ == PhysicsShapeKind::Chain) {
        // The list grows by half its size when full.
        if (points_.size() == points_.capacity()) points_.reserve(points_.size() * 3 / 2);
        points_.emplace_back(x, y);
        return true;
    }
    // Boxes, circles and edges take no points.
    if (kind_ != PhysicsShapeKind::Polygon) return false;
    if (static_cast<int32_t>(points_.size()) >= kPolygonPointLimit) return false;
    points_.emplace_back(x, y);
    const size_t n = points_.size();
    if (n < 3) return true;
    for (size_t i = 0; i < n; ++i) {
        const size_t k = (i + 1) % n;
        const b2Vec2& pi = points_[i];
        const b2Vec2& pk = points_[k];
        for (size_t j = 0; j < n; ++j) {
            if (j == i || j == k) continue;
            const b2Vec2& pj = points_[j];
            if ((pj.y - pi.y) * (pk.x - pi.x) - (pj.x - pi.x) * (pk.y - pi.y) <= -0.00001f) {
                Error_Raise("ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise",
                            id);
                return false;
            }
        }
    }
    return true;
}

bool CPhysicsFixture::Finalise(CInstance* instance) {
    if (!hasPointList_) return true;
    if (kind_ == PhysicsShapeKind::Polygon) {
        // The library would stop the process on fewer than 3 distinct points or no area.
        if (points_.size() <= 2 || DistinctPoints(points_) < 3 ||
            std::fabs(DoubleArea(points_)) <= 2 * b2_epsilon) {
            Error_Raise("Too few vertices in polygon shape fixture for %s", ObjectName(instance));
            return false;
        }
        static_cast<b2PolygonShape*>(shape_)->Set(points_.data(), static_cast<int32_t>(points_.size()));
        return true;
    }
    if (kind_ == PhysicsShapeKind::Chain) {
        auto* chain = static_cast<b2ChainShape*>(shape_);
        const size_t need = loop ? 3 : 2;
        bool spaced = points_.size() >= need;
        for (size_t i = 1; spaced && i < points_.size(); ++i)
            spaced = b2DistanceSquared(points_[i - 1], points_[i]) > b2_linearSlop * b2_linearSlop;
        if (spaced && loop)
            spaced = b2DistanceSquared(points_.front(), points_.back()) > b2_linearSlop * b2_linearSlop;
        if (!spaced) {
            Error_Raise("Too few vertices in chain shape fixture for %s", ObjectName(instance));
            return false;
        }
        chain->Clear();
        const int32_t n = static_cast<int32_t>(points_.size());
        if (loop) {
            chain->CreateLoop(points_.data(), n);
        } else {
            // Ghost vertices continue the end segments, so the ends collide like the middle.
            const b2Vec2 prev = 2.0f * points_[0] - points_[1];
            const b2Vec2 next = 2.0f * points_[n - 1] - points_[n - 2];
            chain->CreateChain(points_.data(), n, prev, next);
        }
        chain->m_radius = kSkinRadius;
    }
    return true;
}

CPhysicsFixture* PhysicsFixture_Create() {
    const int32_t id = ++g_lastFixtureId;
    auto fixture = std::make_unique<CPhysicsFixture>(id);
    CPhysicsFixture* out = fixture.get();
    g_fixtures[id] = std::move(fixture);
    return out;
}

CPhysicsFixture* PhysicsFixture_Find(int32_t id) {
    auto it = g_fixtures.find(id);
    return it == g_fixtures.end() ? nullptr : it->second.get();
}

bool PhysicsFixture_Delete(int32_t id) {
    return g_fixtures.erase(id) != 0;
}

void PhysicsFixture_DeleteAll() {
    g_fixtures.clear();
}

void PhysicsShape_Translate(b2FixtureDef* definition, b2Vec2 v) {
    b2Shape* shape = const_cast<b2Shape*>(definition->shape);
    if (!shape) return;
    switch (shape->GetType()) {
        case b2Shape::e_circle:
            static_cast<b2CircleShape*>(shape)->m_p += v;
            break;
        case b2Shape::e_edge: {
            auto* e = static_cast<b2EdgeShape*>(shape);
            e->m_vertex1 += v;
            e->m_vertex2 += v;
            break;
        }
        case b2Shape::e_polygon: {
            auto* p = static_cast<b2PolygonShape*>(shape);
            for (int32_t i = 0; i < p->m_count; ++i) p->m_vertices[i] += v;
            break;
        }
        case b2Shape::e_chain: {
            auto* c = static_cast<b2ChainShape*>(shape);
            for (int32_t i = 0; i < c->m_count; ++i) c->m_vertices[i] += v;
            // The library keeps a vertex beyond each end (the loop's own neighbours for a loop):
            // they move with the chain, or its end segments would meet the world where it was.
            c->m_prevVertex += v;
            c->m_nextVertex += v;
            break;
        }
        default:
            break;
    }
}
