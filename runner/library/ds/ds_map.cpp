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
    table.buckets = new BucketHash::Bucket[bucketCount]();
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
    for (DsMapNode* n = table.buckets[hash & table.mask].first; n; n = n->next)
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
    BucketHash::Bucket& b = table.buckets[hash & table.mask];
    node->previous = b.last;
    if (b.last)
        b.last->next = node;
    else
        b.first = node;
    b.last = node;
    ++table.count;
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
    BucketHash::Bucket& b = table.buckets[hash & table.mask];
    (n->previous ? n->previous->next : b.first) = n->next;
    (n->next ? n->next->previous : b.last) = n->previous;
    --table.count;
    FreeValueIfCounted(&n->entry.key);
    FreeValueIfCounted(&n->entry.value);
    delete n;
}

DsMapEntry* CDS_Map::FirstEntry() {
    for (int32_t b = 0; b <= table.mask; ++b)
        if (table.buckets[b].first) return &table.buckets[b].first->entry;
    return nullptr;
}

DsMapEntry* CDS_Map::LastEntry() {
    for (int32_t b = table.mask; b >= 0; --b)
        if (table.buckets[b].last) return &table.buckets[b].last->entry;
    return nullptr;
}

DsMapEntry* CDS_Map::NextEntry(const RValue* key) {
    const uint32_t hash = KeyHash(key);
    bool found = false;
    DsMapEntry* answer = nullptr;
    for (int32_t b = 0; b <= table.mask && !answer; ++b) {
        for (DsMapNode* n = table.buckets[b].first; n && !answer; n = n->next) {
            if (found)
                answer = &n->entry;
            else
                found = n->hash == hash && DS_Compare(&n->entry.key, key) == 0;
        }
    }
    return answer;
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
    for (int32_t b = 0; b <= table.mask; ++b) {
        DsMapNode* n = table.buckets[b].first;
        table.buckets[b] = {nullptr, nullptr};
        while (n) {
            DsMapNode* next = n->next;
            FreeValueIfCounted(&n->entry.key);
            FreeValueIfCounted(&n->entry.value);
            delete n;
            n = next;
        }
    }
    table.count = 0;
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
