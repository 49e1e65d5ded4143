#include "runner/core/memory/memory.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "runner/core/containers/rvalue_pool.h"
#include "runner/core/error/error.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ZV_MEMORY_SANITIZED 1
#else
#define ZV_MEMORY_SANITIZED 0
#endif

namespace {

constexpr int kLineAlloc = 1232;
constexpr int kLineMalloc = 579;
constexpr int kLineCalloc = 94;
constexpr int kLineRealloc = 98;
const char* const kSourceFile = "MemoryManager";
const char* const kHeaderFile = "MemoryManager.h";

// Guards the header path and the usage totals.
SlimLock g_GlobalLock;
int64_t g_HeldBytes = 0;
int64_t g_PeakBytes = 0;
bool g_PoolsEnabled = false;

constexpr int kStripeCount = 32;
SlimLock g_StripeLocks[kStripeCount];

// Registered pages, sorted by first byte, as a flat sequence first0, last0, first1, last1, ...
struct PoolPageTable {
    uintptr_t* bounds = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    SlimLock lock;
};
PoolPageTable g_PageTable;

CBucket<8, 131072, true> g_Pool8;
CBucket<16, 262144, true> g_Pool16;
CBucket<32, 262144, true> g_Pool32;
CBucket<64, 524288, true> g_Pool64;
CBucket<128, 524288, true> g_Pool128;
CBucket<256, 1048576, true> g_Pool256;
CBucket<512, 2097152, true> g_Pool512;
CBucket<16384, 262144, true> g_Pool16K;
CVMBlockBucket g_PoolVMBlocks;

// Header words are only read where they are known to exist. A foreign block may start a mapping
// (large C heap blocks are mapped on their own), so bytes before a pointer near the start of a page
// may lie in a page that does not exist; for those pointers the manager keeps its own blocks in a
// small list and reads nothing. Under the address sanitizer a foreign pointer's neighbourhood is also
// a red zone, and reading it is the very fault the sanitizer reports.
constexpr uintptr_t kPageGranule = 4096;
constexpr uintptr_t kNearPageStart = 32;

bool NearPageStart(const void* p) {
    return (reinterpret_cast<uintptr_t>(p) & (kPageGranule - 1)) < kNearPageStart;
}

// Own pointers near a page start, guarded by the global lock.
struct NearStartList {
    const void** items = nullptr;
    size_t count = 0;
    size_t capacity = 0;
};
NearStartList g_NearStart;

bool NearStart_Contains(const void* p) {
    for (size_t i = 0; i < g_NearStart.count; ++i)
        if (g_NearStart.items[i] == p) return true;
    return false;
}

void NearStart_Add(const void* p) {
    if (g_NearStart.count == g_NearStart.capacity) {
        size_t cap = g_NearStart.capacity ? g_NearStart.capacity * 2 : 16;
        auto* grown = static_cast<const void**>(std::realloc(g_NearStart.items, cap * sizeof(void*)));
        if (!grown) std::abort();  // losing track of an own block would free it wrongly later
        g_NearStart.items = grown;
        g_NearStart.capacity = cap;
    }
    g_NearStart.items[g_NearStart.count++] = p;
}

void NearStart_Remove(const void* p) {
    for (size_t i = 0; i < g_NearStart.count; ++i) {
        if (g_NearStart.items[i] == p) {
            g_NearStart.items[i] = g_NearStart.items[--g_NearStart.count];
            return;
        }
    }
}

bool CanReadBefore(const void* p, size_t n) {
#if ZV_MEMORY_SANITIZED
    if (__asan_region_is_poisoned(const_cast<char*>(static_cast<const char*>(p)) - n, n) != nullptr)
        return false;
#endif
    (void)n;
    return !NearPageStart(p) || NearStart_Contains(p);
}

// The bytes before a foreign block belong to the C heap's own bookkeeping: reading them is what the
// header test is for, so the thread checker is told not to watch these loads.
#if defined(__SANITIZE_THREAD__)
__attribute__((no_sanitize_thread))
#endif
uint32_t
WordAt(const void* p, ptrdiff_t offset) {
    const volatile unsigned char* b = static_cast<const unsigned char*>(p) + offset;
    unsigned char bytes[4] = {b[0], b[1], b[2], b[3]};
    uint32_t w;
    std::memcpy(&w, bytes, 4);
    return w;
}

bool IsHeaderBlock(const void* p) {
    if (!p || !CanReadBefore(p, 32)) return false;
    return WordAt(p, -20) == kMemoryHeaderMagic1 && WordAt(p, -16) == kMemoryHeaderMagic2;
}

// For an aligned-marked pointer, its offset from the underlying block; else 0.
uint32_t AlignedOffset(const void* p) {
    if (!p || !CanReadBefore(p, 8)) return 0;
    if (WordAt(p, -8) != kMemoryAlignedMarker) return 0;
    uint32_t w = WordAt(p, -4);
    if (!(w & 0x80000000u)) return 0;
    return w & 0x7FFFFFFFu;
}

// The header of a header block or of the block under an aligned-marked pointer; null otherwise.
MemoryBlockHeader* FindHeader(const void* p) {
    uint32_t off = AlignedOffset(p);
    const char* user = static_cast<const char*>(p) - off;
    if (!IsHeaderBlock(user)) return nullptr;
    return reinterpret_cast<MemoryBlockHeader*>(const_cast<char*>(user) - 32);
}

// Usable length of a header block or of an aligned block made from one; -1 for anything else.
int64_t HeaderBlockLength(const void* p) {
    SlimLockGuard guard(&g_GlobalLock);
    MemoryBlockHeader* h = FindHeader(p);
    if (!h) return -1;
    uint64_t recorded = h->words[2];
    uint64_t offset = AlignedOffset(p);
    return recorded > offset ? static_cast<int64_t>(recorded - offset) : 0;
}

void PageTable_Insert(uintptr_t first, uintptr_t last) {
    SlimLockGuard guard(&g_PageTable.lock);
    PoolPageTable& t = g_PageTable;
    if (t.count + 1 >= t.capacity) {
        int32_t cap = t.capacity ? t.capacity * 3 / 2 : 16;
        auto* grown = static_cast<uintptr_t*>(std::realloc(t.bounds, sizeof(uintptr_t) * 2 * cap));
        if (!grown) std::abort();  // the table is tiny; failing here leaves pools inconsistent
        t.bounds = grown;
        t.capacity = cap;
    }
    uintptr_t* end = t.bounds + 2 * t.count;
    uintptr_t* at = std::lower_bound(t.bounds, end, first);
    std::memmove(at + 2, at, (end - at) * sizeof(uintptr_t));
    at[0] = first;
    at[1] = last;
    ++t.count;
}

// Set once the table is made (it is never taken down): every allocation asks, and needs no lock.
std::atomic<bool> g_PageTableMade{false};

void EnsurePageTable() {
    SlimLockGuard guard(&g_PageTable.lock);
    if (!g_PageTable.bounds) {
        g_PageTable.bounds = static_cast<uintptr_t*>(std::malloc(sizeof(uintptr_t) * 2 * 16));
        if (!g_PageTable.bounds) std::abort();
        g_PageTable.capacity = 16;
        g_PageTableMade.store(true, std::memory_order_release);
    }
}

bool PageTableExists() {
    return g_PageTableMade.load(std::memory_order_acquire);
}

}  // namespace

