// The particle type table, a particle's birth and its three update phases.
#include <algorithm>
#include <cmath>

#include "runner/core/error/error.h"
#include "runner/graphics/prim/colour.h"
#include "runner/shell/platform/random.h"
#include "runner/sprites/particles/particle.h"

const char* const kParticleShapeNames[kParticleShapeCount] = {
    "pt_shape_pixel",     "pt_shape_disk",  "pt_shape_square", "pt_shape_line",  "pt_shape_star",
    "pt_shape_circle",    "pt_shape_ring",  "pt_shape_sphere", "pt_shape_flare", "pt_shape_spark",
    "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke",  "pt_shape_snow"};

namespace {

std::vector<ParticleType*> g_types;

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
constexpr double kRadToDeg = 57.295776;

double Range(double low, double high) {
    return Particle_RandomInRange(low, high, 0);
}

int32_t Channel(int32_t c, int shift) {
    return (c >> shift) & 0xFF;
}

int32_t Merge(int32_t a, int32_t b, double t) {
    int32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double v = Channel(a, shift) * (1.0 - t) + Channel(b, shift) * t;
        out |= (static_cast<int32_t>(std::lround(v)) & 0xFF) << shift;
    }
    return out;
}

// n > 0 creates n; n < 0 creates one with a chance of 1 in -n.
int32_t CreationCount(int32_t n) {
    if (n > 0) return n;
    if (n < 0 && static_cast<int64_t>(Random_RealBelow(1) * -static_cast<double>(n)) == 0) return 1;
    return 0;
}

}  // namespace

// ---- type table ---------------------------------------------------------------------------------

ParticleType* ParticleType_Get(int32_t type) {
    if (type < 0 || type >= static_cast<int32_t>(g_types.size())) return nullptr;
    return g_types[static_cast<size_t>(type)];
}

bool ParticleType_Exists(int32_t type) {
    return ParticleType_Get(type) != nullptr;
}

int32_t ParticleType_Create() {
    size_t slot = 0;
    while (slot < g_types.size() && g_types[slot]) ++slot;
    if (slot == g_types.size()) g_types.push_back(nullptr);
    g_types[slot] = new ParticleType();
    return static_cast<int32_t>(slot);
}

void ParticleType_Reset(int32_t type) {
    ParticleType* t = ParticleType_Get(type);
    if (!t) return;
    ParticleType fresh;
    fresh.additive = t->additive;
    for (int i = 3; i < 6; ++i) fresh.colour[i] = t->colour[i];
    *t = fresh;
}

void ParticleType_Destroy(int32_t type) {
    ParticleType* t = ParticleType_Get(type);
    if (!t) return;
    delete t;
    g_types[static_cast<size_t>(type)] = nullptr;
}

void ParticleType_FreeAll() {
    for (ParticleType* t : g_types) delete t;
    g_types.clear();
    g_types.shrink_to_fit();
    Effect_Reset();
}

int32_t ParticleType_TableLength() {
    return static_cast<int32_t>(g_types.size());
}

ParticleType* const* ParticleType_Table() {
    return g_types.data();
}

int32_t ParticleType_CountLive(int32_t* lastIndex, int32_t* length) {
    int32_t count = 0, last = -1;
    for (size_t i = 0; i < g_types.size(); ++i)
        if (g_types[i]) ++count, last = static_cast<int32_t>(i);
    if (lastIndex) *lastIndex = last;
    if (length) *length = static_cast<int32_t>(g_types.size());
    return count;
}

#define WITH_TYPE(t)                       \
    ParticleType* p = ParticleType_Get(t); \
    if (!p) return

