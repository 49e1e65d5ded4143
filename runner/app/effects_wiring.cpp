#include "runner/app/effects_wiring.h"

#include "runner/core/gc/collector.h"
#include "runner/graphics/effects/effect_definition.h"
#include "runner/graphics/effects/effects_manager.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/sprites/sprite.h"
#include "runner/world/layer.h"
#include "runner/world/layer_builtin_args.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"

namespace {

void LayerView(void* handle, EffectsLayerView* out) {
    auto* layer = static_cast<CLayer*>(handle);
    out->id = layer->id;
    out->name = layer->name.text;
    out->visible = layer->visible;
    out->effectEnabled = &layer->effectEnabled;
    out->effectToBeEnabled = &layer->effectToBeEnabled;
    out->effect = &layer->effect;
    if (const EffectInfo* info = layer->effectInfo) {
        out->effectType = info->name.c_str();
        out->effectParamCount = static_cast<int32_t>(info->params.size());
        out->singleLayerOnly = info->singleLayerOnly != 0;
    }
}

bool LayerEffectParam(void* handle, int32_t index, EffectsLayerParam* out) {
    const EffectInfo* info = static_cast<CLayer*>(handle)->effectInfo;
    if (!info || index < 0 || index >= static_cast<int32_t>(info->params.size())) return false;
    const EffectParam& p = info->params[static_cast<size_t>(index)];
    out->name = p.name.c_str();
    out->type = p.valueType == LayerEffectParamType::String ? kEffectParamSampler : kEffectParamFloat;
    out->count = out->type == kEffectParamSampler ? static_cast<int32_t>(p.strings.size())
                                                  : static_cast<int32_t>(p.floats.size());
    out->floats = p.floats.data();
    out->strings = p.strings.data();
    return true;
}

// The room's list holds the layers whose value is an effect instance.
void SetLayerEffect(CRoom* room, void* handle, const RValue* value) {
    auto* layer = static_cast<CLayer*>(handle);
    layer->SetEffect(value);
    if (!room) return;
    if (EffectInstance_FromValue(&layer->effect))
        room->AddEffectLayer(layer->id);
    else
        room->RemoveEffectLayer(layer->id);
}

bool SpriteTexture(int32_t index, GPUTexture** texture, int32_t* width, int32_t* height) {
    const CSprite* s = Sprite_Data(index);
    if (!s || s->kind != kSpriteBitmap) return false;
    TPageEntry* entry = s->GetTPE(0);
    TexturePage* page = entry ? GR_Texture_GetForDraw(entry->page, false, false, false, true) : nullptr;
    if (!page || !page->texture) return false;
    *texture = page->texture;
    *width = s->width;
    *height = s->height;
    return true;
}

}  // namespace

void Effects_Install() {
    EffectsWorldHooks& h = g_EffectsWorldHooks;
    h.currentRoom = [] { return g_RunRoom; };
    h.firstLayer = [](CRoom* room) -> void* { return room ? room->firstLayer : nullptr; };
    h.nextLayer = [](void* layer) -> void* { return static_cast<CLayer*>(layer)->next; };
    h.findLayer = [](CRoom* room, int32_t id) -> void* { return room ? Layer_FindById(room, id) : nullptr; };
    h.layerView = LayerView;
    h.layerEffectParam = LayerEffectParam;
    h.setLayerEffect = SetLayerEffect;
    h.effectLayers = [](CRoom* room) -> const std::vector<int32_t>* {
        return room ? &room->effectLayers : nullptr;
    };
    h.clearEffectLayers = [](CRoom* room) {
        if (room) room->ClearEffectLayers();
    };
    h.layerFromArg = [](RValue* args, int32_t index, CRoom** room) -> void* {
        *room = Layer_GetTargetRoom();
        return *room ? LayerArg_Layer(*room, args, index) : nullptr;
    };
    h.spriteFind = Sprite_Find;
    h.spriteTexture = SpriteTexture;
    GC_AddFreeAllListener([] { g_EffectsManager.ForgetObjects(); });

    g_RoomWorldHooks.isEffectInstance = [](const RValue* value) {
        return EffectInstance_FromValue(value) != nullptr;
    };
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("FEDS"), FilterEffect_LoadChunk);
    RunHooks& run = g_RunHooks;
    run.effectsInit = [] { g_EffectsManager.Init(); };
    run.effectsNotify = [](const char* what) { g_EffectsManager.CallRoomHook(what, nullptr, false); };
    run.effectsStep = [] { g_EffectsManager.Step(nullptr); };
    // Room end keeps the rooms' effects (the rooms are started from the same definitions again) and
    // lets go of the idle temporary surfaces; game end takes the effects off every room.
    run.effectsReset = [] { g_EffectsManager.FreeIdleSurfaces(); };
    run.effectsClear = [] { g_EffectsManager.Reset(); };
}

void Effects_Shutdown() {
    g_EffectsManager.FreeAll();
}
