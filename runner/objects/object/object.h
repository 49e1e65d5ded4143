// Object definitions: the template of instances with its handlers by event key, its place in the
// parent tree and the lists of its instances.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runner/core/containers/byte_view.h"
#include "runner/core/containers/hash_map.h"

class CCode;
class CInstance;
class CObject;

// ---- event vocabulary -------------------------------------------------------------------------

enum EventType : int32_t {
    EVENT_CREATE = 0,
    EVENT_DESTROY = 1,
    EVENT_ALARM = 2,
    EVENT_STEP = 3,
    EVENT_COLLISION = 4,
    EVENT_KEYBOARD = 5,
    EVENT_MOUSE = 6,
    EVENT_OTHER = 7,
    EVENT_DRAW = 8,
    EVENT_KEYPRESS = 9,
    EVENT_KEYRELEASE = 10,
    EVENT_CLEANUP = 12,
    EVENT_PRECREATE = 14,
    EVENT_TIMELINE_MOMENT = 100000,
};

constexpr int32_t kStepNormal = 0;
constexpr int32_t kStepBegin = 1;
constexpr int32_t kStepEnd = 2;
constexpr int32_t kAlarmCount = 12;

// Other-event subtypes.
constexpr int32_t kOtherOutsideRoom = 0;
constexpr int32_t kOtherIntersectBoundary = 1;
constexpr int32_t kOtherGameStart = 2;
constexpr int32_t kOtherGameEnd = 3;
constexpr int32_t kOtherRoomStart = 4;
constexpr int32_t kOtherRoomEnd = 5;
constexpr int32_t kOtherNoMoreLives = 6;
constexpr int32_t kOtherAnimationEnd = 7;
constexpr int32_t kOtherEndOfPath = 8;
constexpr int32_t kOtherNoMoreHealth = 9;
constexpr int32_t kOtherUser0 = 10;
constexpr int32_t kOtherCloseButton = 30;
constexpr int32_t kOtherOutsideView0 = 40;
constexpr int32_t kOtherBoundaryView0 = 50;
constexpr int32_t kOtherAnimationUpdate = 58;
constexpr int32_t kOtherAsyncFirst = 60;

// The event key: type in the upper half, the subtype sign-extended below it.
constexpr uint64_t Event_MakeKey(int32_t type, int32_t subtype) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(type)) << 32) |
           static_cast<uint64_t>(static_cast<int64_t>(subtype));
}
constexpr int32_t Event_KeyType(uint64_t key) {
    return static_cast<int32_t>(key >> 32);
}
constexpr int32_t Event_KeySubtype(uint64_t key) {
    return static_cast<int32_t>(key & 0xFFFFFFFFu);
}

int32_t EventMap_Hash(uint64_t key);
int32_t ObjectChildMap_Hash(int32_t key);

// ---- handlers ---------------------------------------------------------------------------------

// One handler; maps of descendants share their ancestor's CEvent, so `objectIndex` names the
// object that defines it.
class CEvent {
  public:
    CEvent() = default;
    CEvent(CCode* handlerCode, int32_t definingObject) : code(handlerCode), objectIndex(definingObject) {}

    // Gives the handler the code of the first action of an action list (its code index, -1 none).
    bool LoadCode(int32_t firstActionCodeIndex);
    // Runs the handler's code with self and other (defined with the dispatcher).
    void Run(CInstance* self, CInstance* other);

    CCode* code = nullptr;
    int32_t objectIndex = -1;
};

using EventMap = RobinHoodMap<uint64_t, CEvent*, EventMap_Hash, true>;
using ObjectChildMap = RobinHoodMap<int32_t, CObject*, ObjectChildMap_Hash, true>;

// ---- instance lists ---------------------------------------------------------------------------

template <typename T>
struct SLinkedList {
    struct Node {
        Node* next;
        Node* previous;
        T item;
    };
    Node* head = nullptr;
    Node* tail = nullptr;
    int32_t count = 0;

