#include "runner/objects/instance/instance.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "runner/core/error/error.h"
#include "runner/core/gc/collector.h"
#include "runner/core/object/object_model.h"
#include "runner/core/value/convert.h"
#include "runner/objects/object/object.h"
#include "runner/objects/object/object_table.h"

InstanceWorldHooks g_InstanceWorldHooks;
PointerList InstanceActivationChanges;
PointerList ObjectChangedInstances;
bool g_InstanceListsDirty = false;
bool g_InstanceListsDirtyDraw = false;
uint64_t g_EventPassCounter = 0;

namespace {

constexpr float kPi = 3.1415927f;

float Snap(float v) {
    float n = std::nearbyint(v);
    return std::fabs(v - n) < 0.0001f ? n : v;
}

float ToRadians(float degrees) {
    return degrees * kPi / 180.0f;
}

bool RoundedNonZero(double v) {
    return std::nearbyint(v) != 0.0;
}

void SetFlag(uint32_t& word, uint32_t flag, bool on) {
    word = on ? (word | flag) : (word & ~flag);
}

const InstancePathState kDefaultPathState = [] {
    InstancePathState s;
    s.pathScale = 1.0f;  // a missing record reads scale 1
    return s;
}();

}  // namespace

// ---- pointer lists -----------------------------------------------------------------------

int32_t PointerList_AddUnique(PointerList* list, void* pointer) {
    for (int32_t i = 0; i < list->count; ++i)
        if (list->items[i] == pointer) return i;
    if (list->count >= list->capacity) {
        int32_t capacity = list->capacity > 0 ? list->capacity * 2 : 32;
        void* grown = std::realloc(list->items, sizeof(void*) * static_cast<size_t>(capacity));
        if (grown == nullptr) std::abort();
        list->items = static_cast<void**>(grown);
        list->capacity = capacity;
    }
    list->items[list->count] = pointer;
    return list->count++;
}

void PointerList_Clear(PointerList* list) {
    list->count = 0;
}

void PointerList_Free(PointerList* list) {
    std::free(list->items);
    list->items = nullptr;
    list->count = 0;
    list->capacity = 0;
}

// ---- construction ------------------------------------------------------------------------

KKObjectBase* Instance_Prototype() {
    // Shared by every instance and never collected: it is not in the collector's table.
    static KKObjectBase* prototype = [] {
        auto* p = new KKObjectBase();
        p->className = "[[Instance]]";
        return p;
    }();
    // The "Object" prototype belongs to one run: a restarted runner makes a new one.
    prototype->prototype = Object_EnsurePrototype();
    return prototype;
}

CInstance::CInstance(float nx, float ny, int32_t instanceId, int32_t index, bool addToObjectLists)
    : creationStamp(g_EventPassCounter),
      id(instanceId),
      objectIndex(index),
      x(nx),
      y(ny),
      xstart(nx),
      ystart(ny),
      xprevious(nx),
      yprevious(ny) {
    for (int32_t& a : alarms) a = -1;
    collisionCandidateLink = {this, this, nullptr};
    movedLink = {this, this, nullptr};
    objectKind = OBJECT_KIND_INSTANCE;
    className = "[[Instance]]";
    prototype = Instance_Prototype();
    GC_RegisterObject(this);
    SetObject(index, addToObjectLists);
    x = nx;
    y = ny;
}

CInstance::~CInstance() {
    // Deleted directly (no collector, or every object at once); after a sweep this runs on the freeing
    // thread with the shared state already released on the main thread.
    if (!runnerStateReleased_) {
        RemoveFromIterationList();
        DeleteSkeletons();
    }
    delete pathState;
}

void CInstance::DeleteSkeletons() {
    if (skeleton && g_InstanceWorldHooks.skeletonDelete) g_InstanceWorldHooks.skeletonDelete(skeleton);
    if (maskSkeleton && g_InstanceWorldHooks.skeletonDelete)
        g_InstanceWorldHooks.skeletonDelete(maskSkeleton);
    skeleton = maskSkeleton = nullptr;
}

