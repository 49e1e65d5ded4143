// Particle systems and their emitters: the table, emission and timing, the update pass, depth and
// layer moves, and the room changes.
#include <algorithm>
#include <cmath>
#include <map>

#include "runner/core/code/profile_sections.h"
#include "runner/core/error/console.h"
#include "runner/shell/platform/random.h"
#include "runner/sprites/particles/particle.h"

namespace {

std::vector<ParticleSystem*> g_systems;
std::vector<int32_t> g_pendingDepth;
std::vector<std::string> g_rememberedLayers;
std::vector<bool> g_hasRememberedLayer;
std::map<int32_t, int32_t> g_layerEffectSystems;
int32_t g_liveEmitters = 0;

void FreeEmitters(ParticleSystem* ps) {
    for (ParticleEmitter* em : ps->emitters) {
        if (em->inUse) --g_liveEmitters;
        delete em;
    }
    ps->emitters.clear();
}

void ResetSettings(ParticleSystem* ps) {
    const int32_t element = ps->elementId;
    const bool destroy = ps->destroyAtRoomEnd;
    *ps = ParticleSystem{};
    ps->elementId = element;
    ps->destroyAtRoomEnd = destroy;
}

void RemoveElement(ParticleSystem* ps) {
    if (ps->elementId != -1) ParticleLayer_RemoveElement(ps->elementId);
    ps->elementId = -1;
}

double TimeStep(int32_t unit) {
    if (unit == 1) return 1.0;
    const int64_t delta = ParticleLayer_FrameDelta();
    return static_cast<float>(static_cast<double>(delta) * 0.000001);
}

void Roll(double min, double max, int32_t unit, double* left) {
    const double lo = std::min(min, max), span = std::fabs(max - min);
    if (span == 0) {
        *left = lo;
    } else if (unit == 1) {
        *left = span < 1 ? lo : lo + Random_IntBelow(static_cast<int64_t>(span));
    } else {
        *left = lo + Random_RealBelow(span);
    }
}

// A fresh emitter slot's settings; its particles stay.
void ResetEmitter(ParticleEmitter* em) {
    em->name = nullptr;
    em->enabled = true;
    em->mode = -1;
    em->number = 0;
    em->relative = false;
    em->delayMin = em->delayMax = em->delayLeft = 0;
    em->intervalMin = em->intervalMax = em->intervalLeft = 0;
    em->delayUnit = em->intervalUnit = 1;
    em->xMin = em->xMax = em->yMin = em->yMax = 0;
    em->shape = em->distribution = em->type = 0;
}

ParticleEmitter* EmitterSlot(int32_t system, int32_t emitter) {
    ParticleSystem* ps = ParticleSystem_Get(system);
    if (!ps || emitter < 0 || emitter >= static_cast<int32_t>(ps->emitters.size())) return nullptr;
    return ps->emitters[static_cast<size_t>(emitter)];
}

void BurstEmitter(ParticleSystem* ps, ParticleEmitter* em, int32_t type, float number) {
    ParticleEmitter_EmitInRegion(ps, em, em->xMin, em->yMin, em->xMax - em->xMin, em->yMax - em->yMin,
                                 em->shape, em->distribution, type, number);
}

}  // namespace


// ---- the table ----------------------------------------------------------------------------------

ParticleSystem* ParticleSystem_Get(int32_t system) {
    if (system < 0 || system >= static_cast<int32_t>(g_systems.size())) return nullptr;
    return g_systems[static_cast<size_t>(system)];
}

bool ParticleSystem_Exists(int32_t system) {
    return ParticleSystem_Get(system) != nullptr;
}

int32_t ParticleSystem_TableLength() {
    return static_cast<int32_t>(g_systems.size());
}

ParticleSystem* const* ParticleSystem_Table() {
    return g_systems.data();
}

