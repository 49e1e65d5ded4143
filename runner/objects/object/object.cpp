#include "runner/objects/object/object.h"

#include <cstring>
#include <vector>

#include "runner/core/code/code.h"
#include "runner/core/memory/memory.h"
#include "runner/objects/object/object_table.h"

int32_t EventMap_Hash(uint64_t key) {
    const uint32_t upper = static_cast<uint32_t>((key * 0x9E3779B97F4A7C55ull) >> 32);
    const uint32_t h = (upper + 1) & 0x7FFFFFFFu;
    // 0 marks an empty slot: a key hashing there would be stored unseen and lost.
    return static_cast<int32_t>(h == 0 ? 1 : h);
}

int32_t ObjectChildMap_Hash(int32_t key) {
    const uint32_t h = HashMap_HashInt(key) & 0x7FFFFFFFu;
    return static_cast<int32_t>(h == 0 ? 1 : h);
}

bool CEvent::LoadCode(int32_t firstActionCodeIndex) {
    // Compiled code is always carried, so every code index becomes a code object.
    if (firstActionCodeIndex != -1) code = new CCode(firstActionCodeIndex, 0);
    return true;
}

// ---- CObject ----------------------------------------------------------------------------------

CObject::CObject(int32_t objectIndex) : index(objectIndex) {}

CObject::~CObject() {
    Clear();
}

void CObject::FreePhysics() {
    delete[] physicsPoints;
    physicsPoints = nullptr;
    pointCount = 0;
    usesPhysics = false;
}

void CObject::Clear() {
    MemoryManager_Free(name, false);
    name = nullptr;
    flags = kObjectDefaultFlags;
    spriteIndex = -1;
    depth = 0;
    parent = nullptr;
    parentIndex = -1;
    maskIndex = -1;
    ownInstances.Clear();
    allInstances.Clear();
    if (events.hook) events.ForEach([this](uint64_t key, CEvent* event) { events.hook(key, event); });
    events.Clear();
    FreePhysics();
}

void CObject::SetName(const char* text) {
    MemoryManager_Free(name, false);
    name = nullptr;
    if (text && *text) {
        const size_t n = std::strlen(text) + 1;
        name = static_cast<char*>(MemoryManager_Alloc(n, __FILE__, __LINE__, false));
        std::memcpy(name, text, n);
    }
}

void CObject::TakeName(char* text) {
    MemoryManager_Free(name, false);
    name = text;
}

namespace {

bool ReadEvents(CObject& object, const ByteView& file, size_t at) {
    uint32_t typeCount = 0;
    if (!file.List(at, &typeCount)) return false;
    for (uint32_t t = 0; t < typeCount; ++t) {
        uint32_t handlers = 0, handlerCount = 0;
        file.Read(at + 4 + 4 * t, &handlers);
        if (!file.List(handlers, &handlerCount)) return false;
        for (uint32_t h = 0; h < handlerCount; ++h) {
            uint32_t record = 0, actions = 0, actionCount = 0;
            int32_t subtype = 0, codeIndex = -1;
            file.Read(handlers + 4 + 4 * h, &record);
            if (!file.Read(record, &subtype) || !file.List(record + 4, &actionCount)) return false;
            if (actionCount > 0) {
                file.Read(record + 8, &actions);
                if (!file.Read(actions + 0x20, &codeIndex)) return false;
            }
            CEvent* event = Object_NewEvent(object.index);
            event->LoadCode(codeIndex);
            object.events.Insert(Event_MakeKey(static_cast<int32_t>(t), subtype), event);
        }
    }
    return true;
}

}  // namespace

bool CObject::LoadFromChunk(ObjectRecordReader& record) {
    Clear();
    ByteCursor c{record.file, record.offset + 4};
    int32_t sprite = c.Next<int32_t>();
    if ((sprite & 0x70000000) == 0) sprite &= 0x7FFFFFFF;
    spriteIndex = sprite;
    const uint32_t visible = c.Next<uint32_t>();
    const uint32_t managed = c.Next<uint32_t>();
    const uint32_t solid = c.Next<uint32_t>();
    depth = c.Next<int32_t>();
    const uint32_t persistent = c.Next<uint32_t>();
    parentIndex = c.Next<int32_t>();
    maskIndex = c.Next<int32_t>();
    flags = (flags & ~(OBJECT_SOLID | OBJECT_VISIBLE | OBJECT_PERSISTENT | OBJECT_MANAGED)) |
            (solid ? OBJECT_SOLID : 0) | (visible ? OBJECT_VISIBLE : 0) |
            (persistent ? OBJECT_PERSISTENT : 0) | (managed ? OBJECT_MANAGED : 0);
    if (managed) g_SomeObjectManaged = true;

    if (record.formatVersion >= 6) {
        usesPhysics = c.Next<uint32_t>() != 0;
        sensor = c.Next<uint32_t>() != 0;
        shape = c.Next<uint32_t>();
        density = c.Next<float>();
        restitution = c.Next<float>();
        collisionGroup = c.Next<int32_t>();
        linearDamping = c.Next<float>();
        angularDamping = c.Next<float>();
        const int32_t n = c.Next<int32_t>();
        if (record.formatVersion >= 9) {
            friction = c.Next<float>();
            awake = c.Next<uint32_t>() != 0;
            kinematic = c.Next<uint32_t>() != 0;
        } else {
            friction = 0.2f;
            awake = true;
            kinematic = false;
        }
        const uint8_t* points = n >= 0 ? c.Bytes(static_cast<size_t>(n) * 8) : nullptr;
        if (!c.ok || !points) {
            Clear();
            return false;
        }
        if (n > 0) {
            physicsPoints = new ObjectPhysicsPoint[n];
            std::memcpy(physicsPoints, points, static_cast<size_t>(n) * 8);
        }
        pointCount = n;
    }
    if (!c.ok || !ReadEvents(*this, record.file, c.at)) {
        Clear();
        return false;
    }
    return true;
}