CBucketBase* MemoryManager_FindBucket(const void* p) {
    SlimLockGuard guard(&g_PageTable.lock);
    PoolPageTable& t = g_PageTable;
    if (!t.count) return nullptr;
    auto a = reinterpret_cast<uintptr_t>(p);
    uintptr_t* end = t.bounds + 2 * t.count;
    uintptr_t* at = std::lower_bound(t.bounds, end, a);
    if (at == end || ((at - t.bounds) & 1) == 0) return nullptr;
    void* page = reinterpret_cast<void*>(at[-1]);
    return static_cast<CBucketBase**>(page)[1];
}

namespace {

void PrintFigures(int64_t used, int64_t freeBytes, int64_t peak) {
    const char* lines[3] = {"Total memory used = %lld (0x%08llx) bytes %.2fMB\n",
                            "Free memory = %lld (0x%08llx) bytes %.2fMB\n",
                            "Peak memory used = %lld (0x%08llx) bytes %.2fMB\n"};
    int64_t figures[3] = {used, freeBytes, peak};
    for (int i = 0; i < 3; ++i) {
        if (!figures[i]) continue;
        float mb = static_cast<float>(figures[i]) / 1048576.0f;
        MainConsole->Output(lines[i], static_cast<long long>(figures[i]),
                            static_cast<unsigned long long>(figures[i]), static_cast<double>(mb));
    }
}

void ReportAllocationFailure(uint64_t size) {
    int64_t used = 0, freeBytes = 0, peak = 0;
    MemoryManager_GetStats(&used, &freeBytes, &peak);
    PrintFigures(used, freeBytes, peak);
    Error_Raise("Memory allocation failed: Attempting to allocate %llu bytes\n",
                static_cast<unsigned long long>(size));
}

// Figures from the manager's own totals until the debugger installs its heap walk. The pool counts
// are read before the global lock is taken: adding a page holds a bucket lock and then takes the
// global lock, so the other order would deadlock.
void DefaultMemoryStats(int64_t* used, int64_t* freeBytes, int64_t* peak) {
    // Registered pool pages are header blocks, so their free blocks come off the held bytes; the
    // value cells live outside them.
    int64_t pooled = MemoryManager_GetPooledBytes();
    int64_t cells = RValuePool_GetMemoryUsage();
    SlimLockGuard guard(&g_GlobalLock);
    int64_t u = g_HeldBytes - pooled;
    if (u > g_PeakBytes) g_PeakBytes = u;
    *used = u;
    *freeBytes = pooled + cells;
    *peak = g_PeakBytes;
}

}  // namespace

