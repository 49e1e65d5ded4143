// Layers of a room and the nine kinds of layer element: records, pools, numbering, order rules
// and the operations that link elements and instances to layers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runner/core/value/collected.h"

class CRoom;
class CInstance;
struct CLayer;

enum LayerElementType : uint32_t {
    eLayerElement_Background = 1,
    eLayerElement_Instance = 2,
    eLayerElement_OldTiles = 3,
    eLayerElement_Sprite = 4,
    eLayerElement_Tilemap = 5,
    eLayerElement_ParticleSystem = 6,
    eLayerElement_Tile = 7,
    eLayerElement_Sequence = 8,
    eLayerElement_Text = 9,
};

// A name or text that either points into the loaded game data image (never freed) or is owned.
struct LayerText {
    const char* text = nullptr;
    std::string owned;
    LayerText() = default;
    LayerText(const LayerText& other) { CopyFrom(other); }
    LayerText& operator=(const LayerText& other) {
        if (this != &other) CopyFrom(other);
        return *this;
    }
    void Borrow(const char* t) {
        owned.clear();
        text = t;
    }
    void Copy(const char* t) {
        if (!t) return Borrow(nullptr);
        owned = t;
        text = owned.c_str();
    }
    // A copy of another: shared when it lies in the game data image, else duplicated.
    void CopyFrom(const LayerText& other);
};

struct CLayerElementBase {
    uint32_t type = 0;
    int32_t id = -1;
    bool started = false;
    LayerText name;
    CLayer* layer = nullptr;
    CLayerElementBase* next = nullptr;
    CLayerElementBase* prev = nullptr;
};

class IBuffer;

struct CLayerBackground {
    bool visible = false, foreground = false;
    int32_t sprite_index = -1;
    bool htiled = false, vtiled = false, stretch = false;
    uint32_t blendColour = 0;
    float blendAlpha = 0, xscale = 1, yscale = 1;
    float image_index = 0, image_speed = 0;
    int32_t speed_type = 0;
    // The 13 values of its saved-game record.
    void Serialise(IBuffer* buffer) const;
};

struct CLayerBackgroundElement : CLayerElementBase {
    CLayerBackground* background = nullptr;  // owned
};

struct CLayerInstanceElement : CLayerElementBase {
    int32_t inst_id = -1;
    CInstance* instance = nullptr;
};

// A 48-byte legacy tile record.
struct LegacyTileRecord {
    int32_t x, y, index, left, top, width, height, unused0, unused1;
    float xscale, yscale;
    uint32_t colour;
};
static_assert(sizeof(LegacyTileRecord) == 48, "legacy tile record is 48 bytes");

struct LegacyTileBlock {
    LegacyTileRecord slots[32];
    int32_t used = 0;
    LegacyTileBlock* next = nullptr;
};

struct CLayerOldTilemapElement : CLayerElementBase {
    LegacyTileRecord* tiles = nullptr;  // owned array
    int32_t tileCount = 0;
    LegacyTileBlock* blocks = nullptr;
};

struct CLayerSpriteElement : CLayerElementBase {
    int32_t sprite_index = -1;
    float sequencePosition = 0, sequenceDirection = 1;
    float image_index = 0, image_speed = 1;
    int32_t speed_type = 0;
    float image_xscale = 1, image_yscale = 1, image_angle = 0;
    uint32_t image_blend = 0xFFFFFFFF;
    float image_alpha = 1, x = 0, y = 0;
};

struct CLayerTilemapElement : CLayerElementBase {
    int32_t tileset_index = -1;
    float x = 0, y = 0;
    int32_t width = 0, height = 0;
    // Packed cells inside the game data image (length packedLength) or owned unpacked words.
    const uint8_t* packed = nullptr;
    size_t packedLength = 0;
    uint32_t* cells = nullptr;
    float frame = 0;
    uint32_t data_mask = 0x7FFFFFFF;
    // See Tilemap_Resize.
    bool Resize(int32_t newWidth, int32_t newHeight);
};

