#include "platform/particles/particles.h"

#include <box2d/b2_body.h>
#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cmath>

namespace {

// Strengths of the particle behaviours. Those marked "x critical speed" are fractions of one
// diameter per sub-step; the others are shares of a velocity difference per sub-step.
constexpr float kPressure = 0.05f;      // x critical speed, per unit of crowding above kMinWeight
constexpr float kMinWeight = 0.5f;      // crowding at which pressure starts
constexpr float kViscosity = 0.5f;      // share of the way to the neighbours' mean velocity
constexpr float kGrainFriction = 0.5f;  // share of the sliding speed of touching powder grains taken away
constexpr float kPowder = 0.5f;         // x critical speed, by weight above kPowderWeight
constexpr float kPowderWeight = 0.5f;   // powder grains closer than half a diameter push off
constexpr float kTensile = 0.3f;        // x critical speed, by weight short of kFillWeight
constexpr float kFillWeight = 0.25f;    // the weight of neighbours at the fill spacing
constexpr float kEjection = 0.5f;       // x critical speed, other groups pushed out of solid ones
constexpr float kSpring = 0.25f;        // share of a spring's stretch undone per sub-step
constexpr float kElastic = 0.25f;       // share of the way back to the shape per sub-step
constexpr int32_t kColourMixing = 64;   // 256ths of the colour difference exchanged per step
constexpr float kPushOut = 0.5f;        // share of a particle's overlap with a fixture undone per sub-step
constexpr float kGravityShare = 0.02f;  // at most this share of a diameter gained from gravity per sub-step
constexpr int32_t kMaxSubSteps = 4;
constexpr int32_t kBodyPasses = 3;
constexpr float kWallReach = 0.75f;   // diameters: how near a wall particle others may come
constexpr float kSpringReach = 1.1f;  // diameters: group neighbours joined by springs (diagonals too)
constexpr size_t kMaxCellVisits = 32;

// A grid coordinate that is always a valid integer: far-away or broken positions share edge cells
// instead of overflowing the conversion.
int32_t CellCoord(float v, float size) {
    const double c = std::floor(static_cast<double>(v) / size);
    return std::isfinite(c) ? static_cast<int32_t>(std::clamp(c, -1e9, 1e9)) : 0;
}

uint64_t CellKey(int32_t x, int32_t y) {
    // Offset so that the keys sort row by row, then column by column, negatives first.
    return (static_cast<uint64_t>(static_cast<uint32_t>(y) ^ 0x80000000u) << 32) |
           (static_cast<uint32_t>(x) ^ 0x80000000u);
}

bool Finite(b2Vec2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

float Cross(b2Vec2 a, b2Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

// Calls fn(i, j, delta from i to j, distance) once for every pair of the listed particles closer
// than reach, in an order fixed by their places and indices. cells is scratch.
template <typename Fn>
void ForEachPairWithin(const std::vector<b2Vec2>& position, const std::vector<int32_t>* only, int32_t n,
                       float reach, std::vector<std::pair<uint64_t, int32_t>>& cells, Fn fn) {
    cells.clear();
    for (int32_t k = 0; k < n; ++k) {
        const int32_t i = only ? (*only)[k] : k;
        const b2Vec2 p = position[i];
        if (!Finite(p)) continue;
        cells.emplace_back(CellKey(CellCoord(p.x, reach), CellCoord(p.y, reach)), i);
    }
    std::sort(cells.begin(), cells.end());
    const float reach2 = reach * reach;
    auto visit = [&](size_t from, size_t to, int32_t i) {
        // A cell holds two or so particles at the fill spacing; one packed far beyond that (particles
        // made on one spot) is looked at only so far, so that the search stays linear.
        to = std::min(to, from + kMaxCellVisits);
        for (size_t k = from; k < to; ++k) {
            const int32_t j = cells[k].second;
            const b2Vec2 delta = position[j] - position[i];
            const float d2 = delta.LengthSquared();
            if (d2 < reach2) fn(i, j, delta, std::sqrt(d2));
        }
    };
    auto range = [&](uint64_t key) {
        const auto lo = std::lower_bound(cells.begin(), cells.end(), std::make_pair(key, INT32_MIN));
        const auto hi = std::upper_bound(lo, cells.end(), std::make_pair(key, INT32_MAX));
        return std::make_pair(static_cast<size_t>(lo - cells.begin()),
                              static_cast<size_t>(hi - cells.begin()));
    };
    size_t end = 0;  // the end of the current cell's run
    for (size_t k = 0; k < cells.size(); ++k) {
        const uint64_t key = cells[k].first;
        if (k >= end) {
            end = k + 1;
            while (end < cells.size() && cells[end].first == key) ++end;
        }
        const int32_t i = cells[k].second;
        const auto cx = static_cast<int32_t>(static_cast<uint32_t>(key) ^ 0x80000000u);
        const auto cy = static_cast<int32_t>(static_cast<uint32_t>(key >> 32) ^ 0x80000000u);
        // The rest of this cell, then the half of the neighbourhood not yet visited from there.
        visit(k + 1, end, i);
        const int32_t next[4][2] = {{1, 0}, {-1, 1}, {0, 1}, {1, 1}};
        for (const auto& o : next) {
            const auto r = range(CellKey(cx + o[0], cy + o[1]));
            visit(r.first, r.second, i);
        }
    }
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

// ---- the system: particles and groups -----------------------------------------------------------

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

void PtSystem::SetDensity(float density) {
    // The mass divides the exchange with bodies: it stays above zero.
    if (std::isfinite(density) && density > 0) density_ = density;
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
    rest_.emplace_back(0, 0);
    const PtColour& c = def.colour;
    if (c.r || c.g || c.b || c.a) hasColours_ = true;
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
    SetRestShape(g);
    if (def.flags & kPtSpring) MakeSprings(g);
    return g;
}

void PtSystem::SetRestShape(PtGroup* g) {
    const b2Vec2 c = g->GetCenter();
    for (int32_t i = g->first_; i < g->first_ + g->count_; ++i) rest_[i] = position_[i] - c;
    g->restOrigin_ = g->transform_.p - c;
    g->restAngle_ = g->transform_.q.GetAngle();
}

void PtSystem::RecentreRestShapes() {
    // A group that lost particles keeps its shape about the centre of those left.
    for (auto& owned : groups_) {
        PtGroup* g = owned.get();
        if (g->count_ == 0) continue;
        b2Vec2 mean(0, 0);
        for (int32_t i = g->first_; i < g->first_ + g->count_; ++i) mean += rest_[i];
        mean *= 1.0f / static_cast<float>(g->count_);
        for (int32_t i = g->first_; i < g->first_ + g->count_; ++i) rest_[i] -= mean;
        g->restOrigin_ -= mean;
    }
}

b2Transform PtSystem::FitRestShape(const PtGroup* g, float dt) const {
    b2Vec2 c(0, 0);
    for (int32_t i = g->first_; i < g->first_ + g->count_; ++i) c += position_[i] + dt * velocity_[i];
    c *= 1.0f / static_cast<float>(g->count_);
    float dot = 0, cross = 0;
    for (int32_t i = g->first_; i < g->first_ + g->count_; ++i) {
        const b2Vec2 q = position_[i] + dt * velocity_[i] - c;
        dot += b2Dot(rest_[i], q);
        cross += Cross(rest_[i], q);
    }
    return b2Transform(c, b2Rot(std::atan2(cross, dot)));
}

void PtSystem::MakeSprings(PtGroup* g) {
    std::vector<int32_t> members;
    for (int32_t i = g->first_; i < g->first_ + g->count_; ++i)
        if (flags_[i] & kPtSpring) members.push_back(i);
    ForEachPairWithin(position_, &members, static_cast<int32_t>(members.size()), kSpringReach * 2 * radius_,
                      cells_, [&](int32_t i, int32_t j, b2Vec2, float dist) {
                          springs_.push_back(Spring{std::min(i, j), std::max(i, j), dist});
                      });
}

void PtSystem::Reorder(const std::vector<int32_t>& order) {
    auto apply = [&](auto& v) {
        auto copy = v;
        v.resize(order.size());
        for (size_t i = 0; i < order.size(); ++i) v[i] = copy[order[i]];
    };
    std::vector<int32_t> moved(flags_.size(), -1);
    for (size_t i = 0; i < order.size(); ++i) moved[order[i]] = static_cast<int32_t>(i);
    apply(flags_);
    apply(position_);
    apply(velocity_);
    apply(colour_);
    apply(userData_);
    apply(group_);
    apply(rest_);
    // Springs follow their particles and go with either end.
    size_t kept = 0;
    for (const Spring& s : springs_) {
        const int32_t a = moved[s.a], b = moved[s.b];
        if (a >= 0 && b >= 0) springs_[kept++] = Spring{a, b, s.rest};
    }
    springs_.resize(kept);
    RecountGroups();
    RecentreRestShapes();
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
    SetRestShape(a);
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

// ---- the solver ---------------------------------------------------------------------------------

void PtSystem::FindContacts() {
    contacts_.clear();
    const float d = 2 * radius_;
    ForEachPairWithin(position_, nullptr, GetParticleCount(), d, cells_,
                      [&](int32_t i, int32_t j, b2Vec2 delta, float dist) {
                          const b2Vec2 normal = dist > b2_epsilon ? (1.0f / dist) * delta : b2Vec2(0, 1);
                          contacts_.push_back(Contact{i, j, 1 - dist / d, normal});
                      });
}

void PtSystem::FindFixtureCandidates(float dt) {
    candidates_.clear();
    if (!world_) return;
    struct Query : b2QueryCallback {
        std::vector<b2Fixture*> found;
        bool ReportFixture(b2Fixture* f) override {
            if (!f->IsSensor()) found.push_back(f);
            return true;
        }
    } query;
    for (int32_t i = 0; i < GetParticleCount(); ++i) {
        const b2Vec2 p = position_[i];
        if ((flags_[i] & kPtWall) || !Finite(p) || !Finite(velocity_[i])) continue;
        // Far enough for the whole step's travel, the particle's radius and a margin.
        const float reach = 2 * radius_ + velocity_[i].Length() * dt;
        if (!std::isfinite(reach) || std::fabs(p.x) > 1e15f || std::fabs(p.y) > 1e15f) continue;
        b2AABB box;
        box.lowerBound = p - b2Vec2(reach, reach);
        box.upperBound = p + b2Vec2(reach, reach);
        query.found.clear();
        world_->QueryAABB(&query, box);
        for (b2Fixture* f : query.found) candidates_.emplace_back(i, f);
    }
}

void PtSystem::FindBodyContacts(float dt) {
    bodyContacts_.clear();
    for (const auto& [i, f] : candidates_) {
        const b2Vec2 p = position_[i];
        // Looked for this far out: the contact holds the particle off before it arrives.
        b2CircleShape probe;
        probe.m_radius = 1.5f * radius_ + velocity_[i].Length() * dt;
        const b2Transform pxf(p, b2Rot(0));
        const b2Transform& xf = f->GetBody()->GetTransform();
        const b2Shape* shape = f->GetShape();
        for (int32_t child = 0; child < shape->GetChildCount(); ++child) {
            b2Manifold m;
            m.pointCount = 0;
            switch (shape->GetType()) {
                case b2Shape::e_circle:
                    b2CollideCircles(&m, static_cast<const b2CircleShape*>(shape), xf, &probe, pxf);
                    break;
                case b2Shape::e_polygon:
                    b2CollidePolygonAndCircle(&m, static_cast<const b2PolygonShape*>(shape), xf, &probe, pxf);
                    break;
                case b2Shape::e_edge: {
                    b2EdgeShape edge = *static_cast<const b2EdgeShape*>(shape);
                    edge.m_oneSided = false;
                    b2CollideEdgeAndCircle(&m, &edge, xf, &probe, pxf);
                    break;
                }
                case b2Shape::e_chain: {
                    b2EdgeShape edge;
                    static_cast<const b2ChainShape*>(shape)->GetChildEdge(&edge, child);
                    edge.m_oneSided = false;
                    b2CollideEdgeAndCircle(&m, &edge, xf, &probe, pxf);
                    break;
                }
                default:
                    break;
            }
            if (m.pointCount == 0) continue;
            b2WorldManifold wm;
            wm.Initialize(&m, xf, shape->m_radius, pxf, probe.m_radius);
            const float distance = wm.separations[0] + probe.m_radius;
            if (!std::isfinite(distance)) continue;
            bodyContacts_.push_back(BodyContact{i, f, distance, wm.normal, p - distance * wm.normal});
        }
    }
    // Fixtures that never move come last, so they have the final say over a particle caught between
    // one of them and a moving body.
    std::stable_partition(bodyContacts_.begin(), bodyContacts_.end(), [](const BodyContact& c) {
        return c.fixture->GetBody()->GetType() == b2_dynamicBody;
    });
}

void PtSystem::Pressure(float dt) {
    const int32_t n = GetParticleCount();
    weight_.assign(static_cast<size_t>(n), 0.0f);
    for (const Contact& c : contacts_) {
        weight_[c.a] += c.weight;
        weight_[c.b] += c.weight;
    }
    pressure_.resize(static_cast<size_t>(n));
    const float critical = 2 * radius_ / dt;
    for (int32_t i = 0; i < n; ++i)
        pressure_[i] =
            (flags_[i] & kPtPowder) ? 0.0f : kPressure * critical * std::max(0.0f, weight_[i] - kMinWeight);
    for (const Contact& c : contacts_) {
        const b2Vec2 push = ((pressure_[c.a] + pressure_[c.b]) * c.weight) * c.normal;
        velocity_[c.a] -= push;
        velocity_[c.b] += push;
    }
}

void PtSystem::Damping() {
    for (const Contact& c : contacts_) {
        const float vn = b2Dot(velocity_[c.b] - velocity_[c.a], c.normal);
        if (vn >= 0) continue;
        const b2Vec2 f = (std::min(std::max(0.0f, damping_) * c.weight, 0.5f) * vn) * c.normal;
        velocity_[c.a] += f;
        velocity_[c.b] -= f;
    }
}

void PtSystem::Viscosity() {
    // Each viscous particle moves towards the weighted mean velocity of its neighbours, all from the
    // velocities as they were: a blend, so it can never add speed however crowded the particle is.
    const int32_t n = GetParticleCount();
    viscousSum_.assign(static_cast<size_t>(n), b2Vec2(0, 0));
    viscousWeight_.assign(static_cast<size_t>(n), 0.0f);
    bool any = false;
    for (const Contact& c : contacts_) {
        if (!((flags_[c.a] | flags_[c.b]) & kPtViscous)) continue;
        any = true;
        const b2Vec2 dv = velocity_[c.b] - velocity_[c.a];
        viscousSum_[c.a] += c.weight * dv;
        viscousSum_[c.b] -= c.weight * dv;
        viscousWeight_[c.a] += c.weight;
        viscousWeight_[c.b] += c.weight;
    }
    if (!any) return;
    for (int32_t i = 0; i < n; ++i)
        if (viscousWeight_[i] > 0)
            velocity_[i] += (kViscosity / std::max(1.0f, viscousWeight_[i])) * viscousSum_[i];
}

void PtSystem::Powder(float dt) {
    const float critical = 2 * radius_ / dt;
    for (const Contact& c : contacts_) {
        if (!((flags_[c.a] | flags_[c.b]) & kPtPowder)) continue;
        // Grains do not slide freely over one another: that is what lets them heap.
        const b2Vec2 relative = velocity_[c.b] - velocity_[c.a];
        const b2Vec2 slide = relative - b2Dot(relative, c.normal) * c.normal;
        const b2Vec2 grip = (0.5f * kGrainFriction * c.weight) * slide;
        velocity_[c.a] += grip;
        velocity_[c.b] -= grip;
        if (c.weight <= kPowderWeight) continue;
        const b2Vec2 push = (kPowder * critical * (c.weight - kPowderWeight)) * c.normal;
        velocity_[c.a] -= push;
        velocity_[c.b] += push;
    }
}

void PtSystem::Tension(float dt) {
    const float critical = 2 * radius_ / dt;
    for (const Contact& c : contacts_) {
        if (!((flags_[c.a] | flags_[c.b]) & kPtTensile)) continue;
        // Only neighbours farther apart than the fill spacing are drawn in, so that the pull gathers
        // a drop without crushing it.
        const float apart = kFillWeight - c.weight;
        if (apart <= 0) continue;
        const b2Vec2 pull = (kTensile * critical * apart) * c.normal;
        velocity_[c.a] += pull;
        velocity_[c.b] -= pull;
    }
}

void PtSystem::SolidEjection(float dt) {
    const float critical = 2 * radius_ / dt;
    for (const Contact& c : contacts_) {
        const PtGroup* ga = group_[c.a];
        const PtGroup* gb = group_[c.b];
        if (ga == gb) continue;
        const bool solid =
            (ga && (ga->groupFlags & kPtSolidGroup)) || (gb && (gb->groupFlags & kPtSolidGroup));
        if (!solid) continue;
        const b2Vec2 push = (kEjection * critical * c.weight) * c.normal;
        velocity_[c.a] -= push;
        velocity_[c.b] += push;
    }
}

void PtSystem::Springs(float dt) {
    for (const Spring& s : springs_) {
        if (!((flags_[s.a] | flags_[s.b]) & kPtSpring)) continue;
        // Where the ends are heading, so a stiff spring does not overshoot.
        const b2Vec2 delta = position_[s.b] + dt * velocity_[s.b] - position_[s.a] - dt * velocity_[s.a];
        const float dist = delta.Length();
        if (!(dist > b2_epsilon) || !std::isfinite(dist)) continue;
        const PtGroup* g = group_[s.a];
        const float strength = g ? std::clamp(g->strength, 0.0f, 1.0f) : 1.0f;
        const b2Vec2 f = (0.5f * kSpring * strength * (dist - s.rest) / dt / dist) * delta;
        velocity_[s.a] += f;
        velocity_[s.b] -= f;
    }
}

void PtSystem::Elastic(float dt) {
    for (auto& owned : groups_) {
        PtGroup* g = owned.get();
        bool any = false;
        for (int32_t i = g->first_; i < g->first_ + g->count_ && !any; ++i)
            any = (flags_[i] & kPtElastic) != 0;
        if (!any) continue;
        const b2Transform fit = FitRestShape(g, dt);
        const float strength = std::clamp(g->strength, 0.0f, 1.0f);
        for (int32_t i = g->first_; i < g->first_ + g->count_; ++i) {
            if (!(flags_[i] & kPtElastic)) continue;
            const b2Vec2 goal = b2Mul(fit, rest_[i]);
            const b2Vec2 heading = position_[i] + dt * velocity_[i];
            const b2Vec2 dv = (kElastic * strength / dt) * (goal - heading);
            if (Finite(dv)) velocity_[i] += dv;
        }
    }
}

void PtSystem::ColourMixing() {
    for (const Contact& c : contacts_) {
        if (!(flags_[c.a] & flags_[c.b] & kPtColourMixing)) continue;
        uint8_t* a[4] = {&colour_[c.a].r, &colour_[c.a].g, &colour_[c.a].b, &colour_[c.a].a};
        uint8_t* b[4] = {&colour_[c.b].r, &colour_[c.b].g, &colour_[c.b].b, &colour_[c.b].a};
        for (int k = 0; k < 4; ++k) {
            const int32_t delta =
                (static_cast<int32_t>(*b[k]) - static_cast<int32_t>(*a[k])) * kColourMixing / 256;
            *a[k] = static_cast<uint8_t>(*a[k] + delta);
            *b[k] = static_cast<uint8_t>(*b[k] - delta);
        }
    }
}

void PtSystem::RigidGroups(float dt) {
    // Each particle goes where the best fit of the group's rest shape puts it: the group keeps its
    // shape and shares whatever pushed any of its particles.
    for (auto& owned : groups_) {
        PtGroup* g = owned.get();
        if (!(g->groupFlags & kPtRigidGroup) || g->count_ == 0) continue;
        const b2Transform fit = FitRestShape(g, dt);
        if (!Finite(fit.p) || !std::isfinite(fit.q.s) || !std::isfinite(fit.q.c)) continue;
        for (int32_t i = g->first_; i < g->first_ + g->count_; ++i)
            velocity_[i] = (1.0f / dt) * (b2Mul(fit, rest_[i]) - position_[i]);
        g->transform_.p = b2Mul(fit, g->restOrigin_);
        g->transform_.q = b2Rot(g->restAngle_ + fit.q.GetAngle());
    }
}

void PtSystem::BodyConstraints(float dt) {
    const float massInv = 1.0f / ParticleMass();
    // A few passes: a particle pressed between bodies passes the push on from one to the other.
    for (int32_t pass = 0; pass < kBodyPasses; ++pass)
        for (const BodyContact& c : bodyContacts_) {
            b2Body* body = c.fixture->GetBody();
            b2Vec2& v = velocity_[c.index];
            const b2Vec2 relative = v - body->GetLinearVelocityFromWorldPoint(c.point);
            const float vn = b2Dot(relative, c.normal);
            // Hold the particle's edge at the fixture's surface: approach no further, and get out
            // (partly each sub-step) when already inside.
            const float gap = c.distance - radius_;
            const float target = gap < 0 ? -kPushOut * gap / dt : -gap / dt;
            if (vn >= target) continue;
            const bool moves = body->GetType() == b2_dynamicBody;
            float bodyInv = 0, bodyInvI = 0;
            b2Vec2 arm(0, 0);
            if (moves) {
                const float mass = body->GetMass();
                const float inertia = body->GetInertia() - mass * body->GetLocalCenter().LengthSquared();
                bodyInv = mass > 0 ? 1.0f / mass : 0.0f;
                bodyInvI = inertia > 0 ? 1.0f / inertia : 0.0f;
                arm = c.point - body->GetWorldCenter();
            }
            const float rn = Cross(arm, c.normal);
            const float impulse = (target - vn) / (massInv + bodyInv + bodyInvI * rn * rn);
            v += (impulse * massInv) * c.normal;
            b2Vec2 total = impulse * c.normal;
            // Friction along the surface, at most the fixture's share of the push.
            b2Vec2 tangent = relative - vn * c.normal;
            const float vt = tangent.Normalize();
            if (vt > b2_epsilon) {
                const float rt = Cross(arm, tangent);
                const float free = vt / (massInv + bodyInv + bodyInvI * rt * rt);
                // Viscous particles cling to what they touch; others slide with the fixture's friction.
                const float friction =
                    (flags_[c.index] & kPtViscous)
                        ? 0.5f * free
                        : std::min(free, std::max(0.0f, c.fixture->GetFriction()) * impulse);
                v -= (friction * massInv) * tangent;
                total -= friction * tangent;
            }
            if (moves && Finite(total)) body->ApplyLinearImpulse(-total, c.point, true);
        }
}

void PtSystem::WallConstraints(float dt) {
    // Wall particles are fixed and hard: another particle comes no nearer than the fill spacing,
    // and one already nearer is moved out by half the difference a sub-step.
    const float reach = kWallReach * 2 * radius_;
    for (const Contact& c : contacts_) {
        const bool wallA = (flags_[c.a] & kPtWall) != 0, wallB = (flags_[c.b] & kPtWall) != 0;
        if (wallA == wallB) continue;
        const int32_t moving = wallA ? c.b : c.a;
        const b2Vec2 away = wallA ? c.normal : -c.normal;
        const float distance = (1 - c.weight) * 2 * radius_;
        const float gap = distance - reach;
        const float target = gap < 0 ? -kPushOut * gap / dt : -gap / dt;
        const float vn = b2Dot(velocity_[moving], away);
        if (vn < target) velocity_[moving] += (target - vn) * away;
    }
}

void PtSystem::LimitVelocity(float dt) {
    // At most one diameter a sub-step: contacts are found one diameter around.
    const float limit = 2 * radius_ / dt;
    const float limit2 = limit * limit;
    for (b2Vec2& v : velocity_) {
        const float s2 = v.LengthSquared();
        if (s2 > limit2)
            v *= limit / std::sqrt(s2);
        else if (!std::isfinite(s2))
            v.SetZero();
    }
}

void PtSystem::SubStep(float dt) {
    const b2Vec2 gravity = world_ ? world_->GetGravity() : b2Vec2(0, 0);
    const b2Vec2 fall = (dt * gravityScale_) * gravity;
    const int32_t n = GetParticleCount();
    for (int32_t i = 0; i < n; ++i)
        if (!(flags_[i] & kPtWall)) velocity_[i] += fall;
    FindContacts();
    FindBodyContacts(dt);
    Pressure(dt);
    Damping();
    Viscosity();
    Powder(dt);
    Tension(dt);
    SolidEjection(dt);
    Springs(dt);
    Elastic(dt);
    LimitVelocity(dt);
    WallConstraints(dt);
    BodyConstraints(dt);
    RigidGroups(dt);
    for (int32_t i = 0; i < n; ++i) {
        if (flags_[i] & kPtWall) velocity_[i].SetZero();
        position_[i] += dt * velocity_[i];
    }
}

void PtSystem::Step(float dt) {
    if (locked_) return;
    RemoveZombies();
    if (!(dt > 0) || !std::isfinite(dt) || GetParticleCount() == 0) return;
    locked_ = true;
    // Enough sub-steps that gravity adds only a small share of a diameter in each.
    const float g = world_ ? world_->GetGravity().Length() * std::fabs(gravityScale_) : 0.0f;
    const float ratio = g * dt * dt / (kGravityShare * 2 * radius_);
    const int32_t steps = std::isfinite(ratio)
                              ? std::clamp(static_cast<int32_t>(std::ceil(std::sqrt(ratio))), 1, kMaxSubSteps)
                              : 1;
    const float h = dt / static_cast<float>(steps);
    FindFixtureCandidates(dt);
    for (int32_t k = 0; k < steps; ++k) SubStep(h);
    ColourMixing();
    locked_ = false;
}