void CInstance::ReleaseRunnerState() {
    Unregister();
    DeleteSkeletons();
    // The body's user data names this instance: it goes before the instance does.
    if (physicsObject && g_InstanceWorldHooks.physicsDestroy) g_InstanceWorldHooks.physicsDestroy(this, nullptr);
    physicsObject = nullptr;
    runnerStateReleased_ = true;
}

void CInstance::ClearWeakRefs() {
    ReleaseRunnerState();
    KKObjectBase::ClearWeakRefs();
}

bool CInstance::GCMark(uint32_t* bitmap, int32_t bitmapBits) {
    if (!KKObjectBase::GCMark(bitmap, bitmapBits)) return false;
    if (sequenceOwner) GC_PushOnMarkStack(sequenceOwner, false);
    return true;
}

// ---- collision bookkeeping (the trees are the world layer's) -----------------------------

void CInstance::QueueCollisionUpdate() {
    if (g_InstanceWorldHooks.queueCollisionUpdate) g_InstanceWorldHooks.queueCollisionUpdate(this);
}

void CInstance::RemoveFromCollisionTree() {
    if (g_InstanceWorldHooks.removeFromCollisionTree) g_InstanceWorldHooks.removeFromCollisionTree(this);
}

void CInstance::MakeDirty() {
    instFlags |= InstanceFlags::BBoxDirty;
    QueueCollisionUpdate();
}

void CInstance::SetSolidFlag(bool solid) {
    if (solid) {
        instFlags |= InstanceFlags::Solid;
        MakeDirty();
        return;
    }
    instFlags &= ~InstanceFlags::Solid;
    bool allInTrees = g_InstanceWorldHooks.allObjectsInTrees && g_InstanceWorldHooks.allObjectsInTrees();
    bool keep = object && (object->flags & (OBJECT_IN_COLLISION_EVENT | OBJECT_IN_TREES)) != 0;
    if (!allInTrees && !keep) RemoveFromCollisionTree();
}

// ---- binding -----------------------------------------------------------------------------

void CInstance::SetObject(int32_t index, bool addToLists) {
    if (object && onObjectLists) object->RemoveInstance(this);
    onObjectLists = false;
    objectIndex = index == -1 ? 0 : index;
    object = Object_Get(objectIndex);
    if (!object) return;
    if (addToLists) {
        object->AddInstance(this);
        onObjectLists = true;
    }
    maskIndex = object->maskIndex;
    depth = static_cast<float>(object->depth);
    SetSolidFlag((object->flags & OBJECT_SOLID) != 0);
    SetFlag(instFlags, InstanceFlags::Visible, (object->flags & OBJECT_VISIBLE) != 0);
    SetFlag(instFlags, InstanceFlags::Persistent, (object->flags & OBJECT_PERSISTENT) != 0);
    SetSprite(object->spriteIndex);
    SetFlag(instFlags, InstanceFlags::Managed, (object->flags & OBJECT_MANAGED) != 0);
    MakeDirty();
}

void CInstance::ChangeObjectIndex(int32_t index) {
    PointerList_AddUnique(&ObjectChangedInstances, this);
    instFlags |= InstanceFlags::ObjectChanged;
    if (!previousObject) previousObject = object;
    objectIndex = index;
    object = Object_Get(index);
    if (object) {
        maskIndex = object->maskIndex;
        SetSolidFlag((object->flags & OBJECT_SOLID) != 0);
        SetFlag(instFlags, InstanceFlags::Visible, (object->flags & OBJECT_VISIBLE) != 0);
        SetFlag(instFlags, InstanceFlags::Persistent, (object->flags & OBJECT_PERSISTENT) != 0);
        SetSprite(object->spriteIndex);
    }
    if (physicsObject && g_InstanceWorldHooks.physicsDestroy) {
        g_InstanceWorldHooks.physicsDestroy(this, nullptr);
        physicsObject = nullptr;
    }
    if (object && object->usesPhysics && g_InstanceWorldHooks.physicsCreate)
        g_InstanceWorldHooks.physicsCreate(this);
    MakeDirty();
}

