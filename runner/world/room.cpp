#include "runner/world/room.h"

#include <cmath>
#include <cstring>

#include "runner/core/call/call.h"
#include "runner/core/code/code.h"
#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/objects/event/dispatch.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/registry.h"
#include "runner/objects/object/object.h"
#include "runner/objects/room/room_table.h"
#include "runner/shell/frame/game_speed.h"
#include "runner/world/builtins/instance_ops.h"
#include "runner/world/collision/trees.h"
#include "runner/world/physics/physics_install.h"
#include "runner/world/physics/physics_world.h"
#include "runner/world/room_data.h"
#include "runner/world/run/run.h"

RoomWorldHooks g_RoomWorldHooks;
int32_t g_RoomDataFormatVersion = 0;
CRoom* g_RunRoom = nullptr;
int32_t g_RoomDestroyedCount = 0;
int32_t g_RoomPendingDestroyCount = 0;
RollbackCreationState Rollback_CreationBlock;

namespace {

void ListAppend(RoomInstanceList& list, CInstance* inst) {
    Room_NoteInstanceLinked(inst);
    inst->roomNext = nullptr;
    inst->roomPrev = list.last;
    if (list.last)
        list.last->roomNext = inst;
    else
        list.first = inst;
    list.last = inst;
    ++list.count;
}

void ListUnlink(RoomInstanceList& list, CInstance* inst) {
    Room_NoteInstanceUnlinking(inst);
    if (inst->roomPrev)
        inst->roomPrev->roomNext = inst->roomNext;
    else
        list.first = inst->roomNext;
    if (inst->roomNext)
        inst->roomNext->roomPrev = inst->roomPrev;
    else
        list.last = inst->roomPrev;
    inst->roomNext = inst->roomPrev = nullptr;
    --list.count;
}

void ReleaseList(RoomInstanceList& list) {
    for (CInstance* inst = list.first; inst;) {
        CInstance* next = inst->roomNext;
        Room_NoteInstanceUnlinking(inst);
        inst->roomNext = inst->roomPrev = nullptr;
        Room_ReleaseInstance(inst);
        inst = next;
    }
    list = RoomInstanceList{};
}

// Wraps an image index once into [0, frames).
float WrapOnce(float index, int32_t frames) {
    if (frames <= 0) return index;
    if (index >= static_cast<float>(frames)) return index - static_cast<float>(frames);
    if (index < 0) return index + static_cast<float>(frames);
    return index;
}

}  // namespace

CRoom::CRoom() {
    Room_SetLive(this, true);
    Clear();
}

CRoom::~CRoom() {
    // Clean Up runs once for each instance still alive, with the room current meanwhile.
    {
        CRoom* previous = g_RunRoom;
        g_RunRoom = this;
        for (RoomInstanceList* list : {&active, &deactivated}) {
            const uint32_t skip =
                list == &active
                    ? (InstanceFlags::Destroyed | InstanceFlags::Deactivated | InstanceFlags::Persistent)
                    : (InstanceFlags::Destroyed | InstanceFlags::Persistent);
            for (CInstance* inst = list->first; inst; inst = inst->roomNext)
                if (!(inst->instFlags & skip)) {
                    inst->instFlags |= InstanceFlags::Destroying;
                    Event_Perform(inst, inst, 12, 0);
                }
        }
        g_RunRoom = previous == this ? nullptr : previous;
    }
    RemoveCarriedInstances();
    if (ownsRoomData) FreeInstanceTable();
    Clear();
    ReleaseLayerScriptInstance();
    delete physics;
    physics = nullptr;
    layerMap.FreeSlots();
    elementMap.FreeSlots();
    instanceElementMap.FreeSlots();
    if (g_RunRoom == this) g_RunRoom = nullptr;
    Room_SetLive(this, false);
}

void CRoom::Clear() {
    caption.clear();
    hasCaption = false;
    speed = 30;
    width = 640;
    height = 480;
    persistent = false;
    colour = 0xC0C0C0;
    showColour = true;
    enableViews = clearViewportBackground = clearDisplayBuffer = false;
    for (RoomView& v : views) v = RoomView{};
    physicsWorld = false;
    physicsGravityX = physicsGravityY = 0;
    physicsPixToMeters = 0;
    // Layers first: their instance elements still link the instances deleted next.
    RemoveAllLayers();
    ReleaseList(active);
    ReleaseList(deactivated);
    createdIds.clear();
    createdCode.clear();
    InitLayerMaps();
    liveSequences.clear();
}

