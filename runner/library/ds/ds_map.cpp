#include "runner/library/ds/ds_map.h"

#include <cstring>

#include "runner/core/error/error.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/number.h"
#include "runner/library/ds/ds_list.h"

CDS_Map::CDS_Map(int32_t bucketCount) {
    Hash_InitCRC32Table();
    if (bucketCount < 1) bucketCount = kDsMapDefaultBuckets;
    if (bucketCount > kDsMapMaxBuckets) bucketCount = kDsMapMaxBuckets;
    table.mask = bucketCount - 1;
}

CDS_Map::~CDS_Map() {
    Clear();
    delete[] table.buckets;
    table.buckets = nullptr;
}

uint32_t CDS_Map::KeyHash(const RValue* key) {
    switch (RValue_Kind(key)) {
        case VALUE_REAL:
            return Hash_CRC32Bytes(&key->real, 8);
        case VALUE_STRING: {
            const char* text = RValue_StringText(key);
            return text ? Hash_CRC32String(text) : 0xFFFFFFFFu;
        }
        case VALUE_ARRAY:
        case VALUE_PTR:
        case VALUE_VEC3:
        case VALUE_OBJECT:
        case VALUE_VEC4:
        case VALUE_VEC44:
        case VALUE_ACCESSOR:
            return Hash_CRC32Bytes(&key->bits, 8);
        case VALUE_UNDEFINED:
        case VALUE_UNSET:
            return 0;
        default: {
            const double d = RValue_ToReal(key);
            return Hash_CRC32Bytes(&d, 8);
        }
    }
}

DsMapNode* CDS_Map::FindNode(const RValue* key, uint32_t hash) {
    for (DsMapNode* n = ChainOf(hash).first; n; n = n->next)
        if (n->hash == hash && DS_Compare(&n->entry.key, key) == 0) return n;
    return nullptr;
}

DsMapEntry* CDS_Map::Find(const RValue* key) {
    DsMapNode* n = FindNode(key, KeyHash(key));
    return n ? &n->entry : nullptr;
}

void CDS_Map::Append(const RValue* key, const RValue* value, uint32_t hash) {
    auto* node = new DsMapNode{};
    node->hash = hash;
    node->entry.key.kind = VALUE_UNDEFINED;
    node->entry.value.kind = VALUE_UNDEFINED;
    DS_StoreValue(&node->entry.key, key, proxy.proxy);
    DS_StoreValue(&node->entry.value, value, proxy.proxy);
    if (!table.buckets && table.count >= kDsMapListedEntries) MakeBuckets();
    BucketHash::Bucket& b = ChainOf(hash);
    // In the listed chain the node goes after the last node of its bucket or an earlier one.
    DsMapNode* after = b.last;
    if (!table.buckets)
        while (after && (after->hash & table.mask) > (hash & table.mask)) after = after->previous;
    node->previous = after;
    node->next = after ? after->next : b.first;
    (after ? after->next : b.first) = node;
    (node->next ? node->next->previous : b.last) = node;
    ++table.count;
}

void CDS_Map::MakeBuckets() {
    DsMapNode* n = table.listed.first;
    table.listed = {nullptr, nullptr};
    table.buckets = new BucketHash::Bucket[static_cast<size_t>(table.mask) + 1]();
    while (n) {
        DsMapNode* next = n->next;
        BucketHash::Bucket& b = table.buckets[n->hash & table.mask];
        n->previous = b.last;
        n->next = nullptr;
        (b.last ? b.last->next : b.first) = n;
        b.last = n;
        n = next;
    }
}

DsMapNode* CDS_Map::FirstNode() const {
    if (!table.buckets) return table.listed.first;
    for (int32_t b = 0; b <= table.mask; ++b)
        if (table.buckets[b].first) return table.buckets[b].first;
    return nullptr;
}

DsMapNode* CDS_Map::NextNode(const DsMapNode* node) const {
    if (node->next || !table.buckets) return node->next;
    for (int32_t b = static_cast<int32_t>(node->hash & table.mask) + 1; b <= table.mask; ++b)
        if (table.buckets[b].first) return table.buckets[b].first;
    return nullptr;
}

