#include "platform/particles/particles.h"

#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

// Neighbour model strengths, fractions of the overlap resolved per step.
constexpr float kPressure = 0.25f;
constexpr float kViscosity = 0.25f;
constexpr float kTensile = 0.05f;

uint64_t CellKey(int32_t x, int32_t y) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
}

// A grid coordinate that is always a valid integer: far-away or broken positions share edge cells
// instead of overflowing the conversion.
int32_t CellCoord(float v, float size) {
    const double c = std::floor(static_cast<double>(v) / size);
    return std::isfinite(c) ? static_cast<int32_t>(std::clamp(c, -1e9, 1e9)) : 0;
}

bool Finite(b2Vec2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

float Cross(b2Vec2 a, b2Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

}  // namespace

void Pt_SetPolygon(b2PolygonShape* shape, const b2Vec2* points, int32_t count) {
    count = std::clamp(count, 0, static_cast<int32_t>(b2_maxPolygonVertices));
    // Our own hull first: the library's asserts on degenerate input must never be reached.
    std::vector<b2Vec2> p;
    for (int32_t i = 0; i < count; ++i) {
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) continue;
        bool unique = true;
        for (const b2Vec2& q : p)
            if (b2DistanceSquared(q, points[i]) < 0.25f * b2_linearSlop * b2_linearSlop) unique = false;
        if (unique) p.push_back(points[i]);
    }
    std::sort(p.begin(), p.end(), [](b2Vec2 a, b2Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<b2Vec2> hull;
    if (p.size() >= 3) {
        hull.resize(2 * p.size());
        size_t k = 0;
        for (size_t i = 0; i < p.size(); ++i) {
            while (k >= 2 && Cross(hull[k - 1] - hull[k - 2], p[i] - hull[k - 2]) <= 0) --k;
            hull[k++] = p[i];
        }
        for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
            while (k >= t && Cross(hull[k - 1] - hull[k - 2], p[i - 1] - hull[k - 2]) <= 0) --k;
            hull[k++] = p[i - 1];
        }
        hull.resize(k - 1);
    }
    float area = 0;
    for (size_t i = 0; i < hull.size(); ++i) area += Cross(hull[i], hull[(i + 1) % hull.size()]);
    if (hull.size() < 3 || area < 1e-5f) {
        shape->SetAsBox(1.0f, 1.0f);
        return;
    }
    shape->Set(hull.data(), static_cast<int32>(hull.size()));
}

// ---- groups -------------------------------------------------------------------------------------

float PtGroup::GetMass() const {
    return system_->ParticleMass() * static_cast<float>(count_);
}

b2Vec2 PtGroup::GetCenter() const {
    b2Vec2 c(0, 0);
    if (count_ == 0) return c;
    for (int32_t i = first_; i < first_ + count_; ++i) c += system_->position_[i];
    return (1.0f / static_cast<float>(count_)) * c;
}

b2Vec2 PtGroup::GetLinearVelocity() const {
    b2Vec2 v(0, 0);
    if (count_ == 0) return v;
    for (int32_t i = first_; i < first_ + count_; ++i) v += system_->velocity_[i];
    return (1.0f / static_cast<float>(count_)) * v;
}

float PtGroup::GetInertia() const {
    const b2Vec2 c = GetCenter();
    float sum = 0;
    for (int32_t i = first_; i < first_ + count_; ++i) sum += b2DistanceSquared(system_->position_[i], c);
    return system_->ParticleMass() * sum;
}

float PtGroup::GetAngularVelocity() const {
    const b2Vec2 c = GetCenter(), v = GetLinearVelocity();
    float num = 0, den = 0;
    for (int32_t i = first_; i < first_ + count_; ++i) {
        const b2Vec2 r = system_->position_[i] - c;
        num += Cross(r, system_->velocity_[i] - v);
        den += b2Dot(r, r);
    }
    return den > 0 ? num / den : 0.0f;
}

// ---- the system ---------------------------------------------------------------------------------

PtSystem::PtSystem(b2World* world) : world_(world) {}

PtSystem::~PtSystem() = default;

float PtSystem::ParticleMass() const {
    const float stride = 0.75f * 2 * radius_;
    return density_ * stride * stride;
}

bool PtSystem::SetMaxParticleCount(int32_t count) {
    if (count < 0 || count > kPtParticleCap) return false;
    maxCount_ = count;
    return true;
}

void PtSystem::SetRadius(float radius) {
    // A radius of zero or less would make every neighbour search divide by zero.
    if (std::isfinite(radius) && radius > 0) radius_ = radius;
}

int32_t PtSystem::Room() const {
    const int32_t limit = maxCount_ > 0 ? std::min(maxCount_, kPtParticleCap) : kPtParticleCap;
    return std::max(0, limit - GetParticleCount());
}

int32_t PtSystem::Append(const PtParticleDef& def, PtGroup* group) {
    flags_.push_back(def.flags);
    position_.push_back(def.position);
    velocity_.push_back(def.velocity);
    colour_.push_back(def.colour);
    userData_.push_back(def.userData);
    group_.push_back(group);
    return GetParticleCount() - 1;
}

int32_t PtSystem::CreateParticle(const PtParticleDef& def) {
    if (locked_) return 0;
    if (Room() <= 0) return -1;
    return Append(def, nullptr);
}

void PtSystem::DestroyParticle(int32_t index) {
    if (index >= 0 && index < GetParticleCount()) flags_[index] |= kPtZombie;
}

int32_t PtSystem::DestroyParticlesInShape(const b2Shape& shape, const b2Transform& xf) {
    int32_t n = 0;
    for (int32_t i = 0; i < GetParticleCount(); ++i)
        if (shape.TestPoint(xf, position_[i]) && !(flags_[i] & kPtZombie)) {
            flags_[i] |= kPtZombie;
            ++n;
        }
    return n;
}

PtGroup* PtSystem::CreateParticleGroup(const PtGroupDef& def) {
    if (locked_) return nullptr;
    const b2Transform xf(def.position, b2Rot(def.angle));
    std::vector<b2Vec2> points;
    if (def.shape) {
        const float stride = 0.75f * 2 * radius_;
        const int32_t room = Room();
        for (int32_t child = 0; child < def.shape->GetChildCount(); ++child) {
            b2AABB box;
            def.shape->ComputeAABB(&box, xf, child);
            const double x0 = std::floor(box.lowerBound.x / stride),
                         x1 = std::floor(box.upperBound.x / stride);
            const double y0 = std::floor(box.lowerBound.y / stride),
                         y1 = std::floor(box.upperBound.y / stride);
            // The grid is bounded before it is walked: a huge shape is refused, not filled for ever.
            if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1) ||
                (x1 - x0 + 1) * (y1 - y0 + 1) > 4.0 * kPtParticleCap)
                return nullptr;
            for (double gy = y0; gy <= y1; ++gy)
                for (double gx = x0; gx <= x1; ++gx) {
                    const b2Vec2 p(static_cast<float>(gx * stride), static_cast<float>(gy * stride));
                    if (!def.shape->TestPoint(xf, p)) continue;
                    if (static_cast<int32_t>(points.size()) >= room) return nullptr;
                    points.push_back(p);
                }
        }
    }
    auto owned = std::unique_ptr<PtGroup>(new PtGroup(this));
    PtGroup* g = owned.get();
    g->groupFlags = def.groupFlags;
    g->userData = def.userData;
    g->strength = def.strength;
    g->destroyAutomatically = def.destroyAutomatically;
    g->transform_ = xf;
    g->first_ = GetParticleCount();
    g->count_ = static_cast<int32_t>(points.size());
    for (const b2Vec2& p : points) {
        PtParticleDef pd;
        pd.flags = def.flags;
        pd.position = p;
        pd.velocity = def.linearVelocity + b2Cross(def.angularVelocity, p - def.position);
        pd.colour = def.colour;
        pd.userData = def.userData;
        Append(pd, g);
    }
    groups_.push_back(std::move(owned));
    return g;
}