void CInstance::RejoinObjectLists() {
    CObject* listed = previousObject ? previousObject : object;
    if (onObjectLists && listed) listed->RemoveInstance(this);
    onObjectLists = false;
    previousObject = nullptr;
    if (object) {
        object->AddInstance(this);
        onObjectLists = true;
    }
}

void CInstance::Unregister() {
    // Out of the activation bookkeeping, the collision tree and the object's lists.
    for (PointerList* list : {&InstanceActivationChanges, &ObjectChangedInstances}) {
        for (int32_t i = 0; i < list->count; ++i) {
            if (list->items[i] != this) continue;
            std::memmove(&list->items[i], &list->items[i + 1],
                         sizeof(void*) * static_cast<size_t>(list->count - i - 1));
            --list->count;
            break;
        }
    }
    RemoveFromCollisionTree();
    CObject* listed = previousObject ? previousObject : object;
    if (onObjectLists && listed) listed->RemoveInstance(this);
    onObjectLists = false;
    // Here on the main thread, so the collector's thread never has to touch the global list.
    RemoveFromIterationList();
}

void CInstance::RecreatePhysicsBody(CRoom* room) {
    if (physicsObject) {
        if (g_InstanceWorldHooks.physicsDestroy) g_InstanceWorldHooks.physicsDestroy(this, room);
        physicsObject = nullptr;
    }
    if (object && object->usesPhysics && g_InstanceWorldHooks.physicsCreate)
        g_InstanceWorldHooks.physicsCreate(this);
}

float CInstance::GetDrawDepth(KKObjectBase* obj) {
    if (obj && obj->objectKind == OBJECT_KIND_INSTANCE) return static_cast<CInstance*>(obj)->depth;
    return 0.0f;  // the layer system's default depth: nothing here sets another
}

// ---- setters -----------------------------------------------------------------------------

void CInstance::SetPosition(float nx, float ny) {
    if (!skeleton && nx == x && ny == y) return;
    x = nx;
    y = ny;
    MakeDirty();
}

void CInstance::SetHSpeed(float v) {
    if (v == hspeed) return;
    hspeed = v;
    ComputeDirectionAndSpeed();
}

void CInstance::SetVSpeed(float v) {
    if (v == vspeed) return;
    vspeed = v;
    ComputeDirectionAndSpeed();
}

void CInstance::SetSpeed(float v) {
    if (v == speed) return;
    speed = v;
    ComputeHVSpeed();
}

void CInstance::SetDirection(float d) {
    d = std::fmod(d, 360.0f);
    if (d < 0.0f) d += 360.0f;
    direction = d;
    ComputeHVSpeed();
}

void CInstance::SetImageXScale(float v) {
    if (v == imageXScale) return;
    imageXScale = v;
    UpdateSimpleDrawFlag();
    MakeDirty();
}

void CInstance::SetImageYScale(float v) {
    if (v == imageYScale) return;
    imageYScale = v;
    UpdateSimpleDrawFlag();
    MakeDirty();
}

void CInstance::SetImageAngle(float v) {
    if (v == imageAngle) return;
    if (std::isnan(v)) Error_Raise("Attempting to set image angle to NaN");
    imageAngle = v;
    UpdateSimpleDrawFlag();
    MakeDirty();
}

void CInstance::SetImageAlpha(float v) {
    imageAlpha = v;
    UpdateSimpleDrawFlag();
}

void CInstance::SetImageBlend(uint32_t v) {
    imageBlend = v;
    UpdateSimpleDrawFlag();
}

void CInstance::SetSolid(double v) {
    SetSolidFlag(RoundedNonZero(v));
}

void CInstance::SetVisible(double v) {
    SetFlag(instFlags, InstanceFlags::Visible, RoundedNonZero(v));
}

