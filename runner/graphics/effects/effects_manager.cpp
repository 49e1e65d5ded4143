#include "runner/graphics/effects/effects_manager.h"

#include <climits>
#include <cstring>

#include "runner/core/error/console.h"
#include "runner/core/gc/collector.h"
#include "runner/core/object/object_model.h"
#include "runner/core/property/property.h"
#include "runner/core/script/script.h"
#include "runner/core/value/convert.h"
#include "runner/graphics/effects/filter_host.h"
#include "runner/graphics/shader/current_shader.h"
#include "runner/graphics/surface/surface.h"
#include "runner/objects/event/dispatch.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object_table.h"
#include "runner/objects/room/room_table.h"
#include "runner/shell/extension/extension_main.h"

EffectsWorldHooks g_EffectsWorldHooks;
EffectsManager g_EffectsManager;

namespace {

constexpr uint32_t kMemberAttributes = PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE;
constexpr const char* kSingleLayerMember = "zvAffectsSingleLayerOnly";
constexpr int32_t kSurfaceFormatRGBA8 = 6;
int32_t g_serial = 0;
KKObjectBase* g_parameterPrototype = nullptr;

void MakeInt32(RValue* v, int32_t i) {
    v->bits = 0;
    v->flags = 0;
    v->i32 = i;
    v->kind = VALUE_INT32;
}

void MakeUndefined(RValue* v) {
    v->bits = 0;
    v->flags = 0;
    v->kind = VALUE_UNDEFINED;
}

bool StartsWith(const char* text, const char* prefix) {
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

void SetMember(KKObjectBase* object, const char* name, const RValue* value) {
    if (object && name && *name) object->AddValue(name, value, kMemberAttributes);
}

// One value of a parameter's data, as the host keeps it.
void ValueAt(int32_t type, const EffectValues& values, size_t i, RValue* out) {
    switch (type) {
        case kEffectParamFloat:
            *out = MakeReal(i < values.floats.size() ? values.floats[i] : 0.0f);
            return;
        case kEffectParamInt:
            return MakeInt32(out, i < values.ints.size() ? values.ints[i] : 0);
        case kEffectParamBool:
            return MakeInt32(out, i < values.bools.size() && values.bools[i] ? 1 : 0);
        case kEffectParamSampler: {
            const char* name = i < values.strings.size() ? values.strings[i].c_str() : "";
            return MakeInt32(out, g_EffectsWorldHooks.spriteFind ? g_EffectsWorldHooks.spriteFind(name) : -1);
        }
        default:
            return MakeUndefined(out);
    }
}

// The host member becomes one value (n < 2) or an array of n values.
void SetMemberFromValues(KKObjectBase* host, const char* name, int32_t type, int32_t n,
                         const EffectValues& values) {
    RValue value;
    if (n < 2) {
        ValueAt(type, values, 0, &value);
        SetMember(host, name, &value);
        return;
    }
    value = MakeUnset();
    Extension_MakeArrayValue(
        &value, n, [&](RValue* cell, int32_t i) { ValueAt(type, values, static_cast<size_t>(i), cell); });
    SetMember(host, name, &value);
    FreeValueIfCounted(&value);
}

// The native dispose member of a script effect's struct runs its "cleanup" method.
void ScriptEffectDispose(RValue&, CInstance* self, CInstance*, int32_t, RValue*) {
    Effect_CallMethod(Self_AsObject(self), "cleanup", 0, nullptr);
}

void ParameterObjectToString(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    Struct_ToString(result, self, other, argc, args);
}

KKObjectBase* ParameterPrototype() {
    static bool listening = false;
    if (!listening) GC_AddFreeAllListener([] { g_parameterPrototype = nullptr; });
    listening = true;
    if (!g_parameterPrototype) {
        KKObjectBase* proto = KKObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        proto->flags |= OBJECT_FLAG_EXTENSIBLE;
        proto->prototype = Object_EnsurePrototype();
        proto->className = "[[EffectParameterObject]]";
        proto->objectKind = OBJECT_KIND_PROTOTYPE;
        proto->getOwnPropertyHook = F_JS_GetOwnProperty;
        proto->AddObject("toString", Function_CreateObject(ParameterObjectToString, 0, false),
                         PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
        // Kept for the run like the other shared prototypes.
        GC_AddRoot(proto);
        g_parameterPrototype = proto;
    }
    return g_parameterPrototype;
}

CRoom* RoomOrCurrent(CRoom* room) {
    if (room) return room;
    return g_EffectsWorldHooks.currentRoom ? g_EffectsWorldHooks.currentRoom() : nullptr;
}

bool HooksReady() {
    const EffectsWorldHooks& h = g_EffectsWorldHooks;
    return h.firstLayer && h.nextLayer && h.findLayer && h.layerView && h.setLayerEffect && h.effectLayers &&
           h.clearEffectLayers;
}

// Visits every layer of every room definition.
template <typename Visit>
void ForEachRoomLayer(Visit visit) {
    for (int32_t r = 0; r < Room_GetCount(); ++r) {
        CRoom* room = Room_Get(r);
        if (!room) continue;
        for (void* layer = g_EffectsWorldHooks.firstLayer(room); layer;
             layer = g_EffectsWorldHooks.nextLayer(layer))
            visit(room, layer);
    }
}

// The layers of a room's effect-layer list, by a copy of the list (a hook may change it).
template <typename Visit>
void ForEachEffectLayer(CRoom* room, Visit visit) {
    const std::vector<int32_t>* list = g_EffectsWorldHooks.effectLayers(room);
    if (!list) return;
    const std::vector<int32_t> ids = *list;
    for (int32_t id : ids)
        if (void* layer = g_EffectsWorldHooks.findLayer(room, id)) {
            EffectsLayerView view;
            g_EffectsWorldHooks.layerView(layer, &view);
            visit(layer, view);
        }
}

}  // namespace

// ---- effect instances ---------------------------------------------------------------------------

EffectInstance::EffectInstance(KKObjectBase* hostObject, const EffectDefinition* def, int32_t number)
    : KKObjectBase(0, VALUE_UNSET), host(hostObject), definition(def), serial(number) {
    objectKind = OBJECT_KIND_EFFECT_INSTANCE;
    className = "EffectInstance";
    GC_RegisterObject(this);
    if (host) GC_WriteBarrier(this, host);
}

bool EffectInstance::GCMark(uint32_t* bitmap, int32_t bitmapBits) {
    const bool marked = KKObjectBase::GCMark(bitmap, bitmapBits);
    if (marked && host) GC_PushOnMarkStack(host, false);
    return marked;
}

void EffectInstance::Free(bool keepTable) {
    ClearWeakRefs();
    KKObjectBase::Free(keepTable);
}

void EffectInstance::ClearWeakRefs() {
    host = nullptr;
    KKObjectBase::ClearWeakRefs();
}

bool EffectInstance::GetParameterNames(RValue* out) const {
    if (!host || !definition || definition->parameters.empty()) return false;
    Extension_MakeArrayValue(
        out, static_cast<int32_t>(definition->parameters.size()), [&](RValue* cell, int32_t i) {
            RValue_InitString(cell, definition->parameters[static_cast<size_t>(i)].name.c_str());
        });
    return true;
}

bool EffectInstance::GetParameter(const char* name, RValue* out) const {
    if (!host || !definition || !definition->FindParameter(name)) return false;
    return GetHostMember(name, out);
}

bool EffectInstance::GetHostMember(const char* name, RValue* out) const {
    bool found = false;
    const RValue* member = KKObjectBase_FindMemberIfPresent(host, name, &found);
    if (!found || !member || RValue_Kind(member) == VALUE_UNSET) return false;
    FreeValueIfCounted(out);
    ConstructValueCopy(out, member);
    return true;
}

bool EffectInstance::GetParameters(RValue* out) const {
    if (!host || !definition || definition->parameters.empty()) return false;
    RValue result;
    result.flags = 0;
    Object_NewPlain(&result);
    ValueReleaseGuard guard{&result};
    KKObjectBase* values = result.obj;
    values->className = "EffectParameterObject";
    values->prototype = ParameterPrototype();
    GC_WriteBarrier(values, values->prototype);
    for (const EffectParameterDef& p : definition->parameters) {
        bool found = false;
        const RValue* member = KKObjectBase_FindMemberIfPresent(host, p.name.c_str(), &found);
        if (found && member && RValue_Kind(member) != VALUE_UNSET) SetMember(values, p.name.c_str(), member);
    }
    FreeValueIfCounted(out);
    ConstructValueCopy(out, &result);
    return true;
}

bool EffectInstance::SetParameter(const char* name, const RValue* value) {
    if (!host || !definition || !definition->FindParameter(name)) return false;
    SetMember(host, name, value);
    return true;
}

bool EffectInstance::SetParameters(KKObjectBase* values) {
    if (!host || !definition || definition->parameters.empty() || !values) return false;
    for (const EffectParameterDef& p : definition->parameters) {
        bool found = false;
        const RValue* member = KKObjectBase_FindMemberIfPresent(values, p.name.c_str(), &found);
        if (found && member && RValue_Kind(member) != VALUE_UNSET) SetMember(host, p.name.c_str(), member);
    }
    return true;
}

void EffectInstance::SetParameterFromData(const char* name, int32_t type, int32_t count,
                                          const EffectsLayerParam& data) {
    if (!host || !name) return;
    RValue undefined;
    MakeUndefined(&undefined);
    SetMember(host, name, &undefined);
    EffectValues values;
    if (type == kEffectParamSampler) {
        for (int32_t i = 0; i < count; ++i) values.strings.push_back(data.strings ? data.strings[i] : "");
    } else {
        type = kEffectParamFloat;
        for (int32_t i = 0; i < count; ++i) values.floats.push_back(data.floats ? data.floats[i] : 0.0f);
    }
    SetMemberFromValues(host, name, type, count, values);
}

EffectInstance* EffectInstance_FromValue(const RValue* value) {
    KKObjectBase* obj = value ? ValueAsObject(value) : nullptr;
    return obj && obj->objectKind == OBJECT_KIND_EFFECT_INSTANCE ? static_cast<EffectInstance*>(obj)
                                                                 : nullptr;
}

KKObjectBase* Effect_GetHost(const RValue* value) {
    EffectInstance* instance = EffectInstance_FromValue(value);
    return instance ? instance->host : nullptr;
}

RValue* KKObjectBase_FindMemberIfPresent(KKObjectBase* object, const char* name, bool* found) {
    RValue* member = object && name ? object->FindMember(name) : nullptr;
    if (found) *found = member != nullptr;
    return member;
}

void Effect_CallMethod(KKObjectBase* object, const char* name, int32_t argc, RValue* args) {
    Object_CallMethodMember(object, name, Object_AsSelf(object), argc, args);
}

void Layer_CallEffectHook(const RValue* effect, int32_t layerId, const char* name, int32_t type,
                          int32_t subtype) {
    if (!effect || !name || !EffectInstance_FromValue(effect)) return;
    // Held while the hook runs, which may take the effect off its layer.
    RValue held;
    ConstructValueCopy(&held, effect);
    KKObjectBase* host = Effect_GetHost(&held);
    if (host) {
        EventVariablesScope saved;
        event_object = layerId;
        event_type = type;
        event_number = subtype;
        RValue argument;
        MakeInt32(&argument, layerId);
        Effect_CallMethod(host, name, 1, &argument);
    }
    FreeValueIfCounted(&held);
}

// ---- the manager --------------------------------------------------------------------------------

void EffectsManager::AddDefinition(const char* name, std::unique_ptr<EffectDefinition> definition) {
    if (name && definition) definitions[name] = std::move(definition);
}

EffectDefinition* EffectsManager::FindDefinition(const char* name) {
    if (!name) return nullptr;
    if (auto it = definitions.find(name); it != definitions.end()) return it->second.get();
    auto def = std::make_unique<EffectDefinition>();
    const std::string infoName = std::string(name) + "_info";
    const RValue* info = g_GlobalObject ? g_GlobalObject->FindMember(infoName.c_str()) : nullptr;
    if (info && RValue_Kind(info) == VALUE_STRING) {
        const char* text = RValue_StringText(info);
        if (MainConsole)
            MainConsole->Output("Info string found for filter/effect \"%s\":\n%s\n", name, text ? text : "");
        std::string why;
        // A text that does not parse leaves an empty definition: no instance can be made of it.
        if (!EffectDefinition_Parse(def.get(), text, &why))
            if (MainConsole)
                MainConsole->Output("Effect definition \"%s\": JSON parse error (%s)\n", name, why.c_str());
    } else {
        def->name = def->displayName = name;
        if (StartsWith(name, "effect_") || StartsWith(name, "_effect_")) {
            def->type = kEffectTypeEffect;
            def->targetName = name;
        } else {
            def->type = kEffectTypeFilter;
            def->targetName = std::string(name) + "_shader";
        }
    }
    EffectDefinition* kept = def.get();
    definitions[name] = std::move(def);
    return kept;
}

KKObjectBase* EffectsManager::NewScriptHost(const EffectDefinition* def, RValue* holder) {
    const int32_t script = Script_FindIndexByName(def->targetName.c_str());
    if (script < 0) return nullptr;
    if (!scriptInstance) {
        scriptInstance = new CInstance(0, 0, 0, g_InternalObjectIndex, false);
        GC_AddRoot(scriptInstance);
    }
    RValue constructor = MakeReal(script);
    F_NewZVLObject(*holder, scriptInstance, scriptInstance, 1, &constructor);
    KKObjectBase* host = ValueAsObject(holder);
    if (host)
        host->AddObject("@@Dispose@@", Function_CreateObject(ScriptEffectDispose, 0, false),
                        PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    return host;
}

EffectInstance* EffectsManager::CreateInstance(const char* name) {
    if (!name) return nullptr;
    const EffectDefinition* def = FindDefinition(name);
    RValue made = MakeUnset();
    KKObjectBase* host = nullptr;
    if (def->type == kEffectTypeEffect) {
        host = NewScriptHost(def, &made);
    } else if (def->type == kEffectTypeFilter) {
        const int32_t shader = Shader_FindByName(def->targetName.c_str());
        if (shader >= 0) host = new FilterHost(shader, def);
    }
    EffectInstance* instance = host ? new EffectInstance(host, def, g_serial) : nullptr;
    FreeValueIfCounted(&made);
    if (!instance) return nullptr;
    g_serial = g_serial == INT32_MAX ? 0 : g_serial + 1;
    for (const EffectParameterDef& p : def->parameters)
        if (!p.name.empty() && p.defaults.present)
            SetMemberFromValues(host, p.name.c_str(), p.type, p.ValueCount(), p.defaults);
    RValue zero;
    MakeInt32(&zero, 0);
    SetMember(host, kSingleLayerMember, &zero);
    return instance;
}

void EffectsManager::CreateLayerEffect(CRoom* room, void* layer) {
    EffectsLayerView view;
    g_EffectsWorldHooks.layerView(layer, &view);
    EffectInstance* instance = nullptr;
    bool single = false;
    if (view.effectType) {
        instance = CreateInstance(view.effectType);
        single = view.singleLayerOnly;
    } else if ((StartsWith(view.name, "effect_") || StartsWith(view.name, "filter_")) && view.effect &&
               RValue_Kind(view.effect) == VALUE_UNDEFINED) {
        instance = CreateInstance((std::string("_") + view.name).c_str());
    }
    if (!instance) return;
    RValue value;
    value.flags = 0;
    SetValueToObject(&value, instance);
    g_EffectsWorldHooks.setLayerEffect(room, layer, &value);
    if (view.effectType && g_EffectsWorldHooks.layerEffectParam) {
        for (int32_t i = 0; i < view.effectParamCount; ++i) {
            EffectsLayerParam param;
            if (g_EffectsWorldHooks.layerEffectParam(layer, i, &param))
                instance->SetParameterFromData(param.name, param.type, param.count, param);
        }
    }
    RValue flag;
    MakeInt32(&flag, single ? 1 : 0);
    SetMember(instance->host, kSingleLayerMember, &flag);
}

void EffectsManager::Init() {
    if (initialised || !HooksReady()) return;
    if (scriptInstance) GC_RemoveRoot(scriptInstance);
    scriptInstance = new CInstance(0, 0, 0, g_InternalObjectIndex, false);
    GC_AddRoot(scriptInstance);
    ForEachRoomLayer([&](CRoom*, void* layer) {
        EffectsLayerView view;
        g_EffectsWorldHooks.layerView(layer, &view);
        if (!view.effectType && (StartsWith(view.name, "effect_") || StartsWith(view.name, "filter_")))
            FindDefinition((std::string("_") + view.name).c_str());
    });
    ForEachRoomLayer([&](CRoom* room, void* layer) { CreateLayerEffect(room, layer); });
    initialised = true;
}

void EffectsManager::Step(CRoom* room) {
    room = RoomOrCurrent(room);
    if (!room || !HooksReady()) return;
    ForEachEffectLayer(room, [&](void*, const EffectsLayerView& view) {
        if (view.effectEnabled && view.effectToBeEnabled) *view.effectEnabled = *view.effectToBeEnabled;
        EffectInstance* instance = EffectInstance_FromValue(view.effect);
        if (!view.visible || !view.effectEnabled || !*view.effectEnabled || !instance ||
            instance->lastStep == frame)
            return;
        instance->lastStep = frame;
        Effect_CallMethod(instance->host, "step", 0, nullptr);
    });
    // Surfaces idle for more than a frame (or lost with the device) leave the pool.
    for (size_t i = 0; i < pool.size();) {
        const TempSurface& t = pool[i];
        if (t.inUse || (t.releaseFrame >= frame - 1 && GR_Surface_Exists(t.id))) {
            ++i;
            continue;
        }
        if (GR_Surface_Exists(t.id)) GR_Surface_Free(t.id, true);
        pool[i] = pool.back();
        pool.pop_back();
    }
    ++frame;
}

void EffectsManager::CallRoomHook(const char* name, CRoom* room, bool visibleOnly) {
    room = RoomOrCurrent(room);
    if (!room || !name || !HooksReady()) return;
    ForEachEffectLayer(room, [&](void*, const EffectsLayerView& view) {
        if (visibleOnly && !view.visible) return;
        if (KKObjectBase* host = Effect_GetHost(view.effect)) Effect_CallMethod(host, name, 0, nullptr);
    });
}

void EffectsManager::Reset() {
    if (HooksReady()) {
        RValue undefined;
        MakeUndefined(&undefined);
        for (int32_t r = 0; r < Room_GetCount(); ++r) {
            CRoom* room = Room_Get(r);
            if (!room) continue;
            ForEachEffectLayer(room, [&](void* layer, const EffectsLayerView&) {
                g_EffectsWorldHooks.setLayerEffect(room, layer, &undefined);
            });
            g_EffectsWorldHooks.clearEffectLayers(room);
        }
    }
    if (scriptInstance) {
        GC_RemoveRoot(scriptInstance);
        // A script may still hold it as self: with the collector on it goes when unreachable.
        if (!GC_IsRunning()) delete scriptInstance;
    }
    scriptInstance = nullptr;
    for (const TempSurface& t : pool)
        if (GR_Surface_Exists(t.id)) GR_Surface_Free(t.id, true);
    pool.clear();
    // The rooms' effects are gone: a restarted game makes them again.
    initialised = false;
}

int32_t EffectsManager::AcquireTempSurface(int32_t width, int32_t height, bool* transparent) {
    // A user that does not ask is given a surface not left transparent where there is one, so that
    // one stays for the next user that would clear it.
    const bool wanted = transparent != nullptr;
    TempSurface* found = nullptr;
    bool clear = false;
    for (TempSurface& t : pool) {
        if (t.inUse || t.width != width || t.height != height || !GR_Surface_Exists(t.id)) continue;
        const bool tClear = t.transparentPage && t.transparentPage == GR_Surface_GetGPUTexture(t.id);
        if (!found || (clear != wanted && tClear == wanted)) {
            found = &t;
            clear = tClear;
        }
        if (clear == wanted) break;
    }
    if (transparent) *transparent = clear;
    if (found) {
        found->inUse = true;
        found->transparentPage = nullptr;  // its new user may draw into it
        return found->id;
    }
    const int32_t id = GR_Surface_Create(width, height, -1, kSurfaceFormatRGBA8);
    if (id >= 0) pool.push_back({width, height, id, frame, true});
    return id;
}

void EffectsManager::ReleaseTempSurface(int32_t id, bool transparent) {
    for (TempSurface& t : pool)
        if (t.id == id) {
            if (!t.inUse && MainConsole)
                MainConsole->Output("Effects: temporary surface %d released while not in use\n", id);
            t.inUse = false;
            t.releaseFrame = frame;
            t.transparentPage = transparent ? GR_Surface_GetGPUTexture(id) : nullptr;
            return;
        }
}

void EffectsManager::FreeIdleSurfaces() {
    for (size_t i = 0; i < pool.size();) {
        if (pool[i].inUse) {
            ++i;
            continue;
        }
        if (GR_Surface_Exists(pool[i].id)) GR_Surface_Free(pool[i].id, true);
        pool[i] = pool.back();
        pool.pop_back();
    }
}

void EffectsManager::FreeAll() {
    Reset();
    definitions.clear();
}
