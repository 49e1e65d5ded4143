// The values a layer holds for scripts (begin and end scripts, effect), the collected proxy that
// keeps them alive, and the effect info records of the room data.
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/value/convert.h"
#include "runner/world/layer.h"

namespace {

bool HasScript(const RValue* v) {
    if (RValue_Kind(v) == VALUE_OBJECT) return Object_IsMethod(v->obj);
    return RValue_ToInt32(v) >= 0;
}

// Stores a copy of the value in the field with the layer's proxy as write owner, so that an
// object stored while the collector marks is not lost.
void StoreValue(CLayer* layer, RValue* field, const RValue* value) {
    if (RValue_Kind(value) == VALUE_OBJECT && !layer->gcProxy) layer->gcProxy = new Layer_GCProxy(layer);
    // The source may live inside what the field releases: read it first.
    const RValue source = *value;
    GC_PushWriteOwner(layer->gcProxy);
    FreeValueIfCounted(field);
    Layer_CopyScriptValue(field, &source);
    GC_PopWriteOwners(1);
}

}  // namespace

void Layer_CopyScriptValue(RValue* destination, const RValue* source) {
    ConstructValueCopy(destination, source);
}

Layer_GCProxy::Layer_GCProxy(CLayer* owner) : layer(owner) {
    objectKind = OBJECT_KIND_CONTAINER;
    GC_RegisterObject(this);
    GC_AddRoot(this);
}

bool Layer_GCProxy::GCMark(uint32_t* bitmap, int32_t bitmapBits) {
    const bool marked = KKObjectBase::GCMark(bitmap, bitmapBits);
    if (marked && layer) {
        RValue_PushOnMarkStack(&layer->beginScript);
        RValue_PushOnMarkStack(&layer->endScript);
        RValue_PushOnMarkStack(&layer->effect);
    }
    return marked;
}

void Layer_GCProxy::Free(bool keepTable) {
    // Freed while still attached (every object freed at once): the layer must forget it.
    if (layer && layer->gcProxy == this) layer->gcProxy = nullptr;
    layer = nullptr;
    ReleaseMembers(keepTable, nullptr);
    delete this;
}

void Layer_GCProxy::FreeToCollector(bool keepTable, GCReleaseList* list) {
    // On the freeing thread: the sweep already detached it on the main thread.
    ReleaseMembers(keepTable, list);
    delete this;
}

void Layer_GCProxy::ClearWeakRefs() {
    // Swept while attached (its root set was replaced): the layer must forget it.
    if (layer && layer->gcProxy == this) layer->gcProxy = nullptr;
    layer = nullptr;
    KKObjectBase::ClearWeakRefs();
}

void Layer_GCProxy_Release(Layer_GCProxy* proxy) {
    if (!proxy) return;
    if (proxy->layer && proxy->layer->gcProxy == proxy) proxy->layer->gcProxy = nullptr;
    proxy->layer = nullptr;
    GC_RemoveRoot(proxy);
}

void CLayer::SetBeginScript(const RValue* value) {
    if (!value) return;
    if (!ScriptRef_CheckArg(value, "layer_script_begin")) return;
    StoreValue(this, &beginScript, value);
}

void CLayer::SetEndScript(const RValue* value) {
    if (!value) return;
    if (!ScriptRef_CheckArg(value, "layer_script_end")) return;
    StoreValue(this, &endScript, value);
}

void CLayer::SetEffect(const RValue* value) {
    if (value) StoreValue(this, &effect, value);
}

bool CLayer::HasBeginScript() const {
    return HasScript(&beginScript);
}

bool CLayer::HasEndScript() const {
    return HasScript(&endScript);
}

void EffectParam_Init(EffectParam* param) {
    if (param) *param = EffectParam{};
}

void EffectParam_Free(EffectParam* param) {
    EffectParam_Init(param);
}

EffectInfo* EffectInfo_Copy(const EffectInfo* source) {
    return source ? new EffectInfo(*source) : nullptr;
}