int32_t ParticleSystem_CountLive(int32_t* lastIndex, int32_t* length) {
    int32_t count = 0, last = -1;
    for (size_t i = 0; i < g_systems.size(); ++i)
        if (g_systems[i]) ++count, last = static_cast<int32_t>(i);
    if (lastIndex) *lastIndex = last;
    if (length) *length = static_cast<int32_t>(g_systems.size());
    return count;
}

int32_t ParticleEmitter_CountLive() {
    return g_liveEmitters;
}

int32_t ParticleSystem_CreateOnElement(int32_t layerId, bool persistent, int32_t elementId) {
    size_t slot = 0;
    while (slot < g_systems.size() && g_systems[slot]) ++slot;
    if (slot == g_systems.size()) g_systems.push_back(nullptr);
    auto* ps = new ParticleSystem();
    g_systems[slot] = ps;
    ps->elementId = elementId;
    ps->destroyAtRoomEnd = !persistent;
    ParticleLayerInfo layer;
    if (layerId != -1 && ParticleLayer_ById(layerId, &layer))
        ps->depth = static_cast<float>(layer.depth);
    return static_cast<int32_t>(slot);
}

int32_t ParticleSystem_Create(int32_t layerId, bool persistent) {
    // The element names its system, so the slot is taken first and given back when placing fails.
    const int32_t system = ParticleSystem_CreateOnElement(layerId, persistent, -1);
    const int32_t element = layerId == -1 ? ParticleLayer_AddAtDepth(0, system)
                                          : ParticleLayer_AddToLayer(layerId, system);
    if (element == -1) {
        delete g_systems[static_cast<size_t>(system)];
        g_systems[static_cast<size_t>(system)] = nullptr;
        return -1;
    }
    g_systems[static_cast<size_t>(system)]->elementId = element;
    return system;
}

void ParticleSystem_Clear(int32_t system, bool moveToDepth0) {
    ParticleSystem* ps = ParticleSystem_Get(system);
    if (!ps) return;
    FreeEmitters(ps);
    ResetSettings(ps);
    if (!moveToDepth0) return;
    ParticleLayerInfo layer;
    const bool onLayer =
        ps->elementId != -1 && ParticleLayer_OfElement(ps->elementId, &layer);
    if (onLayer && layer.depth == 0) return;
    RemoveElement(ps);
    ps->elementId = ParticleLayer_AddAtDepth(0, system);
}

void ParticleSystem_Destroy(int32_t system) {
    ParticleSystem* ps = ParticleSystem_Get(system);
    if (!ps) return;
    FreeEmitters(ps);
    RemoveElement(ps);
    for (auto it = g_layerEffectSystems.begin(); it != g_layerEffectSystems.end();)
        it = it->second == system ? g_layerEffectSystems.erase(it) : std::next(it);
    g_pendingDepth.erase(std::remove(g_pendingDepth.begin(), g_pendingDepth.end(), system),
                         g_pendingDepth.end());
    delete ps;
    g_systems[static_cast<size_t>(system)] = nullptr;
}

void ParticleSystem_FreeAll() {
    for (size_t i = 0; i < g_systems.size(); ++i) {
        if (!g_systems[i]) continue;
        FreeEmitters(g_systems[i]);
        delete g_systems[i];
    }
    g_systems.clear();
    g_pendingDepth.clear();
    g_layerEffectSystems.clear();
    g_rememberedLayers.clear();
    g_hasRememberedLayer.clear();
    g_liveEmitters = 0;
    Effect_Reset();
}

void ParticleSystem_FreeAllWithTypes() {
    ParticleType_FreeAll();
    ParticleSystem_FreeAll();
}

void ParticleSystem_Shutdown() {
    ParticleSystem_FreeAllWithTypes();
    Particle_FreeShapeTextures();
}

#define WITH_SYSTEM(s)                          \
    ParticleSystem* ps = ParticleSystem_Get(s); \
    if (!ps) return

