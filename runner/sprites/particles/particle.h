// Particle types, particles, particle systems and their emitters: the tables, the records and the
// operations the built-ins, the effect presets, the room drawing and the room changes use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TPageEntry;

// ---- types ----------------------------------------------------------------------------------

struct ParticleType {
    int32_t sprite = -1;
    int32_t frame = 0;
    bool animate = true, stretch = false, random = false;
    int32_t shape = 0;
    float sizeXMin = 1, sizeXMax = 1, sizeYMin = 1, sizeYMax = 1;
    float sizeXIncr = 0, sizeYIncr = 0, sizeXWiggle = 0, sizeYWiggle = 0;
    float xScale = 1, yScale = 1;
    int32_t lifeMin = 100, lifeMax = 100;
    int32_t deathType = 0, deathNumber = 0, stepType = 0, stepNumber = 0;
    float speedMin = 0, speedMax = 0, speedIncr = 0, speedWiggle = 0;
    float dirMin = 0, dirMax = 0, dirIncr = 0, dirWiggle = 0;
    float gravAmount = 0, gravDir = 270;
    float angMin = 0, angMax = 0, angIncr = 0, angWiggle = 0;
    bool angRelative = false;
    int32_t colourMode = 0;
    int32_t colour[6] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 0};
    float alpha1 = 1, alpha2 = 1, alpha3 = 1;
    bool additive = false;
};

constexpr int32_t kParticleShapeCount = 14;
extern const char* const kParticleShapeNames[kParticleShapeCount];

int32_t ParticleType_Create();
void ParticleType_Reset(int32_t type);
void ParticleType_Destroy(int32_t type);
bool ParticleType_Exists(int32_t type);
ParticleType* ParticleType_Get(int32_t type);  // null when it does not exist
void ParticleType_FreeAll();
int32_t ParticleType_TableLength();
ParticleType* const* ParticleType_Table();
int32_t ParticleType_CountLive(int32_t* lastIndex, int32_t* length);

void ParticleType_SetShape(int32_t t, int32_t shape);
void ParticleType_SetSprite(int32_t t, int32_t sprite, bool animate, bool stretch, bool random);
void ParticleType_SetSubimage(int32_t t, int32_t frame);
void ParticleType_SetSize(int32_t t, float min, float max, float incr, float wiggle);
void ParticleType_SetSizeX(int32_t t, float min, float max, float incr, float wiggle);
void ParticleType_SetSizeY(int32_t t, float min, float max, float incr, float wiggle);
void ParticleType_SetScale(int32_t t, float xs, float ys);
void ParticleType_SetLife(int32_t t, int32_t min, int32_t max);
void ParticleType_SetStep(int32_t t, int32_t number, int32_t type);
void ParticleType_SetDeath(int32_t t, int32_t number, int32_t type);
void ParticleType_SetSpeed(int32_t t, float min, float max, float incr, float wiggle);
void ParticleType_SetDirection(int32_t t, float min, float max, float incr, float wiggle);
void ParticleType_SetOrientation(int32_t t, float min, float max, float incr, float wiggle, bool relative);
void ParticleType_SetGravity(int32_t t, float amount, float direction);
void ParticleType_SetColour1(int32_t t, int32_t c1);
void ParticleType_SetColour2(int32_t t, int32_t c1, int32_t c2);
void ParticleType_SetColour3(int32_t t, int32_t c1, int32_t c2, int32_t c3);
void ParticleType_SetColourMix(int32_t t, int32_t c1, int32_t c2);
void ParticleType_SetColourRGB(int32_t t, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax,
                               int32_t bmin, int32_t bmax);
void ParticleType_SetColourHSV(int32_t t, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax,
                               int32_t vmin, int32_t vmax);
void ParticleType_SetAlpha1(int32_t t, float a);
void ParticleType_SetAlpha2(int32_t t, float a1, float a2);
void ParticleType_SetAlpha3(int32_t t, float a1, float a2, float a3);
void ParticleType_SetBlend(int32_t t, bool additive);

// ---- particles ------------------------------------------------------------------------------

struct Particle {
    bool alive = false;
    int32_t type = 0, age = 0, life = 0;
    float x = 0, y = 0, xPrev = 0, yPrev = 0;
    float speed = 0, direction = 0, angle = 0;
    int32_t colourMode = 0;
    int32_t colourValues[6] = {};
    int32_t colour = 0;
    float alpha = 1;
    float xSize = 0, ySize = 0;
    int32_t subimageStart = 0;
    float subimage = 0;
    int32_t seed = 0;
};