void CInstance::SetPersistent(double v) {
    SetFlag(instFlags, InstanceFlags::Persistent, RoundedNonZero(v));
}

void CInstance::SetDepth(float v) {
    if (v == depth) return;
    depth = v;
    if (g_InstanceWorldHooks.depthChanged) g_InstanceWorldHooks.depthChanged(this);
}

void CInstance::SetMaskIndex(int32_t m) {
    if (m == maskIndex) return;
    maskIndex = m;
    MakeDirty();
}

void CInstance::SetImageIndex(float v) {
    imageIndex = v;
    wrapCarry = 0.0f;
}

void CInstance::SetImageSingle(float v) {
    if (v < 0.0f) {
        imageSpeed = 1.0f;
        return;
    }
    SetImageIndex(v);
    imageSpeed = 0.0f;
}

float CInstance::GetImageSingle() const {
    return imageSpeed != 0.0f ? -1.0f : imageIndex;
}

void CInstance::SetAlarm(int32_t i, int32_t v) {
    if (i >= 0 && i < 12) alarms[i] = v;
}

int32_t CInstance::GetAlarm(int32_t i) const {
    return i >= 0 && i < 12 ? alarms[i] : -1;
}

void CInstance::UpdateSimpleDrawFlag() {
    bool simple = imageXScale == 1.0f && imageYScale == 1.0f && imageAngle == 0.0f &&
                  imageBlend == 0xFFFFFF && imageAlpha == 1.0f;
    SetFlag(instFlags, InstanceFlags::SimpleDraw, simple);
}

// ---- path and timeline state ---------------------------------------------------------------

InstancePathState* CInstance::PathState() {
    if (!pathState) pathState = new InstancePathState();
    return pathState;
}

namespace {
const InstancePathState& ReadPath(const InstancePathState* s) {
    return s ? *s : kDefaultPathState;
}
float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}
}  // namespace

void CInstance::SetPathIndex(int32_t v) {
    PathState()->pathIndex = v;
}
void CInstance::SetPathPosition(float v) {
    PathState()->pathPosition = Clamp01(v);
}
void CInstance::SetPathPositionPrevious(float v) {
    PathState()->pathPositionPrevious = Clamp01(v);
}
void CInstance::SetPathSpeed(float v) {
    PathState()->pathSpeed = v;
}
void CInstance::SetPathScale(float v) {
    PathState()->pathScale = v;
}
void CInstance::SetPathOrientation(float v) {
    PathState()->pathOrientation = v;
}
void CInstance::SetPathEndAction(int32_t v) {
    PathState()->pathEndAction = v;
}
void CInstance::SetPathOriginX(float v) {
    PathState()->pathOriginX = v;
}
void CInstance::SetPathOriginY(float v) {
    PathState()->pathOriginY = v;
}
void CInstance::SetTimelineIndex(int32_t v) {
    PathState()->timelineIndex = v;
}
void CInstance::SetTimelinePosition(float v) {
    PathState()->timelinePosition = v;
}
void CInstance::SetTimelinePreviousPosition(float v) {
    PathState()->timelinePreviousPosition = v;
}
void CInstance::SetTimelineSpeed(float v) {
    PathState()->timelineSpeed = v;
}
int32_t CInstance::GetPathIndex() const {
    return ReadPath(pathState).pathIndex;
}
float CInstance::GetPathPosition() const {
    return ReadPath(pathState).pathPosition;
}
float CInstance::GetPathPositionPrevious() const {
    return ReadPath(pathState).pathPositionPrevious;
}
float CInstance::GetPathSpeed() const {
    return ReadPath(pathState).pathSpeed;
}
float CInstance::GetPathScale() const {
    return ReadPath(pathState).pathScale;
}
float CInstance::GetPathOrientation() const {
    return ReadPath(pathState).pathOrientation;
}
int32_t CInstance::GetPathEndAction() const {
    return ReadPath(pathState).pathEndAction;
}
float CInstance::GetPathOriginX() const {
    return ReadPath(pathState).pathOriginX;
}
float CInstance::GetPathOriginY() const {
    return ReadPath(pathState).pathOriginY;
}
int32_t CInstance::GetTimelineIndex() const {
    return ReadPath(pathState).timelineIndex;
}
float CInstance::GetTimelinePosition() const {
    return ReadPath(pathState).timelinePosition;
}
float CInstance::GetTimelinePreviousPosition() const {
    return ReadPath(pathState).timelinePreviousPosition;
}
float CInstance::GetTimelineSpeed() const {
    return ReadPath(pathState).timelineSpeed;
}