struct CLayerParticleElement : CLayerElementBase {
    int32_t systemIndex = -1, assetIndex = -1;
    float xscale = 1, yscale = 1, angle = 0;
    uint32_t blend = 0xFFFFFF;
    float alpha = 1, x = 0, y = 0;
};

struct CLayerTileElement : CLayerElementBase {
    bool visible = false;
    int32_t sprite_index = -1;
    float x = 0, y = 0;
    int32_t width = 0, height = 0;
    float image_xscale = 1, image_yscale = 1, image_angle = 0;
    uint32_t image_blend = 0xFFFFFFFF;
    float image_alpha = 1;
    int32_t xo = 0, yo = 0;
};

struct CLayerSequenceElement : CLayerElementBase {
    int32_t seq_id = -1, instanceIndex = -1;
    float image_speed = 1;
    int32_t speedType = 0;
    float image_xscale = 1, image_yscale = 1, image_angle = 0;
    uint32_t image_blend = 0xFFFFFFFF;
    float image_alpha = 1, x = 0, y = 0, head_position = 0;
    uint64_t changeMask = 0;
};

struct CLayerTextElement : CLayerElementBase {
    float x = 0, y = 0;
    int32_t font_index = -1;
    float xscale = 1, yscale = 1, angle = 0;
    uint32_t blend = 0xFFFFFF;
    float alpha = 1, xorigin = 0, yorigin = 0;
    LayerText text;
    int32_t alignment = 0;  // low byte h_align, next byte v_align
    float char_spacing = 0, line_spacing = 0, frame_width = -1.0f, frame_height = -1.0f;
    bool wrap = false;
};

// Which of an effect parameter's value lists holds its values.
enum class LayerEffectParamType : int32_t { Float = 1, Integer = 2, Boolean = 3, String = 4 };

struct EffectParam {
    std::string name;
    LayerEffectParamType valueType = LayerEffectParamType::Float;
    std::vector<float> floats;
    std::vector<int32_t> ints;
    std::vector<uint8_t> bools;
    std::vector<std::string> strings;
    int32_t ValueCount() const;
};

struct EffectInfo {
    std::string name;
    std::vector<EffectParam> params;
    uint8_t singleLayerOnly = 1;
};

// A fresh parameter (no name, float values, none held), and the release of what one holds.
void EffectParam_Init(EffectParam* param);
void EffectParam_Free(EffectParam* param);
// A deep copy (name, parameter names, value arrays and strings); null for null.
EffectInfo* EffectInfo_Copy(const EffectInfo* source);

class Layer_GCProxy;

struct CLayer {
    int32_t id = -1;
    int32_t depth = 0;
    float xoffset = 0, yoffset = 0, hspeed = 0, vspeed = 0;
    bool visible = true;
    bool destroying = false;
    bool dynamic = false;
    int32_t guiMode = 1;
    LayerText name;
    RValue beginScript{};
    RValue endScript{};
    bool effectEnabled = true;
    bool effectToBeEnabled = true;
    RValue effect{};
    EffectInfo* effectInfo = nullptr;  // owned
    int32_t shaderID = -1;
    CLayerElementBase* first = nullptr;
    CLayerElementBase* last = nullptr;
    int32_t elementCount = 0;
    CLayer* next = nullptr;
    CLayer* prev = nullptr;
    // Keeps the struct and method values of the three values above alive; made on demand.
    Layer_GCProxy* gcProxy = nullptr;

    CLayer();
    // Frees name, effect info and script values, detaches the GC proxy and drops the element list
    // (the elements themselves go back to their pools through the room's removal).
    void FreeContents();

