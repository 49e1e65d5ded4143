// Drawing particles: sprites, the game's own shape images, or the fourteen built-in shape images
// drawn as two triangles each; and the drawing of whole systems.
#include <algorithm>
#include <cmath>

#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/image/builtin_image.h"
#include "runner/graphics/maths/matrix.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/prim/colour.h"
#include "runner/graphics/prim/primitives.h"
#include "runner/graphics/quad/quad.h"
#include "runner/graphics/state/render_state.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/shell/frame/game_speed.h"
#include "platform/skeleton/skeleton.h"
#include "runner/sprites/particles/particle.h"
#include "runner/sprites/skeleton/skeleton.h"
#include "runner/sprites/sprite.h"

namespace {

// What a stretched sprite particle spreads over its life: a skeleton's first animation (its length in
// seconds), else the frames.
float Particle_StretchTotal(const CSprite& sprite) {
    if (sprite.kind != kSpriteSkeleton) return static_cast<float>(sprite.frameCount);
    const CSkeletonSprite* s = sprite.skeleton;
    return s && s->data && !s->data->animations.empty() ? s->data->animations[0]->duration : 0.0f;
}

GPUTexture* g_shapeTextures[kParticleShapeCount] = {};
TPageEntry* g_shapeImages[kParticleShapeCount] = {};

constexpr double kPi = 3.14159265358979323846;

void DrawShapeQuad(GPUTexture* texture, float x, float y, float xs, float ys, float angle, uint32_t colour,
                   float alpha) {
    auto* v = static_cast<VertexTextured*>(
        VertexBuilder_AllocVerts(kPrimTriangleList, texture, kVertexFormatTextured, 6));
    if (!v) return;
    const float cx = std::trunc(x), cy = std::trunc(y);
    const float hx = 32 * xs, hy = 32 * ys;
    const float px[4] = {-hx, hx, hx, -hx}, py[4] = {-hy, -hy, hy, hy};
    const float u[4] = {0, 1, 1, 0}, w[4] = {0, 0, 1, 1};
    float c = 1, s = 0;
    if (std::fabs(angle) >= 0.0001f) {
        const double a = angle * kPi / 180.0;
        c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
    }
    float corner[8];
    for (int i = 0; i < 4; ++i) {
        corner[2 * i] = cx + px[i] * c + py[i] * s;
        corner[2 * i + 1] = cy - px[i] * s + py[i] * c;
    }
    const uint32_t* col = GR_GetQuadColours(colour, alpha);
    const float z = GR_GetDepth();
    const int order[6] = {0, 1, 2, 2, 3, 0};
    for (int k = 0; k < 6; ++k) {
        const int i = order[k];
        v[k] = VertexTextured_At(corner[2 * i], corner[2 * i + 1], z, col[i], u[i], w[i]);
    }
}

}  // namespace

void Particle_CreateShapeTextures() {
    for (int32_t s = 0; s < kParticleShapeCount; ++s)
        if (!g_shapeTextures[s]) g_shapeTextures[s] = BuiltinImage_Load(kBuiltinImageFirstShape + s);
}

void Particle_FreeShapeTextures() {
    for (GPUTexture*& t : g_shapeTextures) {
        if (t) GR_D3D_FreeTexture(t);
        t = nullptr;
    }
    std::fill(std::begin(g_shapeImages), std::end(g_shapeImages), nullptr);
}

void Particle_BindShapeImages() {
    for (int32_t s = 0; s < kParticleShapeCount; ++s)
        g_shapeImages[s] = EmbeddedImage_Find(kParticleShapeNames[s], true);
}