MemoryHooks g_MemoryHooks;

void MemoryManager_GetStats(int64_t* used, int64_t* freeBytes, int64_t* peak) {
    (g_MemoryHooks.stats ? g_MemoryHooks.stats : DefaultMemoryStats)(used, freeBytes, peak);
}

// ---- Mutex ----------------------------------------------------------------------------

Mutex* Mutex::Create(const char* name) {
    Init(name);
    return this;
}

void Mutex::Init(const char*) {
    void* mem = std::malloc(sizeof(std::recursive_mutex));
    if (!mem) std::abort();
    section_ = new (mem) std::recursive_mutex();
}

bool Mutex::Lock() {
    static_cast<std::recursive_mutex*>(section_)->lock();
    return true;
}

void Mutex::Unlock() {
    static_cast<std::recursive_mutex*>(section_)->unlock();
}

void Mutex::ResetInForkedChild() {
    if (section_) new (section_) std::recursive_mutex();
}

void Mutex::Destroy() {
    if (!section_) return;
    auto* m = static_cast<std::recursive_mutex*>(section_);
    m->~recursive_mutex();
    std::free(m);
    section_ = nullptr;
}

Mutex* MemoryManager_GetMutex() {
    static Mutex* mutex = [] {
        static Mutex m;
        return m.Create("MemoryManagerMutex");
    }();
    return mutex;
}

void MemoryManager_Lock() {
    MemoryManager_GetMutex()->Lock();
}
void MemoryManager_Unlock() {
    MemoryManager_GetMutex()->Unlock();
}

// ---- fork -----------------------------------------------------------------------------

