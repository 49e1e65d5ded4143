#include "runner/app/seqdraw_wiring.h"

#include "runner/graphics/draw/sequence_draw.h"
#include "runner/sequences/sequence.h"
#include "runner/sprites/particles/particle.h"
#include "runner/sprites/particles/particle_assets.h"
#include "runner/sprites/sprite.h"
#include "runner/world/layer.h"

namespace {

bool ElementOf(const void* record, SequenceDrawElement* out) {
    const auto* base = static_cast<const CLayerElementBase*>(record);
    if (!base || base->type != eLayerElement_Sequence) return false;
    const auto* e = static_cast<const CLayerSequenceElement*>(base);
    out->instanceIndex = e->instanceIndex;
    out->x = e->x;
    out->y = e->y;
    out->xscale = e->image_xscale;
    out->yscale = e->image_yscale;
    out->angle = e->image_angle;
    out->colour = e->image_blend & 0xFFFFFFu;
    out->alpha = e->image_alpha;
    return true;
}

bool SpriteOf(int32_t index, SequenceDrawSprite* out) {
    const CSprite* s = Sprite_Data(index);
    if (!s) return false;
    out->frames = s->frameCount;
    out->originX = static_cast<float>(s->originX);
    out->originY = static_cast<float>(s->originY);
    out->playbackSpeed = s->playbackSpeed;
    out->playbackSpeedType = s->playbackSpeedType;
    out->nineSlice = s->nineSlice && s->nineSlice->enabled;
    out->frameSequence = s->sequence;
    return true;
}

// Layer -1: the system's element goes on a layer at depth 0 of the current room. The sequence
// draws it, and its player updates it.
int32_t CreateSystem(int32_t asset) {
    if (!ParticleSystemAsset_Exists(asset)) return -1;
    const int32_t system = ParticleSystemAsset_CreateInstance(asset, -1, false, -1);
    if (system < 0) return -1;
    ParticleSystem_SetAutoDraw(system, false);
    ParticleSystem_SetAutoUpdate(system, false);
    return system;
}

}  // namespace

void SequenceDraw_Install() {
    SequenceDrawHooks hooks;
    hooks.element = ElementOf;
    hooks.sprite = SpriteOf;
    hooks.createParticleSystem = CreateSystem;
    hooks.destroyParticleSystem = ParticleSystem_Destroy;
    hooks.drawParticleSystem = ParticleSystem_Draw;
    g_SequenceDrawHooks = hooks;
    g_SequenceHooks.destroyParticleSystem = ParticleSystem_Destroy;
}
