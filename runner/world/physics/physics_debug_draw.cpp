#include "runner/world/physics/physics_debug_draw.h"

#include "platform/particles/particles.h"
#include "runner/world/physics/physics_particles.h"
#include "runner/world/physics/physics_world.h"

namespace {

uint32_t Channel(float c) {
    return static_cast<uint32_t>(static_cast<int32_t>(c * 256.0f)) & 0xFFu;
}

// Draws in the given colour and puts the caller's colour back.
template <typename F>
void InColour(uint32_t colour, F draw) {
    const PhysicsHooks& h = g_PhysicsHooks;
    if (!h.getColour || !h.setColour || !h.line || !h.triangle || !h.ellipse) return;
    const uint32_t saved = h.getColour();
    h.setColour(colour);
    draw(h);
    h.setColour(saved);
}

}  // namespace

uint32_t Physics_ColourOf(const b2Color& c) {
    return Channel(c.r) | (Channel(c.g) << 8) | (Channel(c.b) << 16);
}

void CPhysicsDebugRender::DrawPolygon(const b2Vec2* v, int32 n, const b2Color& colour) {
    const float k = 1.0f / world_->scale;
    InColour(Physics_ColourOf(colour), [&](const PhysicsHooks& h) {
        for (int32 i = 0; i < n; ++i) {
            const b2Vec2& a = v[i];
            const b2Vec2& b = v[(i + 1) % n];
            h.line(a.x * k, a.y * k, b.x * k, b.y * k);
        }
    });
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* v, int32 n, const b2Color& colour) {
    const float k = 1.0f / world_->scale;
    InColour(Physics_ColourOf(colour), [&](const PhysicsHooks& h) {
        for (int32 i = 1; i + 1 < n; ++i)
            h.triangle(v[0].x * k, v[0].y * k, v[i].x * k, v[i].y * k, v[i + 1].x * k, v[i + 1].y * k, false);
    });
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& c, float r, const b2Color& colour) {
    const float k = 1.0f / world_->scale;
    InColour(Physics_ColourOf(colour), [&](const PhysicsHooks& h) {
        h.ellipse((c.x - r) * k, (c.y - r) * k, (c.x + r) * k, (c.y + r) * k, true);
    });
}

void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& c, float r, const b2Vec2&, const b2Color& colour) {
    const float k = 1.0f / world_->scale;
    InColour(Physics_ColourOf(colour), [&](const PhysicsHooks& h) {
        h.ellipse((c.x - r) * k, (c.y - r) * k, (c.x + r) * k, (c.y + r) * k, false);
    });
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) {
    const float k = 1.0f / world_->scale;
    InColour(Physics_ColourOf(colour),
             [&](const PhysicsHooks& h) { h.line(p1.x * k, p1.y * k, p2.x * k, p2.y * k); });
}

void CPhysicsDebugRender::DrawTransform(const b2Transform& xf) {
    const float k = 1.0f / world_->scale;
    const b2Vec2 o = xf.p;
    const b2Vec2 px = o + 0.4f * xf.q.GetXAxis();
    const b2Vec2 py = o + 0.4f * xf.q.GetYAxis();
    InColour(0xFFu, [&](const PhysicsHooks& h) { h.line(o.x * k, o.y * k, px.x * k, px.y * k); });
    InColour(0xFF0000u, [&](const PhysicsHooks& h) { h.line(o.x * k, o.y * k, py.x * k, py.y * k); });
}

void CPhysicsDebugRender::DrawPoint(const b2Vec2& p, float size, const b2Color& colour) {
    // Broad-phase and contact points: a small filled square.
    const float k = 1.0f / world_->scale;
    const float half = size * 0.5f;
    InColour(Physics_ColourOf(colour), [&](const PhysicsHooks& h) {
        h.triangle(p.x * k - half, p.y * k - half, p.x * k + half, p.y * k - half, p.x * k + half,
                   p.y * k + half, false);
        h.triangle(p.x * k - half, p.y * k - half, p.x * k + half, p.y * k + half, p.x * k - half,
                   p.y * k + half, false);
    });
}

void CPhysicsDebugRender::DrawParticles(const b2Vec2* centres, float radius, const PtColour* colours,
                                        int32 count) {
    const float k = 1.0f / world_->scale;
    for (int32 i = 0; i < count; ++i) {
        const uint32_t colour =
            colours ? static_cast<uint32_t>(colours[i].r | (colours[i].g << 8) | (colours[i].b << 16))
                    : 0xFFFFFFu;
        const b2Vec2& c = centres[i];
        InColour(colour, [&](const PhysicsHooks& h) {
            h.ellipse((c.x - radius) * k, (c.y - radius) * k, (c.x + radius) * k, (c.y + radius) * k, true);
        });
    }
}

void CPhysicsWorld::DrawDebug(uint32_t flags) {
    uint32_t lib = 0;
    if (flags & 1) lib |= b2Draw::e_shapeBit;
    if (flags & 2) lib |= b2Draw::e_jointBit;
    if (flags & 4) lib |= b2Draw::e_centerOfMassBit;
    if (flags & 8) lib |= b2Draw::e_aabbBit;
    if (flags & 64) lib |= b2Draw::e_pairBit;
    drawer_->SetFlags(lib);
    world_->DebugDraw();
    // The particles live beside the library world: drawn with the shapes, as its own would be.
    if (lib & b2Draw::e_shapeBit) {
        const PtSystem& s = particles_->system;
        drawer_->DrawParticles(s.GetPositionBuffer(), s.GetRadius(), s.GetColourBuffer(),
                               s.GetParticleCount());
    }
    drawer_->SetFlags(0);
}
