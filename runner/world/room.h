// The record of one room: settings, views, instance table, the active and deactivated instance
// lists, and the room's layers with their lookup maps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runner/core/containers/byte_view.h"
#include "runner/core/containers/int_hash_map.h"
#include "runner/world/layer.h"

class CInstance;
class KKObjectBase;
class CCode;
class CPhysicsWorld;

struct RoomView {
    bool visible = false;
    float xview = 0, yview = 0, wview = 640, hview = 480;
    int32_t xport = 0, yport = 0, wport = 640, hport = 480;
    float angle = 0;
    int32_t hborder = 32, vborder = 32;
    int32_t hspeed = -1, vspeed = -1;
    int32_t object = -1;
    int32_t surfaceId = -1;  // the surface the view draws into; -1: none
    int32_t cameraID = -1;
};

// The 48-byte instance record of a room's instance table.
struct RoomInstanceRecord {
    int32_t x, y, objectIndex, id, creationCode;
    float xscale, yscale, imageSpeed;
    int32_t imageIndex;
    uint32_t colour;
    float angle;
    int32_t preCreationCode;
};
static_assert(sizeof(RoomInstanceRecord) == 48, "instance record is 48 bytes");

struct RoomInstanceList {
    CInstance* first = nullptr;
    CInstance* last = nullptr;
    int32_t count = 0;
};

// One key of a sprite's frame sequence: it covers [frame, frame + length) and shows imageIndex.
struct SpriteFrameKey {
    float frame;
    float length;
    float imageIndex;
};
// What the layer update needs of the frame sequence that drives a sprite (the sequence code
// fills it; `sequence` is handed back to that code unread).
struct SpriteFrameSequence {
    const void* sequence = nullptr;
    float length = 0;
    bool framesTrack = false;  // the first track is a frames track
    const SpriteFrameKey* keys = nullptr;
    int32_t keyCount = 0;
};

// Services the room calls in areas above it (cameras, sprites, sequences, tilesets, particles,
// effects); unset entries do nothing.
struct RoomWorldHooks {
    // A room definition's view gets its camera from the view's rectangle, borders, speeds and object.
    int32_t (*createCamera)(const RoomView& view) = nullptr;
    // -1 when the camera does not exist. A running room's copy owns its clones (they end with it);
    // a definition made by copying keeps them as long as it exists.
    int32_t (*cloneCamera)(int32_t camera, bool roomInstance) = nullptr;
    void (*destroyCamera)(int32_t camera) = nullptr;
    // Whether the game data holds bytecode (creation code objects are made).
    bool (*hasBytecode)() = nullptr;
    int32_t (*spriteFrameCount)(int32_t sprite) = nullptr;

    // Sprites: playback speed and its kind (1 frames per game frame, else per second); false when
    // the sprite does not exist.
    bool (*spritePlayback)(int32_t sprite, float* speed, int32_t* speedType) = nullptr;
    // The frame sequence driving a sprite; false for a sprite without one.
    bool (*spriteFrameSequence)(int32_t sprite, SpriteFrameSequence* out) = nullptr;
    // Wraps or bounces a head position (and direction) by the sequence's playback mode.
    void (*wrapSequenceHead)(const void* sequence, float* position, float* direction) = nullptr;
    // Queues the sequence's moments crossed by a head move from `from` to `to`, for the element.
    void (*queueSequenceMoments)(const void* sequence, float from, float to, int32_t elementId) = nullptr;
    // A tileset's animation: microseconds per frame and number of frames; false when the tileset
    // does not exist.
    bool (*tilesetAnimation)(int32_t tileset, int64_t* frameTime, int32_t* frameCount) = nullptr;

    // Particle elements: whether an index names a particle-system asset, and making the element's
    // system on the layer (the particle code stores the system's index in the element).
    bool (*particleAssetExists)(int32_t asset) = nullptr;
    void (*createElementParticleSystem)(int32_t layerId, CLayerParticleElement* element) = nullptr;
    // Whether a layer's effect value holds an effect instance (such layers are effect layers).
    bool (*isEffectInstance)(const RValue* value) = nullptr;
};
extern RoomWorldHooks g_RoomWorldHooks;

// The data file's format version (GEN8); physics settings are read from 6 on.
extern int32_t g_RoomDataFormatVersion;

// What the rollback layer keeps about creating its managed instances: while `count` is not 0,
// creating one with a depth or on a layer raises an error with `reason`.
struct RollbackCreationState {
    int32_t count = 0;
    const char* reason = "No error";
};
extern RollbackCreationState Rollback_CreationBlock;