void CRoom::InitLayerMaps() {
    layerMap.Init(8);
    elementMap.Init(8);
    instanceElementMap.Init(8);
    elementCache = nullptr;
}

bool CRoom::LoadFromData(const ByteView& file, uint32_t at) {
    Clear();
    int32_t w = 0, h = 0, spd = 0, pers = 0, show = 0, code = -1, physicsOn = 0;
    uint32_t nameOffset = 0, captionOffset = 0, col = 0, flags = 0;
    uint32_t backgroundList = 0, viewList = 0, instanceList = 0, tileList = 0;
    float gx = 0, gy = 0, ptm = 0;
    if (!file.Has(at, 88) || !file.Read(at, &nameOffset) || !file.Read(at + 4, &captionOffset) ||
        !file.Read(at + 8, &w) || !file.Read(at + 12, &h) || !file.Read(at + 16, &spd) ||
        !file.Read(at + 20, &pers) || !file.Read(at + 24, &col) || !file.Read(at + 28, &show) ||
        !file.Read(at + 32, &code) || !file.Read(at + 36, &flags) || !file.Read(at + 40, &backgroundList) ||
        !file.Read(at + 44, &viewList) || !file.Read(at + 48, &instanceList) ||
        !file.Read(at + 52, &tileList) || !file.Read(at + 56, &physicsOn) || !file.Read(at + 76, &gx) ||
        !file.Read(at + 80, &gy) || !file.Read(at + 84, &ptm)) {
        DebugConsole->Output("ROOM record at %u is damaged\n", at);
        return false;
    }
    roomDataOffset = at;
    if (const char* n = file.Text(nameOffset)) name = n;
    if (const char* c = file.Text(captionOffset)) {
        caption = c;
        hasCaption = true;
    }
    width = w;
    height = h;
    speed = spd;
    persistent = pers != 0;
    colour = col;
    showColour = show != 0;
    if (g_RoomWorldHooks.hasBytecode && g_RoomWorldHooks.hasBytecode()) {
        hasCreationCodeText = true;
        creationCodeText.clear();
        if (code != -1) {
            creationCodeIndex = Code_Append(code, 0);
            creationCode = Code_GetByIndex(creationCodeIndex);
        }
    }
    enableViews = (flags & 1) != 0;
    clearViewportBackground = (flags & 2) != 0;
    clearDisplayBuffer = (flags & 4) == 0;
    roomFormatVersion = static_cast<int16_t>(flags >> 16);

    if (g_RoomDataFormatVersion >= 6) {
        // The record keeps whole numbers: a value past them would turn into another direction.
        auto whole = [](float g) { return std::fabs(g) < 2147483648.0f; };
        if (!whole(gx) || !whole(gy)) {
            DebugConsole->Output(
                "ROOM %s has a physics gravity of (%g, %g), past the whole numbers a room keeps\n",
                name.c_str(), static_cast<double>(gx), static_cast<double>(gy));
            return false;
        }
        physicsWorld = physicsOn != 0;
        physicsGravityX = static_cast<int32_t>(gx);
        physicsGravityY = static_cast<int32_t>(gy);
        physicsPixToMeters = ptm;
        // 0: the world steps at the data file's game speed.
        if (physicsWorld) physics = Physics_CreateRoomWorld(ptm, 0, physicsGravityX, physicsGravityY);
    }

    std::vector<uint32_t> items;
    if (!RoomData_ReadList(file, backgroundList, &items)) goto damaged;
    if (!items.empty()) {
        DebugConsole->Output("Background found");
        return false;
    }
    if (!RoomData_ReadList(file, viewList, &items)) goto damaged;
    // A room has eight views; entries past the eighth are ignored.
    for (size_t i = 0; i < items.size() && i < 8; ++i) {
        int32_t v[14];
        for (int k = 0; k < 14; ++k)
            if (!file.Read(size_t{items[i]} + 4 * static_cast<size_t>(k), &v[k])) goto damaged;
        RoomView& view = views[i];
        view.visible = v[0] != 0;
        view.xview = static_cast<float>(v[1]);
        view.yview = static_cast<float>(v[2]);
        view.wview = static_cast<float>(v[3]);
        view.hview = static_cast<float>(v[4]);
        view.xport = v[5];
        view.yport = v[6];
        view.wport = v[7];
        view.hport = v[8];
        view.angle = 0;
        view.hborder = v[9];
        view.vborder = v[10];
        view.hspeed = v[11];
        view.vspeed = v[12];
        view.object = v[13];
        view.cameraID = g_RoomWorldHooks.createCamera ? g_RoomWorldHooks.createCamera(view) : -1;
    }
    if (!RoomData_ReadList(file, instanceList, &items)) goto damaged;
    loadedRecords_.clear();
    loadedRecords_.reserve(items.size());
    for (uint32_t item : items) {
        RoomInstanceRecord r;
        if (!file.Read(item, &r)) goto damaged;
        // Compiled code is always carried: every code index of a room becomes a code object of the
        // code table.
        if (r.creationCode != -1) r.creationCode = Code_Append(r.creationCode, 0);
        if (r.preCreationCode != -1) r.preCreationCode = Code_Append(r.preCreationCode, 0);
        loadedRecords_.push_back(r);
    }
    instanceTable.clear();
    for (const RoomInstanceRecord& r : loadedRecords_) instanceTable.push_back(&r);
    if (!RoomData_ReadList(file, tileList, &items)) goto damaged;
    if (!items.empty()) {
        DebugConsole->Output("Room tiles found\n");
        return false;
    }
    if (roomFormatVersion >= 2) {
        uint32_t layerList = 0;
        if (!file.Read(size_t{at} + 88, &layerList) || !Room_BuildLayers(this, file, layerList)) goto damaged;
    }
    if (roomFormatVersion >= 3) {
        uint32_t sequenceList = 0;
        if (!file.Read(size_t{at} + 92, &sequenceList)) goto damaged;
        // Only the list's place is checked: a room's sequences are its layers' sequence elements.
    }
    return true;
damaged:
    DebugConsole->Output("ROOM record at %u is damaged\n", at);
    return false;
}