// Every C++ object is a block of the manager, so a child forked while another thread held one of
// the manager's locks would wait for ever in its first allocation. The forking thread takes them
// all first, in the order the manager nests them (a free holds its stripe, then a bucket or the
// global lock; adding a page holds a bucket, then the global lock, then the page table's), so the
// memory is whole at the fork and both processes go on with every lock free.
namespace {

CBucketBase* const kForkBuckets[] = {&g_Pool8,   &g_Pool16,  &g_Pool32,  &g_Pool64,      &g_Pool128,
                                     &g_Pool256, &g_Pool512, &g_Pool16K, &g_PoolVMBlocks};

void ForkPrepare() {
    MemoryManager_Lock();
    for (SlimLock& stripe : g_StripeLocks) SlimLock_AcquireExclusive(&stripe);
    for (CBucketBase* bucket : kForkBuckets) SlimLock_AcquireExclusive(&bucket->lock);
    SlimLock_AcquireExclusive(&g_GlobalLock);
    SlimLock_AcquireExclusive(&g_PageTable.lock);
}

void ReleaseAllocatorLocks() {
    SlimLock_ReleaseExclusive(&g_PageTable.lock);
    SlimLock_ReleaseExclusive(&g_GlobalLock);
    for (CBucketBase* bucket : kForkBuckets) SlimLock_ReleaseExclusive(&bucket->lock);
    for (SlimLock& stripe : g_StripeLocks) SlimLock_ReleaseExclusive(&stripe);
}

void ForkParent() {
    ReleaseAllocatorLocks();
    MemoryManager_Unlock();
}

void ForkChild() {
    ReleaseAllocatorLocks();
    MemoryManager_GetMutex()->ResetInForkedChild();
}

// Registered before main: a fork can come from any code once threads run.
[[maybe_unused]] const int g_ForkHandlers = pthread_atfork(ForkPrepare, ForkParent, ForkChild);

}  // namespace

// ---- allocation -----------------------------------------------------------------------

namespace {
constexpr int kMappedFrom = 1 << 20;
constexpr int kKeptFreeAtTop = 16 << 20;
constexpr int kGrowthPad = 1 << 20;
}  // namespace

void MemoryManager_Init() {
    SlimLockGuard guard(&g_GlobalLock);
    // Blocks of a megabyte and more (decoded images, the driver's textures) are mapped, and go back
    // to the system whole when freed. Left to itself the C library raises that threshold after the
    // first such block is freed, and the job workers' heaps then keep the megabytes of every image
    // they decoded for the rest of the run.
    mallopt(M_MMAP_THRESHOLD, kMappedFrom);
    // Fixing that threshold also fixes the trim threshold at its small default, and the drawing
    // driver's blocks of each frame, taken past the heap's top and freed, would hand the top back
    // and take it again every frame. The heap keeps up to 16 MB free at its top (a block that fits
    // there is taken from it, not mapped), and grows a megabyte further than it needs.
    mallopt(M_TRIM_THRESHOLD, kKeptFreeAtTop);
    mallopt(M_TOP_PAD, kGrowthPad);
    // Sanitizer builds keep every block on the C heap so that overruns and stale uses are seen.
    g_PoolsEnabled = !ZV_MEMORY_SANITIZED;
}

bool MemoryManager_PoolsActive() {
    SlimLockGuard guard(&g_GlobalLock);
    return g_PoolsEnabled || PageTableExists();
}

void* MemoryManager_AllocPooled(uint64_t size, bool zero) {
    if (!PageTableExists()) {
        {
            SlimLockGuard guard(&g_GlobalLock);
            if (!g_PoolsEnabled) return nullptr;
        }
        EnsurePageTable();
    }
    if (size <= 8) return g_Pool8.Alloc(zero);
    if (size <= 16) return g_Pool16.Alloc(zero);
    if (size <= 32) return g_Pool32.Alloc(zero);
    if (size <= 64) return g_Pool64.Alloc(zero);
    if (size <= 128) return g_Pool128.Alloc(zero);
    if (size <= 256) return g_Pool256.Alloc(zero);
    if (size <= 512) return g_Pool512.Alloc(zero);
    if (size == 16384) return g_Pool16K.Alloc(zero);
    return nullptr;
}

