// A live instance of an object definition: fixed built-in state (position, sprite, motion,
// alarms, path and timeline state), member variables through the collected object base, and the
// global bookkeeping of activation and object changes that the room applies between stages.
#pragma once

#include <cstdint>

#include "runner/core/value/collected.h"

class CObject;
class CInstance;
class CPhysicsObject;
class CSkeletonInstance;
class CRoom;
class IBuffer;

// Bits of CInstance::flags.
struct InstanceFlags {
    static constexpr uint32_t Destroyed = 0x1;
    static constexpr uint32_t Deactivated = 0x2;
    static constexpr uint32_t Created = 0x4;
    static constexpr uint32_t BBoxDirty = 0x8;
    static constexpr uint32_t Visible = 0x10;
    static constexpr uint32_t Solid = 0x20;
    static constexpr uint32_t Persistent = 0x40;
    static constexpr uint32_t Destroying = 0x80;
    static constexpr uint32_t PreciseMask = 0x200;
    static constexpr uint32_t OnLayer = 0x400;
    static constexpr uint32_t TimelineRunning = 0x800;
    static constexpr uint32_t TimelineLoop = 0x1000;
    static constexpr uint32_t OutsideRoom = 0x2000;
    static constexpr uint32_t SimpleDraw = 0x4000;
    static constexpr uint32_t InCollisionTree = 0x8000;
    static constexpr uint32_t SequenceCreated = 0x10000 | 0x20000 | 0x800000;
    static constexpr uint32_t InSequence = 0x20000;
    static constexpr uint32_t ObjectChanged = 0x40000;
    static constexpr uint32_t InDeactivatedList = 0x80000;
    static constexpr uint32_t RollbackDestroyPending = 0x100000;
    static constexpr uint32_t Managed = 0x200000;
    static constexpr uint32_t RollbackDestroyWithEvent = 0x400000;
    static constexpr uint32_t Constructed = 0x1000000;
    static constexpr uint32_t OnGuiLayer = 0x2000000;
    static constexpr uint32_t OnGuiOverGuiLayer = 0x4000000;
    // What queries, counts and the collision stage treat as absent.
    static constexpr uint32_t Absent = Destroyed | Deactivated | RollbackDestroyPending;
};

// Membership of an intrusive instance list; an unlinked node points at itself and has no owner.
struct InstanceLink {
    CInstance* next = nullptr;
    CInstance* prev = nullptr;
    void* owner = nullptr;
};

// Path and timeline state, made on the first write of any of its fields.
struct InstancePathState {
    int32_t pathIndex = -1;
    float pathPosition = 0.0f;
    float pathPositionPrevious = 0.0f;
    float pathSpeed = 0.0f;
    float pathScale = 0.0f;
    float pathOrientation = 0.0f;
    int32_t pathEndAction = 0;
    float pathOriginX = 0.0f;
    float pathOriginY = 0.0f;
    int32_t timelineIndex = -1;
    float timelinePreviousPosition = 0.0f;
    float timelinePosition = 0.0f;
    float timelineSpeed = 1.0f;
};

// Growable array of pointers (doubling); entries are unique when added with PointerList_AddUnique.
struct PointerList {
    void** items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};
// Index of the pointer, appending it when absent.
int32_t PointerList_AddUnique(PointerList* list, void* pointer);
void PointerList_Clear(PointerList* list);  // count 0, storage kept
void PointerList_Free(PointerList* list);

// Services of higher layers (collision trees, rooms, layers, sprites, skeletons, paths, physics)
// that an instance calls; each is optional and does nothing (or answers "none") while unset.
struct InstanceWorldHooks {
    void (*queueCollisionUpdate)(CInstance* inst) = nullptr;
    void (*removeFromCollisionTree)(CInstance* inst) = nullptr;
    // True when every object's instances are already in the collision trees.
    bool (*allObjectsInTrees)() = nullptr;
    // The room's depth-changed list (entered once per instance).
    void (*depthChanged)(CInstance* inst) = nullptr;
    bool (*spriteExists)(int32_t sprite) = nullptr;
    int32_t (*spriteFrameCount)(int32_t sprite) = nullptr;
    bool (*spriteIsSkeleton)(int32_t sprite) = nullptr;
    // First keyframe position of the sequence driving the sprite; false when there is none.
    bool (*spriteSequenceFirstKey)(int32_t sprite, float* position) = nullptr;
    CSkeletonInstance* (*skeletonCreate)(int32_t sprite) = nullptr;
    void (*skeletonDelete)(CSkeletonInstance* skeleton) = nullptr;
    // Whether the state was made from the skeleton data the sprite holds now (a replaced sprite's
    // old data is gone).
    bool (*skeletonIsCurrent)(CSkeletonInstance* skeleton, int32_t sprite) = nullptr;
    int32_t (*skeletonFrameCount)(CSkeletonInstance* skeleton) = nullptr;
    void (*skeletonScaleFrame)(CSkeletonInstance* skeleton, float ratio) = nullptr;
    // Paths: existence and length; a sample at a position gives the point and its speed factor.
    bool (*pathExists)(int32_t path) = nullptr;
    float (*pathLength)(int32_t path) = nullptr;
    void (*pathSample)(int32_t path, float position, float* x, float* y, float* speedFactor) = nullptr;
    // Physics bodies.
    void (*physicsDestroy)(CInstance* inst, CRoom* room) = nullptr;
    void (*physicsCreate)(CInstance* inst) = nullptr;
    // The current room's first active and first deactivated instances (successors through
    // roomNext); false when there is no current room.
    bool (*currentRoomLists)(CInstance** firstActive, CInstance** firstDeactivated) = nullptr;
};
extern InstanceWorldHooks g_InstanceWorldHooks;
// The current room's lists through the hook: both null and false when there is no current room.
bool Instance_CurrentRoomLists(CInstance** firstActive, CInstance** firstDeactivated);
// The current room's first active instance; null when it has none or there is no current room.
CInstance* Instance_CurrentRoomActive();