void CRoom::CopyFrom(const CRoom* source, bool clearFirst, bool createInstances) {
    if (clearFirst) Clear();
    if (!source) return;
    caption = source->caption;
    hasCaption = source->hasCaption;
    width = source->width;
    height = source->height;
    speed = source->speed;
    persistent = source->persistent;
    colour = source->colour;
    showColour = source->showColour;
    creationCodeText = source->creationCodeText;
    hasCreationCodeText = source->hasCreationCodeText;
    creationCode = source->creationCode;
    creationCodeIndex = source->creationCodeIndex;
    physicsWorld = source->physicsWorld;
    physicsGravityX = source->physicsGravityX;
    physicsGravityY = source->physicsGravityY;
    physicsPixToMeters = source->physicsPixToMeters;
    enableViews = source->enableViews;
    clearViewportBackground = source->clearViewportBackground;
    clearDisplayBuffer = source->clearDisplayBuffer;
    for (int i = 0; i < 8; ++i) {
        views[i] = source->views[i];
        views[i].cameraID = source->views[i].cameraID >= 0 && g_RoomWorldHooks.cloneCamera
                                ? g_RoomWorldHooks.cloneCamera(source->views[i].cameraID, createInstances)
                                : -1;
    }
    if (source->physics) physics = new CPhysicsWorld(*source->physics);
    CopyLayers(source);
    roomFormatVersion = source->roomFormatVersion;
    if (ownsRoomData) {
        FreeInstanceTable();
        for (const RoomInstanceRecord* r : source->instanceTable) {
            ownedRecords.push_back(new RoomInstanceRecord(*r));
            instanceTable.push_back(ownedRecords.back());
        }
        roomDataOffset = 0;
    } else {
        roomDataOffset = source->roomDataOffset;
        instanceTable = source->instanceTable;
    }
    if (createInstances) {
        createdIds.clear();
        createdCode.clear();
        createdIds.reserve(instanceTable.size());
        createdCode.reserve(instanceTable.size());
        auto isCarried = [](int32_t id) {
            for (int32_t i = 0; CInstance* c = Run_GetCarried(i); ++i)
                if (c->id == id) return true;
            return false;
        };
        auto codeOf = [](int32_t index) { return index >= 0 ? Code_GetByIndex(index) : nullptr; };
        for (const RoomInstanceRecord* r : instanceTable) {
            if (r->objectIndex < 0 || isCarried(r->id) || Instance_Find(r->id)) continue;
            auto* inst = new CInstance(static_cast<float>(r->x), static_cast<float>(r->y), r->id,
                                       r->objectIndex, true);
            createdCode.push_back(
                {r->preCreationCode, r->creationCode, codeOf(r->preCreationCode), codeOf(r->creationCode)});
            inst->SetImageXScale(r->xscale);
            inst->SetImageYScale(r->yscale);
            inst->imageSpeed = r->imageSpeed;
            inst->SetImageIndex(static_cast<float>(r->imageIndex));
            inst->SetImageBlend(r->colour & 0xFFFFFF);
            inst->SetImageAlpha(static_cast<float>(r->colour >> 24) / 255.0f);
            inst->SetImageAngle(r->angle);
            if (g_InstanceWorldHooks.physicsCreate) g_InstanceWorldHooks.physicsCreate(inst);
            auto* e = static_cast<CLayerInstanceElement*>(instanceElementMap.Find(r->id));
            if (e && e->layer) Layer_AddInstanceToLayer(this, e->layer, inst);
            Room_KeepInstanceAlive(inst);
            ListAppend(active, inst);
            Instance_Register(inst);
            inst->MakeDirty();
            createdIds.push_back(r->id);
        }
    }
    // Instances the source room holds itself are cloned into the same lists of this one.
    for (CInstance* src = source->active.first; src; src = src->roomNext) {
        auto* copy = new CInstance(src->x, src->y, src->id, src->objectIndex, false);
        copy->CopyFrom(src, true);
        Room_KeepInstanceAlive(copy);
        ListAppend(active, copy);
        Instance_Register(copy);
        copy->MakeDirty();
    }
    for (CInstance* src = source->deactivated.first; src; src = src->roomNext) {
        auto* copy = new CInstance(src->x, src->y, src->id, src->objectIndex, false);
        copy->CopyFrom(src, false);
        copy->instFlags |= InstanceFlags::InDeactivatedList;
        Room_KeepInstanceAlive(copy);
        ListAppend(deactivated, copy);
    }
}