    // The begin and end scripts accept a script reference only (a number, a method or a script
    // reference); anything else raises "<name> :: invalid script reference" and keeps the old
    // value. The effect takes any value. An object value gives the layer its GC proxy.
    void SetBeginScript(const RValue* value);
    void SetEndScript(const RValue* value);
    void SetEffect(const RValue* value);
    bool HasBeginScript() const;
    bool HasEndScript() const;
    // The layer's saved-game record with its background, tilemap, sprite and tile elements.
    void Serialise(IBuffer* buffer) const;
};

// The collected object that keeps a layer's script and effect values alive: a collector root
// while its layer holds it.
class Layer_GCProxy : public KKObjectBase {
  public:
    explicit Layer_GCProxy(CLayer* layer);
    bool GCMark(uint32_t* bitmap, int32_t bitmapBits) override;
    void Free(bool keepTable) override;
    void FreeToCollector(bool keepTable, GCReleaseList* list) override;
    void ClearWeakRefs() override;
    CLayer* layer;
};
// Detaches the proxy from its layer and drops it from the collector roots.
void Layer_GCProxy_Release(Layer_GCProxy* proxy);

// Copies a value held by a layer field: strings, arrays and objects are shared (counted, and
// through the write barrier of the current write owner); other kinds as they are.
void Layer_CopyScriptValue(RValue* destination, const RValue* source);

// Element ids: one counter for all rooms and kinds.
extern int32_t layerElementCounter;

// The layer id numbering: a new layer gets max(last id given, highest room-data id) + 1.
int32_t Layer_NextLayerId();
void Layer_RaiseDataLayerId(int32_t id);
void Layer_ResetNumbering();

// guiMode from a layer name: "gui_gui_layer" 4, "gui_layer" 2, else 1.
int32_t Layer_GuiModeFromName(const char* name);

// Pools.
void Layer_InitPools();
// Records waiting in an element kind's pool (-1 for an unknown kind): memory statistics.
int32_t Layer_PoolFreeCount(uint32_t type);
CLayer* Layer_NewLayer();
void Layer_FreeLayer(CLayer* layer);
CLayerElementBase* Layer_NewElement(uint32_t type);
CLayerBackgroundElement* Layer_NewBackgroundElement();
CLayerSpriteElement* Layer_NewSpriteElement();
CLayerSequenceElement* Layer_NewSequenceElement();
CLayerTextElement* Layer_NewTextElement();
CLayerTileElement* Layer_NewTileElement();
CLayerTilemapElement* Layer_NewTilemapElement();
// Frees what the element owns and returns it to its kind's pool with the new-element values.
void Layer_FreeElement(CLayerElementBase* element);

// Room list and map primitives.
void Layer_InsertLayer(CRoom* room, CLayer* layer);  // sorted by depth
void Layer_AppendLayer(CRoom* room, CLayer* layer);
void Layer_UnlinkLayer(CRoom* room, CLayer* layer);
void Layer_InsertElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool append);
void Layer_UnlinkElement(CLayer* layer, CLayerElementBase* element);

CLayer* Layer_CreateLayer(CRoom* room, int32_t depth, const char* name);
CLayer* Layer_CreateDynamicLayer(CRoom* room, int32_t depth);
int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool start);
CLayer* Layer_FindById(CRoom* room, int32_t id);
CLayer* Layer_FindByName(CRoom* room, const char* name);
CLayerElementBase* Layer_FindElementById(CRoom* room, int32_t id, CLayer** layerOut);

