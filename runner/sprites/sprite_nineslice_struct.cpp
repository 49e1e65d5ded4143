// The nine-slice struct scripts see, and its attachment to sprites.
#include "runner/core/call/call.h"
#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/gc/collector.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/sprites/sprite.h"
#include "runner/sprites/sprite_nineslice.h"

namespace {

constexpr int32_t kTileModes = 5;
KKObjectBase* g_prototype = nullptr;

CNineSliceData* Of(CInstance* self) {
    KKObjectBase* obj = Self_AsObject(self);
    return obj && obj->objectKind == OBJECT_KIND_NINESLICE ? static_cast<CNineSliceData*>(obj) : nullptr;
}

bool Indexed(RValue* indexValue) {
    if (static_cast<int32_t>(indexValue->i64) == ARRAY_INDEX_NONE) return false;
    Error_Raise("trying to index a property which is not an array");
    return true;
}

template <int32_t SpriteNineSlice::*Field>
RValue* GetInset(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
    CNineSliceData* n = Of(self);
    if (n && !Indexed(args[0])) AssignReal(result, n->data.*Field);
    return result;
}

template <int32_t SpriteNineSlice::*Field>
RValue* SetInset(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
    CNineSliceData* n = Of(self);
    if (n && !Indexed(args[1])) n->data.*Field = RValue_ToInt32(args[0]);
    return result;
}

RValue* GetEnabled(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
    CNineSliceData* n = Of(self);
    if (n && !Indexed(args[0])) AssignReal(result, n->data.enabled ? 1.0 : 0.0);
    return result;
}

RValue* SetEnabled(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
    CNineSliceData* n = Of(self);
    if (n && !Indexed(args[1])) n->data.enabled = RValue_ToBool(args[0]);
    return result;
}

bool ModeIndexOk(int64_t raw) {
    const auto index = static_cast<uint32_t>(static_cast<int32_t>(raw));
    if (index < kTileModes) return true;
    Error_Raise("trying to access index %d from an array with %d elements", static_cast<int32_t>(raw), kTileModes);
    return false;
}

RValue* GetTileMode(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
    CNineSliceData* n = Of(self);
    if (!n) return result;
    const int64_t index = args[0]->i64;
    if (static_cast<int32_t>(index) != ARRAY_INDEX_NONE) {
        if (ModeIndexOk(index)) AssignReal(result, n->data.tileModes[static_cast<int32_t>(index)]);
        return result;
    }
    RValue array;
    array.flags = 0;
    array.kind = VALUE_UNDEFINED;
    for (int32_t i = kTileModes - 1; i >= 0; --i)
        if (RValue* cell = GetArrayElementForWrite(&array, i)) AssignReal(cell, n->data.tileModes[i]);
    FreeValueIfCounted(result);
    *result = array;
    return result;
}

RValue* SetTileMode(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
    CNineSliceData* n = Of(self);
    if (!n) return result;
    const int64_t index = args[1]->i64;
    if (static_cast<int32_t>(index) != ARRAY_INDEX_NONE) {
        if (ModeIndexOk(index)) n->data.tileModes[static_cast<int32_t>(index)] = RValue_ToInt32(args[0]);
        return result;
    }
    RValue* v = args[0];
    if (RValue_Kind(v) != VALUE_ARRAY) return result;
    const int32_t length = v->arr ? v->arr->length : 0;
    if (length > 0 && !v->arr->items) {
        Error_Raise("Invalid array passed to tilemode property");
        return result;
    }
    if (length < kTileModes) {
        Error_Raise("Array passed to tilemode property is too small - should have %d elements", kTileModes);
        return result;
    }
    for (int32_t i = 0; i < kTileModes; ++i) {
        int32_t mode = RValue_ToInt32(&v->arr->items[i]);
        if (mode < 0 || mode > 4) {
            if (MainConsole)
                MainConsole->Output("Invalid mode (%d) passed to tilemode property in nineslice, defaulting to "
                                    "stretch mode\n",
                                    mode);
            mode = 0;
        }
        n->data.tileModes[i] = mode;
    }
    return result;
}

const ObjectPropertyEntry kProperties[] = {
    {"left", GetInset<&SpriteNineSlice::left>, SetInset<&SpriteNineSlice::left>},
    {"top", GetInset<&SpriteNineSlice::top>, SetInset<&SpriteNineSlice::top>},
    {"right", GetInset<&SpriteNineSlice::right>, SetInset<&SpriteNineSlice::right>},
    {"bottom", GetInset<&SpriteNineSlice::bottom>, SetInset<&SpriteNineSlice::bottom>},
    {"enabled", GetEnabled, SetEnabled},
    {"tilemode", GetTileMode, SetTileMode},
};

}  // namespace

CNineSliceData::CNineSliceData() : KKObjectBase(6, VALUE_UNSET) {
    // Freeing every object at the end of a pass takes the shared prototype with it.
    static bool listening = false;
    if (!listening) GC_AddFreeAllListener([] { g_prototype = nullptr; });
    listening = true;
    objectKind = OBJECT_KIND_NINESLICE;
    GC_RegisterObject(this);
    InitWithPrototype(&g_prototype, "NineSlice", "NineSlicePrototype", kProperties, 6);
}

CNineSliceData* NineSlice_New() {
    return new CNineSliceData();
}

void CSprite::SetNineSlice(CNineSliceData* data) {
    if (nineSliceObject == data) return;
    if (data && data->spriteHolders++ == 0) GC_AddRoot(data);
    // One struct may be given to several sprites: it is let go of when the last of them does.
    if (CNineSliceData* old = nineSliceObject; old && --old->spriteHolders == 0) {
        // While a game runs the collector frees it once scripts let go; otherwise nothing else can
        // hold it.
        GC_RemoveRoot(old);
        if (!g_GCRootContainer) {
            GC_UnregisterObject(old);
            delete old;
        }
    }
    nineSliceObject = data;
    nineSlice = data ? &data->data : nullptr;
}