namespace {

// Constructs an instance with the next id; null (after the error) when it is rollback-managed and
// the rollback layer blocks such creations with a depth or on a layer.
CInstance* ConstructInstance(float x, float y, int32_t objectIndex, bool checkManaged) {
    auto* inst = new CInstance(x, y, ++g_NextInstanceIdFromData, objectIndex, true);
    if (checkManaged && (inst->instFlags & InstanceFlags::Managed) && Rollback_CreationBlock.count != 0) {
        // Nothing of the refused instance stays behind.
        inst->Unregister();
        delete inst;
        Error_Raise(
            "Unable to create managed object during draw or destroy event and before the rollback "
            "start event. %s",
            Rollback_CreationBlock.reason ? Rollback_CreationBlock.reason : "");
        return nullptr;
    }
    return inst;
}

void EnterRoom(CRoom* room, CInstance* inst) {
    if (g_InstanceWorldHooks.physicsCreate) g_InstanceWorldHooks.physicsCreate(inst);
    Room_KeepInstanceAlive(inst);
    room->AppendActive(inst);
    Instance_Register(inst);
}

// An object that collides, or descends from one that does, has its instances in the trees.
void MarkCollidingObject(CInstance* inst) {
    constexpr uint32_t kCollides = OBJECT_IN_COLLISION_EVENT | OBJECT_IN_TREES;
    for (CObject* o = inst->object; o; o = o->parent)
        if (o->flags & kCollides) {
            inst->object->flags |= OBJECT_IN_TREES;
            return;
        }
}

}  // namespace

CInstance* CRoom::CreateInstance(float x, float y, int32_t objectIndex) {
    CInstance* inst = ConstructInstance(x, y, objectIndex, false);
    EnterRoom(this, inst);
    Layer_AddInstance(this, inst);
    MarkCollidingObject(inst);
    inst->MakeDirty();
    return inst;
}

CInstance* CRoom::CreateInstanceAtDepth(float x, float y, float depth, int32_t objectIndex) {
    CInstance* inst = ConstructInstance(x, y, objectIndex, true);
    if (!inst) return nullptr;
    inst->depth = depth;
    EnterRoom(this, inst);
    Layer_AddInstance(this, inst);
    MarkCollidingObject(inst);
    inst->MakeDirty();
    return inst;
}

CInstance* Room_CreateInstanceOnLayer(CRoom* room, float x, float y, CLayer* layer, int32_t objectIndex) {
    if (!room || !layer) return nullptr;
    CInstance* inst = ConstructInstance(x, y, objectIndex, true);
    if (!inst) return nullptr;
    inst->depth = static_cast<float>(layer->depth);
    EnterRoom(room, inst);
    Layer_AddInstanceToLayer(room, layer, inst);
    MarkCollidingObject(inst);
    inst->MakeDirty();
    return inst;
}

