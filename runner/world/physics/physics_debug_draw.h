// The library's debug drawing routed to the runner's primitives, in pixels and the runner's colours.
#pragma once

#include <box2d/b2_draw.h>

#include <cstdint>

class CPhysicsWorld;
struct PtColour;

class CPhysicsDebugRender : public b2Draw {
  public:
    explicit CPhysicsDebugRender(CPhysicsWorld* world) : world_(world) {}

    void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override;
    void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& axis,
                         const b2Color& colour) override;
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override;
    void DrawTransform(const b2Transform& xf) override;
    void DrawPoint(const b2Vec2& p, float size, const b2Color& colour) override;
    // Each particle as an outline circle of the particle radius in its own colour; colours may be
    // null (never given any), and then every particle is drawn in white.
    void DrawParticles(const b2Vec2* centres, float radius, const PtColour* colours, int32 count);

  private:
    CPhysicsWorld* world_;
};

// A library colour (channels 0 to 1) as the runner's 0xBBGGRR.
uint32_t Physics_ColourOf(const b2Color& colour);