bool CDS_Map::Add(const RValue* key, const RValue* value) {
    const uint32_t hash = KeyHash(key);
    if (FindNode(key, hash)) return false;
    proxy.AttachFor(key, DS_KIND_MAP, this);
    proxy.AttachFor(value, DS_KIND_MAP, this);
    Append(key, value, hash);
    return true;
}

void CDS_Map::AppendEntry(const RValue* key, const RValue* value) {
    proxy.AttachFor(key, DS_KIND_MAP, this);
    proxy.AttachFor(value, DS_KIND_MAP, this);
    Append(key, value, KeyHash(key));
}

bool CDS_Map::AddPair(const char* key, double real, const char* text) {
    RValue k, v;
    RValue_InitString(&k, key);
    if (text)
        RValue_InitString(&v, text);
    else
        ConstructValueReal(&v, real);
    ValueReleaseGuard keyGuard{&k}, valueGuard{&v};
    return Add(&k, &v);
}

bool CDS_Map::Replace(const RValue* key, const RValue* value) {
    DsMapNode* n = FindNode(key, KeyHash(key));
    if (!n) {
        Add(key, value);
        return false;
    }
    proxy.AttachFor(value, DS_KIND_MAP, this);
    DS_StoreValue(&n->entry.value, value, proxy.proxy);
    return true;
}

void CDS_Map::Set(const RValue* key, const RValue* value, RValue* out) {
    switch (RValue_Kind(key)) {
        case VALUE_VEC3:
        case VALUE_VEC4:
        case VALUE_VEC44:
        case VALUE_ACCESSOR:
        case VALUE_NULL:
        case VALUE_ITERATOR:
            return Error_Raise("Illegal key type for ds_map");
        default:
            if (RValue_Kind(key) > 15) return Error_Raise("Illegal key type for ds_map");
    }
    const uint32_t hash = KeyHash(key);
    DsMapNode* n = FindNode(key, hash);
    if (out) {
        FreeValueIfCounted(out);
        ConstructValueCopy(out, n ? &n->entry.value : value);
    }
    proxy.AttachFor(key, DS_KIND_MAP, this);
    proxy.AttachFor(value, DS_KIND_MAP, this);
    if (!n) return Append(key, value, hash);
    DS_StoreValue(&n->entry.key, key, proxy.proxy);
    DS_StoreValue(&n->entry.value, value, proxy.proxy);
}

void CDS_Map::Delete(const RValue* key) {
    const uint32_t hash = KeyHash(key);
    DsMapNode* n = FindNode(key, hash);
    if (!n) return;
    BucketHash::Bucket& b = ChainOf(hash);
    (n->previous ? n->previous->next : b.first) = n->next;
    (n->next ? n->next->previous : b.last) = n->previous;
    --table.count;
    FreeValueIfCounted(&n->entry.key);
    FreeValueIfCounted(&n->entry.value);
    delete n;
}

DsMapEntry* CDS_Map::FirstEntry() {
    DsMapNode* n = FirstNode();
    return n ? &n->entry : nullptr;
}

DsMapEntry* CDS_Map::LastEntry() {
    if (!table.buckets) return table.listed.last ? &table.listed.last->entry : nullptr;
    for (int32_t b = table.mask; b >= 0; --b)
        if (table.buckets[b].last) return &table.buckets[b].last->entry;
    return nullptr;
}

DsMapEntry* CDS_Map::NextEntry(const RValue* key) {
    const uint32_t hash = KeyHash(key);
    for (DsMapNode* n = FirstNode(); n; n = NextNode(n))
        if (n->hash == hash && DS_Compare(&n->entry.key, key) == 0) {
            DsMapNode* next = NextNode(n);
            return next ? &next->entry : nullptr;
        }
    return nullptr;
}