void CRoom::AddInstance(CInstance* inst) {
    if (!inst) return;
    EnterRoom(this, inst);
    Layer_AddInstance(this, inst);
    MarkCollidingObject(inst);
    inst->MakeDirty();
}

void CRoom::RemoveInstance(CInstance* inst, bool offLayer, bool checkMembership) {
    if (!inst) return;
    RoomInstanceList& list = (inst->instFlags & InstanceFlags::InDeactivatedList) ? deactivated : active;
    if (checkMembership) {
        // An instance this room does not hold is left alone: its layer and id belong elsewhere.
        bool found = false;
        for (CInstance* i = list.first; i && !found; i = i->roomNext) found = i == inst;
        if (!found) return;
    }
    if (offLayer) Layer_RemoveInstance(this, inst);
    Instance_Unregister(inst);
    ListUnlink(list, inst);
}

void CRoom::RemoveInstance(CInstance* inst, bool dropRoot, bool offLayer, bool checkMembership) {
    // Live instances are kept alive by walking the rooms' lists, so an unlinked instance is no
    // longer held. An instance let go of leaves its layer too: its element would name an
    // instance no room holds.
    RemoveInstance(inst, offLayer || dropRoot, checkMembership);
}

void Room_ReleaseInstance(CInstance* inst) {
    if (!inst) return;
    Run_RemoveFromPendingLists(inst);
    Instance_Unregister(inst);
    inst->ReleaseRunnerState();
    if (!GC_IsRunning()) delete inst;
}

int32_t CRoom::DeleteDestroyedInstances() {
    return DeleteDestroyedInstances(false);
}

int32_t CRoom::DeleteDestroyedInstances(bool rollbackFlag) {
    if (g_RoomPendingDestroyCount > 0) {
        const int64_t f = rollbackFlag ? Run_GetFrameNumber() + 1 : Run_GetConfirmedFrame();
        for (CInstance* inst = active.first; inst && g_RoomPendingDestroyCount > 0;) {
            CInstance* next = inst->roomNext;
            if ((inst->instFlags & InstanceFlags::RollbackDestroyPending) && inst->rollbackDestroyFrame < f) {
                inst->instFlags &= ~InstanceFlags::RollbackDestroyPending;
                --g_RoomPendingDestroyCount;
                if (inst->instFlags & InstanceFlags::RollbackDestroyWithEvent) {
                    Instance_Destroy(inst);
                } else {
                    Event_Perform(inst, inst, 12, 0);
                    if (!(inst->instFlags & InstanceFlags::Destroyed)) {
                        inst->instFlags |= InstanceFlags::Destroyed;
                        ++g_RoomDestroyedCount;
                    }
                }
            }
            inst = next;
        }
    }
    const int32_t n = g_RoomDestroyedCount;
    g_RoomDestroyedCount = 0;
    if (n <= 0) return 0;
    const bool bulk = n > 250;
    if (bulk) CollisionTrees_Clear();
    int32_t deleted = 0;
    for (RoomInstanceList* list : {&active, &deactivated})
        for (CInstance* inst = list->first; inst;) {
            CInstance* next = inst->roomNext;
            if (inst->instFlags & InstanceFlags::Destroyed) {
                Layer_RemoveInstance(this, inst);
                ListUnlink(*list, inst);
                Room_ReleaseInstance(inst);
                ++deleted;
            }
            inst = next;
        }
    if (bulk) CollisionTrees_Rebuild(true);
    return deleted;
}

void CRoom::RunGameEndCleanUp() {
    for (CInstance* inst = active.first; inst; inst = inst->roomNext)
        if (inst->instFlags & InstanceFlags::Persistent) Event_Perform(inst, inst, 12, 0);
}

void CRoom::RemoveManagedInstances() {
    for (CInstance* inst = active.first; inst;) {
        CInstance* next = inst->roomNext;
        if (inst->instFlags & InstanceFlags::Managed) {
            inst->instFlags &= ~InstanceFlags::Persistent;
            RemoveInstance(inst, true, true, false);
            Room_ReleaseInstance(inst);
        }
        inst = next;
    }
}

void CRoom::RemoveCarriedInstances() {
    for (int32_t i = 0; CInstance* c = Run_GetCarried(i); ++i)
        RemoveInstance(c, true, true, true);
}

