// The ready-made effects of effect_create_*: two shared systems, 35 particle types set up again on
// every call, lives and speeds scaled so that an effect lasts as long at any frame rate.
#include <cmath>

#include "runner/shell/frame/frame_driver.h"
#include "runner/shell/frame/game_speed.h"
#include "runner/shell/platform/random.h"
#include "runner/sprites/particles/particle.h"

namespace {

int32_t effectSystemBelow = -1, effectSystemAbove = -1;
bool g_typesMade = false;
// Per kind, the types of small, medium and large (the explosion keeps two per size).
int32_t g_explosion[3][2], g_ring[3], g_ellipse[3], g_firework[3], g_smoke[3], g_rising[3], g_star[3],
    g_spark[3], g_flare[3], g_cloud[3], g_rain, g_snow;

void MakeTypes() {
    if (g_typesMade) return;
    for (auto& size : g_explosion)
        for (int32_t& t : size) t = ParticleType_Create();
    for (int32_t* kind :
         {g_ring, g_ellipse, g_firework, g_smoke, g_rising, g_star, g_spark, g_flare, g_cloud})
        for (int i = 0; i < 3; ++i) kind[i] = ParticleType_Create();
    g_rain = ParticleType_Create();
    g_snow = ParticleType_Create();
    g_typesMade = true;
}

int32_t Life(float steps, float e) {
    return static_cast<int32_t>(std::lround(steps / e));
}

void SetLife(int32_t t, float min, float max, float e) {
    ParticleType_SetLife(t, Life(min, e), Life(max, e));
}

void Spin(int32_t t) {
    ParticleType_SetOrientation(t, 0, 360, 0, 0, false);
}

void Effect_Explosion(int32_t system, float x, float y, int32_t size, uint32_t colour, float e) {
    static const float kSize[3] = {0.1f, 0.3f, 0.4f}, kIncr[3] = {0.05f, 0.1f, 0.2f}, kSpeed[3] = {2, 4, 7},
                       kSpeedIncr[3] = {-0.1f, -0.18f, -0.2f}, kLifeMin[3] = {10, 12, 15},
                       kLifeMax[3] = {15, 17, 20}, kCoreIncr[3] = {0.1f, 0.2f, 0.4f},
                       kCoreLife[3] = {15, 17, 20};
    const int32_t burst = g_explosion[size][0], core = g_explosion[size][1];
    ParticleType_SetShape(burst, 10);
    ParticleType_SetSize(burst, kSize[size], kSize[size], kIncr[size] * e, 0);
    Spin(burst);
    ParticleType_SetDirection(burst, 0, 360, 0, 0);
    ParticleType_SetSpeed(burst, kSpeed[size] * e, kSpeed[size] * e, kSpeedIncr[size] * e, 0);
    ParticleType_SetAlpha2(burst, 0.6f, 0);
    SetLife(burst, kLifeMin[size], kLifeMax[size], e);
    ParticleSystem_CreateParticlesColour(system, x, y, burst, colour, 20);
    ParticleType_SetShape(core, 10);
    ParticleType_SetSize(core, kSize[size], kSize[size], kCoreIncr[size] * e, 0);
    Spin(core);
    ParticleType_SetAlpha2(core, 0.8f, 0);
    SetLife(core, kCoreLife[size], kCoreLife[size], e);
    ParticleSystem_CreateParticlesColour(system, x, y, core, 0, 1);
}

void Ring(int32_t system, float x, float y, int32_t size, uint32_t colour, float e, bool ellipse) {
    static const float kRing[3] = {0.15f, 0.25f, 0.4f}, kEllipse[3] = {0.2f, 0.35f, 0.6f},
                       kLifeMin[3] = {10, 13, 18}, kLifeMax[3] = {12, 15, 20};
    const int32_t t = ellipse ? g_ellipse[size] : g_ring[size];
    ParticleType_SetShape(t, 6);
    ParticleType_SetSize(t, 0, 0, (ellipse ? kEllipse : kRing)[size] * e, 0);
    if (ellipse) ParticleType_SetScale(t, 1, 0.5f);
    ParticleType_SetAlpha2(t, 1, 0);
    SetLife(t, kLifeMin[size], kLifeMax[size], e);
    ParticleSystem_CreateParticlesColour(system, x, y, t, colour, 1);
}

void Firework(int32_t system, float x, float y, int32_t size, uint32_t colour, float e) {
    static const float kSpeed[3] = {3, 6, 8}, kGravity[3] = {0.1f, 0.15f, 0.17f}, kLifeMin[3] = {15, 20, 30},
                       kLifeMax[3] = {25, 30, 40};
    static const int32_t kCount[3] = {75, 150, 250};
    // Each size has its own type: a later firework leaves the live ones of another size as they are.
    const int32_t t = g_firework[size];
    ParticleType_SetShape(t, 8);
    ParticleType_SetSize(t, 0.1f, 0.2f, 0, 0);
    ParticleType_SetSpeed(t, 0.5f * e, kSpeed[size] * e, 0, 0);
    ParticleType_SetDirection(t, 0, 360, 0, 0);
    ParticleType_SetAlpha3(t, 1, 0.7f, 0.4f);
    ParticleType_SetGravity(t, kGravity[size] * e, 270);
    SetLife(t, kLifeMin[size], kLifeMax[size], e);
    ParticleSystem_CreateParticlesColour(system, x, y, t, colour, kCount[size]);
}

void Smoke(int32_t system, float x, float y, int32_t size, uint32_t colour, float e, bool rising) {
    static const float kMin[3] = {0.2f, 0.4f, 0.4f}, kMax[3] = {0.4f, 0.7f, 1.0f}, kLife[3] = {25, 30, 50},
                       kSpeedMin[3] = {3, 5, 6}, kSpeedMax[3] = {4, 6, 7};
    static const int32_t kCount[3] = {6, 11, 16}, kSpread[3] = {10, 30, 60};
    const int32_t t = rising ? g_rising[size] : g_smoke[size];
    ParticleType_SetShape(t, 10);
    ParticleType_SetSize(t, kMin[size], kMax[size], -0.01f * e, 0);
    ParticleType_SetAlpha2(t, 0.4f, 0);
    SetLife(t, kLife[size], kLife[size], e);
    if (rising) {
        ParticleType_SetDirection(t, 90, 90, 0, 0);
        ParticleType_SetSpeed(t, kSpeedMin[size] * e, kSpeedMax[size] * e, 0, 0);
    }
    const int32_t spread = kSpread[size];
    for (int32_t i = 0; i < kCount[size]; ++i) {
        const auto r1 = static_cast<float>(Random_IntBelow(spread));
        const auto r2 = static_cast<float>(Random_IntBelow(spread));
        ParticleSystem_CreateParticlesColour(system, x - spread / 2 + r2, y - spread / 2 + r1, t, colour, 1);
    }
}

void Shine(int32_t system, float x, float y, int32_t size, uint32_t colour, float e, int32_t kind) {
    static const float kMax[3] = {0.4f, 0.75f, 1.2f}, kIncr[3] = {-0.02f, -0.03f, -0.04f},
                       kLife[3] = {20, 25, 30};
    const int32_t* types = kind == 6 ? g_star : kind == 7 ? g_spark : g_flare;
    const int32_t t = types[size];
    ParticleType_SetShape(t, kind == 6 ? 4 : kind == 7 ? 9 : 8);
    const float min = kind == 6 && size == 0 ? 0.4f : kMax[size];
    const float max = kind == 6 && size == 0 ? 0.3f : kMax[size];
    ParticleType_SetSize(t, min, max, kIncr[size] * e, 0);
    Spin(t);
    SetLife(t, kLife[size], kLife[size], e);
    ParticleSystem_CreateParticlesColour(system, x, y, t, colour, 1);
}

void Cloud(int32_t system, float x, float y, int32_t size, uint32_t colour, float e) {
    static const float kSize[3] = {2, 4, 8};
    const int32_t t = g_cloud[size];
    ParticleType_SetShape(t, 10);
    ParticleType_SetSize(t, kSize[size], kSize[size], 0, 0);
    ParticleType_SetScale(t, 1, 0.5f);
    ParticleType_SetAlpha3(t, 0, 0.3f, 0);
    SetLife(t, 100, 100, e);
    ParticleSystem_CreateParticlesColour(system, x, y, t, colour, 1);
}

void Weather(int32_t system, int32_t size, uint32_t colour, float e, bool snow) {
    int32_t width = 0, height = 0;
    if (!ParticleLayer_RoomSize(&width, &height)) return;
    const int32_t t = snow ? g_snow : g_rain;
    static const int32_t kRain[3] = {2, 5, 9}, kSnow[3] = {1, 3, 7};
    if (snow) {
        ParticleType_SetShape(t, 13);
        ParticleType_SetSize(t, 0.1f, 0.25f, 0, 0);
        ParticleType_SetAlpha1(t, 0.6f);
        Spin(t);
        ParticleType_SetSpeed(t, 2.5f * e, 3 * e, 0, 0);
        ParticleType_SetDirection(t, 240, 300, 0, 20);
        const int32_t life = Life(0.5f * static_cast<float>(height), e);
        ParticleType_SetLife(t, life, life);
    } else {
        ParticleType_SetShape(t, 3);
        ParticleType_SetSize(t, 0.2f, 0.3f, 0, 0);
        ParticleType_SetOrientation(t, 0, 0, 0, 0, true);
        ParticleType_SetSpeed(t, 7 * e, 7 * e, 0, 0);
        ParticleType_SetDirection(t, 260, 260, 0, 0);
        ParticleType_SetAlpha1(t, 0.4f);
        const int32_t life = Life(0.2f * static_cast<float>(height), e);
        ParticleType_SetLife(t, life, life);
    }
    const int32_t count = (snow ? kSnow : kRain)[size];
    for (int32_t i = 0; i < count; ++i) {
        const float px = static_cast<float>(width * 1.2 * Random_RealBelow(1)) - (snow ? 60.0f : 0.0f);
        const float py = static_cast<float>(Random_RealBelow(20) - 30);
        ParticleSystem_CreateParticlesColour(system, px, py, t, colour, 1);
    }
}

void Effect_Rain(int32_t system, int32_t size, uint32_t colour, float e) {
    Weather(system, size, colour, e, false);
}

void Effect_Snow(int32_t system, int32_t size, uint32_t colour, float e) {
    Weather(system, size, colour, e, true);
}

void Effect_InitSystems() {
    MakeTypes();
    if (!ParticleSystem_Exists(effectSystemBelow)) {
        effectSystemBelow = ParticleSystem_Create(-1, true);
        ParticleSystem_SetDepth(effectSystemBelow, 50);
    }
    if (!ParticleSystem_Exists(effectSystemAbove)) {
        effectSystemAbove = ParticleSystem_Create(-1, true);
        ParticleSystem_SetDepth(effectSystemAbove, -15000);
    }
}

}  // namespace