void ParticleType_SetShape(int32_t t, int32_t shape) {
    WITH_TYPE(t);
    p->shape = shape;
    p->sprite = -1;
}
void ParticleType_SetSprite(int32_t t, int32_t sprite, bool animate, bool stretch, bool random) {
    WITH_TYPE(t);
    p->sprite = sprite;
    p->animate = animate;
    p->stretch = stretch;
    p->random = random;
}
void ParticleType_SetSubimage(int32_t t, int32_t frame) {
    WITH_TYPE(t);
    p->frame = frame;
}
void ParticleType_SetSizeX(int32_t t, float min, float max, float incr, float wiggle) {
    WITH_TYPE(t);
    p->sizeXMin = min, p->sizeXMax = max, p->sizeXIncr = incr, p->sizeXWiggle = wiggle;
}
void ParticleType_SetSizeY(int32_t t, float min, float max, float incr, float wiggle) {
    WITH_TYPE(t);
    p->sizeYMin = min, p->sizeYMax = max, p->sizeYIncr = incr, p->sizeYWiggle = wiggle;
}
void ParticleType_SetSize(int32_t t, float min, float max, float incr, float wiggle) {
    ParticleType_SetSizeX(t, min, max, incr, wiggle);
    ParticleType_SetSizeY(t, min, max, incr, wiggle);
}
void ParticleType_SetScale(int32_t t, float xs, float ys) {
    WITH_TYPE(t);
    p->xScale = xs, p->yScale = ys;
}
void ParticleType_SetLife(int32_t t, int32_t min, int32_t max) {
    WITH_TYPE(t);
    p->lifeMin = min, p->lifeMax = max;
}
void ParticleType_SetStep(int32_t t, int32_t number, int32_t type) {
    WITH_TYPE(t);
    p->stepNumber = number, p->stepType = type;
}
void ParticleType_SetDeath(int32_t t, int32_t number, int32_t type) {
    WITH_TYPE(t);
    p->deathNumber = number, p->deathType = type;
}
void ParticleType_SetSpeed(int32_t t, float min, float max, float incr, float wiggle) {
    WITH_TYPE(t);
    p->speedMin = min, p->speedMax = max, p->speedIncr = incr, p->speedWiggle = wiggle;
}
void ParticleType_SetDirection(int32_t t, float min, float max, float incr, float wiggle) {
    WITH_TYPE(t);
    p->dirMin = min, p->dirMax = max, p->dirIncr = incr, p->dirWiggle = wiggle;
}
void ParticleType_SetOrientation(int32_t t, float min, float max, float incr, float wiggle, bool relative) {
    WITH_TYPE(t);
    p->angMin = min, p->angMax = max, p->angIncr = incr, p->angWiggle = wiggle, p->angRelative = relative;
}
void ParticleType_SetGravity(int32_t t, float amount, float direction) {
    WITH_TYPE(t);
    p->gravAmount = amount, p->gravDir = direction;
}
void ParticleType_SetColour1(int32_t t, int32_t c1) {
    WITH_TYPE(t);
    p->colourMode = 0, p->colour[0] = c1;
}
void ParticleType_SetColour2(int32_t t, int32_t c1, int32_t c2) {
    WITH_TYPE(t);
    p->colourMode = 1, p->colour[0] = c1, p->colour[1] = c2;
}
void ParticleType_SetColour3(int32_t t, int32_t c1, int32_t c2, int32_t c3) {
    WITH_TYPE(t);
    p->colourMode = 2, p->colour[0] = c1, p->colour[1] = c2, p->colour[2] = c3;
}
void ParticleType_SetColourMix(int32_t t, int32_t c1, int32_t c2) {
    WITH_TYPE(t);
    p->colourMode = 5, p->colour[0] = c1, p->colour[1] = c2;
}
namespace {
void SetSix(int32_t t, int32_t mode, const int32_t v[6]) {
    WITH_TYPE(t);
    p->colourMode = mode;
    std::copy(v, v + 6, p->colour);
}
}  // namespace
void ParticleType_SetColourRGB(int32_t t, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax,
                               int32_t bmin, int32_t bmax) {
    const int32_t v[6] = {rmin, rmax, gmin, gmax, bmin, bmax};
    SetSix(t, 3, v);
}
void ParticleType_SetColourHSV(int32_t t, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax,
                               int32_t vmin, int32_t vmax) {
    const int32_t v[6] = {hmin, hmax, smin, smax, vmin, vmax};
    SetSix(t, 4, v);
}
void ParticleType_SetAlpha1(int32_t t, float a) {
    ParticleType_SetAlpha3(t, a, a, a);
}
void ParticleType_SetAlpha2(int32_t t, float a1, float a2) {
    ParticleType_SetAlpha3(t, a1, (a1 + a2) / 2, a2);
}
void ParticleType_SetAlpha3(int32_t t, float a1, float a2, float a3) {
    WITH_TYPE(t);
    p->alpha1 = a1, p->alpha2 = a2, p->alpha3 = a3;
}
void ParticleType_SetBlend(int32_t t, bool additive) {
    WITH_TYPE(t);
    p->additive = additive;
}
#undef WITH_TYPE

// ---- particles ----------------------------------------------------------------------------------