// ---- motion ------------------------------------------------------------------------------

void CInstance::ComputeDirectionAndSpeed() {
    if (hspeed != 0.0f || std::isnan(hspeed)) {
        float d = std::atan2(vspeed, hspeed) * 180.0f / kPi;
        direction = d <= 0.0f ? -d : 360.0f - d;
    } else if (vspeed > 0.0f) {
        direction = 270.0f;
    } else if (vspeed < 0.0f) {
        direction = 90.0f;
    }
    direction = std::fmod(Snap(direction), 360.0f);
    speed = Snap(std::sqrt(hspeed * hspeed + vspeed * vspeed));
    MakeDirty();
}

void CInstance::ComputeHVSpeed() {
    float r = ToRadians(direction);
    hspeed = Snap(std::cos(r) * speed);
    vspeed = Snap(-std::sin(r) * speed);
    MakeDirty();
}

void CInstance::ApplyFrictionAndGravity() {
    if (friction != 0.0f) {
        float s = speed > 0.0f ? speed - friction : speed + friction;
        if ((speed > 0.0f && s < 0.0f) || (speed < 0.0f && s > 0.0f)) {
            speed = 0.0f;
            ComputeHVSpeed();
        } else if (speed != 0.0f && s != speed) {
            speed = s;
            ComputeHVSpeed();
        }
    }
    if (gravity != 0.0f) {
        float r = ToRadians(gravityDirection);
        hspeed += std::cos(r) * gravity;
        vspeed -= std::sin(r) * gravity;
        ComputeDirectionAndSpeed();
    }
}

void CInstance::MotionAdd(float dir, float spd) {
    float r = ToRadians(dir);
    hspeed += std::cos(r) * spd;
    vspeed -= std::sin(r) * spd;
    ComputeDirectionAndSpeed();
}

// ---- images ------------------------------------------------------------------------------

namespace {

// Whether a skeleton state still stands on the skeleton data its sprite holds.
bool SkeletonIsCurrent(CSkeletonInstance* st, int32_t sprite) {
    const InstanceWorldHooks& w = g_InstanceWorldHooks;
    return !w.skeletonIsCurrent || w.skeletonIsCurrent(st, sprite);
}

}  // namespace

CSkeletonInstance* CInstance::GetSkeleton() {
    const InstanceWorldHooks& w = g_InstanceWorldHooks;
    bool isSkeleton = w.spriteIsSkeleton && w.spriteIsSkeleton(spriteIndex);
    // A state over data the sprite no longer holds would pose freed bones: it is made anew.
    if (!isSkeleton || (skeleton && !SkeletonIsCurrent(skeleton, spriteIndex))) {
        if (skeleton && w.skeletonDelete) w.skeletonDelete(skeleton);
        skeleton = nullptr;
        if (!isSkeleton) return nullptr;
    }
    if (!skeleton && w.skeletonCreate) skeleton = w.skeletonCreate(spriteIndex);
    return skeleton;
}