void Layer_AddInstance(CRoom* room, CInstance* inst);
// Marks the instance as on the layer (its id, its GUI kind) and moves its collision entry with it.
void Layer_SetInstanceLayerFlags(CInstance* inst, const CLayer* layer);
void Layer_AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* inst);
void Layer_LinkInstanceElement(CRoom* room, CLayer* layer, CLayerInstanceElement* element);
void Layer_StartElement(CRoom* room, CLayer* layer, CLayerElementBase* element);
void Layer_StopElement(CRoom* room, CLayerElementBase* element);
// Takes the element out of its layer and the maps, stops it and returns it to its pool.
void Layer_RemoveElement(CRoom* room, CLayer* layer, CLayerElementBase* element);
// As above; with destroyInstance an instance element's instances are destroyed (their Destroy
// events run) unless its instance id is -14. An unknown kind raises "Trying to remove layer
// element of unknown type: %d\n" and stays where it is.
void Layer_RemoveElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool destroyInstance);
// Removes every element of the layer, first to last.
void Layer_RemoveAllElements(CRoom* room, CLayer* layer, bool destroyInstance);
// Finds the element (cache first), removes it and, with dropEmptyDynamicLayer, destroys its layer
// when that is dynamic and now empty.
void Layer_RemoveElementById(CRoom* room, int32_t elementId, bool dropEmptyDynamicLayer,
                             bool destroyInstance);
// Destroys a layer: every element removed with its instances destroyed, then the layer pooled.
// Nothing when the layer is absent or already being destroyed.
void Layer_DestroyLayer(CRoom* room, int32_t layerId);
// The first layer of that depth in list order (a dynamic one only, when asked); null when none.
CLayer* Layer_FindAtDepth(CRoom* room, int32_t depth, bool dynamicOnly);
// Adds an element on the first layer of that depth (a dynamic one only when dynamicOnly, made
// when none exists); -1 when there is no layer.
int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElementBase* element, bool start,
                                bool dynamicOnly);
// The layer holding an instance's element; -1 when none.
int32_t Layer_GetInstanceLayerId(CRoom* room, int32_t instanceId);
// Takes an instance's element off the given layer (an emptied dynamic layer is destroyed); a
// console line and no change when the element lies on another layer.
void Layer_RemoveInstanceFromLayer(CRoom* room, CLayer* layer, CInstance* inst);
// Moves an instance's element to the tail (deactivated) or head of its layer's list.
void Layer_RepositionInstanceElement(CRoom* room, CInstance* inst);
// Moves the layer to its new depth in the list; a dynamic layer may merge into a dynamic layer of
// that depth when `merge` is set.
void Layer_ChangeDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge);
// Keeps an instance on a layer of its current depth (run for instances whose depth changed).
void Layer_FollowInstanceDepth(CRoom* room, CInstance* inst);
// Takes an instance off its layer (element pooled, flags cleared; an emptied dynamic layer goes).
void Layer_RemoveInstance(CRoom* room, CInstance* inst);

// ---- lookups and state shared by the layer built-ins ----------------------------------------

// The room the layer built-ins work on: the current room unless layer_set_target_room chose
// another; then that room's running copy when it exists and is persistent, else its definition
// in the room table (changes land in its data for its next start), else the current room.
CRoom* Layer_GetTargetRoom();
extern int32_t layerTargetRoom;
// Raises the highest layer id in use, so new layers number above it.
void Layer_SetMaxLayerId(int32_t id);
// The element-pool takes offered to particle systems and sequences.
CLayerParticleElement* Layer_NewParticleSystemElement();
// Moves an instance's element to the head (active) or tail (deactivated) of its layer's list.
void Layer_ReorderInstanceElement(CRoom* room, CInstance* inst);

// The global tile mask ANDed with every tilemap's own mask wherever a tile word is read.
extern uint32_t g_TilemapGlobalMask;
// The largest tilemap, in cells, that scripts or data may ask for (16M cells, 64 MiB).
constexpr int64_t kTilemapMaxCells = int64_t{1} << 24;
// Gives the element its own cell array, unpacking cells that still lie packed in the game data.
// False when it has none and none can be made (no size, or a size over the cap).
bool Tilemap_EnsureCells(CLayerTilemapElement* map);
// Resizes the cell array keeping the overlapping cells (sizes below 1 become 1). False, with the
// map unchanged, when width x height exceeds kTilemapMaxCells.
bool Tilemap_Resize(CLayerTilemapElement* map, int32_t width, int32_t height);