void CRoom::AppendActive(CInstance* inst) {
    if (!inst) return;
    ListAppend(active, inst);
}

void CRoom::AppendDeactivated(CInstance* inst) {
    if (!inst) return;
    inst->instFlags |= InstanceFlags::InDeactivatedList;
    ListAppend(deactivated, inst);
}

void CRoom::UnlinkInstance(CInstance* inst) {
    if (!inst) return;
    ListUnlink((inst->instFlags & InstanceFlags::InDeactivatedList) ? deactivated : active, inst);
}

void CRoom::UpdateActiveLists() {
    for (CInstance* inst = deactivated.first; inst;) {
        CInstance* next = inst->roomNext;
        if (!(inst->instFlags & InstanceFlags::Deactivated)) {
            ListUnlink(deactivated, inst);
            ListAppend(active, inst);
            inst->instFlags &= ~InstanceFlags::InDeactivatedList;
            inst->RejoinObjectLists();
            Layer_RepositionInstanceElement(this, inst);
        }
        inst = next;
    }
    for (CInstance* inst = active.first; inst;) {
        CInstance* next = inst->roomNext;
        if (inst->instFlags & InstanceFlags::Deactivated) {
            ListUnlink(active, inst);
            ListAppend(deactivated, inst);
            inst->Unregister();
            inst->instFlags |= InstanceFlags::InDeactivatedList;
            Layer_RepositionInstanceElement(this, inst);
        }
        inst = next;
    }
}

namespace {

// The image index a frames track shows at a head position: the key covering it, -1 when none. A
// position equal to the length matches the last key when that key ends there.
float FrameAtPosition(const SpriteFrameSequence& seq, float position) {
    const SpriteFrameKey* keys = seq.keys;
    int32_t lo = 0, hi = seq.keyCount - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (position < keys[mid].frame)
            hi = mid - 1;
        else if (position >= keys[mid].frame + keys[mid].length)
            lo = mid + 1;
        else
            return keys[mid].imageIndex;
    }
    if (seq.keyCount > 0 && position == seq.length) {
        const SpriteFrameKey& last = keys[seq.keyCount - 1];
        if (last.frame + last.length == seq.length) return last.imageIndex;
    }
    return -1.0f;
}

void AdvanceSpriteElement(CLayerSpriteElement* s, double fps) {
    float playback = 1.0f;
    int32_t playbackType = 0;
    bool exists;
    if (g_RoomWorldHooks.spritePlayback)
        exists = g_RoomWorldHooks.spritePlayback(s->sprite_index, &playback, &playbackType);
    else
        exists = Sprite_GetFrameCount(s->sprite_index) > 0;
    if (!exists) return;
    const double divisor = playbackType == 1 ? 1.0 : fps;
    SpriteFrameSequence seq;
    if (g_RoomWorldHooks.spriteFrameSequence && g_RoomWorldHooks.spriteFrameSequence(s->sprite_index, &seq)) {
        const float from = s->sequencePosition;
        if (divisor != 0.0)
            s->sequencePosition +=
                static_cast<float>(playback / divisor * s->sequenceDirection * s->image_speed);
        if (g_RoomWorldHooks.wrapSequenceHead)
            g_RoomWorldHooks.wrapSequenceHead(seq.sequence, &s->sequencePosition, &s->sequenceDirection);
        if (seq.framesTrack) s->image_index = FrameAtPosition(seq, s->sequencePosition);
        if (g_RoomWorldHooks.queueSequenceMoments)
            g_RoomWorldHooks.queueSequenceMoments(seq.sequence, from, s->sequencePosition, s->id);
        return;
    }
    if (fps == 0.0) return;
    s->image_index += static_cast<float>(playback / divisor * s->image_speed);
    s->image_index = WrapOnce(s->image_index, Sprite_GetFrameCount(s->sprite_index));
}

void AdvanceTilemap(CLayerTilemapElement* t, double fps) {
    int64_t frameTime = 0;
    int32_t frames = 0;
    if (!g_RoomWorldHooks.tilesetAnimation ||
        !g_RoomWorldHooks.tilesetAnimation(t->tileset_index, &frameTime, &frames))
        return;
    // A tileset without animation timing, or no game speed, would give an infinite or NaN frame.
    if (frameTime <= 0 || frames <= 0 || fps == 0.0) return;
    const double next = static_cast<double>(t->frame) + 1000000.0 / static_cast<double>(frameTime) / fps;
    t->frame = static_cast<float>(std::fmod(next, static_cast<double>(frames)));
}

}  // namespace

