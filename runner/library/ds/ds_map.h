// The chained hash map of script values behind ds_map handles and the maps the runner builds itself
// (asynchronous events, JSON). The bucket count is fixed at creation; buckets keep insertion order.
// A map of a few entries has no bucket array: its nodes are one chain in walk order (bucket by bucket,
// each bucket's nodes in insertion order), so the many small maps of a decoded document cost no
// table each; the array is made when the map grows past them, with the same walk order.
#pragma once

#include <cstdint>

#include "runner/library/ds/ds_core.h"

struct DsMapEntry {
    RValue key;
    RValue value;
};

struct DsMapNode {
    DsMapNode* previous;
    DsMapNode* next;
    uint32_t hash;
    DsMapEntry entry;
};

struct BucketHash {
    struct Bucket {
        DsMapNode* first;
        DsMapNode* last;
    };
    // Null while the map holds kDsMapListedEntries or fewer: its nodes are then `listed`.
    Bucket* buckets = nullptr;
    Bucket listed{nullptr, nullptr};
    int32_t mask = 0;
    int32_t count = 0;
};

constexpr int32_t kDsMapDefaultBuckets = 256;
// The most entries a map keeps in one chain before it makes its bucket array.
constexpr int32_t kDsMapListedEntries = 8;
// More buckets than this are not made: a script's size must not exhaust memory.
constexpr int32_t kDsMapMaxBuckets = 1 << 20;

class CDS_Map {
  public:
    // A bucket count below 1 takes the default.
    explicit CDS_Map(int32_t bucketCount = kDsMapDefaultBuckets);
    ~CDS_Map();
    CDS_Map(const CDS_Map&) = delete;
    CDS_Map& operator=(const CDS_Map&) = delete;

    static uint32_t KeyHash(const RValue* key);

    DsMapEntry* Find(const RValue* key);
    bool Exists(const RValue* key) { return Find(key) != nullptr; }
    // False, unchanged, when an equal key exists.
    bool Add(const RValue* key, const RValue* value);
    bool AddPair(const char* key, double real, const char* text);
    // Adds the pair to the end of its bucket without looking for an equal key.
    void AppendEntry(const RValue* key, const RValue* value);
    // True when the key existed and its value was replaced; false when the entry was added.
    bool Replace(const RValue* key, const RValue* value);
    // Raises "Illegal key type for ds_map" for the refused key kinds. `out` receives the old value
    // when the key existed, else the new one.
    void Set(const RValue* key, const RValue* value, RValue* out = nullptr);
    void Delete(const RValue* key);
    int32_t Size() const { return table.count; }
    bool Empty() const { return table.count == 0; }
    int32_t BucketCount() const { return table.mask + 1; }

    DsMapEntry* FirstEntry();
    DsMapEntry* LastEntry();
    DsMapEntry* NextEntry(const RValue* key);
    DsMapEntry* PreviousEntry(const RValue* key);
    // Calls f(entry) for every entry in walk order.
    template <typename F>
    void ForEach(F&& f) {
        for (DsMapNode* n = FirstNode(); n; n = NextNode(n)) f(&n->entry);
    }
    // The nodes in walk order.
    DsMapNode* FirstNode() const;
    DsMapNode* NextNode(const DsMapNode* node) const;

    // Destroys the structures marked values own, releases every entry, detaches the proxy.
    void Clear();
    // The destination's entries are freed (no nested destruction), then each source entry is
    // copied in walk order; owned structures are copied, not shared.
    void Copy(const CDS_Map* source);

    BucketHash table;
    DsProxySlot proxy;
    bool clearing = false;

  private:
    DsMapNode* FindNode(const RValue* key, uint32_t hash);
    BucketHash::Bucket& ChainOf(uint32_t hash) { return table.buckets ? table.buckets[hash & table.mask] : table.listed; }
    // Moves the listed nodes into a new bucket array, each to the end of its bucket in walk order.
    void MakeBuckets();
    void Append(const RValue* key, const RValue* value, uint32_t hash);
    void FreeEntries();
};

// ---- maps by index (each takes the data-structure lock) ----------------------------------------

CDS_Map* DsMap_Get(int32_t index);
// A new map's slot (under the lock).
int32_t DsMap_AllocIndex();
// A new empty map's index.
int32_t DsMap_Create(int32_t bucketCount = kDsMapDefaultBuckets);
bool DsMap_TryAddReal(int32_t index, const char* key, double real);
bool DsMap_TryAddBool(int32_t index, const char* key, bool b);
bool DsMap_AddString(int32_t index, const char* key, const char* text);
bool DsMap_AddReal(int32_t index, const char* key, double real);
// Destroys the map and empties its slot; nothing for an empty or unknown slot.
void DsMap_Destroy(int32_t index);
struct DsMapTriple {
    const char* key;
    double real;
    const char* text;  // null: the real
};
// A new 256-bucket map filled before it is published; the first of two equal keys wins.
int32_t DsMap_CreateFromEntries(const DsMapTriple* entries, int32_t count);
