// Assets by name and by kind. Each kind's table belongs to its own area; the kinds above the
// library reach it through hooks that the app installs at start-up.
#pragma once

#include <cstdint>
#include <vector>

struct RValue;
class CAnimCurve;
class KKObjectBase;
class CSequence;

enum AssetType : int32_t {
    ASSET_OBJECT = 0,
    ASSET_SPRITE = 1,
    ASSET_SOUND = 2,
    ASSET_ROOM = 3,
    ASSET_PATH = 4,
    ASSET_SCRIPT = 5,
    ASSET_FONT = 6,
    ASSET_TIMELINE = 7,
    ASSET_SHADER = 8,
    ASSET_SEQUENCE = 9,
    ASSET_ANIMCURVE = 10,
    ASSET_PARTICLE_SYSTEM = 11,
    ASSET_TILEMAP = 12,  // a reference type only: no asset has it
    ASSET_TILESET = 13,
};
constexpr int32_t kAssetTypeCount = 14;
constexpr int32_t kAssetRefFamily = 0x1000000;

// One kind's table. A kind without hooks has no assets.
struct AssetKindHooks {
    bool (*exists)(int32_t index) = nullptr;
    const char* (*name)(int32_t index) = nullptr;
    int32_t (*find)(const char* name) = nullptr;  // -1: none
    int32_t (*count)() = nullptr;                 // slots of the table
};
void Asset_SetKindHooks(int32_t assetType, const AssetKindHooks& hooks);
const AssetKindHooks& Asset_KindHooks(int32_t assetType);

// The asset's name when it exists, else null.
const char* Asset_GetName(int32_t index, int32_t assetType);
// The index of the first kind in the search order holding the name, with its type; -1 when none.
int32_t Asset_FindByName(const char* name, int32_t* assetType);
// Real -1, or an asset reference to the named asset.
void Asset_RefByName(const char* name, RValue* out);
// Every existing asset of the kind, as the indices their references carry.
void Asset_CollectIds(int32_t assetType, std::vector<int32_t>* out);
// An asset reference of the type holding the index.
void Asset_MakeRef(RValue* out, int32_t assetType, int32_t index);
// A built-in's result becomes a struct value holding the object (what it held is released).
void Asset_ResultObject(RValue& result, KKObjectBase* object);
// The curve argument i names: a curve struct, or a reference or number read strictly against the
// curve table's slots; null when it names none.
CAnimCurve* AnimCurve_FromValue(RValue* args, int32_t i);
// The sequence argument i names: a sequence struct, a name (exact), or a reference or number read
// strictly against the sequence table's slots; null when it names none.
CSequence* Sequence_FromValue(RValue* args, int32_t i);
// Argument i as a list of texts (owned by the argument values); false, with a console line, when
// the argument is neither a string nor an array.
bool Arg_GetStringList(RValue* args, int32_t i, const char* builtinName, std::vector<const char*>* out);
