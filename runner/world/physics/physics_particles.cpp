// Particles and particle groups of a world: unit conversions between the scripts' pixels and
// degrees and the particle system's metres and radians, the group table, buffer export and drawing.
#include "runner/world/physics/physics_particles.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/world/physics/physics_world.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// Vertices per batch: the batcher's maximum rounded down to whole quads.
constexpr int32_t kBatchVerts = 16380;

PtColour ColourBytes(uint32_t colour, float alpha) {
    // Alpha outside 0 to 1 (or not a number) would make the byte conversion undefined.
    const float a = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 0.0f;
    return PtColour{static_cast<uint8_t>(colour & 0xFF), static_cast<uint8_t>((colour >> 8) & 0xFF),
                    static_cast<uint8_t>((colour >> 16) & 0xFF), static_cast<uint8_t>(a * 255)};
}

void WriteValue(IBuffer* buffer, BufferDataType type, double value) {
    RValue v;
    ConstructValueReal(&v, value);
    buffer->Write(type, &v);
}

}  // namespace

void CPhysicsWorld::InitParticles() {
    particles_ = std::make_unique<PhysicsParticleState>(world_.get());
    PhysicsParticleState* state = particles_.get();
    // A group released by the system (all its particles gone) leaves the table at once, so no
    // script index can reach it afterwards.
    state->system.onGroupReleased = [state](PtGroup* g) {
        for (PtGroup*& entry : state->table)
            if (entry == g) entry = nullptr;
    };
}

void CPhysicsWorld::DestroyParticles() {
    if (!particles_) return;
    std::fill(particles_->table.begin(), particles_->table.end(), nullptr);
    particles_.reset();
}

void CPhysicsWorld::StepParticles(float dt) {
    particles_->system.Step(dt);
}

namespace {

PtGroup* Entry(const PhysicsParticleState& s, int32_t group) {
    return group >= 0 && group < static_cast<int32_t>(s.table.size()) ? s.table[group] : nullptr;
}

}  // namespace

int32_t CPhysicsWorld::CreateParticle(uint32_t flags, float x, float y, float vx, float vy, uint32_t colour,
                                      float alpha, int32_t category) {
    PtParticleDef def;
    def.flags = flags;
    def.position = b2Vec2(x * scale, y * scale);
    def.velocity = b2Vec2(vx * scale, vy * scale);
    def.colour = ColourBytes(colour, alpha);
    def.userData = category;
    return particles_->system.CreateParticle(def);
}

void CPhysicsWorld::DeleteParticle(int32_t index) {
    particles_->system.DestroyParticle(index);
}

void CPhysicsWorld::DeleteParticlesInCircle(float x, float y, float radius) {
    b2CircleShape c;
    c.m_radius = std::fabs(radius * scale);
    c.m_p = b2Vec2(x * scale, y * scale);
    particles_->system.DestroyParticlesInShape(c, b2Transform(b2Vec2(0, 0), b2Rot(0)));
}

void CPhysicsWorld::DeleteParticlesInBox(float x, float y, float halfWidth, float halfHeight) {
    b2PolygonShape box;
    const b2Vec2 half(std::fabs(halfWidth * scale), std::fabs(halfHeight * scale));
    const b2Vec2 corners[4] = {b2Vec2(-half.x, -half.y), b2Vec2(half.x, -half.y), b2Vec2(half.x, half.y),
                               b2Vec2(-half.x, half.y)};
    // Through the hull builder, so a zero-size box does not reach the library's checks.
    Pt_SetPolygon(&box, corners, 4);
    particles_->system.DestroyParticlesInShape(box, b2Transform(b2Vec2(x * scale, y * scale), b2Rot(0)));
}