float Effect_SizeFactor() {
    const int32_t s = GameSpeed_GetWholeFPS();
    const int32_t f = g_FrameDriver.fps;
    if (s <= 30 || f <= 30) return 1.0f;
    return static_cast<double>(s) / f < 1.2 ? 30.0f / static_cast<float>(s) : 30.0f / static_cast<float>(f);
}

void Effect_CreateLegacy(int32_t system, int32_t kind, float x, float y, int32_t size, uint32_t colour) {
    MakeTypes();
    if (kind < 0 || kind > 11) return;
    size = size == 0 ? 0 : size == 2 ? 2 : 1;
    const float e = Effect_SizeFactor();
    switch (kind) {
        case 0:
            return Effect_Explosion(system, x, y, size, colour, e);
        case 1:
        case 2:
            return Ring(system, x, y, size, colour, e, kind == 2);
        case 3:
            return Firework(system, x, y, size, colour, e);
        case 4:
        case 5:
            return Smoke(system, x, y, size, colour, e, kind == 5);
        case 6:
        case 7:
        case 8:
            return Shine(system, x, y, size, colour, e, kind);
        case 9:
            return Cloud(system, x, y, size, colour, e);
        case 10:
            return Effect_Rain(system, size, colour, e);
        default:
            return Effect_Snow(system, size, colour, e);
    }
}

int32_t Effect_SystemBelow() {
    Effect_InitSystems();
    return effectSystemBelow;
}

int32_t Effect_SystemAbove() {
    Effect_InitSystems();
    return effectSystemAbove;
}

void Effect_ClearSystems() {
    ParticleSystem_ClearParticles(effectSystemBelow);
    ParticleSystem_ClearParticles(effectSystemAbove);
}

void Effect_Clear() {
    Effect_ClearSystems();
}

void Effect_Setup() {
    Effect_InitSystems();
}

float Effect_SpeedFactor() {
    return Effect_SizeFactor();
}

void Effect_Reset() {
    g_typesMade = false;
    effectSystemBelow = effectSystemAbove = -1;
}