// One random number in [low, high]: 0 linear, 1 Gaussian (middle), 2 inverse Gaussian (ends).
double Particle_RandomInRange(double low, double high, int32_t distribution);
void Particle_UpdateColour(Particle* p);
void Particle_UpdateLook(Particle* p);
// The triangle wave of the wobbles, between -1 and 1.
float Particle_Wave(int32_t k, int32_t period);

// An emitter holds at most this many particles; asks beyond it are cut (a script's count, or step
// and death types that feed each other, cannot exhaust memory).
constexpr int32_t kParticleEmitterLimit = 500000;

// ---- systems and emitters -------------------------------------------------------------------

struct ParticleEmitter {
    std::vector<Particle> particles;  // capacity = size; the first `count` are live
    int32_t count = 0;
    bool inUse = false, pending = false;
    const char* name = nullptr;  // shared with the asset template
    bool enabled = true;
    int32_t mode = -1;
    float number = 0;
    bool relative = false;
    double delayMin = 0, delayMax = 0, delayLeft = 0;
    int32_t delayUnit = 1;
    double intervalMin = 0, intervalMax = 0, intervalLeft = 0;
    int32_t intervalUnit = 1;
    float xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    int32_t distribution = 0, shape = 0, type = 0;
};

struct ParticleSystem {
    int32_t asset = -1;
    std::vector<ParticleEmitter*> emitters;
    bool oldToNew = true;
    float depth = 0, x = 0, y = 0;
    bool autoUpdate = true, autoDraw = true;
    uint32_t colour = 0xFFFFFF;
    float alpha = 1, angle = 0;
    bool globalSpace = false;
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int32_t elementId = -1;
    bool destroyAtRoomEnd = false;
};

// A layer of a room, as the particle code reads it.
struct ParticleLayerInfo {
    int32_t id = -1;
    int32_t depth = 0;
    bool dynamic = false;
    const char* name = nullptr;
    bool running = false;  // a layer of the running room
};
// The room's layers the systems live on (particle_layers.cpp). Each add makes a particle-system
// element bound to the system and answers its id, or -1 when it could not be placed. At depth: in
// the current room on the first layer of that depth (made when missing). To a layer: a layer of
// the room the layer built-ins work on; when that room is not the current room the element goes to
// the current room at depth 0.
int32_t ParticleLayer_AddAtDepth(int32_t depth, int32_t system);
int32_t ParticleLayer_AddToLayer(int32_t layerId, int32_t system);
// The named layer of the current room, made at the depth when missing.
int32_t ParticleLayer_AddToNamedLayer(const char* name, int32_t depth, int32_t system);
// Removes the element from the current room, first detaching it from its system.
void ParticleLayer_RemoveElement(int32_t elementId);
// A room's own element (one made from an asset, on a layer of the room's design) lets go of its
// system and stays, to be started again with the room; false for any other element.
bool ParticleLayer_UnbindRoomElement(int32_t elementId);
// The layer holding an element of the current room; false when none.
bool ParticleLayer_OfElement(int32_t elementId, ParticleLayerInfo* out);
// A layer of the room the layer built-ins work on, by id or name; false when none.
bool ParticleLayer_ById(int32_t layerId, ParticleLayerInfo* out);
bool ParticleLayer_ByName(const char* name, ParticleLayerInfo* out);
// The first dynamic layer at the depth in that room, made when missing; -1 without a room.
int32_t ParticleLayer_DynamicAtDepth(int32_t depth);
// The current room's size; false without a current room.
bool ParticleLayer_RoomSize(int32_t* width, int32_t* height);
// The frame's delta time in microseconds.
int64_t ParticleLayer_FrameDelta();

int32_t ParticleSystem_Create(int32_t layerId, bool persistent);
int32_t ParticleSystem_CreateOnElement(int32_t layerId, bool persistent, int32_t elementId);
bool ParticleSystem_Exists(int32_t system);
ParticleSystem* ParticleSystem_Get(int32_t system);
void ParticleSystem_Clear(int32_t system, bool moveToDepth0);
void ParticleSystem_Destroy(int32_t system);
void ParticleSystem_FreeAll();
void ParticleSystem_FreeAllWithTypes();
void ParticleSystem_Shutdown();
void ParticleSystem_SetPosition(int32_t system, float x, float y);
void ParticleSystem_SetAngle(int32_t system, float angle);
void ParticleSystem_SetColour(int32_t system, uint32_t colour, float alpha);
void ParticleSystem_SetDrawOrder(int32_t system, bool oldToNew);
void ParticleSystem_SetAutoUpdate(int32_t system, bool flag);
void ParticleSystem_SetAutoDraw(int32_t system, bool flag);
void ParticleSystem_SetGlobalSpace(int32_t system, bool flag);
void ParticleSystem_SetMatrix(int32_t system, const float m[16]);
void ParticleSystem_SetDepth(int32_t system, float depth);
void ParticleSystem_ApplyDepth(int32_t system);
void ParticleSystem_ApplyPendingDepths();
void ParticleSystem_MoveToLayer(int32_t system, int32_t layerId);
int32_t ParticleSystem_GetLayer(int32_t system);
void ParticleSystem_Update(int32_t system);
void ParticleSystem_UpdateAll();
void ParticleSystem_Draw(int32_t system, uint32_t colour, float alpha);
void ParticleSystem_DrawIt(int32_t system);
// The layer drawing of one particle-system element of the current room.
void ParticleSystem_DrawElement(int32_t system, float x, float y, float xscale, float yscale, float angle,
                                uint32_t colour, float alpha);