namespace {

// Zeroed blocks of this size and more are mapped from the system on their own: fresh pages read as
// zeros and take memory only once written, so a large table or node block that is never filled costs
// nothing, and nothing is cleared first. The header then sits one header further in, so that the
// block never starts a page, and its last word marks the mapping.
constexpr uint64_t kZeroMappedFrom = 128 << 10;
constexpr uint64_t kZeroMappedUpTo = 1ull << 31;
// Blocks asked for as zeroed pages are mapped from four pages up.
constexpr uint64_t kZeroPagesFrom = 16 << 10;
constexpr uint32_t kMappedMark = 0x4D617070u;
constexpr size_t kMappedLead = 32;

char* MapZeroed(uint64_t size) {
    void* base = mmap(nullptr, size + kMappedLead + 32, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                      -1, 0);
    return base == MAP_FAILED ? nullptr : static_cast<char*>(base) + kMappedLead;
}

void FreeHeaderBlock(MemoryBlockHeader* h) {
    if (h->words[7] == kMappedMark)
        munmap(reinterpret_cast<char*>(h) - kMappedLead, uint64_t{h->words[2]} + kMappedLead + 32);
    else
        std::free(h);
}

void* AllocHeaderBlock(uint64_t size, bool zero, uint64_t mappedFrom) {
    if (size > UINT64_MAX - 32) return nullptr;
    const bool mapped = zero && !ZV_MEMORY_SANITIZED && size >= mappedFrom && size < kZeroMappedUpTo;
    char* block = mapped ? MapZeroed(size) : nullptr;
    if (mapped && !block) return nullptr;
    SlimLockGuard guard(&g_GlobalLock);
    // The C library's zeroed blocks cost nothing where the memory is fresh from the system (its own
    // mapped blocks, a heap top just grown); clearing them again would touch pages nothing uses yet.
    if (!mapped) block = static_cast<char*>(zero ? std::calloc(1, size + 32) : std::malloc(size + 32));
    if (!block) return nullptr;
    MemoryBlockHeader h;
    std::memset(&h, 0, sizeof h);
    h.words[2] = static_cast<uint32_t>(size);
    h.words[3] = kMemoryHeaderMagic1;
    h.words[4] = kMemoryHeaderMagic2;
    h.words[7] = mapped ? kMappedMark : 0;
    std::memcpy(block, &h, sizeof h);
    g_HeldBytes += static_cast<int32_t>(h.words[2]);
    if (g_HeldBytes > g_PeakBytes) g_PeakBytes = g_HeldBytes;
    char* user = block + 32;
    if (NearPageStart(user)) NearStart_Add(user);
    return user;
}

}  // namespace

void* MemoryManager_AllocRaw(uint64_t size, bool zero) {
    if (void* p = MemoryManager_AllocPooled(size, zero)) return p;
    return AllocHeaderBlock(size, zero, kZeroMappedFrom);
}

void* MemoryManager_AllocZeroedPages(uint64_t size, const char* file, int line) {
    if (size < kZeroPagesFrom) return MemoryManager_Alloc(size, file, line, true);
    // A process has a bounded number of mappings: when no more can be made, the heap serves it.
    if (void* p = AllocHeaderBlock(size, true, kZeroPagesFrom)) return p;
    return MemoryManager_Alloc(size, file, line, true);
}

void* MemoryManager_Alloc(uint64_t size, const char*, int, bool zero) {
    if (size == 0) return nullptr;
    void* p = MemoryManager_AllocRaw(size, zero);
    if (!p) ReportAllocationFailure(size);
    return p;
}