double Particle_RandomInRange(double low, double high, int32_t distribution) {
    if (high - low <= 0) return low;
    if (distribution != 1 && distribution != 2) return low + Random_RealBelow(1) * (high - low);
    double z;
    do {
        z = (Random_RealBelow(1) - 0.5) * 6.0;
    } while (!(std::exp(-z * z / 2) > Random_RealBelow(1)));
    if (distribution == 1) return low + (z + 3.0) / 6.0 * (high - low);
    if (z < 0) z += 6.0;
    return low + z / 6.0 * (high - low);
}

float Particle_Wave(int32_t k, int32_t period) {
    float t = static_cast<float>(k % period) * 4.0f / static_cast<float>(period);
    if (t > 2) t = 4 - t;
    return t - 1;
}

void Particle_UpdateColour(Particle* p) {
    const int32_t* c = p->colourValues;
    if (p->age <= 0 || p->life <= 0) {
        switch (p->colourMode) {
            case 0:
            case 1:
            case 2:
                p->colour = c[0];
                break;
            case 3: {
                const auto r = static_cast<int32_t>(Range(c[0], c[1])) & 0xFF;
                const auto g = static_cast<int32_t>(Range(c[2], c[3])) & 0xFF;
                const auto b = static_cast<int32_t>(Range(c[4], c[5])) & 0xFF;
                p->colour = r + 256 * g + 65536 * b;
                break;
            }
            case 4: {
                const double h = std::clamp(std::trunc(Range(c[0], c[1])), 0.0, 255.0);
                const double s = std::clamp(std::trunc(Range(c[2], c[3])), 0.0, 255.0);
                const double v = std::clamp(std::trunc(Range(c[4], c[5])), 0.0, 255.0);
                p->colour = static_cast<int32_t>(Colour_FromHSV(
                    ColourHSV{static_cast<float>(h), static_cast<float>(s), static_cast<float>(v)}));
                break;
            }
            case 5:
                p->colour = Merge(c[0], c[1], Random_RealBelow(1));
                break;
            default:
                break;
        }
        return;
    }
    const double fraction = static_cast<double>(p->age) / p->life;
    switch (p->colourMode) {
        case 0:
            p->colour = c[0];
            break;
        case 1:
            p->colour = Merge(c[0], c[1], std::min(1.0, fraction));
            break;
        case 2: {
            const double t = std::min(2.0, 2.0 * fraction);
            p->colour = t < 1 ? Merge(c[0], c[1], t) : Merge(c[1], c[2], t - 1);
            break;
        }
        default:
            break;
    }
}

void Particle_UpdateLook(Particle* p) {
    const ParticleType* t = ParticleType_Get(p->type);
    if (!t) return;
    p->xSize = std::max(0.0f, p->xSize + t->sizeXIncr);
    p->ySize = std::max(0.0f, p->ySize + t->sizeYIncr);
    Particle_UpdateColour(p);
    const float f = p->life < 1 ? 1.0f : 2.0f * static_cast<float>(p->age) / static_cast<float>(p->life);
    p->alpha = f < 1 ? (1 - f) * t->alpha1 + f * t->alpha2 : (f - 1) * t->alpha3 + (2 - f) * t->alpha2;
}

void ParticleSystem_AddParticles(ParticleSystem* ps, ParticleEmitter* em, float x, float y, int32_t type,
                                 int32_t count, bool colourGiven, uint32_t colour) {
    if (!ps || !em) return;
    count = std::min(count, kParticleEmitterLimit - em->count);
    if (em->count + std::max(count, 0) >= static_cast<int32_t>(em->particles.size()))
        em->particles.resize(static_cast<size_t>(em->count + std::max(count, 0) + 100));
    if (count <= 0) return;
    const ParticleType* t = ParticleType_Get(type);
    if (!t) return;
    for (int32_t i = 0; i < count; ++i) {
        Particle& p = em->particles[static_cast<size_t>(em->count++)];
        p.x = p.xPrev = x;
        p.y = p.yPrev = y;
        p.alive = true;
        p.type = type;
        p.speed = static_cast<float>(Range(t->speedMin, t->speedMax));
        p.direction = static_cast<float>(Range(t->dirMin, t->dirMax));
        p.angle = static_cast<float>(Range(t->angMin, t->angMax));
        p.life = static_cast<int32_t>(Range(t->lifeMin, t->lifeMax));
        p.age = 0;
        p.colourMode = t->colourMode;
        std::copy(t->colour, t->colour + 6, p.colourValues);
        Particle_UpdateColour(&p);
        p.alpha = t->alpha1;
        const auto r = static_cast<float>(Random_RealBelow(1));
        p.xSize = t->sizeXMin + r * (t->sizeXMax - t->sizeXMin);
        p.ySize = t->sizeYMin + r * (t->sizeYMax - t->sizeYMin);
        p.subimageStart = t->random ? static_cast<int32_t>(Random_IntBelow(10000)) : t->frame;
        p.subimage = static_cast<float>(p.subimageStart);
        if (ps->globalSpace)
            p.direction += static_cast<float>(std::atan2(ps->matrix[4], ps->matrix[0]) * kRadToDeg);
        p.seed = static_cast<int32_t>(Random_IntBelow(100000));
        if (colourGiven) {
            p.colourMode = 0;
            p.colourValues[0] = static_cast<int32_t>(colour);
        }
    }
}