void CRoom::UpdateLayers() {
    const double fps = GameSpeed_GetFPS();
    for (CLayer* layer = firstLayer; layer; layer = layer->next) {
        layer->xoffset += layer->hspeed;
        layer->yoffset += layer->vspeed;
        for (CLayerElementBase* e = layer->first; e; e = e->next) {
            if (e->type == eLayerElement_Background) {
                CLayerBackground* b = static_cast<CLayerBackgroundElement*>(e)->background;
                if (!b) continue;
                if (b->speed_type == 1)
                    b->image_index += b->image_speed;
                else if (fps != 0.0)
                    b->image_index += static_cast<float>(b->image_speed / fps);
                b->image_index = WrapOnce(b->image_index, Sprite_GetFrameCount(b->sprite_index));
            } else if (e->type == eLayerElement_Sprite) {
                AdvanceSpriteElement(static_cast<CLayerSpriteElement*>(e), fps);
            } else if (e->type == eLayerElement_Tilemap) {
                AdvanceTilemap(static_cast<CLayerTilemapElement*>(e), fps);
            } else if (IsDeactivatedInstance(e)) {
                break;
            }
        }
    }
}

int32_t CRoom::AddInstanceRecord(float x, float y, int32_t objectIndex) {
    if (!ownsRoomData) {
        // The table becomes the room's own before it changes.
        std::vector<const RoomInstanceRecord*> old = instanceTable;
        instanceTable.clear();
        for (const RoomInstanceRecord* r : old) {
            ownedRecords.push_back(new RoomInstanceRecord(*r));
            instanceTable.push_back(ownedRecords.back());
        }
        ownsRoomData = true;
    }
    auto* r = new RoomInstanceRecord{static_cast<int32_t>(x),
                                     static_cast<int32_t>(y),
                                     objectIndex,
                                     0,
                                     -1,  // no creation code: 0 would name the first code entry
                                     1.0f,
                                     1.0f,
                                     1.0f,
                                     0,
                                     0xFFFFFFFF,
                                     0.0f,
                                     -1};
    r->id = ++g_NextInstanceIdFromData;
    ownedRecords.push_back(r);
    instanceTable.push_back(r);
    return r->id;
}

void CRoom::FreeInstanceTable() {
    for (RoomInstanceRecord* r : ownedRecords) delete r;
    ownedRecords.clear();
    instanceTable.clear();
}

void CRoom::RemoveAllLayers() {
    for (CLayer* layer = firstLayer; layer;) {
        CLayer* next = layer->next;
        Layer_RemoveAllElements(this, layer, false);
        Layer_FreeLayer(layer);
        layer = next;
    }
    firstLayer = lastLayer = nullptr;
    layerCount = 0;
    layerMap.FreeSlots();
    instanceElementMap.FreeSlots();
    elementMap.FreeSlots();
    elementCache = nullptr;
}

void CRoom::StartLayerElements() {
    Room_KeepInstanceAlive(nullptr);
    for (CLayer* layer = firstLayer; layer; layer = layer->next)
        for (CLayerElementBase* e = layer->first; e; e = e->next) Layer_StartElement(this, layer, e);
    for (CInstance* inst = active.first; inst; inst = inst->roomNext)
        if (!(inst->instFlags & InstanceFlags::OnLayer)) Layer_AddInstance(this, inst);
    for (CInstance* inst = deactivated.first; inst; inst = inst->roomNext)
        if (!(inst->instFlags & InstanceFlags::OnLayer)) Layer_AddInstance(this, inst);
    for (CLayer* layer = firstLayer; layer;) {
        CLayer* nextLayer = layer->next;
        for (CLayerElementBase* e = layer->first; e;) {
            CLayerElementBase* next = e->next;
            if (e->type == eLayerElement_Instance && !static_cast<CLayerInstanceElement*>(e)->instance)
                Layer_RemoveElement(this, layer, e);
            e = next;
        }
        for (CLayerElementBase* e = layer->last; e;) {
            CLayerElementBase* prev = e->prev;
            if (IsDeactivatedInstance(e) && e != layer->last) {
                Layer_UnlinkElement(layer, e);
                e->prev = layer->last;
                e->next = nullptr;
                layer->last->next = e;
                layer->last = e;
                ++layer->elementCount;
            }
            e = prev;
        }
        if (layer->dynamic && layer->elementCount == 0) {
            Layer_UnlinkLayer(this, layer);
            layerMap.Remove(layer->id);
            Layer_FreeLayer(layer);
        }
        layer = nextLayer;
    }
}