void* MemoryManager_AllocAligned(uint64_t size, uint64_t alignment, const char*, int) {
    if (size == 0) return nullptr;
    if (alignment == 0) alignment = 1;
    if (size > UINT64_MAX - alignment) return nullptr;
    void* raw = MemoryManager_AllocRaw(size + alignment - 1, false);
    if (!raw) return nullptr;
    auto u = reinterpret_cast<uintptr_t>(raw);
    uintptr_t a = (u + alignment - 1) & ~(static_cast<uintptr_t>(alignment) - 1);
    if (a != u) {
        uint32_t marker = kMemoryAlignedMarker;
        uint32_t offset = static_cast<uint32_t>(a - u) | 0x80000000u;
        std::memcpy(reinterpret_cast<char*>(a) - 8, &marker, 4);
        std::memcpy(reinterpret_cast<char*>(a) - 4, &offset, 4);
        if (NearPageStart(reinterpret_cast<void*>(a))) {
            SlimLockGuard guard(&g_GlobalLock);
            NearStart_Add(reinterpret_cast<void*>(a));
        }
    }
    return reinterpret_cast<void*>(a);
}

void MemoryManager_Free(void* p, bool noStripe) {
    if (!p) return;
    SlimLock* stripe = nullptr;
    if (!noStripe) {
        auto a = reinterpret_cast<uintptr_t>(p);
        uint32_t mix = static_cast<uint32_t>(a >> 8) ^ static_cast<uint32_t>(a);
        stripe = &g_StripeLocks[(mix * 7u) % kStripeCount];
        SlimLock_AcquireExclusive(stripe);
    }
    if (CBucketBase* bucket = MemoryManager_FindBucket(p); bucket && bucket->FreeBlock(p)) {
        if (stripe) SlimLock_ReleaseExclusive(stripe);
        return;
    }
    {
        SlimLockGuard guard(&g_GlobalLock);
        if (MemoryBlockHeader* h = FindHeader(p)) {
            g_HeldBytes -= static_cast<int32_t>(h->words[2]);
            if (NearPageStart(p)) NearStart_Remove(p);
            if (NearPageStart(h + 1)) NearStart_Remove(h + 1);
            FreeHeaderBlock(h);
        } else {
            std::free(p);
        }
    }
    if (stripe) SlimLock_ReleaseExclusive(stripe);
}

void MemoryManager_FreeDefault(void* p) {
    MemoryManager_Free(p, false);
}

void* MemoryManager_Realloc(void* p, uint64_t size, const char* file, int line) {
    if (!p) return MemoryManager_Alloc(size, file, line, true);
    uint64_t oldLength;
    if (CBucketBase* bucket = MemoryManager_FindBucket(p)) {
        oldLength = bucket->GetBlockSize();
    } else if (int64_t length = HeaderBlockLength(p); length >= 0) {
        oldLength = static_cast<uint64_t>(length);
    } else {
        DebugConsole->Output("Why are we reallocing a block that we didn't alloc?!\n");
        std::abort();
    }
    if (size == oldLength) return p;
    if (size == 0) {
        MemoryManager_Free(p, true);
        return nullptr;
    }
    void* q = MemoryManager_Alloc(size, file, line, true);
    if (!q) return nullptr;
    std::memcpy(q, p, std::min(oldLength, size));
    MemoryManager_Free(p, true);
    return q;
}

uint64_t MemoryManager_BlockSize(const void* p) {
    if (!p) return 0;
    if (CBucketBase* bucket = MemoryManager_FindBucket(p)) return bucket->GetBlockSize();
    int64_t length = HeaderBlockLength(p);
    return length > 0 ? static_cast<uint64_t>(length) : 0;
}

void* MemoryManager_SetLength(void** holder, uint64_t size, const char* file, int line) {
    *holder = MemoryManager_Realloc(*holder, size, file, line);
    return *holder;
}