void CPhysicsWorld::DeleteParticlesInPolygon(const float* points, int32_t count) {
    b2Vec2 v[b2_maxPolygonVertices];
    const int32_t n = std::clamp(count, 0, static_cast<int32_t>(b2_maxPolygonVertices));
    for (int32_t i = 0; i < n; ++i) v[i] = b2Vec2(points[2 * i] * scale, points[2 * i + 1] * scale);
    b2PolygonShape shape;
    Pt_SetPolygon(&shape, v, n);
    particles_->system.DestroyParticlesInShape(shape, b2Transform(b2Vec2(0, 0), b2Rot(0)));
}

void CPhysicsWorld::SetParticleFlags(int32_t index, uint32_t flags) {
    PtSystem& s = particles_->system;
    if (index >= 0 && index < s.GetParticleCount()) s.SetFlags(index, flags);
}

void CPhysicsWorld::SetParticleCategoryFlags(int32_t category, uint32_t flags) {
    PtSystem& s = particles_->system;
    for (int32_t i = 0; i < s.GetParticleCount(); ++i)
        if (category == 0 || s.GetUserData(i) == category) s.SetFlags(i, flags);
}

void CPhysicsWorld::SetParticleGroupFlags(int32_t group, uint32_t flags) {
    if (PtGroup* g = Entry(*particles_, group)) g->groupFlags = flags;
}

uint32_t CPhysicsWorld::GetParticleGroupFlags(int32_t group) const {
    const PtGroup* g = Entry(*particles_, group);
    return g ? g->groupFlags : 0;
}

void CPhysicsWorld::BeginParticleGroup(uint32_t flags, uint32_t groupFlags, float x, float y, float angle,
                                       float vx, float vy, float angularVelocity, uint32_t colour,
                                       float alpha, float strength, int32_t category) {
    PtGroupDef& d = particles_->pending;
    d.flags = flags;
    d.groupFlags = groupFlags;
    d.position = b2Vec2(x * scale, y * scale);
    d.angle = -angle * kPi / 180.0f;
    d.linearVelocity = b2Vec2(vx * scale, vy * scale);
    d.angularVelocity = angularVelocity * kPi / 180.0f;
    d.colour = ColourBytes(colour, alpha);
    d.strength = strength;
    d.destroyAutomatically = true;
    d.userData = category;
}

void CPhysicsWorld::SetParticleGroupCircle(float radius) {
    PhysicsParticleState& s = *particles_;
    s.shapeKind = PhysicsParticleState::Shape::Circle;
    s.circle = b2CircleShape();
    s.circle.m_radius = std::fabs(radius * scale);
}

void CPhysicsWorld::SetParticleGroupBox(float halfWidth, float halfHeight) {
    PhysicsParticleState& s = *particles_;
    if (halfWidth == 0) halfWidth = 1;
    if (halfHeight == 0) halfHeight = 1;
    const float hw = std::fabs(halfWidth * scale), hh = std::fabs(halfHeight * scale);
    const b2Vec2 corners[4] = {b2Vec2(-hw, -hh), b2Vec2(hw, -hh), b2Vec2(hw, hh), b2Vec2(-hw, hh)};
    s.shapeKind = PhysicsParticleState::Shape::Box;
    Pt_SetPolygon(&s.box, corners, 4);
}

void CPhysicsWorld::SetParticleGroupPolygon() {
    particles_->shapeKind = PhysicsParticleState::Shape::Polygon;
    particles_->polygonPoints.clear();
}

void CPhysicsWorld::AddParticleGroupPoint(float x, float y) {
    PhysicsParticleState& s = *particles_;
    if (s.shapeKind != PhysicsParticleState::Shape::Polygon ||
        s.polygonPoints.size() >= static_cast<size_t>(b2_maxPolygonVertices))
        return;
    s.polygonPoints.emplace_back(x * scale, y * scale);
}