void CRoom::StopLayerElements() {
    for (CLayer* layer = firstLayer; layer; layer = layer->next)
        for (CLayerElementBase* e = layer->first; e; e = e->next) Layer_StopElement(this, e);
    ReleaseLayerScriptInstance();
}

void CRoom::ReleaseLayerScriptInstance() {
    if (!layerScriptInstance) return;
    // Script values may still name it as self: with the collector on it goes when unreachable.
    if (!GC_IsRunning()) delete layerScriptInstance;
    layerScriptInstance = nullptr;
}

CInstance* CRoom::EnsureLayerScriptInstance() {
    if (!layerScriptInstance) {
        layerScriptInstance = new CInstance(0, 0, 0, -1, false);
        Room_KeepInstanceAlive(layerScriptInstance);
    }
    return layerScriptInstance;
}

bool CRoom::IsDeactivatedInstance(const CLayerElementBase* e) {
    if (e->type != eLayerElement_Instance) return false;
    const CInstance* inst = static_cast<const CLayerInstanceElement*>(e)->instance;
    return inst && (inst->instFlags & InstanceFlags::Deactivated);
}

namespace {
void AddUnique(std::vector<int32_t>& v, int32_t id) {
    for (int32_t x : v)
        if (x == id) return;
    v.push_back(id);
}
void RemoveSwap(std::vector<int32_t>& v, int32_t id) {
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] == id) {
            v[i] = v.back();
            v.pop_back();
            return;
        }
}
}  // namespace

void CRoom::AddEffectLayer(int32_t id) {
    AddUnique(effectLayers, id);
}
void CRoom::RemoveEffectLayer(int32_t id) {
    RemoveSwap(effectLayers, id);
}
void CRoom::AddLiveSequence(int32_t id) {
    AddUnique(liveSequences, id);
}
void CRoom::RemoveLiveSequence(int32_t id) {
    RemoveSwap(liveSequences, id);
}

void Instance_AddToIdMap(CInstance* inst) {
    if (inst) Instance_Register(inst);
}

void Instance_RemoveFromIdMap(CInstance* inst) {
    if (inst) Instance_Unregister(inst);
}

int32_t Sprite_GetFrameCount(int32_t sprite) {
    // The instances' own sprite service answers when the rooms were given none.
    if (g_RoomWorldHooks.spriteFrameCount) return g_RoomWorldHooks.spriteFrameCount(sprite);
    return g_InstanceWorldHooks.spriteFrameCount ? g_InstanceWorldHooks.spriteFrameCount(sprite) : 0;
}

// ---- hooks -------------------------------------------------------------------------------------

namespace {

CRoom* HookCreate() {
    return new CRoom();
}
void HookDestroy(CRoom* room) {
    delete room;
}
bool HookLoad(CRoom* room, const ByteView& file, uint32_t record) {
    return room->LoadFromData(file, record);
}
void HookInitDescription(CRoom* room) {
    room->ownsRoomData = true;
}
void HookCopyFrom(CRoom* destination, const CRoom* source, bool copyFlag) {
    destination->ownsRoomData = true;
    destination->CopyFrom(source, copyFlag, false);
}
void HookFreeCameras(CRoom* room) {
    if (!room || !g_RoomWorldHooks.destroyCamera) return;
    for (RoomView& v : room->views) {
        if (v.cameraID >= 0) g_RoomWorldHooks.destroyCamera(v.cameraID);
        v.cameraID = -1;
    }
}
bool HookCurrentRoomLists(CInstance** firstActive, CInstance** firstDeactivated) {
    if (!g_RunRoom) return false;
    *firstActive = g_RunRoom->active.first;
    *firstDeactivated = g_RunRoom->deactivated.first;
    return true;
}

}  // namespace

void World_InstallRoomHooks() {
    g_RoomTableHooks.create = HookCreate;
    g_RoomTableHooks.destroy = HookDestroy;
    g_RoomTableHooks.loadFromChunk = HookLoad;
    g_RoomTableHooks.initDescription = HookInitDescription;
    g_RoomTableHooks.copyFrom = HookCopyFrom;
    g_RoomTableHooks.freeCameras = HookFreeCameras;
    g_InstanceWorldHooks.currentRoomLists = HookCurrentRoomLists;
    // Compiled code is always carried.
    g_RoomWorldHooks.hasBytecode = [] { return true; };
}