    SLinkedList() = default;
    ~SLinkedList() { Clear(); }
    SLinkedList(const SLinkedList&) = delete;
    SLinkedList& operator=(const SLinkedList&) = delete;

    void Append(T item) {
        Node* n = new Node{nullptr, tail, item};
        if (tail)
            tail->next = n;
        else
            head = n;
        tail = n;
        ++count;
    }
    // Unlinks the first node holding the item; false when none does.
    bool Remove(T item) {
        for (Node* n = head; n; n = n->next) {
            if (n->item != item) continue;
            (n->previous ? n->previous->next : head) = n->next;
            (n->next ? n->next->previous : tail) = n->previous;
            delete n;
            --count;
            return true;
        }
        return false;
    }
    void Clear() {
        for (Node* n = head; n;) {
            Node* next = n->next;
            delete n;
            n = next;
        }
        head = tail = nullptr;
        count = 0;
    }
};

// ---- object definitions -----------------------------------------------------------------------

// ObjectFlags bits.
constexpr uint32_t OBJECT_SOLID = 0x1;
constexpr uint32_t OBJECT_VISIBLE = 0x2;
constexpr uint32_t OBJECT_PERSISTENT = 0x4;
constexpr uint32_t OBJECT_IN_COLLISION_EVENT = 0x8;
constexpr uint32_t OBJECT_MAY_ENTER_TREES = 0x10;
constexpr uint32_t OBJECT_IN_TREES = 0x20;
constexpr uint32_t OBJECT_COLLISIONS_PROPAGATED = 0x40;
constexpr uint32_t OBJECT_MANAGED = 0x80;
constexpr uint32_t kObjectDefaultFlags = OBJECT_VISIBLE | OBJECT_MAY_ENTER_TREES;

struct ObjectPhysicsPoint {
    float x, y;
};

// One record being read: an image and the record's file offset.
struct ObjectRecordReader {
    const ByteView& file;
    size_t offset;
    int32_t formatVersion;
};

class CObject {
  public:
    explicit CObject(int32_t index);
    ~CObject();
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    void Clear();
    void SetName(const char* text);
    void TakeName(char* text);  // a MemoryManager text the object keeps
    // Fills the object from its OBJT record; false (the object cleared) when the record is damaged.
    bool LoadFromChunk(ObjectRecordReader& record);

    CEvent* GetEvent(int32_t type, int32_t subtype) const {
        return events.Find(Event_MakeKey(type, subtype));
    }
    bool HasEvent(int32_t type, int32_t subtype) const { return GetEvent(type, subtype) != nullptr; }
    bool HasKey(uint64_t key) const { return events.Find(key) != nullptr; }
    bool InheritsFrom(int32_t objectIndex) const;

    void AddInstance(CInstance* instance);
    void RemoveInstance(CInstance* instance);
    void ClearInstanceLists();

    void InheritParentEvents();
    void PropagateCollisionEvents();
    void AddCollisionEventToDescendants(CEvent* event, CObject* other, int32_t type);
    void MarkCollisionReady();

    char* name = nullptr;
    CObject* parent = nullptr;
    ObjectChildMap children{4};
    EventMap events{8};
    ObjectPhysicsPoint* physicsPoints = nullptr;
    bool usesPhysics = false;
    bool sensor = false;
    bool awake = false;
    bool kinematic = false;
    uint32_t shape = 0;
    int32_t collisionGroup = 0;
    float density = 0;
    float restitution = 0;
    float linearDamping = 0;
    float angularDamping = 0;
    float friction = 0;
    int32_t pointCount = 0;
    SLinkedList<CInstance*> ownInstances;
    SLinkedList<CInstance*> allInstances;
    uint32_t flags = kObjectDefaultFlags;
    int32_t spriteIndex = -1;
    int32_t depth = 0;
    int32_t parentIndex = -1;
    int32_t maskIndex = -1;
    int32_t index;

  private:
    void FreePhysics();
};