void ParticleSystem_SetPosition(int32_t system, float x, float y) {
    WITH_SYSTEM(system);
    ps->x = x, ps->y = y;
}
void ParticleSystem_SetAngle(int32_t system, float angle) {
    WITH_SYSTEM(system);
    ps->angle = angle;
}
void ParticleSystem_SetColour(int32_t system, uint32_t colour, float alpha) {
    WITH_SYSTEM(system);
    ps->colour = colour & 0xFFFFFF, ps->alpha = alpha;
}
void ParticleSystem_SetDrawOrder(int32_t system, bool oldToNew) {
    WITH_SYSTEM(system);
    ps->oldToNew = oldToNew;
}
void ParticleSystem_SetAutoUpdate(int32_t system, bool flag) {
    WITH_SYSTEM(system);
    ps->autoUpdate = flag;
}
void ParticleSystem_SetAutoDraw(int32_t system, bool flag) {
    WITH_SYSTEM(system);
    ps->autoDraw = flag;
}
void ParticleSystem_SetGlobalSpace(int32_t system, bool flag) {
    WITH_SYSTEM(system);
    ps->globalSpace = flag;
}
void ParticleSystem_SetMatrix(int32_t system, const float m[16]) {
    WITH_SYSTEM(system);
    std::copy(m, m + 16, ps->matrix);
}
void ParticleSystem_SetDepth(int32_t system, float depth) {
    WITH_SYSTEM(system);
    ps->depth = depth;
    if (std::find(g_pendingDepth.begin(), g_pendingDepth.end(), system) == g_pendingDepth.end())
        g_pendingDepth.push_back(system);
}

void ParticleSystem_ApplyDepth(int32_t system) {
    WITH_SYSTEM(system);
    RemoveElement(ps);
    ps->elementId = ParticleLayer_AddAtDepth(static_cast<int32_t>(ps->depth), system);
}

void ParticleSystem_ApplyPendingDepths() {
    std::vector<int32_t> queue;
    queue.swap(g_pendingDepth);
    for (int32_t system : queue) ParticleSystem_ApplyDepth(system);
}

void ParticleSystem_MoveToLayer(int32_t system, int32_t layerId) {
    WITH_SYSTEM(system);
    RemoveElement(ps);
    ParticleLayerInfo layer;
    // A layer of a room that is not running takes no system: it stays at its depth here.
    if (ParticleLayer_ById(layerId, &layer) && layer.running) {
        ps->elementId = ParticleLayer_AddToLayer(layerId, system);
        if (ps->elementId != -1) ps->depth = static_cast<float>(layer.depth);
    }
    if (ps->elementId == -1) ps->elementId = ParticleLayer_AddAtDepth(static_cast<int32_t>(ps->depth), system);
}

int32_t ParticleSystem_GetLayer(int32_t system) {
    ParticleSystem* ps = ParticleSystem_Get(system);
    ParticleLayerInfo layer;
    if (!ps || ps->elementId == -1 || !ParticleLayer_OfElement(ps->elementId, &layer))
        return -1;
    return layer.id;
}

int32_t ParticleSystem_LayerEffectSystem(int32_t layerId) {
    const auto found = g_layerEffectSystems.find(layerId);
    return found == g_layerEffectSystems.end() ? -1 : found->second;
}

void ParticleSystem_SetLayerEffectSystem(int32_t layerId, int32_t system) {
    g_layerEffectSystems[layerId] = system;
}

// ---- particles of a system ----------------------------------------------------------------------

namespace {

bool CreateChecks(ParticleSystem* ps, int32_t type) {
    if (!ps) {
        DebugConsole->Output("part_particles_create :: particle system does not exist!\n");
        return false;
    }
    if (!ParticleType_Exists(type)) {
        DebugConsole->Output("part_particles_create :: particle type does not exist!\n");
        return false;
    }
    return true;
}

ParticleEmitter* FirstUsableEmitter(int32_t system, ParticleSystem* ps) {
    for (ParticleEmitter* em : ps->emitters)
        if (em->enabled && em->inUse) return em;
    return ps->emitters[static_cast<size_t>(ParticleEmitter_Create(system))];
}

}  // namespace