void ParticleSystem_CreateParticles(int32_t system, float x, float y, int32_t type, int32_t count);
void ParticleSystem_CreateParticlesColour(int32_t system, float x, float y, int32_t type, uint32_t colour,
                                          int32_t count);
void ParticleSystem_AddParticles(ParticleSystem* ps, ParticleEmitter* em, float x, float y, int32_t type,
                                 int32_t count, bool colourGiven, uint32_t colour);
int32_t ParticleSystem_CountParticles(int32_t system);
void ParticleSystem_ClearParticles(int32_t system);
void ParticleSystem_RoomEnd();
void ParticleSystem_RoomStart();
int32_t ParticleSystem_TableLength();
ParticleSystem* const* ParticleSystem_Table();
int32_t ParticleSystem_CountLive(int32_t* lastIndex, int32_t* length);
int32_t ParticleEmitter_CountLive();
// The system bound to a layer for effect_create_layer/effect_create_depth; -1 when none.
int32_t ParticleSystem_LayerEffectSystem(int32_t layerId);
void ParticleSystem_SetLayerEffectSystem(int32_t layerId, int32_t system);

void ParticleEmitter_AgeParticles(ParticleSystem* ps, ParticleEmitter* em);
void ParticleEmitter_MoveParticles(ParticleSystem* ps, ParticleEmitter* em);
void ParticleEmitter_DrawParticles(ParticleSystem* ps, ParticleEmitter* em, int32_t first, int32_t end,
                                   int32_t step, float ox, float oy, uint32_t colour, float alpha);

int32_t ParticleEmitter_Create(int32_t system);
ParticleEmitter* ParticleEmitter_Get(int32_t system, int32_t emitter);  // in range and in use
void ParticleEmitter_Reset(int32_t system, int32_t emitter);
void ParticleEmitter_Destroy(int32_t system, int32_t emitter);
void ParticleEmitter_DestroyAll(int32_t system);
bool ParticleEmitter_Exists(int32_t system, int32_t emitter);
void ParticleEmitter_SetEnabled(int32_t system, int32_t emitter, bool flag);
void ParticleEmitter_SetRelative(int32_t system, int32_t emitter, bool flag);
void ParticleEmitter_SetRegion(int32_t system, int32_t emitter, float xmin, float xmax, float ymin,
                               float ymax, int32_t shape, int32_t distribution);
void ParticleEmitter_SetStream(int32_t system, int32_t emitter, int32_t type, float number);
void ParticleEmitter_SetDelay(int32_t system, int32_t emitter, double min, double max, int32_t unit);
void ParticleEmitter_SetInterval(int32_t system, int32_t emitter, double min, double max, int32_t unit);
void ParticleEmitter_RollDelay(ParticleEmitter* em);
void ParticleEmitter_RollInterval(ParticleEmitter* em);
void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, float number);
void ParticleEmitter_EmitInRegion(ParticleSystem* ps, ParticleEmitter* em, float x0, float y0, float w,
                                  float h, int32_t shape, int32_t distribution, int32_t type, float number);

// ---- drawing resources ----------------------------------------------------------------------

// The fourteen built-in shape textures (made once the device exists), and the game's own images of
// those names from its embedded images.
void Particle_CreateShapeTextures();
void Particle_FreeShapeTextures();
void Particle_BindShapeImages();

// ---- built-ins and effects --------------------------------------------------------------------

void Particle_RegisterBuiltins();
void Effect_ClearSystems();
// The same operations under the names effect_clear and the set-up of the built-ins use.
void Effect_Clear();
void Effect_Setup();
float Effect_SpeedFactor();
void Effect_CreateLegacy(int32_t system, int32_t kind, float x, float y, int32_t size, uint32_t colour);
float Effect_SizeFactor();
// Forgets the effect systems and types (game end).
void Effect_Reset();
// The two shared effect systems, made (again) when they do not exist.
int32_t Effect_SystemBelow();
int32_t Effect_SystemAbove();