bool CObject::InheritsFrom(int32_t objectIndex) const {
    // Bounded by the table size so that a damaged parent cycle cannot loop forever.
    int32_t guard = g_ObjectTable ? g_ObjectTable->count + 1 : 0;
    for (int32_t p = parentIndex; p >= 0 && guard-- > 0;) {
        if (p == objectIndex) return true;
        const CObject* o = Object_Get(p);
        if (!o) return false;
        p = o->parentIndex;
    }
    return false;
}

void CObject::AddInstance(CInstance* instance) {
    ownInstances.Append(instance);
    int32_t guard = g_ObjectTable ? g_ObjectTable->count + 1 : 1;
    for (CObject* o = this; o && guard-- > 0; o = o->parent) o->allInstances.Append(instance);
}

void CObject::RemoveInstance(CInstance* instance) {
    ownInstances.Remove(instance);
    int32_t guard = g_ObjectTable ? g_ObjectTable->count + 1 : 1;
    for (CObject* o = this; o && guard-- > 0; o = o->parent) o->allInstances.Remove(instance);
}

void CObject::ClearInstanceLists() {
    ownInstances.Clear();
    allInstances.Clear();
}

void CObject::InheritParentEvents() {
    int32_t guard = g_ObjectTable ? g_ObjectTable->count + 1 : 0;
    for (int32_t p = parentIndex; p >= 0 && guard-- > 0;) {
        const CObject* ancestor = Object_Get(p);
        if (!ancestor || ancestor == this) return;
        ancestor->events.ForEach([this](uint64_t key, CEvent* event) {
            if (!HasKey(key)) events.Insert(key, event);
        });
        p = ancestor->parentIndex;
    }
}

void CObject::PropagateCollisionEvents() {
    if (flags & OBJECT_COLLISIONS_PROPAGATED) return;
    // Marked first, so that a damaged parent cycle ends here instead of recursing forever.
    flags |= OBJECT_COLLISIONS_PROPAGATED;
    if (parent && !(parent->flags & OBJECT_COLLISIONS_PROPAGATED)) parent->PropagateCollisionEvents();

    struct Pair {
        CEvent* event;
        CObject* other;
    };
    std::vector<Pair> work;
    work.reserve(256);
    events.ForEach([&work](uint64_t key, CEvent* event) {
        if (Event_KeyType(key) != EVENT_COLLISION) return;
        CObject* other = Object_Get(Event_KeySubtype(key));
        if (other && other->children.used > 0) work.push_back({event, other});
    });
    for (const Pair& p : work) AddCollisionEventToDescendants(p.event, p.other, EVENT_COLLISION);

    if (!parent || parent == this) return;
    parent->events.ForEach([this](uint64_t key, CEvent* event) {
        if (Event_KeyType(key) != EVENT_COLLISION) return;
        if (!Object_Exists(Event_KeySubtype(key))) return;
        if (!HasKey(key)) events.Insert(key, event);
    });
}

void CObject::AddCollisionEventToDescendants(CEvent* event, CObject* other, int32_t type) {
    other->children.ForEach([&](int32_t childIndex, CObject* child) {
        const uint64_t key = Event_MakeKey(type, childIndex);
        if (HasKey(key)) return;
        events.Insert(key, event);
        AddCollisionEventToDescendants(event, child, type);
    });
}

void CObject::MarkCollisionReady() {
    if (flags & (OBJECT_IN_TREES | OBJECT_IN_COLLISION_EVENT)) return;
    flags |= OBJECT_IN_TREES;
    children.ForEach([](int32_t, CObject* child) { child->MarkCollisionReady(); });
}