int32_t CPhysicsWorld::EndParticleGroup() {
    PhysicsParticleState& s = *particles_;
    PtGroupDef def = s.pending;
    b2PolygonShape polygon;
    switch (s.shapeKind) {
        case PhysicsParticleState::Shape::Circle:
            def.shape = &s.circle;
            break;
        case PhysicsParticleState::Shape::Box:
            def.shape = &s.box;
            break;
        case PhysicsParticleState::Shape::Polygon:
            Pt_SetPolygon(&polygon, s.polygonPoints.data(), static_cast<int32_t>(s.polygonPoints.size()));
            def.shape = &polygon;
            break;
        case PhysicsParticleState::Shape::None:
            def.shape = nullptr;
            break;
    }
    PtGroup* g = s.system.CreateParticleGroup(def);
    if (!g) return -1;
    auto free = std::find(s.table.begin(), s.table.end(), nullptr);
    if (free == s.table.end()) {
        const size_t old = s.table.size();
        s.table.resize((old + 1) * 3 / 2, nullptr);
        free = s.table.begin() + static_cast<std::ptrdiff_t>(old);
    }
    *free = g;
    return static_cast<int32_t>(free - s.table.begin());
}

void CPhysicsWorld::JoinParticleGroups(int32_t a, int32_t b) {
    PtGroup* ga = Entry(*particles_, a);
    PtGroup* gb = Entry(*particles_, b);
    if (!ga || !gb || ga == gb) return;
    particles_->system.JoinParticleGroups(ga, gb);
    particles_->table[b] = nullptr;
}

void CPhysicsWorld::DeleteParticleGroup(int32_t group) {
    PtGroup* g = Entry(*particles_, group);
    if (!g) return;
    particles_->system.DestroyParticlesInGroup(g);
    particles_->table[group] = nullptr;
}

int32_t CPhysicsWorld::GetParticleGroupCount(int32_t group) const {
    const PtGroup* g = Entry(*particles_, group);
    return g ? g->Count() : 0;
}

float CPhysicsWorld::GetParticleGroupStat(int32_t group, GroupStat stat) const {
    const PtGroup* g = Entry(*particles_, group);
    if (!g) return 0;
    switch (stat) {
        case GroupStat::Mass:
            return g->GetMass();
        case GroupStat::Inertia:
            return g->GetInertia();
        case GroupStat::CentreX:
            return g->GetCenter().x / scale;
        case GroupStat::CentreY:
            return g->GetCenter().y / scale;
        case GroupStat::VelX:
            return g->GetLinearVelocity().x / scale;
        case GroupStat::VelY:
            return g->GetLinearVelocity().y / scale;
        case GroupStat::AngVel:
            return g->GetAngularVelocity() * 180.0f / kPi;
        case GroupStat::X:
            return g->GetPosition().x / scale;
        case GroupStat::Y:
            return g->GetPosition().y / scale;
        case GroupStat::Angle:
            return g->GetAngle() * 180.0f / kPi;
    }
    return 0;
}

void CPhysicsWorld::WriteParticleData(IBuffer* buffer, uint32_t dataFlags, int32_t first,
                                      int32_t last) const {
    const PtSystem& s = particles_->system;
    const int32_t count = s.GetParticleCount();
    if (!buffer || first < 0 || first >= count || last < first || last > count) return;
    const int64_t start = g_PhysicsHooks.bufferTell ? g_PhysicsHooks.bufferTell(buffer) : 0;
    for (int32_t i = first; i < last; ++i) {
        if (dataFlags & 1) WriteValue(buffer, BUFFER_U32, s.GetFlags(i));
        if (dataFlags & 2) {
            WriteValue(buffer, BUFFER_F32, s.GetPosition(i).x / scale);
            WriteValue(buffer, BUFFER_F32, s.GetPosition(i).y / scale);
        }
        if (dataFlags & 4) {
            WriteValue(buffer, BUFFER_F32, s.GetVelocity(i).x / scale);
            WriteValue(buffer, BUFFER_F32, s.GetVelocity(i).y / scale);
        }
        if (dataFlags & 8) {
            const PtColour c = s.GetColour(i);
            WriteValue(
                buffer, BUFFER_U32,
                static_cast<double>(static_cast<uint32_t>(c.a) << 24 | static_cast<uint32_t>(c.r) << 16 |
                                    static_cast<uint32_t>(c.g) << 8 | c.b));
        }
        if (dataFlags & 16) WriteValue(buffer, BUFFER_S32, s.GetUserData(i));
    }
    if (g_PhysicsHooks.bufferSeek) g_PhysicsHooks.bufferSeek(buffer, start);
}