DsMapEntry* CDS_Map::PreviousEntry(const RValue* key) {
    DsMapEntry* before = nullptr;
    DsMapEntry* answer = nullptr;
    bool done = false;
    ForEach([&](DsMapEntry* e) {
        if (done) return;
        if (DS_Compare(&e->key, key) == 0) {
            answer = before;
            done = true;
        }
        before = e;
    });
    return answer;
}

void CDS_Map::FreeEntries() {
    // The map is empty before the first value is released: a release that reaches it sees no freed node.
    const BucketHash old = table;
    table.buckets = nullptr;
    table.listed = {nullptr, nullptr};
    table.count = 0;
    auto release = [](DsMapNode* n) {
        while (n) {
            DsMapNode* next = n->next;
            FreeValueIfCounted(&n->entry.key);
            FreeValueIfCounted(&n->entry.value);
            delete n;
            n = next;
        }
    };
    if (!old.buckets) return release(old.listed.first);
    for (int32_t b = 0; b <= old.mask; ++b) release(old.buckets[b].first);
    delete[] old.buckets;
}

void CDS_Map::Clear() {
    DsLockScope lock;
    clearing = true;
    ForEach([](DsMapEntry* e) { DS_DestroyMarked(&e->value); });
    clearing = false;
    FreeEntries();
    proxy.Detach();
}

void CDS_Map::Copy(const CDS_Map* source) {
    if (!source || source == this) return;
    DsLockScope lock;
    // Marked values are copied with their marks: both maps then own the same nested structures.
    FreeEntries();
    if (source->proxy.proxy) proxy.Attach(DS_KIND_MAP, this);
    const_cast<CDS_Map*>(source)->ForEach(
        [&](DsMapEntry* e) { Append(&e->key, &e->value, KeyHash(&e->key)); });
}

// ---- maps by index -----------------------------------------------------------------------------

CDS_Map* DsMap_Get(int32_t index) {
    DsLockScope lock;
    return DsMapTable().Get(index);
}

int32_t DsMap_AllocIndex() {
    DsLockScope lock;
    return DsMapTable().Alloc();
}

int32_t DsMap_Create(int32_t bucketCount) {
    DsLockScope lock;
    const int32_t index = DsMap_AllocIndex();
    DsMapTable().entries[index] = new CDS_Map(bucketCount);
    return index;
}

bool DsMap_TryAddReal(int32_t index, const char* key, double real) {
    if (!key) return false;
    DsLockScope lock;
    CDS_Map* map = DsMapTable().Get(index);
    if (!map) return false;
    map->AddPair(key, real, nullptr);
    return true;
}

bool DsMap_TryAddBool(int32_t index, const char* key, bool b) {
    if (!key) return false;
    DsLockScope lock;
    CDS_Map* map = DsMapTable().Get(index);
    if (!map) return false;
    RValue k, v;
    RValue_InitString(&k, key);
    ValueReleaseGuard guard{&k};
    ConstructValueBool(&v, b ? 1 : 0);
    map->Add(&k, &v);
    return true;
}

// Their callers pass live maps; an index that names none is refused rather than followed.
bool DsMap_AddString(int32_t index, const char* key, const char* text) {
    DsLockScope lock;
    CDS_Map* map = DsMapTable().Get(index);
    return map && key && map->AddPair(key, 0, text ? text : "");
}

bool DsMap_AddReal(int32_t index, const char* key, double real) {
    DsLockScope lock;
    CDS_Map* map = DsMapTable().Get(index);
    return map && key && map->AddPair(key, real, nullptr);
}

int32_t DsMap_CreateFromEntries(const DsMapTriple* entries, int32_t count) {
    // Filled before it is published, so no other thread sees it half built.
    auto* map = new CDS_Map();
    for (int32_t i = 0; i < count; ++i)
        if (entries[i].key) map->AddPair(entries[i].key, entries[i].real, entries[i].text);
    DsLockScope lock;
    const int32_t index = DsMap_AllocIndex();
    DsMapTable().entries[index] = map;
    return index;
}