CSkeletonInstance* CInstance::GetMaskSkeleton() {
    const InstanceWorldHooks& w = g_InstanceWorldHooks;
    const bool wanted = maskIndex >= 0 && w.spriteIsSkeleton && w.spriteIsSkeleton(maskIndex);
    bool changed = false;
    if (maskSkeleton &&
        (!wanted || maskSkeletonSprite != maskIndex || !SkeletonIsCurrent(maskSkeleton, maskIndex))) {
        if (w.skeletonDelete) w.skeletonDelete(maskSkeleton);
        maskSkeleton = nullptr;
        maskSkeletonSprite = -1;
        changed = true;
    }
    if (wanted && !maskSkeleton && w.skeletonCreate) {
        maskSkeleton = w.skeletonCreate(maskIndex);
        maskSkeletonSprite = maskIndex;
        changed = maskSkeleton != nullptr;
    }
    if (changed) {
        instFlags |= InstanceFlags::BBoxDirty;
        QueueCollisionUpdate();
    }
    return maskSkeleton;
}

int32_t CInstance::GetSpriteFrameCount() {
    const InstanceWorldHooks& w = g_InstanceWorldHooks;
    if (!w.spriteExists || !w.spriteExists(spriteIndex)) return 0;
    if (w.spriteIsSkeleton && w.spriteIsSkeleton(spriteIndex)) {
        CSkeletonInstance* s = GetSkeleton();
        return s && w.skeletonFrameCount ? w.skeletonFrameCount(s) : 0;
    }
    return w.spriteFrameCount ? w.spriteFrameCount(spriteIndex) : 0;
}

float CInstance::GetImageIndex() {
    if (!skeleton) return imageIndex;
    const InstanceWorldHooks& w = g_InstanceWorldHooks;
    if (!(w.spriteIsSkeleton && w.spriteIsSkeleton(spriteIndex))) {
        GetSkeleton();  // drops the stale state
        return imageIndex;
    }
    if (!SkeletonIsCurrent(skeleton, spriteIndex) && !GetSkeleton()) return imageIndex;
    int32_t n = w.skeletonFrameCount ? w.skeletonFrameCount(skeleton) : 0;
    if (n > 0) {
        float count = static_cast<float>(n);
        if (lastFrameCount > 0.0f && lastFrameCount != count) {
            float ratio = count / lastFrameCount;
            imageIndex = ratio * imageIndex;
            if (w.skeletonScaleFrame) w.skeletonScaleFrame(skeleton, ratio);
        }
        lastFrameCount = count;
    }
    return imageIndex;
}

void CInstance::SetSprite(int32_t s) {
    if (s == spriteIndex) return;
    const InstanceWorldHooks& w = g_InstanceWorldHooks;
    lastFrameCount = -1.0f;
    spriteIndex = s;
    if (skeleton && w.skeletonDelete) w.skeletonDelete(skeleton);
    skeleton = nullptr;
    int32_t n = 0;
    if (w.spriteExists && w.spriteExists(s)) n = GetSpriteFrameCount();
    if (std::trunc(imageIndex) >= static_cast<float>(n)) {
        float head;
        if (w.spriteSequenceFirstKey && w.spriteSequenceFirstKey(s, &head)) sequenceHead = head;
        imageIndex = 0.0f;
    }
    instFlags |= InstanceFlags::BBoxDirty;
    wrapCarry = 0.0f;
    QueueCollisionUpdate();
}

// ---- paths -------------------------------------------------------------------------------

namespace {
struct PathPoint {
    float x = 0.0f, y = 0.0f, speed = 100.0f;
};
PathPoint SamplePath(int32_t path, float position) {
    PathPoint p;
    if (g_InstanceWorldHooks.pathSample)
        g_InstanceWorldHooks.pathSample(path, position, &p.x, &p.y, &p.speed);
    return p;
}
bool PathUsable(int32_t path) {
    const InstanceWorldHooks& w = g_InstanceWorldHooks;
    return w.pathExists && w.pathExists(path) && w.pathLength && w.pathLength(path) > 0.0f;
}
}  // namespace