void CPhysicsWorld::WriteAllParticleData(IBuffer* buffer, uint32_t dataFlags) const {
    WriteParticleData(buffer, dataFlags, 0, particles_->system.GetParticleCount());
}

void CPhysicsWorld::WriteGroupParticleData(IBuffer* buffer, uint32_t dataFlags, int32_t group) const {
    if (const PtGroup* g = Entry(*particles_, group))
        WriteParticleData(buffer, dataFlags, g->First(), g->First() + g->Count());
}

void CPhysicsWorld::WriteOneParticleData(IBuffer* buffer, uint32_t dataFlags, int32_t index) const {
    WriteParticleData(buffer, dataFlags, index, index + 1);
}

namespace {

struct ParticleQuadDraw {
    const PtSystem& system;
    float scale;
    uint32_t typeMask;
    int32_t category;
    PhysicsSpriteFrame frame;

    bool Selected(int32_t i) const {
        const uint32_t f = system.GetFlags(i);
        return (f == 0 || (f & typeMask) != 0) && (category == 0 || system.GetUserData(i) == category);
    }

    // Selected particles as quads, corners from `corner` and colours from `colours`, in batches.
    template <typename Corner, typename Colours>
    void Emit(int32_t batch, Corner corner, Colours colours) const {
        std::vector<PhysicsVertex> v;
        v.reserve(static_cast<size_t>(std::min(batch, 6 * system.GetParticleCount())));
        const float us[4] = {frame.u0, frame.u1, frame.u1, frame.u0},
                    vs[4] = {frame.v0, frame.v0, frame.v1, frame.v1};
        const int order[6] = {0, 1, 2, 2, 3, 0};
        for (int32_t i = 0; i < system.GetParticleCount(); ++i) {
            if (!Selected(i)) continue;
            const b2Vec2 p = (1.0f / scale) * system.GetPosition(i);
            float xy[8];
            corner(p.x, p.y, xy);
            uint32_t col[4];
            colours(i, col);
            for (int k : order) v.push_back(PhysicsVertex{xy[2 * k], xy[2 * k + 1], us[k], vs[k], col[k]});
            if (static_cast<int32_t>(v.size()) + 6 > batch) {
                g_PhysicsHooks.drawTriangles(frame.texture, v.data(), static_cast<int32_t>(v.size()));
                v.clear();
            }
        }
        if (!v.empty()) g_PhysicsHooks.drawTriangles(frame.texture, v.data(), static_cast<int32_t>(v.size()));
    }
};

bool FrameFor(int32_t sprite, int32_t frame, PhysicsSpriteFrame* out) {
    if (!g_PhysicsHooks.spriteFrame || !g_PhysicsHooks.drawTriangles) return false;
    if (!g_PhysicsHooks.spriteFrame(sprite, frame, out) || !out->texture) return false;
    if (out->width == 0) out->width = 1;
    if (out->height == 0) out->height = 1;
    return true;
}

}  // namespace