void PtSystem::Reorder(const std::vector<int32_t>& order) {
    auto apply = [&](auto& v) {
        auto copy = v;
        v.resize(order.size());
        for (size_t i = 0; i < order.size(); ++i) v[i] = copy[order[i]];
    };
    apply(flags_);
    apply(position_);
    apply(velocity_);
    apply(colour_);
    apply(userData_);
    apply(group_);
    RecountGroups();
}

void PtSystem::RecountGroups() {
    for (auto& g : groups_) g->count_ = 0;
    for (int32_t i = GetParticleCount() - 1; i >= 0; --i)
        if (PtGroup* g = group_[i]) {
            g->first_ = i;
            ++g->count_;
        }
}

void PtSystem::JoinParticleGroups(PtGroup* a, PtGroup* b) {
    if (locked_ || !a || !b || a == b) return;
    std::vector<int32_t> order;
    order.reserve(flags_.size());
    for (int32_t i = 0; i < GetParticleCount(); ++i) {
        if (group_[i] == b) continue;
        order.push_back(i);
        if (group_[i] == a && i == a->first_ + a->count_ - 1)
            for (int32_t j = b->first_; j < b->first_ + b->count_; ++j) order.push_back(j);
    }
    // An empty a still takes b's particles, at the end.
    if (a->count_ == 0)
        for (int32_t j = b->first_; j < b->first_ + b->count_; ++j) order.push_back(j);
    for (int32_t j = b->first_; j < b->first_ + b->count_; ++j) group_[j] = a;
    Reorder(order);
    for (size_t i = 0; i < groups_.size(); ++i)
        if (groups_[i].get() == b) {
            groups_.erase(groups_.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
}

void PtSystem::DestroyParticlesInGroup(PtGroup* group) {
    if (!group) return;
    for (int32_t i = group->first_; i < group->first_ + group->count_; ++i) flags_[i] |= kPtZombie;
}

void PtSystem::RemoveZombies() {
    std::vector<int32_t> order;
    order.reserve(flags_.size());
    for (int32_t i = 0; i < GetParticleCount(); ++i)
        if (!(flags_[i] & kPtZombie)) order.push_back(i);
    if (order.size() != flags_.size()) Reorder(order);
    ReleaseEmptyGroups();
}

void PtSystem::ReleaseEmptyGroups() {
    for (size_t i = 0; i < groups_.size();) {
        PtGroup* g = groups_[i].get();
        if (g->count_ == 0 && g->destroyAutomatically) {
            if (onGroupReleased) onGroupReleased(g);
            groups_.erase(groups_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void PtSystem::NeighbourForces(float dt) {
    const int32_t n = GetParticleCount();
    const float d = 2 * radius_;
    std::unordered_map<uint64_t, std::vector<int32_t>> cells;
    cells.reserve(static_cast<size_t>(n));
    auto cellOf = [&](b2Vec2 p) { return std::make_pair(CellCoord(p.x, d), CellCoord(p.y, d)); };
    for (int32_t i = 0; i < n; ++i) {
        const auto c = cellOf(position_[i]);
        cells[CellKey(c.first, c.second)].push_back(i);
    }
    std::vector<b2Vec2> dv(static_cast<size_t>(n), b2Vec2(0, 0));
    for (int32_t i = 0; i < n; ++i) {
        const auto c = cellOf(position_[i]);
        for (int32_t oy = -1; oy <= 1; ++oy)
            for (int32_t ox = -1; ox <= 1; ++ox) {
                auto it = cells.find(CellKey(c.first + ox, c.second + oy));
                if (it == cells.end()) continue;
                for (int32_t j : it->second) {
                    if (j <= i) continue;
                    b2Vec2 delta = position_[j] - position_[i];
                    const float dist = delta.Length();
                    // Also skips broken positions, so they cannot spread to their neighbours.
                    if (!(dist < d)) continue;
                    const b2Vec2 normal = dist > b2_epsilon ? (1.0f / dist) * delta : b2Vec2(0, 1);
                    const float overlap = 1 - dist / d;
                    // Pressure: pairs closer than a diameter push apart along their line.
                    b2Vec2 push = (kPressure * overlap * d / dt) * normal;
                    const uint32_t fl = flags_[i] | flags_[j];
                    if ((fl & kPtViscous) && !(fl & kPtPowder))
                        push -= (kViscosity * overlap) * (velocity_[j] - velocity_[i]);
                    if (fl & (kPtTensile | kPtSpring | kPtElastic))
                        push -= (kTensile * overlap * (1 - overlap) * d / dt) * normal;
                    dv[i] -= 0.5f * push;
                    dv[j] += 0.5f * push;
                }
            }
    }
    for (int32_t i = 0; i < n; ++i) velocity_[i] += dv[i];
}

void PtSystem::RigidGroups(float dt) {
    for (auto& owned : groups_) {
        PtGroup* g = owned.get();
        if (!(g->groupFlags & kPtRigidGroup) || g->count_ == 0) continue;
        const b2Vec2 c = g->GetCenter(), v = g->GetLinearVelocity();
        const float w = g->GetAngularVelocity();
        for (int32_t i = g->first_; i < g->first_ + g->count_; ++i)
            velocity_[i] = v + b2Cross(w, position_[i] - c);
        g->transform_.p += dt * v;
        g->transform_.q = b2Rot(g->transform_.q.GetAngle() + dt * w);
    }
}

void PtSystem::CollideWithFixtures() {
    if (!world_) return;
    struct Query : b2QueryCallback {
        std::vector<b2Fixture*> found;
        bool ReportFixture(b2Fixture* f) override {
            found.push_back(f);
            return true;
        }
    } query;
    b2CircleShape circle;
    circle.m_radius = radius_;
    const b2Transform particleXf(b2Vec2(0, 0), b2Rot(0));
    for (int32_t i = 0; i < GetParticleCount(); ++i) {
        if ((flags_[i] & kPtWall) || !Finite(position_[i])) continue;
        b2AABB box;
        box.lowerBound = position_[i] - b2Vec2(radius_, radius_);
        box.upperBound = position_[i] + b2Vec2(radius_, radius_);
        query.found.clear();
        world_->QueryAABB(&query, box);
        for (b2Fixture* f : query.found) {
            if (f->IsSensor()) continue;
            const b2Transform& xf = f->GetBody()->GetTransform();
            b2Transform pxf(position_[i], b2Rot(0));
            const b2Shape* shape = f->GetShape();
            for (int32_t child = 0; child < shape->GetChildCount(); ++child) {
                b2Manifold m;
                m.pointCount = 0;
                switch (shape->GetType()) {
                    case b2Shape::e_circle:
                        b2CollideCircles(&m, static_cast<const b2CircleShape*>(shape), xf, &circle, pxf);
                        break;
                    case b2Shape::e_polygon:
                        b2CollidePolygonAndCircle(&m, static_cast<const b2PolygonShape*>(shape), xf, &circle,
                                                  pxf);
                        break;
                    case b2Shape::e_edge:
                        b2CollideEdgeAndCircle(&m, static_cast<const b2EdgeShape*>(shape), xf, &circle, pxf);
                        break;
                    case b2Shape::e_chain: {
                        b2EdgeShape edge;
                        static_cast<const b2ChainShape*>(shape)->GetChildEdge(&edge, child);
                        b2CollideEdgeAndCircle(&m, &edge, xf, &circle, pxf);
                        break;
                    }
                    default:
                        break;
                }
                if (m.pointCount == 0) continue;
                b2WorldManifold wm;
                wm.Initialize(&m, xf, shape->m_radius, pxf, radius_);
                if (wm.separations[0] >= 0) continue;
                // Out along the contact normal (fixture to particle), and no speed left into it.
                position_[i] -= wm.separations[0] * wm.normal;
                pxf.p = position_[i];
                const b2Vec2 bodyV = f->GetBody()->GetLinearVelocityFromWorldPoint(position_[i]);
                const float vn = b2Dot(velocity_[i] - bodyV, wm.normal);
                if (vn < 0) velocity_[i] -= vn * wm.normal;
            }
        }
    }
}

void PtSystem::Step(float dt) {
    if (locked_) return;
    RemoveZombies();
    if (!(dt > 0) || GetParticleCount() == 0) return;
    locked_ = true;
    const b2Vec2 gravity = world_ ? world_->GetGravity() : b2Vec2(0, 0);
    const float keep = 1.0f / (1.0f + dt * std::max(0.0f, damping_));
    for (int32_t i = 0; i < GetParticleCount(); ++i) {
        if (flags_[i] & kPtWall) {
            velocity_[i].SetZero();
            continue;
        }
        velocity_[i] = keep * (velocity_[i] + (dt * gravityScale_) * gravity);
    }
    NeighbourForces(dt);
    RigidGroups(dt);
    for (int32_t i = 0; i < GetParticleCount(); ++i) {
        if (flags_[i] & kPtWall) velocity_[i].SetZero();
        position_[i] += dt * velocity_[i];
    }
    CollideWithFixtures();
    locked_ = false;
}