void CInstance::StartPath(int32_t path, float spd, float scale, float orientation, bool relative,
                          int32_t endAction) {
    SetPathIndex(path);
    if (path < 0) return;
    if (!PathUsable(path)) {
        SetPathIndex(-1);
        return;
    }
    SetPathSpeed(spd);
    SetPathPosition(spd >= 0.0f ? 0.0f : 1.0f);
    SetPathPositionPrevious(GetPathPosition());
    SetPathScale(scale);
    if (scale < 0.0f) {
        SetPathIndex(-1);
        return;
    }
    SetPathOrientation(orientation);
    SetPathEndAction(endAction);
    PathPoint first = SamplePath(path, 0.0f);
    if (relative) {
        SetPathOriginX(x);
        SetPathOriginY(y);
    } else {
        PathPoint at = spd < 0.0f ? SamplePath(path, 1.0f) : first;
        SetPosition(at.x, at.y);
        SetPathOriginX(first.x);
        SetPathOriginY(first.y);
    }
}

bool CInstance::AdvancePath() {
    if (!pathState) return false;
    int32_t path = pathState->pathIndex;
    if (!PathUsable(path)) return false;
    float length = g_InstanceWorldHooks.pathLength(path);
    InstancePathState& s = *pathState;
    PathPoint here = SamplePath(path, s.pathPosition);
    SetPathPosition(s.pathPosition + s.pathSpeed * here.speed / (s.pathScale * 100.0f) / length);

    bool result = false;
    if (s.pathPosition == 0.0f || s.pathPosition == 1.0f) {
        result = s.pathSpeed != 0.0f;
        bool atStart = s.pathPosition == 0.0f && s.pathSpeed < 0.0f;
        bool atEnd = s.pathPosition == 1.0f && s.pathSpeed > 0.0f;
        if (atStart || atEnd) {
            switch (s.pathEndAction) {
                case 0:
                    s.pathPosition = atStart ? 0.0f : 1.0f;
                    s.pathIndex = -1;
                    break;
                case 1:
                    s.pathPosition = atStart ? 1.0f : 0.0f;
                    break;
                case 2: {
                    PathPoint first = SamplePath(path, 0.0f);
                    PathPoint last = SamplePath(path, 1.0f);
                    float r = ToRadians(s.pathOrientation);
                    float sn = std::sin(r), cs = std::cos(r);
                    float dx = last.x - first.x, dy = last.y - first.y;
                    float rx = (sn * dy + cs * dx) * s.pathScale;
                    float ry = (cs * dy - sn * dx) * s.pathScale;
                    if (atEnd) {
                        s.pathOriginX += rx;
                        s.pathOriginY += ry;
                        s.pathPosition = 0.0f;
                    } else {
                        s.pathOriginX -= rx;
                        s.pathOriginY -= ry;
                        s.pathPosition = 1.0f;
                    }
                    break;
                }
                case 3:
                    if (atStart) {
                        s.pathPosition = 0.0f;
                        s.pathSpeed = std::fabs(s.pathSpeed);
                    } else {
                        s.pathSpeed = -std::fabs(s.pathSpeed);
                        s.pathPosition = 1.0f;
                    }
                    break;
                default:
                    s.pathPosition = 1.0f;
                    s.pathIndex = -1;
                    break;
            }
        }
    }

    PathPoint first = SamplePath(path, 0.0f);
    PathPoint at = SamplePath(path, s.pathPosition);
    float r = ToRadians(s.pathOrientation);
    float sn = std::sin(r), cs = std::cos(r);
    float dx = at.x - first.x, dy = at.y - first.y;
    float nx = (dy * sn + dx * cs) * s.pathScale + s.pathOriginX;
    float ny = (dy * cs - dx * sn) * s.pathScale + s.pathOriginY;
    SetHSpeed(nx - x);
    SetVSpeed(ny - y);
    SetSpeed(0.0f);
    SetPosition(nx, ny);
    return result;
}

// ---- activation --------------------------------------------------------------------------

