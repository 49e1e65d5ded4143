// Layer effects: the effects manager keeps the effect definitions, makes effect instances for the
// rooms' layers and for scripts, steps them once a frame, runs their room and layer hooks, and lends
// temporary surfaces to the filters. An effect instance wraps its host: a FilterHost for a filter, the
// struct a constructor script made for a script effect. The rooms and layers belong to the world, which
// sits beside the renderer: the manager reaches them through the hooks the start-up installs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "runner/core/gc/object_base.h"
#include "runner/graphics/effects/effect_definition.h"

class CInstance;
class CRoom;
struct GPUTexture;

// What the manager reads of one layer. The two flags and the effect value point into the layer.
struct EffectsLayerView {
    int32_t id = -1;
    const char* name = nullptr;
    bool visible = false;
    bool* effectEnabled = nullptr;
    bool* effectToBeEnabled = nullptr;
    RValue* effect = nullptr;
    // The room file's effect on the layer: its type name (null: none), its parameter count and
    // whether it affects the layer alone.
    const char* effectType = nullptr;
    int32_t effectParamCount = 0;
    bool singleLayerOnly = false;
};

// One parameter of a layer's room-file effect: floats (type 1) or sprite names (type 4).
struct EffectsLayerParam {
    const char* name = nullptr;
    int32_t type = kEffectParamFloat;
    int32_t count = 0;
    const float* floats = nullptr;
    const std::string* strings = nullptr;
};

struct EffectsWorldHooks {
    // The current room; null when none runs.
    CRoom* (*currentRoom)() = nullptr;
    // A room's layers in its own order; null past the last.
    void* (*firstLayer)(CRoom* room) = nullptr;
    void* (*nextLayer)(void* layer) = nullptr;
    void* (*findLayer)(CRoom* room, int32_t id) = nullptr;
    void (*layerView)(void* layer, EffectsLayerView* out) = nullptr;
    bool (*layerEffectParam)(void* layer, int32_t index, EffectsLayerParam* out) = nullptr;
    // Stores a value as the layer's effect (with the layer's collector proxy as write owner) and
    // keeps the room's effect-layer list: entered for an effect instance, removed for undefined.
    void (*setLayerEffect)(CRoom* room, void* layer, const RValue* value) = nullptr;
    // The room's effect-layer list (layer ids); emptied by clearEffectLayers.
    const std::vector<int32_t>* (*effectLayers)(CRoom* room) = nullptr;
    void (*clearEffectLayers)(CRoom* room) = nullptr;
    // The layer a built-in's argument names in the layer built-ins' target room (by name ignoring
    // case, else by id, raising the argument error for a wrong kind); null when none.
    void* (*layerFromArg)(RValue* args, int32_t index, CRoom** room) = nullptr;
    // Sprites for sampler parameters: index by name (-1 none); the texture page of a bitmap sprite's
    // frame 0 and the sprite's size; false for other kinds or a missing one.
    int32_t (*spriteFind)(const char* name) = nullptr;
    bool (*spriteTexture)(int32_t sprite, GPUTexture** texture, int32_t* width, int32_t* height) = nullptr;
};
extern EffectsWorldHooks g_EffectsWorldHooks;

class EffectInstance : public KKObjectBase {
  public:
    EffectInstance(KKObjectBase* host, const EffectDefinition* definition, int32_t serial);
    bool GCMark(uint32_t* bitmap, int32_t bitmapBits) override;
    void Free(bool keepTable) override;
    void ClearWeakRefs() override;

    // Parameter access; each answers nothing (false) without a host, a definition or parameters.
    bool GetParameterNames(RValue* out) const;
    // A copy of the host's member when name is a parameter's name; false otherwise.
    bool GetParameter(const char* name, RValue* out) const;
    bool GetParameters(RValue* out) const;
    bool GetHostMember(const char* name, RValue* out) const;
    bool SetParameter(const char* name, const RValue* value);
    bool SetParameters(KKObjectBase* values);
    // The host member becomes the data's values (one value, or an array of count values).
    void SetParameterFromData(const char* name, int32_t type, int32_t count, const EffectsLayerParam& data);

    KKObjectBase* host = nullptr;
    const EffectDefinition* definition = nullptr;
    int32_t serial = 0;
    int64_t lastStep = -1;
};

// The effect instance a value holds, or null.
EffectInstance* EffectInstance_FromValue(const RValue* value);
// The host of the effect instance a value holds, or null.
KKObjectBase* Effect_GetHost(const RValue* value);
// Calls the object's member of that name when it is a function object; otherwise nothing.
void Effect_CallMethod(KKObjectBase* object, const char* name, int32_t argc, RValue* args);
// The object's own member of that name (found = true), else null (found = false).
RValue* KKObjectBase_FindMemberIfPresent(KKObjectBase* object, const char* name, bool* found);

// Calls the hook of the effect a layer's value holds around its drawing: event_object, event_type
// and event_number name the layer and the pass while it runs; the layer id is the one argument.
void Layer_CallEffectHook(const RValue* effect, int32_t layerId, const char* name, int32_t type,
                          int32_t subtype);

class EffectsManager {
  public:
    void Init();
    void Reset();
    void Step(CRoom* room);
    void CallRoomHook(const char* name, CRoom* room, bool visibleOnly);

    EffectDefinition* FindDefinition(const char* name);
    void AddDefinition(const char* name, std::unique_ptr<EffectDefinition> definition);
    EffectInstance* CreateInstance(const char* name);
    void CreateLayerEffect(CRoom* room, void* layer);

    // A surface of the size for one user until released. With `transparent`, one its last user left
    // wholly transparent is preferred, and *transparent says whether it is one; without, another.
    int32_t AcquireTempSurface(int32_t width, int32_t height, bool* transparent = nullptr);
    // `transparent`: the user leaves every pixel of it transparent black, so the next one need not
    // clear it.
    void ReleaseTempSurface(int32_t id, bool transparent = false);
    // Frees the temporary surfaces no filter holds.
    void FreeIdleSurfaces();
    // The runner ends: definitions and surfaces go.
    void FreeAll();
    // The collector freed every object: the script instance is gone.
    void ForgetObjects() { scriptInstance = nullptr; }

    // A new struct from the definition's constructor script, kept in *holder until the caller's
    // effect instance takes it; null when the script is missing or makes no struct.
    KKObjectBase* NewScriptHost(const EffectDefinition* definition, RValue* holder);

    bool initialised = false;
    CInstance* scriptInstance = nullptr;
    int64_t frame = 0;
    struct TempSurface {
        int32_t width, height, id;
        int64_t releaseFrame;
        bool inUse;
        // The page it was left transparent on: a surface that traded pages since holds another's.
        GPUTexture* transparentPage = nullptr;
    };
    std::vector<TempSurface> pool;
    std::unordered_map<std::string, std::unique_ptr<EffectDefinition>> definitions;
};
extern EffectsManager g_EffectsManager;
