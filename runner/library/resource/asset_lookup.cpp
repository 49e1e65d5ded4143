#include "runner/library/resource/asset_lookup.h"

#include <array>
#include <cstring>

#include "runner/core/error/console.h"
#include "runner/core/script/script.h"
#include "runner/core/value/value.h"
#include "runner/objects/object/object_table.h"
#include "runner/objects/room/room_table.h"
#include "runner/objects/timeline/timeline.h"
#include "runner/sequences/animcurve.h"
#include "runner/sequences/sequence.h"

namespace {

// The kinds this area reaches itself (the libraries below it hold their tables); the others come
// from the app.
std::array<AssetKindHooks, kAssetTypeCount> OwnKinds() {
    std::array<AssetKindHooks, kAssetTypeCount> kinds{};
    kinds[ASSET_OBJECT] = {Object_Exists, Object_GetName, Object_FindByName, [] { return g_ObjectCount; }};
    kinds[ASSET_ROOM] = {Room_Exists, Room_GetName, Room_FindByName, Room_GetCount};
    kinds[ASSET_SCRIPT] = {Script_IsValidId, Script_GetName, Script_FindIndexByName, Script_GetCount};
    kinds[ASSET_TIMELINE] = {TimeLine_Exists, TimeLine_GetName, TimeLine_FindByName, TimeLine_GetCount};
    kinds[ASSET_SEQUENCE] = {Sequence_Exists, Sequence_GetName, Sequence_FindByName, SequenceManager::Capacity};
    kinds[ASSET_ANIMCURVE] = {AnimCurve_Exists, AnimCurve_GetName, AnimCurve_FindByName, AnimCurveManager::Capacity};
    return kinds;
}

std::array<AssetKindHooks, kAssetTypeCount> g_kinds = OwnKinds();

const AssetKindHooks kNone{};

// A name shared by two kinds resolves to the earlier one here.
constexpr int32_t kSearchOrder[] = {ASSET_OBJECT,         ASSET_SPRITE, ASSET_SOUND,    ASSET_TILESET,
                                    ASSET_PATH,           ASSET_FONT,   ASSET_TIMELINE, ASSET_SCRIPT,
                                    ASSET_ROOM,           ASSET_SHADER, ASSET_SEQUENCE, ASSET_ANIMCURVE,
                                    ASSET_PARTICLE_SYSTEM};

}  // namespace

void Asset_SetKindHooks(int32_t assetType, const AssetKindHooks& hooks) {
    if (assetType >= 0 && assetType < kAssetTypeCount && assetType != ASSET_TILEMAP)
        g_kinds[assetType] = hooks;
}

const AssetKindHooks& Asset_KindHooks(int32_t assetType) {
    return assetType >= 0 && assetType < kAssetTypeCount ? g_kinds[assetType] : kNone;
}

const char* Asset_GetName(int32_t index, int32_t assetType) {
    const AssetKindHooks& kind = Asset_KindHooks(assetType);
    if (!kind.exists || !kind.name || !kind.exists(index)) return nullptr;
    return kind.name(index);
}

int32_t Asset_FindByName(const char* name, int32_t* assetType) {
    if (name == nullptr) return -1;
    for (int32_t type : kSearchOrder) {
        const AssetKindHooks& kind = g_kinds[type];
        if (!kind.find) continue;
        const int32_t index = kind.find(name);
        if (index < 0) continue;
        if (assetType) *assetType = type;
        return index;
    }
    return -1;
}

void Asset_MakeRef(RValue* out, int32_t assetType, int32_t index) {
    FreeValueIfCounted(out);
    *out = MakeRef(kAssetRefFamily | assetType, index);
}

void Asset_ResultObject(RValue& result, KKObjectBase* object) {
    FreeValueIfCounted(&result);
    result.flags = 0;
    SetValueToObject(&result, object);
}

void Asset_RefByName(const char* name, RValue* out) {
    FreeValueIfCounted(out);
    *out = MakeReal(-1.0);
    int32_t type = -1;
    const int32_t index = Asset_FindByName(name, &type);
    if (index >= 0) Asset_MakeRef(out, type, index);
}

void Asset_CollectIds(int32_t assetType, std::vector<int32_t>* out) {
    if (assetType == ASSET_OBJECT) {
        // The runner's hidden object is no asset of the game.
        std::vector<int> ids;
        Object_CollectIds(ids);
        out->insert(out->end(), ids.begin(), ids.end());
        return;
    }
    if (assetType == ASSET_SCRIPT) {
        // Script references carry the function id.
        for (int32_t i = 0, n = Script_GetCount(); i < n; ++i) out->push_back(kScriptIdBase + i);
        return;
    }
    const AssetKindHooks& kind = Asset_KindHooks(assetType);
    if (!kind.exists || !kind.count) return;
    for (int32_t i = 0, n = kind.count(); i < n; ++i)
        if (kind.exists(i)) out->push_back(i);
}

bool Arg_GetStringList(RValue* args, int32_t i, const char* builtinName, std::vector<const char*>* out) {
    out->clear();
    RValue* v = &args[i];
    const uint32_t kind = RValue_Kind(v);
    if (kind == VALUE_STRING) {
        out->push_back(RValue_StringText(v) ? RValue_StringText(v) : "");
        return true;
    }
    if (kind == VALUE_ARRAY && v->arr && v->arr->items) {
        for (int32_t e = 0; e < v->arr->length; ++e)
            if (const char* text = RValue_StringText(&v->arr->items[e])) out->push_back(text);
        return true;
    }
    if (!MainConsole) return false;
    if (kind == VALUE_ARRAY)
        MainConsole->Output("%s: array parameter %d invalid\n", builtinName, i + 1);
    else
        MainConsole->Output("%s: parameter %d should be string or array of strings\n", builtinName, i + 1);
    return false;
}