void CInstance::Deactivate() {
    if (!HasFlag(InstanceFlags::InDeactivatedList)) PointerList_AddUnique(&InstanceActivationChanges, this);
    bool changed = !HasFlag(InstanceFlags::Deactivated);
    instFlags |= InstanceFlags::Deactivated;
    if (changed) g_InstanceListsDirty = g_InstanceListsDirtyDraw = true;
}

void CInstance::Activate() {
    if (HasFlag(InstanceFlags::InDeactivatedList)) PointerList_AddUnique(&InstanceActivationChanges, this);
    bool changed = HasFlag(InstanceFlags::Deactivated);
    if (changed) QueueCollisionUpdate();
    instFlags &= ~InstanceFlags::Deactivated;
    if (changed) g_InstanceListsDirty = g_InstanceListsDirtyDraw = true;
}

void CInstance::SetDeactivatedFlag(bool on) {
    bool was = HasFlag(InstanceFlags::Deactivated);
    if (!on && was) QueueCollisionUpdate();
    SetFlag(instFlags, InstanceFlags::Deactivated, on);
    if (was != on) g_InstanceListsDirty = g_InstanceListsDirtyDraw = true;
}

// ---- copy --------------------------------------------------------------------------------

void CInstance::CopyFrom(CInstance* src, bool addToObjectLists) {
    if (object && onObjectLists) object->RemoveInstance(this);
    onObjectLists = false;
    lastFrameCount = -1.0f;
    id = src->id;
    spriteIndex = src->spriteIndex;
    sequenceHead = src->sequenceHead;
    sequenceSpeed = src->sequenceSpeed;
    imageIndex = src->imageIndex;
    wrapCarry = src->wrapCarry;
    imageSpeed = src->imageSpeed;
    imageXScale = src->imageXScale;
    imageYScale = src->imageYScale;
    imageAngle = src->imageAngle;
    imageAlpha = src->imageAlpha;
    imageBlend = src->imageBlend;
    maskIndex = src->maskIndex;
    depth = src->depth;
    x = src->x;
    y = src->y;
    xstart = src->xstart;
    ystart = src->ystart;
    xprevious = src->xprevious;
    yprevious = src->yprevious;
    direction = src->direction;
    speed = src->speed;
    friction = src->friction;
    gravityDirection = src->gravityDirection;
    gravity = src->gravity;
    hspeed = src->hspeed;
    vspeed = src->vspeed;
    bboxLeft = src->bboxLeft;
    bboxTop = src->bboxTop;
    bboxRight = src->bboxRight;
    bboxBottom = src->bboxBottom;
    objectIndex = src->objectIndex;
    object = src->object;
    if (object && addToObjectLists) {
        object->AddInstance(this);
        onObjectLists = true;
    }
    std::memcpy(alarms, src->alarms, sizeof(alarms));
    if (src->members) {
        src->members->ForEach([this](int32_t varId, RValue* cell) {
            RValue* dst = FindOrAddOwnMember(varId);
            if (dst != cell) {
                FreeValue(dst);
                CopyValue(dst, cell);
            }
        });
    }
    instFlags = src->instFlags;
    if (HasFlag(InstanceFlags::BBoxDirty)) QueueCollisionUpdate();
    if (src->pathState) SetPathStateFrom(*src->pathState);
}

void CInstance::SetPathStateFrom(const InstancePathState& p) {
    SetPathIndex(p.pathIndex);
    SetPathPosition(p.pathPosition);
    SetPathPositionPrevious(p.pathPositionPrevious);
    SetPathSpeed(p.pathSpeed);
    SetPathScale(p.pathScale);
    SetPathOrientation(p.pathOrientation);
    SetPathEndAction(p.pathEndAction);
    SetPathOriginX(p.pathOriginX);
    SetPathOriginY(p.pathOriginY);
    SetTimelineIndex(p.timelineIndex);
    SetTimelinePosition(p.timelinePosition);
    SetTimelinePreviousPosition(p.timelinePreviousPosition);
    SetTimelineSpeed(p.timelineSpeed);
}