// Code of one instance made from the room's instance table: code table indices (-1 none) and
// their code objects (null none).
struct RoomInstanceCode {
    int32_t preCreationCode = -1;
    int32_t creationCode = -1;
    CCode* preCreation = nullptr;
    CCode* creation = nullptr;
};

class CRoom {
  public:
    CRoom();
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    void Clear();
    // Fills the room from its ROOM record at recordOffset; false (with a console line) when the
    // record is damaged or holds legacy backgrounds or tiles.
    bool LoadFromData(const ByteView& file, uint32_t recordOffset);
    void CopyFrom(const CRoom* source, bool clearFirst, bool createInstances);

    // Instance creation into the room: the next instance id, placed by depth or on a layer.
    CInstance* CreateInstance(float x, float y, int32_t objectIndex);
    CInstance* CreateInstanceAtDepth(float x, float y, float depth, int32_t objectIndex);
    void AddInstance(CInstance* inst);
    // Unlinks an instance (off its layer when asked, out of the id map); with checkMembership
    // nothing is unlinked unless the list holds it. The instance is not deleted.
    void RemoveInstance(CInstance* inst, bool offLayer, bool checkMembership);
    // As RemoveInstance; dropRoot also takes it off its layer. An instance out of every room's
    // lists and the id map is no longer kept alive for the collector, so dropRoot asks nothing more.
    void RemoveInstance(CInstance* inst, bool dropRoot, bool offLayer, bool checkMembership);
    // End-of-frame removal of destroyed instances; returns how many were deleted.
    int32_t DeleteDestroyedInstances();
    // The same, first finishing stamped rollback destroys: those stamped before the confirmed
    // frame, or before the current frame + 1 with rollbackFlag (forced).
    int32_t DeleteDestroyedInstances(bool rollbackFlag);
    // Clean Up of every active persistent instance, at game end.
    void RunGameEndCleanUp();
    // Deletes every active rollback-managed instance (a session restores its state).
    void RemoveManagedInstances();
    // Takes the carried persistent instances out of this room's lists (without deleting them), as
    // when the room is left or destroyed.
    void RemoveCarriedInstances();

    // Instance lists.
    void AppendActive(CInstance* inst);
    void AppendDeactivated(CInstance* inst);
    void UnlinkInstance(CInstance* inst);
    void UpdateActiveLists();
    void UpdateLayers();
    int32_t AddInstanceRecord(float x, float y, int32_t objectIndex);
    void FreeInstanceTable();
    int32_t InstanceRecordCount() const { return static_cast<int32_t>(instanceTable.size()); }
    const RoomInstanceRecord* InstanceRecord(int32_t i) const {
        return instanceTable[static_cast<size_t>(i)];
    }

    // Layers.
    void RemoveAllLayers();
    void CopyLayers(const CRoom* source);
    void StartLayerElements();
    // Stops every element and lets go of the layer-script instance.
    void StopLayerElements();
    void DestroyLayer(int32_t layerId) { Layer_DestroyLayer(this, layerId); }
    void RemoveElement(CLayer* layer, CLayerElementBase* element, bool destroyInstance) {
        Layer_RemoveElement(this, layer, element, destroyInstance);
    }
    // The instance used as self while layer scripts run, made when first needed, and let go of
    // (deleted, or left to the collector when it runs).
    CInstance* EnsureLayerScriptInstance();
    void ReleaseLayerScriptInstance();
    void InitLayerMaps();
    static bool IsDeactivatedInstance(const CLayerElementBase* e);

    // The room's record in saved games. Serialise raises "ERROR: game_save unavailable for rooms
    // using physics" for a room with a physics world and writes nothing. ReadFromSave reads the
    // whole record before it changes anything: a short or damaged record leaves the room as it
    // was and answers false with the reason in `why`.
    void Serialise(IBuffer* buffer);
    bool ReadFromSave(IBuffer* buffer, bool isCurrent, std::string* why = nullptr);
    static void WriteView(const RoomView& view, IBuffer* buffer);
    static bool ReadView(RoomView* view, IBuffer* buffer);

    void AddEffectLayer(int32_t id);
    void RemoveEffectLayer(int32_t id);
    void ClearEffectLayers() { effectLayers.clear(); }
    void AddLiveSequence(int32_t id);
    void RemoveLiveSequence(int32_t id);