bool MemoryManager_IsOwnBlock(const void* p) {
    if (!p) return false;
    if (MemoryManager_FindBucket(p)) return false;
    SlimLockGuard guard(&g_GlobalLock);
    return FindHeader(p) != nullptr;
}

void* MemoryManager_Malloc(size_t size) {
    return MemoryManager_Alloc(size, kSourceFile, kLineMalloc, false);
}

void* MemoryManager_Calloc(size_t count, size_t size) {
    if (size && count > SIZE_MAX / size) return nullptr;
    return MemoryManager_Alloc(static_cast<uint64_t>(count) * size, kHeaderFile, kLineCalloc, true);
}

void* MemoryManager_ReallocDefault(void* p, size_t size) {
    return MemoryManager_Realloc(p, size, kHeaderFile, kLineRealloc);
}

char* MemoryManager_StrDup(const char* text) {
    if (!text) return nullptr;
    size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(MemoryManager_Alloc(n, kHeaderFile, kLineCalloc, false));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

// ---- statistics -----------------------------------------------------------------------

int64_t MemoryManager_GetPooledBytes() {
    int64_t total = 0;
    auto add = [&total](CBucketBase& b) {
        SlimLockGuard guard(&b.lock);
        total += static_cast<int64_t>(b.freeCount) * b.GetBlockSize();
    };
    add(g_Pool8);
    add(g_Pool16);
    add(g_Pool32);
    add(g_Pool64);
    add(g_Pool128);
    add(g_Pool256);
    add(g_Pool512);
    add(g_Pool16K);
    add(g_PoolVMBlocks);
    return total;
}

int64_t MemoryManager_GetHeldBytes() {
    SlimLockGuard guard(&g_GlobalLock);
    return g_HeldBytes;
}

int64_t MemoryManager_GetPeakBytes() {
    SlimLockGuard guard(&g_GlobalLock);
    return g_PeakBytes;
}

int64_t MemoryManager_RaisePeak(int64_t used) {
    SlimLockGuard guard(&g_GlobalLock);
    if (used > g_PeakBytes) g_PeakBytes = used;
    return g_PeakBytes;
}

int64_t MemoryManager_ReportStats(MemoryReportCallback callback, void* user, bool quiet) {
    int64_t used = 0, freeBytes = 0, peak = 0;
    MemoryManager_GetStats(&used, &freeBytes, &peak);
    int64_t result = 0;
    if (callback) {
        if (used) result = callback(user, "totalUsed", used);
        if (freeBytes) result = callback(user, "free", freeBytes);
        if (peak) result = callback(user, "peakUsage", peak);
    }
    if (quiet) return result;
    PrintFigures(used, freeBytes, peak);
    return result;
}

void MemoryManager_FrameHook() {}
void MemoryManager_MainLoopHook() {}
void MemoryManager_BeforeAddPageHook() {}

CVMBlockBucket& MemoryManager_VMBlockBucket() {
    return g_PoolVMBlocks;
}

namespace memory_detail {

void* AllocRegisteredPage(uint64_t request, CBucketBase* owner) {
    // Not zeroed: a bucket fills each block as it first hands it out, and leaves the rest untouched.
    auto* page = static_cast<char*>(MemoryManager_Alloc(request, kSourceFile, kLineAlloc, false));
    if (!page) return nullptr;
    static_cast<CBucketBase**>(static_cast<void*>(page))[1] = owner;
    PageTable_Insert(reinterpret_cast<uintptr_t>(page), reinterpret_cast<uintptr_t>(page) + request - 1);
    return page;
}

void* AllocUnregisteredPage(uint64_t request) {
    // Not zeroed either: the page's blocks are filled as they are first handed out.
    return MemoryManager_AllocRaw(request, false);
}

void CorruptedFreeList() {
    std::fputs("Corrupted pool free list\n", stderr);
    std::abort();
}

}  // namespace memory_detail