void ParticleSystem_CreateParticles(int32_t system, float x, float y, int32_t type, int32_t count) {
    ParticleSystem* ps = ParticleSystem_Get(system);
    if (!CreateChecks(ps, type)) return;
    ParticleSystem_AddParticles(ps, FirstUsableEmitter(system, ps), x, y, type, count, false, 0);
}

void ParticleSystem_CreateParticlesColour(int32_t system, float x, float y, int32_t type, uint32_t colour,
                                          int32_t count) {
    ParticleSystem* ps = ParticleSystem_Get(system);
    if (!CreateChecks(ps, type)) return;
    ParticleSystem_AddParticles(ps, FirstUsableEmitter(system, ps), x, y, type, count, true, colour);
}

int32_t ParticleSystem_CountParticles(int32_t system) {
    ParticleSystem* ps = ParticleSystem_Get(system);
    if (!ps) return 0;
    int32_t count = 0;
    for (ParticleEmitter* em : ps->emitters) count += em->count;
    return count;
}

void ParticleSystem_ClearParticles(int32_t system) {
    WITH_SYSTEM(system);
    for (ParticleEmitter* em : ps->emitters) {
        em->particles.clear();
        em->particles.shrink_to_fit();
        em->count = 0;
    }
}

// ---- emitters -----------------------------------------------------------------------------------

int32_t ParticleEmitter_Create(int32_t system) {
    ParticleSystem* ps = ParticleSystem_Get(system);
    if (!ps) return -1;
    size_t slot = 0;
    while (slot < ps->emitters.size() && (ps->emitters[slot]->inUse || ps->emitters[slot]->pending)) ++slot;
    if (slot == ps->emitters.size()) ps->emitters.push_back(new ParticleEmitter());
    ParticleEmitter* em = ps->emitters[slot];
    em->inUse = true;
    ResetEmitter(em);
    ++g_liveEmitters;
    return static_cast<int32_t>(slot);
}

ParticleEmitter* ParticleEmitter_Get(int32_t system, int32_t emitter) {
    ParticleEmitter* em = EmitterSlot(system, emitter);
    return em && em->inUse ? em : nullptr;
}

bool ParticleEmitter_Exists(int32_t system, int32_t emitter) {
    return ParticleEmitter_Get(system, emitter) != nullptr;
}

#define WITH_EMITTER(s, e)                           \
    ParticleEmitter* em = ParticleEmitter_Get(s, e); \
    if (!em) return

void ParticleEmitter_Reset(int32_t system, int32_t emitter) {
    WITH_EMITTER(system, emitter);
    ResetEmitter(em);
}

void ParticleEmitter_Destroy(int32_t system, int32_t emitter) {
    WITH_EMITTER(system, emitter);
    em->inUse = false;
    em->pending = true;
    --g_liveEmitters;
}

void ParticleEmitter_DestroyAll(int32_t system) {
    WITH_SYSTEM(system);
    for (int32_t i = static_cast<int32_t>(ps->emitters.size()); i-- > 0;) ParticleEmitter_Destroy(system, i);
}

void ParticleEmitter_SetEnabled(int32_t system, int32_t emitter, bool flag) {
    WITH_EMITTER(system, emitter);
    em->enabled = flag;
}

void ParticleEmitter_SetRelative(int32_t system, int32_t emitter, bool flag) {
    WITH_EMITTER(system, emitter);
    em->relative = flag;
}

void ParticleEmitter_SetRegion(int32_t system, int32_t emitter, float xmin, float xmax, float ymin,
                               float ymax, int32_t shape, int32_t distribution) {
    WITH_EMITTER(system, emitter);
    em->xMin = xmin, em->xMax = xmax, em->yMin = ymin, em->yMax = ymax;
    em->shape = shape, em->distribution = distribution;
}

