#include "runner/objects/object/object_table.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runner/core/code/code.h"
#include "runner/core/error/console.h"
#include "runner/core/memory/memory.h"

ObjectTable* g_ObjectTable = nullptr;
int32_t g_ObjectCount = 0;
int32_t g_InternalObjectIndex = 0;
bool g_SomeObjectManaged = false;

namespace {

constexpr int32_t kMaxObjectIndex = 99999;
const char kInternalObjectPrefix[] = "__KKInternalObject__";

// Handlers are shared between maps and outlive any one object; the table keeps them so that the
// game's end can free them once.
std::vector<CEvent*> g_LoadedEvents;

}  // namespace

CEvent* Object_NewEvent(int32_t definingObject) {
    CEvent* event = new CEvent(nullptr, definingObject);
    g_LoadedEvents.push_back(event);
    return event;
}

// ---- ObjectTable ------------------------------------------------------------------------------

void ObjectTable::Insert(int32_t key, CObject* object) {
    Bucket& b = buckets[key & (kBucketCount - 1)];
    Node* n = new Node{b.tail, nullptr, key, object};
    if (b.tail)
        b.tail->next = n;
    else
        b.head = n;
    b.tail = n;
    ++count;
}

ObjectTable::Node* ObjectTable::FindNode(int32_t key) const {
    for (Node* n = buckets[key & (kBucketCount - 1)].head; n; n = n->next)
        if (n->key == key) return n;
    return nullptr;
}

CObject* ObjectTable::Remove(int32_t key) {
    Node* n = FindNode(key);
    if (!n) return nullptr;
    Bucket& b = buckets[key & (kBucketCount - 1)];
    (n->previous ? n->previous->next : b.head) = n->next;
    (n->next ? n->next->previous : b.tail) = n->previous;
    CObject* object = n->object;
    delete n;
    --count;
    return object;
}

void ObjectTable::Clear(int32_t mode) {
    for (Bucket& b : buckets) {
        for (Node* n = b.head; n;) {
            Node* next = n->next;
            if (mode == 1 || mode == 2 || mode == 3) delete n->object;
            delete n;
            n = next;
        }
        b.head = b.tail = nullptr;
    }
    count = 0;
}

// ---- the table's entries ----------------------------------------------------------------------

void Object_CreateTable() {
    g_ObjectCount = 0;
    delete g_ObjectTable;
    g_ObjectTable = new ObjectTable();
}

bool Object_LoadChunk(const ByteView& file, size_t bodyOffset, size_t bodyLength, int32_t formatVersion) {
    if (!g_ObjectTable) Object_CreateTable();
    uint32_t n = 0;
    // The offset table must lie inside the chunk body.
    if (bodyLength < 4 || !file.Read(bodyOffset, &n) || (bodyLength - 4) / 4 < n ||
        !file.Has(bodyOffset, bodyLength) || n > static_cast<uint32_t>(kMaxObjectIndex)) {
        if (DebugConsole) DebugConsole->Output("OBJT chunk is damaged\n");
        return false;
    }
    // Every record is read before the table changes, so a damaged chunk loses nothing.
    std::vector<CObject*> loaded(n, nullptr);
    for (uint32_t k = 0; k < n; ++k) {
        uint32_t record = 0;
        file.Read(bodyOffset + 4 + 4 * k, &record);
        if (record == 0) continue;
        CObject* object = new CObject(static_cast<int32_t>(k));
        ObjectRecordReader reader{file, record, formatVersion};
        uint32_t nameOffset = 0;
        if (!file.Read(record, &nameOffset) || !object->LoadFromChunk(reader)) {
            delete object;
            for (CObject* o : loaded) delete o;
            if (DebugConsole) DebugConsole->Output("OBJT record %u is damaged\n", k);
            return false;
        }
        object->SetName(file.Text(nameOffset));
        loaded[k] = object;
    }
    g_ObjectTable->Clear(1);
    g_ObjectCount = static_cast<int32_t>(n);
    for (uint32_t k = 0; k < n; ++k)
        if (loaded[k]) g_ObjectTable->Insert(static_cast<int32_t>(k), loaded[k]);
    Object_FinishLoad();
    return true;
}

void Object_FinishLoad() {
    if (!g_ObjectTable) return;
    g_ObjectTable->ForEach([](CObject* o) {
        if (o->parentIndex < 0 || o->parentIndex > kMaxObjectIndex || o->parentIndex == o->index) return;
        CObject* parent = Object_Get(o->parentIndex);
        if (!parent) return;
        o->parent = parent;
        parent->children.Insert(o->index, o);
    });
    const auto start = std::chrono::steady_clock::now();
    g_ObjectTable->ForEach([](CObject* o) { o->InheritParentEvents(); });
    g_ObjectTable->ForEach([](CObject* o) { o->PropagateCollisionEvents(); });
    const long spent = static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
            .count());
    DebugConsole->Output("Collision Event time(microsecs)=%ld\n", spent);

    // The hidden internal object that the runner's own instances belong to.
    const int32_t internal = g_ObjectCount;
    char text[64];
    std::snprintf(text, sizeof text, "%s%d", kInternalObjectPrefix, internal);
    CObject* object = new CObject(internal);
    object->TakeName(MemoryManager_StrDup(text));
    g_ObjectTable->Insert(internal, object);
    g_InternalObjectIndex = internal;
    g_ObjectCount = internal + 1;
}

bool Object_Prepare() {
    TraceConsole->Output("Preparing %d objects:\n", g_ObjectCount);
    return true;
}

CObject* Object_Get(int32_t index) {
    if (!g_ObjectTable) return nullptr;
    ObjectTable::Node* n = g_ObjectTable->FindNode(index);
    return n ? n->object : nullptr;
}

bool Object_Exists(int32_t index) {
    return Object_Get(index) != nullptr;
}

const char* Object_GetName(int32_t index) {
    const CObject* o = Object_Get(index);
    return o ? o->name : "<undefined>";
}

int32_t Object_FindByName(const char* name) {
    if (!g_ObjectTable || !name) return -1;
    int32_t found = -1;
    g_ObjectTable->ForEach([&](CObject* o) {
        if (found < 0 && o->name && std::strcmp(o->name, name) == 0) found = o->index;
    });
    return found;
}

void Object_CollectIds(std::vector<int>& out) {
    if (!g_ObjectTable) return;
    g_ObjectTable->ForEach([&](CObject* o) {
        if (o->name && std::strncmp(o->name, kInternalObjectPrefix, 20) != 0) out.push_back(o->index);
    });
}

void Object_ClearAllInstanceLists() {
    if (g_ObjectTable) g_ObjectTable->ForEach([](CObject* o) { o->ClearInstanceLists(); });
}

void Object_FreeAll() {
    if (g_ObjectTable) {
        delete g_ObjectTable->Remove(g_InternalObjectIndex);
        g_InternalObjectIndex = 0;
        g_ObjectCount = 0;
        g_ObjectTable->Clear(1);
        delete g_ObjectTable;
        g_ObjectTable = nullptr;
    }
    g_InternalObjectIndex = 0;
    g_ObjectCount = 0;
    g_SomeObjectManaged = false;
    for (CEvent* e : g_LoadedEvents) {
        delete e->code;
        delete e;
    }
    g_LoadedEvents.clear();
}

void Object_Shutdown() {}