void CPhysicsWorld::DrawParticles(uint32_t typeMask, int32_t category, int32_t sprite, int32_t frame) const {
    ParticleQuadDraw d{particles_->system, scale, typeMask, category, {}};
    if (d.system.GetParticleCount() == 0 || !FrameFor(sprite, frame, &d.frame)) return;
    const PhysicsSpriteFrame& f = d.frame;
    const bool cornerIds = g_PhysicsHooks.cornerIdMode && g_PhysicsHooks.cornerIdMode();
    d.Emit(
        kBatchVerts,
        [&](float px, float py, float* xy) {
            const float l = px + f.xOffset, t = py + f.yOffset, r = l + f.width, b = t + f.height;
            const float c[8] = {l, t, r, t, r, b, l, b};
            std::copy(c, c + 8, xy);
        },
        [&](int32_t i, uint32_t* col) {
            const PtColour c = d.system.GetColour(i);
            const uint32_t base = static_cast<uint32_t>(c.a) << 24 | static_cast<uint32_t>(c.b) << 16 |
                                  static_cast<uint32_t>(c.g) << 8 | c.r;
            for (int k = 0; k < 4; ++k) col[k] = base;
            if (cornerIds) {
                const uint32_t bits[4] = {0, 0x1, 0x10000, 0x10001};
                for (int k = 0; k < 4; ++k) col[k] = (base & ~0x10001u) | bits[k];
            }
        });
}

void CPhysicsWorld::DrawParticlesExt(uint32_t typeMask, int32_t category, int32_t sprite, int32_t frame,
                                     float xScale, float yScale, float angle, uint32_t colour,
                                     float alpha) const {
    ParticleQuadDraw d{particles_->system, scale, typeMask, category, {}};
    if (d.system.GetParticleCount() == 0 || !FrameFor(sprite, frame, &d.frame)) return;
    const PhysicsSpriteFrame& f = d.frame;
    uint32_t quad[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    if (g_PhysicsHooks.quadColours) g_PhysicsHooks.quadColours(colour, alpha, quad);
    const bool turn = std::fabs(angle) >= 0.001f;
    const float cs = std::cos(angle), sn = std::sin(angle);
    const float l = f.xOffset * xScale, r = l + f.width * xScale, t = f.yOffset * yScale,
                b = t + f.height * yScale;
    // One request for every vertex, however many.
    d.Emit(
        std::numeric_limits<int32_t>::max(),
        [&](float px, float py, float* xy) {
            const float c[8] = {l, t, r, t, r, b, l, b};
            for (int k = 0; k < 4; ++k) {
                const float cx = c[2 * k], cy = c[2 * k + 1];
                xy[2 * k] = turn ? px + cx * cs + cy * sn : px + cx;
                xy[2 * k + 1] = turn ? py - cx * sn + cy * cs : py + cy;
            }
        },
        [&](int32_t, uint32_t* col) { std::copy(quad, quad + 4, col); });
}

int32_t CPhysicsWorld::GetParticleCount() const {
    return particles_->system.GetParticleCount();
}

int32_t CPhysicsWorld::GetParticleMaxCount() const {
    return particles_->system.GetMaxParticleCount();
}

bool CPhysicsWorld::SetParticleMaxCount(int32_t count) {
    return particles_->system.SetMaxParticleCount(count);
}

float CPhysicsWorld::GetParticleRadius() const {
    return particles_->system.GetRadius() / scale;
}

void CPhysicsWorld::SetParticleRadius(float radius) {
    particles_->system.SetRadius(radius * scale);
}

float CPhysicsWorld::GetParticleDensity() const {
    return particles_->system.GetDensity();
}

void CPhysicsWorld::SetParticleDensity(float density) {
    particles_->system.SetDensity(density);
}

float CPhysicsWorld::GetParticleDamping() const {
    return particles_->system.GetDamping();
}

void CPhysicsWorld::SetParticleDamping(float damping) {
    particles_->system.SetDamping(damping);
}

float CPhysicsWorld::GetParticleGravityScale() const {
    return particles_->system.GetGravityScale();
}

void CPhysicsWorld::SetParticleGravityScale(float value) {
    particles_->system.SetGravityScale(value);
}

int32_t CPhysicsWorld::ParticleGroupTableCapacity() const {
    return static_cast<int32_t>(particles_->table.size());
}