void ParticleEmitter_SetStream(int32_t system, int32_t emitter, int32_t type, float number) {
    if (!ParticleSystem_Exists(system)) {
        DebugConsole->Output("part_emitter_stream :: particle system does not exist!\n");
        return;
    }
    ParticleEmitter* em = EmitterSlot(system, emitter);
    if (!em) {
        DebugConsole->Output("part_emitter_stream :: specified emitter does not exist\n");
        return;
    }
    em->type = type;
    em->number = number;
}

void ParticleEmitter_RollDelay(ParticleEmitter* em) {
    Roll(em->delayMin, em->delayMax, em->delayUnit, &em->delayLeft);
}

void ParticleEmitter_RollInterval(ParticleEmitter* em) {
    Roll(em->intervalMin, em->intervalMax, em->intervalUnit, &em->intervalLeft);
}

void ParticleEmitter_SetDelay(int32_t system, int32_t emitter, double min, double max, int32_t unit) {
    WITH_EMITTER(system, emitter);
    em->delayMin = min, em->delayMax = max, em->delayUnit = unit;
    ParticleEmitter_RollDelay(em);
}

void ParticleEmitter_SetInterval(int32_t system, int32_t emitter, double min, double max, int32_t unit) {
    WITH_EMITTER(system, emitter);
    em->intervalMin = min, em->intervalMax = max, em->intervalUnit = unit;
    ParticleEmitter_RollInterval(em);
}

void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, float number) {
    WITH_EMITTER(system, emitter);
    if (!em->enabled) return;
    BurstEmitter(ParticleSystem_Get(system), em, type, number);
}

void ParticleEmitter_EmitInRegion(ParticleSystem* ps, ParticleEmitter* em, float x0, float y0, float w,
                                  float h, int32_t shape, int32_t distribution, int32_t type, float number) {
    double n = number;
    if (em->relative) n = static_cast<double>(w) * h * n * 0.00003;
    if (n < 0) {
        if (n > -1) {
            n = 1;
        } else {
            if (Random_IntBelow(static_cast<int64_t>(-n)) != 0) return;
            n = 1;
        }
    }
    // A script's number is cut at what one emitter may hold.
    n = std::min(n, static_cast<double>(kParticleEmitterLimit));
    auto whole = static_cast<int32_t>(n);
    const double fraction = n - whole;
    if (fraction > 0 && Random_RealBelow(1) <= fraction) ++whole;
    if (whole <= 0) return;
    whole = std::min(whole, kParticleEmitterLimit - em->count);
    if (whole <= 0) return;
    if (em->count + whole >= static_cast<int32_t>(em->particles.size()))
        em->particles.resize(static_cast<size_t>(em->count + whole + 100));
    float cx, cy, ax, ay, bx, by;
    if (ps->globalSpace) {
        const float* m = ps->matrix;
        const float px = x0 + ps->x, py = y0 + ps->y;
        cx = px * m[0] + py * m[4] + m[12];
        cy = px * m[1] + py * m[5] + m[13];
        ax = w * m[0], ay = w * m[1], bx = h * m[4], by = h * m[5];
    } else {
        cx = x0, cy = y0, ax = w, ay = 0, bx = 0, by = h;
    }
    for (int32_t made = 0; made < whole;) {
        double u = Particle_RandomInRange(0, 1, distribution);
        double v = Particle_RandomInRange(0, 1, distribution);
        if (distribution == 2 && shape != 3) {
            if (Random_RealBelow(1) < 0.5)
                u = Random_RealBelow(1);
            else
                v = Random_RealBelow(1);
        }
        if (shape == 1 && (u - 0.5) * (u - 0.5) + (v - 0.5) * (v - 0.5) > 0.25) continue;
        if (shape == 2 && std::fabs(u - 0.5) + std::fabs(v - 0.5) > 0.5) continue;
        if (shape == 3) v = u;
        ParticleSystem_AddParticles(ps, em, static_cast<float>(cx + u * ax + v * bx),
                                    static_cast<float>(cy + u * ay + v * by), type, 1, false, 0);
        ++made;
    }
}

