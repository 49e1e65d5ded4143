// The table of object definitions by object index, filled from the OBJT chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runner/core/containers/byte_view.h"
#include "runner/objects/object/object.h"

class ObjectTable {
  public:
    static constexpr int32_t kBucketCount = 512;
    struct Node {
        Node* previous;
        Node* next;
        int32_t key;
        CObject* object;
    };
    struct Bucket {
        Node* head;
        Node* tail;
    };

    ObjectTable() = default;
    ~ObjectTable() { Clear(0); }
    ObjectTable(const ObjectTable&) = delete;
    ObjectTable& operator=(const ObjectTable&) = delete;

    void Insert(int32_t key, CObject* object);
    // The first node with the key, or null.
    Node* FindNode(int32_t key) const;
    // Unlinks and frees the first node with the key; answers its object (null: none).
    CObject* Remove(int32_t key);
    // Empties the table; mode 1 and 3 delete each object (the runner's allocator frees it too).
    void Clear(int32_t mode);

    // Visits the objects in table order: bucket 0 to 511, insertion order within a bucket.
    template <typename Visit>
    void ForEach(Visit&& visit) const {
        for (const Bucket& b : buckets)
            for (Node* n = b.head; n; n = n->next)
                if (n->object) visit(n->object);
    }

    Bucket buckets[kBucketCount] = {};
    int32_t count = 0;
};

extern ObjectTable* g_ObjectTable;
// The number of OBJT entries plus the internal object: the bound of object-index arguments.
extern int32_t g_ObjectCount;
// Index of the hidden internal object (0 while there is no table).
extern int32_t g_InternalObjectIndex;
// Set when an OBJT record asks for managed instances.
extern bool g_SomeObjectManaged;

void Object_CreateTable();
// Reads the OBJT chunk whose body lies at [bodyOffset, bodyOffset + bodyLength) of the image, V being
// the data file's format version. False when the chunk is damaged: the table then holds no objects.
bool Object_LoadChunk(const ByteView& file, size_t bodyOffset, size_t bodyLength, int32_t formatVersion);
void Object_FinishLoad();
bool Object_Prepare();
CObject* Object_Get(int32_t index);
bool Object_Exists(int32_t index);
const char* Object_GetName(int32_t index);
int32_t Object_FindByName(const char* name);
void Object_CollectIds(std::vector<int>& out);
void Object_ClearAllInstanceLists();
void Object_FreeAll();
void Object_Shutdown();
// A handler made while loading, owned by the table until Object_FreeAll.
CEvent* Object_NewEvent(int32_t definingObject);