void ParticleEmitter_DrawParticles(ParticleSystem* ps, ParticleEmitter* em, int32_t first, int32_t end,
                                   int32_t step, float ox, float oy, uint32_t colour, float alpha) {
    if (em->count <= 0) return;
    const uint32_t saved[4] = {RenderStateManager::GetRenderState(kRS_SrcBlend),
                               RenderStateManager::GetRenderState(kRS_DestBlend),
                               RenderStateManager::GetRenderState(kRS_SrcBlendAlpha),
                               RenderStateManager::GetRenderState(kRS_DestBlendAlpha)};
    bool additive = false;
    const int32_t states[4] = {kRS_SrcBlend, kRS_DestBlend, kRS_SrcBlendAlpha, kRS_DestBlendAlpha};
    auto restore = [&] {
        for (int i = 0; i < 4; ++i) RenderStateManager::SetRenderState(states[i], saved[i]);
    };
    for (int32_t i = first; i != end + step; i += step) {
        if (i < 0 || i >= em->count) break;
        Particle& p = em->particles[static_cast<size_t>(i)];
        if (p.life <= 0) continue;
        const ParticleType* t = ParticleType_Get(p.type);
        if (!t) continue;
        CSprite* sprite = Sprite_Exists(t->sprite) ? Sprite_Data(t->sprite) : nullptr;
        TPageEntry* image = nullptr;
        GPUTexture* texture = nullptr;
        if (sprite) {
            if (sprite->frameCount <= 0) continue;
            if (t->animate) {
                if (t->stretch) {
                    p.subimage =
                        static_cast<float>(p.age) * Particle_StretchTotal(*sprite) / p.life + p.subimageStart;
                } else {
                    const double d = sprite->kind == kSpriteSkeleton ? GameSpeed_GetFPS() : 1.0;
                    if (d > 0) p.subimage += static_cast<float>(1.0 / d);
                }
            }
        } else {
            if (t->shape < 0 || t->shape >= kParticleShapeCount) continue;
            image = g_shapeImages[t->shape];
            if (!image) {
                texture = g_shapeTextures[t->shape];
                if (!texture) continue;
            }
        }
        const float angle = p.angle + (t->angRelative ? p.direction : 0.0f) +
                            Particle_Wave(p.age + 2 * p.seed, 16) * t->angWiggle;
        const float w = Particle_Wave(p.age + p.seed, 16);
        const float xs = (p.xSize + w * t->sizeXWiggle) * t->xScale;
        const float ys = (p.ySize + w * t->sizeYWiggle) * t->yScale;
        if (t->additive && !additive) {
            GR_SetBlendMode(1);
            additive = true;
        } else if (!t->additive && additive) {
            restore();
            additive = false;
        }
        const uint32_t c =
            Colour_Multiply(ps->colour, Colour_Multiply(static_cast<uint32_t>(p.colour) & 0xFFFFFF, colour));
        const float a = ps->alpha * p.alpha * alpha;
        const float x = p.x + ox, y = p.y + oy;
        if (sprite)
            sprite->Draw(p.subimage, x, y, xs, ys, angle, c, a);
        else if (image)
            GR_TPE_DrawExt(image, 32, 32, x, y, xs, ys, static_cast<float>(angle * kPi / 180.0), c, a);
        else
            DrawShapeQuad(texture, x, y, xs, ys, angle, c, a);
    }
    if (additive) restore();
}

void ParticleSystem_Draw(int32_t system, uint32_t colour, float alpha) {
    ParticleSystem* ps = ParticleSystem_Get(system);
    if (!ps) return;
    float savedWorld[16];
    if (ps->globalSpace) {
        GR_GetMatrix(kMatrixWorld, savedWorld);
        float identity[16];
        Matrix_Identity(identity);
        GR_SetMatrix(kMatrixWorld, identity);
    }
    const float ox = ps->globalSpace ? 0 : ps->x, oy = ps->globalSpace ? 0 : ps->y;
    for (ParticleEmitter* em : ps->emitters) {
        if (!em->enabled || em->count <= 0) continue;
        if (ps->oldToNew)
            ParticleEmitter_DrawParticles(ps, em, 0, em->count - 1, 1, ox, oy, colour, alpha);
        else
            ParticleEmitter_DrawParticles(ps, em, em->count - 1, 0, -1, ox, oy, colour, alpha);
    }
    if (ps->globalSpace) GR_SetMatrix(kMatrixWorld, savedWorld);
}

namespace {

// m = T(-x, -y) . Rz(angle) . T(x, y): a turn about the system's position (row vectors).
void TurnAbout(float x, float y, float angle, float out[16]) {
    float t[16], r[16], tmp[16];
    Matrix_Identity(t);
    t[12] = -x, t[13] = -y;
    Matrix_BuildRotationZ(r, angle);
    Matrix_Multiply(tmp, t, r);
    Matrix_Identity(t);
    t[12] = x, t[13] = y;
    Matrix_Multiply(out, tmp, t);
}

}  // namespace

void ParticleSystem_DrawIt(int32_t system) {
    ParticleSystem* ps = ParticleSystem_Get(system);
    if (!ps) return;
    float saved[16], m[16];
    GR_GetMatrix(kMatrixWorld, saved);
    TurnAbout(ps->x, ps->y, ps->angle, m);
    GR_SetMatrix(kMatrixWorld, m);
    ParticleSystem_SetMatrix(system, m);
    ParticleSystem_Draw(system, 0xFFFFFF, 1);
    GR_SetMatrix(kMatrixWorld, saved);
}

void ParticleSystem_DrawElement(int32_t system, float x, float y, float xscale, float yscale, float angle,
                                uint32_t colour, float alpha) {
    ParticleSystem* ps = ParticleSystem_Get(system);
    if (!ps || !ps->autoDraw) return;
    // About the system's own position: scaled first, then turned by both angles, then placed at the
    // element's offset from it.
    float saved[16], scale[16], turn[16], scaled[16], m[16];
    GR_GetMatrix(kMatrixWorld, saved);
    Matrix_Identity(scale);
    scale[0] = xscale;
    scale[5] = yscale;
    Matrix_BuildRotationZ(turn, ps->angle + angle);
    Matrix_Multiply(scaled, scale, turn);
    Matrix_Identity(scale);
    scale[12] = -ps->x;
    scale[13] = -ps->y;
    Matrix_Multiply(m, scale, scaled);
    m[12] += x + ps->x;
    m[13] += y + ps->y;
    GR_SetMatrix(kMatrixWorld, m);
    ParticleSystem_SetMatrix(system, m);
    ParticleSystem_Draw(system, colour, alpha);
    GR_SetMatrix(kMatrixWorld, saved);
}