// ---- the update ---------------------------------------------------------------------------------

void ParticleSystem_Update(int32_t system) {
    WITH_SYSTEM(system);
    // Emitters made while updating (by nothing today) would only join the next update.
    const size_t emitterCount = ps->emitters.size();
    for (size_t i = 0; i < emitterCount; ++i) {
        ParticleEmitter* em = ps->emitters[i];
        if (!em->enabled || !(em->inUse || em->pending)) continue;
        ParticleEmitter_AgeParticles(ps, em);
        ParticleEmitter_MoveParticles(ps, em);
        for (int32_t k = 0; k < em->count; ++k) Particle_UpdateLook(&em->particles[static_cast<size_t>(k)]);
        // A destroyed emitter only lets its particles live out their lives: were it to go on emitting,
        // its stream would never stop and its slot never come free.
        if (em->inUse && em->delayLeft > 0) {
            em->delayLeft -= TimeStep(em->delayUnit);
            if (em->delayLeft <= 0) BurstEmitter(ps, em, em->type, em->number);
        } else if (em->inUse && em->mode != 1) {
            em->intervalLeft -= TimeStep(em->intervalUnit);
            if (em->intervalLeft <= 0) {
                BurstEmitter(ps, em, em->type, em->number);
                ParticleEmitter_RollInterval(em);
            }
        }
        if (em->count == 0) em->pending = false;
    }
}

void ParticleSystem_UpdateAll() {
    ProfileScope section(PROFILE_RUNNER, PROFILE_PARTICLE_SYSTEM_UPDATE_ALL);
    for (size_t i = 0; i < g_systems.size(); ++i)
        if (g_systems[i] && g_systems[i]->autoUpdate) ParticleSystem_Update(static_cast<int32_t>(i));
}

// ---- room changes -------------------------------------------------------------------------------

void ParticleSystem_RoomEnd() {
    g_rememberedLayers.assign(g_systems.size(), std::string());
    g_hasRememberedLayer.assign(g_systems.size(), false);
    for (size_t i = 0; i < g_systems.size(); ++i) {
        ParticleSystem* ps = g_systems[i];
        if (!ps) continue;
        if (ps->destroyAtRoomEnd) {
            // Only the system goes: a persistent room shows its own element's system again next time.
            if (ps->elementId != -1 && ParticleLayer_UnbindRoomElement(ps->elementId)) ps->elementId = -1;
            ParticleSystem_Destroy(static_cast<int32_t>(i));
            continue;
        }
        ParticleLayerInfo layer;
        if (ps->elementId != -1 && ParticleLayer_OfElement(ps->elementId, &layer) &&
            layer.name && !layer.dynamic) {
            g_rememberedLayers[i] = layer.name;
            g_hasRememberedLayer[i] = true;
        }
        RemoveElement(ps);
    }
    // Layers of the old room are gone with it.
    g_layerEffectSystems.clear();
}

void ParticleSystem_RoomStart() {
    for (size_t i = 0; i < g_systems.size(); ++i) {
        ParticleSystem* ps = g_systems[i];
        if (!ps || ps->elementId != -1) continue;
        const auto system = static_cast<int32_t>(i);
        if (i < g_hasRememberedLayer.size() && g_hasRememberedLayer[i])
            ps->elementId = ParticleLayer_AddToNamedLayer(g_rememberedLayers[i].c_str(),
                                                          static_cast<int32_t>(ps->depth), system);
        if (ps->elementId == -1) ps->elementId = ParticleLayer_AddAtDepth(static_cast<int32_t>(ps->depth), system);
    }
    g_rememberedLayers.clear();
    g_hasRememberedLayer.clear();
}