void ParticleEmitter_AgeParticles(ParticleSystem* ps, ParticleEmitter* em) {
    // Particles born in this pass are visited by it; step and death types that make each other would
    // never end the pass, so what one pass may create is bounded.
    int64_t budget = std::max<int64_t>(10000, int64_t{em->count} * 8);
    for (int32_t i = 0; i < em->count; ++i) {
        Particle& p = em->particles[static_cast<size_t>(i)];
        p.age += 1;
        const ParticleType* t = ParticleType_Get(p.type);
        const float x = p.x, y = p.y;
        if (p.age >= p.life) {
            p.alive = false;
            if (t) {
                const int32_t n =
                    static_cast<int32_t>(std::min<int64_t>(CreationCount(t->deathNumber), budget));
                budget -= n;
                if (n > 0) ParticleSystem_AddParticles(ps, em, x, y, t->deathType, n, false, 0);
            }
        } else if (t) {
            const int32_t stepType = t->stepType;
            const int32_t number = t->stepNumber;
            if (number != 0 && stepType == p.type) {
                Error_Raise("Error: a particle cannot spawn another of the same type");
            } else {
                const int32_t n = static_cast<int32_t>(std::min<int64_t>(CreationCount(number), budget));
                budget -= n;
                if (n > 0) ParticleSystem_AddParticles(ps, em, x, y, stepType, n, false, 0);
            }
        }
    }
    int32_t live = 0;
    for (int32_t i = 0; i < em->count; ++i) {
        if (!em->particles[static_cast<size_t>(i)].alive) continue;
        if (live != i) em->particles[static_cast<size_t>(live)] = em->particles[static_cast<size_t>(i)];
        ++live;
    }
    em->count = live;
}

void ParticleEmitter_MoveParticles(ParticleSystem*, ParticleEmitter* em) {
    for (int32_t i = 0; i < em->count; ++i) {
        Particle& p = em->particles[static_cast<size_t>(i)];
        const ParticleType* t = ParticleType_Get(p.type);
        if (!t) continue;
        p.xPrev = p.x;
        p.yPrev = p.y;
        p.speed = std::max(0.0f, p.speed + t->speedIncr);
        p.direction += t->dirIncr;
        p.angle += t->angIncr;
        if (t->gravAmount != 0) {
            const double d = p.direction * kDegToRad, e = t->gravDir * kDegToRad;
            const double vx = std::cos(d) * p.speed + std::cos(e) * t->gravAmount;
            const double vy = -std::sin(d) * p.speed - std::sin(e) * t->gravAmount;
            double dir = p.direction;
            if (vx != 0) {
                const double a = std::atan2(vy, vx) / kDegToRad;
                dir = a <= 0 ? -a : 360 - a;
            } else if (vy > 0) {
                dir = 270;
            } else if (vy < 0) {
                dir = 90;
            }
            dir -= std::trunc(std::floor(dir / 360)) * 360;
            p.direction = static_cast<float>(dir);
            p.speed = static_cast<float>(std::sqrt(vx * vx + vy * vy));
        }
        const float moveDir = p.direction + Particle_Wave(p.age + 3 * p.seed, 24) * t->dirWiggle;
        const float moveSpeed = p.speed + Particle_Wave(p.age + 4 * p.seed, 20) * t->speedWiggle;
        const double r = moveDir * kDegToRad;
        p.x += static_cast<float>(std::cos(r) * moveSpeed);
        p.y -= static_cast<float>(std::sin(r) * moveSpeed);
    }
}