    std::string caption;
    bool hasCaption = false;
    int32_t speed = 30;
    int32_t width = 640;
    int32_t height = 480;
    bool persistent = false;
    uint32_t colour = 0xC0C0C0;
    bool showColour = true;
    bool enableViews = false;
    bool clearViewportBackground = false;
    bool clearDisplayBuffer = false;
    RoomView views[8];
    std::string creationCodeText;
    bool hasCreationCodeText = false;
    CCode* creationCode = nullptr;
    int32_t creationCodeIndex = -1;  // the code table index of the room's creation code
    bool physicsWorld = false;
    int32_t physicsGravityX = 0;
    int32_t physicsGravityY = 0;
    float physicsPixToMeters = 0;
    RoomInstanceList active;
    RoomInstanceList deactivated;
    std::vector<int32_t> createdIds;
    // The code of each created instance, parallel to createdIds.
    std::vector<RoomInstanceCode> createdCode;
    // The ROOM record in the game data image (offset) and its format version; 0 for a record made
    // at run time.
    uint32_t roomDataOffset = 0;
    int16_t roomFormatVersion = 0;
    CPhysicsWorld* physics = nullptr;
    // The instance table: records in the image are never written; an owned table holds copies.
    std::vector<const RoomInstanceRecord*> instanceTable;
    std::vector<RoomInstanceRecord*> ownedRecords;
    std::string name;
    bool ownsRoomData = false;

    // Layers (ascending depth) and the three maps.
    CLayer* firstLayer = nullptr;
    CLayer* lastLayer = nullptr;
    int32_t layerCount = 0;
    IntHashMap layerMap;
    IntHashMap elementMap;
    CLayerElementBase* elementCache = nullptr;
    IntHashMap instanceElementMap;
    std::vector<int32_t> liveSequences;
    std::vector<int32_t> effectLayers;
    CInstance* layerScriptInstance = nullptr;

  private:
    // The instance records read from the image, with their code fields mapped (records are copied
    // rather than rewritten in place, since the image is read-only here).
    std::vector<RoomInstanceRecord> loadedRecords_;
};

// Creates the room's layers and elements from the list at listOffset (0: none); false when the
// data is damaged.
bool Room_BuildLayers(CRoom* room, const ByteView& file, uint32_t listOffset);
// Expands packed tilemap cells into exactly `expected` words; reads no further than packedLength.
// Returns the number of words written.
int32_t Tilemap_UnpackCells(const uint8_t* packed, size_t packedLength, uint32_t* destination,
                            int32_t expected);

// Reads one saved layer record and adds the layer and its elements to the room (elements started
// when the room is the current one). False, with the room unchanged, when the record is damaged.
bool Layer_ReadFromSave(CRoom* room, IBuffer* buffer);

CInstance* Room_CreateInstanceOnLayer(CRoom* room, float x, float y, CLayer* layer, int32_t objectIndex);

// Instances destroyed since the last end-of-frame removal (raised by whoever sets the destroyed
// flag); above 250 the collision trees are emptied and rebuilt once instead of per instance.
extern int32_t g_RoomDestroyedCount;
// Rollback-managed instances stamped for a deferred destroy (flag 0x100000; raised by whoever
// stamps them); the end-of-frame removal finishes those whose frame has passed.
extern int32_t g_RoomPendingDestroyCount;

// The current room (null when none runs).
extern CRoom* g_RunRoom;

// Fills the room table's and instances' hooks with this area's rooms, and the room's own hooks
// with the services of the lower areas (code objects, game speed).
void World_InstallRoomHooks();

// The global instance-id map under the names the room code uses.
void Instance_AddToIdMap(CInstance* inst);
void Instance_RemoveFromIdMap(CInstance* inst);
// Frames of a sprite: 0 when it does not exist.
int32_t Sprite_GetFrameCount(int32_t sprite);

// Live instances (of every room, carried or placeholder) are kept alive for the collector by one
// collected root that walks them when it is marked; an instance made while a pass marks is
// reported to it here.
void Room_KeepInstanceAlive(CInstance* inst);
// Every room record enters the walk while it exists.
void Room_SetLive(CRoom* room, bool live);
// The room lists report every instance linked in and every one about to be unlinked, so that a
// walk split over several mark items misses none.
void Room_NoteInstanceLinked(CInstance* inst);
void Room_NoteInstanceUnlinking(CInstance* inst);
// The collected root that walks the live instances; null until the first is kept alive.
KKObjectBase* Room_InstanceRoots();
// Lets go of an instance no room holds any more: out of the frame's pending lists, its object's lists
// and the id map at once. Script values may still refer to it, so while the collector runs it is
// left for the collector to reclaim once nothing does; otherwise it is deleted here.
void Room_ReleaseInstance(CInstance* inst);
