#include "runner/app/physics_particle_wiring.h"

#include <algorithm>

#include "runner/core/value/convert.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/prim/primitives.h"
#include "runner/graphics/shader/current_shader.h"
#include "runner/library/buffer/buffer.h"
#include "runner/library/buffer/buffer_manager.h"
#include "runner/library/ds/ds_list.h"
#include "runner/sprites/sprite.h"
#include "runner/world/physics/physics_world.h"

namespace {

bool SpriteFrame(int32_t sprite, int32_t frame, PhysicsSpriteFrame* out) {
    const CSprite* s = Sprite_Data(sprite);
    if (!s || s->frameCount <= 0) return false;
    TPageEntry* e = s->GetTPE(frame);
    if (!e) return false;
    const TexturePage* page = GR_Texture_GetForDraw(e->page, false, false, false, true);
    if (!page || !page->texture) return false;
    out->texture = page->texture;
    out->xOffset = static_cast<float>(e->xOffset - s->originX);
    out->yOffset = static_cast<float>(e->yOffset - s->originY);
    out->width = e->cropWidth;
    out->height = e->cropHeight;
    out->u0 = e->x * page->invTextureWidth;
    out->v0 = e->y * page->invTextureHeight;
    out->u1 = (e->x + e->width) * page->invTextureWidth;
    out->v1 = (e->y + e->height) * page->invTextureHeight;
    return true;
}

void DrawTriangles(void* texture, const PhysicsVertex* vertices, int32_t n) {
    const float z = GR_GetDepth();
    // The batcher takes at most its maximum per request: larger draws go in whole-triangle slices.
    constexpr int32_t kSlice = 16380;
    for (int32_t done = 0; done < n;) {
        const int32_t count = std::min(kSlice, n - done);
        auto* v = static_cast<VertexTextured*>(VertexBuilder_AllocVerts(
            kPrimTriangleList, static_cast<GPUTexture*>(texture), kVertexFormatTextured, count));
        if (!v) return;
        for (int32_t i = 0; i < count; ++i) {
            const PhysicsVertex& p = vertices[done + i];
            v[i] = VertexTextured_At(p.x, p.y, z, p.colour, p.u, p.v);
        }
        done += count;
    }
}

}  // namespace

void PhysicsParticles_InstallHooks() {
    PhysicsHooks& h = g_PhysicsHooks;
    h.spriteFrame = SpriteFrame;
    h.drawTriangles = DrawTriangles;
    h.quadColours = [](uint32_t colour, float alpha, uint32_t out[4]) {
        const uint32_t* c = GR_GetQuadColours(colour, alpha);
        std::copy(c, c + 4, out);
    };
    h.cornerIdMode = Shader_CornerIdEnabled;
    h.findBuffer = [](int32_t index) -> IBuffer* { return BufferManager_GetBuffer(index); };
    h.bufferTell = [](IBuffer* b) { return static_cast<CBuffer*>(b)->position; };
    h.bufferSeek = [](IBuffer* b, int64_t position) { static_cast<CBuffer*>(b)->Seek(0, position); };
    h.listNumbers = [](int32_t index, std::vector<double>* out) {
        CDS_List* list = DsList_Find(index);
        if (!list) return false;
        for (int32_t i = 0; i < list->Size(); ++i) out->push_back(RValue_ToReal(list->GetItem(i)));
        return true;
    };
}