// Instances whose activation changed (the room moves them between its lists) and instances whose
// object changed this frame (the object lists are updated between stages).
extern PointerList InstanceActivationChanges;
extern PointerList ObjectChangedInstances;
// Tell the room to rebuild its active lists.
extern bool g_InstanceListsDirty;
extern bool g_InstanceListsDirtyDraw;
// The global event-pass counter; the per-frame stages advance it and skip instances whose
// creation stamp equals the pass in progress.
extern uint64_t g_EventPassCounter;

class CInstance : public KKObjectBase {
  public:
    CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToObjectLists);
    ~CInstance() override;

    // Binding.
    void SetObject(int32_t objectIndex, bool addToLists);
    void ChangeObjectIndex(int32_t objectIndex);
    void RejoinObjectLists();
    // Out of the activation bookkeeping, the collision tree, the object's lists and the with list.
    void Unregister();
    // Unregister, and the skeleton states deleted: everything of the instance that the main thread
    // shares. Done when a room lets the instance go and again when the collector sweeps it (a script
    // holding it may have listed it anew), so the freeing thread's delete touches nothing shared.
    void ReleaseRunnerState();
    void ClearWeakRefs() override;
    // The sequence instance that made it lives as long as it does.
    bool GCMark(uint32_t* bitmap, int32_t bitmapBits) override;

    // Setters.
    void SetPosition(float nx, float ny);
    void SetHSpeed(float v);
    void SetVSpeed(float v);
    void SetSpeed(float v);
    void SetDirection(float d);
    void SetImageXScale(float v);
    void SetImageYScale(float v);
    void SetImageAngle(float v);
    void SetImageAlpha(float v);
    void SetImageBlend(uint32_t v);
    void SetSolid(double v);
    void SetVisible(double v);
    void SetPersistent(double v);
    void SetDepth(float v);
    void SetMaskIndex(int32_t m);
    void SetSprite(int32_t s);
    void SetImageIndex(float v);
    void SetImageSingle(float v);
    float GetImageSingle() const;
    void SetAlarm(int32_t i, int32_t v);
    int32_t GetAlarm(int32_t i) const;
    void UpdateSimpleDrawFlag();
    void MakeDirty();

    // Path and timeline state (missing record: defaults; path_scale reads 1).
    void SetPathIndex(int32_t v);
    void SetPathPosition(float v);
    void SetPathPositionPrevious(float v);
    void SetPathSpeed(float v);
    void SetPathScale(float v);
    void SetPathOrientation(float v);
    void SetPathEndAction(int32_t v);
    void SetPathOriginX(float v);
    void SetPathOriginY(float v);
    void SetTimelineIndex(int32_t v);
    void SetTimelinePosition(float v);
    void SetTimelinePreviousPosition(float v);
    void SetTimelineSpeed(float v);
    int32_t GetPathIndex() const;
    float GetPathPosition() const;
    float GetPathPositionPrevious() const;
    float GetPathSpeed() const;
    float GetPathScale() const;
    float GetPathOrientation() const;
    int32_t GetPathEndAction() const;
    float GetPathOriginX() const;
    float GetPathOriginY() const;
    int32_t GetTimelineIndex() const;
    float GetTimelinePosition() const;
    float GetTimelinePreviousPosition() const;
    float GetTimelineSpeed() const;

    // Motion.
    void ComputeDirectionAndSpeed();
    void ComputeHVSpeed();
    void ApplyFrictionAndGravity();
    void MotionAdd(float dir, float spd);

    // Images.
    float GetImageIndex();
    int32_t GetSpriteFrameCount();
    CSkeletonInstance* GetSkeleton();
    // The skeleton of a mask sprite that is a skeleton sprite (posed at frame 0 for collisions);
    // made, remade for another mask or dropped here, each change making the box stale.
    CSkeletonInstance* GetMaskSkeleton();

    // Paths.
    void StartPath(int32_t path, float spd, float scale, float orientation, bool relative, int32_t endAction);
    bool AdvancePath();

    // Activation.
    void Activate();
    void Deactivate();
    void SetDeactivatedFlag(bool on);

    // Copy and save.
    void CopyFrom(CInstance* source, bool addToObjectLists);
    void Serialise(IBuffer* buffer);
    // False (the instance unchanged where the record could not be read) on a short or damaged record.
    bool Deserialise(IBuffer* buffer, bool addToLists);

    // Collision-tree bookkeeping (the trees themselves live in the world layer).
    void QueueCollisionUpdate();
    void RemoveFromCollisionTree();

    // With-iteration list.
    void AddToIterationList();
    bool AddToIterationListWasListed();
    void RemoveFromIterationList();

    // Whether the point lies in the bounding box of an instance whose mask sprite has frames. The
    // rotated, per-pixel and skeleton masks come with the sprites; until then the box decides.
    bool CollidesWithPoint(float px, float py, bool precise);

    static float GetDrawDepth(KKObjectBase* object);
    void RecreatePhysicsBody(CRoom* room);

    bool HasFlag(uint32_t f) const { return (instFlags & f) != 0; }

    // Fields.
    uint64_t creationStamp;
    CObject* object = nullptr;
    CPhysicsObject* physicsObject = nullptr;
    CSkeletonInstance* skeleton = nullptr;
    CSkeletonInstance* maskSkeleton = nullptr;
    int32_t maskSkeletonSprite = -1;  // the sprite maskSkeleton was made from
    KKObjectBase* sequenceOwner = nullptr;
    uint32_t instFlags = InstanceFlags::Constructed;
    int32_t id;
    int32_t objectIndex;
    int32_t spriteIndex = -1;
    float sequenceHead = 0.0f;
    float sequenceSpeed = 1.0f;
    float imageIndex = 0.0f;
    float wrapCarry = 0.0f;
    float imageSpeed = 1.0f;
    float imageXScale = 1.0f;
    float imageYScale = 1.0f;
    float imageAngle = 0.0f;
    float imageAlpha = 1.0f;
    uint32_t imageBlend = 0xFFFFFF;
    float x;
    float y;
    float xstart;
    float ystart;
    float xprevious;
    float yprevious;
    float direction = 0.0f;
    float speed = 0.0f;
    float friction = 0.0f;
    float gravityDirection = 270.0f;
    float gravity = 0.0f;
    float hspeed = 0.0f;
    float vspeed = 0.0f;
    float bboxLeft = 0.0f;
    float bboxTop = 0.0f;
    float bboxRight = 0.0f;
    float bboxBottom = 0.0f;
    int32_t alarms[12];
    int64_t rollbackDestroyFrame = -1;
    InstancePathState* pathState = nullptr;
    CObject* previousObject = nullptr;
    int32_t layerId = -1;
    int32_t maskIndex = -1;
    CInstance* roomNext = nullptr;  // room's active or deactivated list
    CInstance* roomPrev = nullptr;
    InstanceLink collisionCandidateLink;
    InstanceLink movedLink;
    InstanceLink withLink;  // next, previous, and the sentinel when listed
    float depth = 0.0f;
    float lastFrameCount = -1.0f;
    int32_t collisionPassStamp = -1;
    // The collision tree that holds the instance's entry, -1 when none does: an instance that changed
    // layer kind since it entered is still taken out of the right tree.
    int8_t collisionTree = -1;
    // Whether the instance sits on its object's instance lists.
    bool onObjectLists = false;
    // The mouse stage's last cursor test: bit 0 inside, bit 1 outside, bits 2 and 3 those bits
    // changed by that test. A new instance counts as outside.
    uint16_t mouseOverState = 2;

  private:
    void DeleteSkeletons();
    bool runnerStateReleased_ = false;
    InstancePathState* PathState();
    // Stores every path and timeline field through its setter.
    void SetPathStateFrom(const InstancePathState& p);
    void SetSolidFlag(bool solid);
};

// What an instance needs of the geometry layer, which installs it.
struct InstanceBoxHooks {
    // Recomputes a dirty bounding box (before a save, a point test or a read of the box).
    void (*computeBBox)(CInstance* inst) = nullptr;
};
extern InstanceBoxHooks g_InstanceBoxHooks;
// Integer-bounds mode of the game's options: whole-pixel boxes whose right and bottom edges are
// inside.
extern bool g_InstanceIntegerBounds;

// The shared "[[Instance]]" prototype (made with the first instance).
KKObjectBase* Instance_Prototype();

// Calls fn for every instance of the current room, the active list then the deactivated one.
template <typename Fn>
void Instance_ForEachInCurrentRoom(Fn fn) {
    CInstance* active = nullptr;
    CInstance* deactivated = nullptr;
    if (!Instance_CurrentRoomLists(&active, &deactivated)) return;
    for (CInstance* list : {active, deactivated})
        for (CInstance* inst = list; inst; inst = inst->roomNext) fn(inst);
}
