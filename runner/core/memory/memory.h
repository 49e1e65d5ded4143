// The runner's allocator: size-class pools for small blocks, the C heap behind a 32-byte header
// for the rest, plus the named mutex and slim lock wrappers every subsystem uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>

// ---- locks ----------------------------------------------------------------------------

// Slim exclusive lock; the runner only ever takes these exclusively.
struct SlimLock {
    std::mutex m;
};
inline void SlimLock_AcquireExclusive(SlimLock* lock) {
    lock->m.lock();
}
inline void SlimLock_ReleaseExclusive(SlimLock* lock) {
    lock->m.unlock();
}

// Holds a slim lock for a scope.
class SlimLockGuard {
  public:
    explicit SlimLockGuard(SlimLock* lock) : lock_(lock) { SlimLock_AcquireExclusive(lock_); }
    ~SlimLockGuard() { SlimLock_ReleaseExclusive(lock_); }
    SlimLockGuard(const SlimLockGuard&) = delete;
    SlimLockGuard& operator=(const SlimLockGuard&) = delete;

  private:
    SlimLock* lock_;
};

// Named critical section, recursive for its owner. The name is accepted and not stored.
class Mutex {
  public:
    // Both make the critical section; Create also returns this mutex.
    Mutex* Create(const char* name);
    void Init(const char* name);
    bool Lock();
    void Unlock();
    // Deletes the section; the Mutex object itself stays valid for another Init.
    void Destroy();
    // In a child process just forked: the section starts free. Its holder was a thread of the
    // parent, and a recursive section cannot be left by a thread it does not know.
    void ResetInForkedChild();

  private:
    void* section_ = nullptr;
};

// The process-wide "MemoryManagerMutex" guarding shared string counts; created on first use.
Mutex* MemoryManager_GetMutex();
void MemoryManager_Lock();
void MemoryManager_Unlock();

// ---- blocks ---------------------------------------------------------------------------

constexpr uint32_t kMemoryHeaderMagic1 = 0xDEADC0DEu;
constexpr uint32_t kMemoryHeaderMagic2 = 0xBAADB00Bu;
constexpr uint32_t kMemoryAlignedMarker = 0x1234ABCDu;

// The 32 bytes in front of every block that does not come from a pool; the user pointer is the
// header's address + 32. Words 5 and 6 stay zero so an unaligned header never reads as an aligned
// marker; word 7 is not written.
struct MemoryBlockHeader {
    uint32_t words[8];  // 0-1 zero, 2 size, 3 magic 1, 4 magic 2, 5-6 zero, 7 marks a block mapped on its own
};
static_assert(sizeof(MemoryBlockHeader) == 32, "header is 32 bytes");

// ---- allocation -----------------------------------------------------------------------

void MemoryManager_Init();
void* MemoryManager_Alloc(uint64_t size, const char* file, int line, bool zero);
void* MemoryManager_AllocRaw(uint64_t size, bool zero);
// A zeroed block for data that is seldom written to its end (a vertex buffer's first 32 KiB): from
// 16 KiB it is mapped from the system, so the pages nothing writes take no memory. Freed as any block.
void* MemoryManager_AllocZeroedPages(uint64_t size, const char* file, int line);
void* MemoryManager_AllocPooled(uint64_t size, bool zero);
void* MemoryManager_AllocAligned(uint64_t size, uint64_t alignment, const char* file, int line);
void MemoryManager_Free(void* p, bool noStripe);
void MemoryManager_FreeDefault(void* p);
void* MemoryManager_Realloc(void* p, uint64_t size, const char* file, int line);
void* MemoryManager_SetLength(void** holder, uint64_t size, const char* file, int line);
bool MemoryManager_IsOwnBlock(const void* p);
// Usable bytes of a block from this allocator (a pooled block's whole size class); 0 for null.
uint64_t MemoryManager_BlockSize(const void* p);

// C-style forms handed to the JSON library (its free is MemoryManager_FreeDefault).
void* MemoryManager_Malloc(size_t size);
void* MemoryManager_Calloc(size_t count, size_t size);
void* MemoryManager_ReallocDefault(void* p, size_t size);
char* MemoryManager_StrDup(const char* text);

// Typed helper for the common case of an array of plain records.
template <typename T>
inline T* MemoryManager_AllocArray(uint64_t count, const char* file, int line) {
    return static_cast<T*>(MemoryManager_Alloc(count * sizeof(T), file, line, true));
}

// ---- statistics -----------------------------------------------------------------------

using MemoryReportCallback = int64_t (*)(void* user, const char* key, int64_t value);
int64_t MemoryManager_ReportStats(MemoryReportCallback callback, void* user, bool quiet);
int64_t MemoryManager_GetPooledBytes();
// Bytes currently held in header blocks and their peak (recorded sizes).
int64_t MemoryManager_GetHeldBytes();
int64_t MemoryManager_GetPeakBytes();
// Raises the stored peak to `used` when higher and returns the peak; the debugger's figures use it.
int64_t MemoryManager_RaisePeak(int64_t used);

// Used, free and peak figures of the report. The debugger may install its own heap walk; until then
// figures from the manager's own totals stand in.
using MemoryStatsFunction = void (*)(int64_t* used, int64_t* freeBytes, int64_t* peak);
struct MemoryHooks {
    MemoryStatsFunction stats = nullptr;
};
extern MemoryHooks g_MemoryHooks;
void MemoryManager_GetStats(int64_t* used, int64_t* freeBytes, int64_t* peak);

// Hooks that do nothing yet: once per frame, on entering the main loop, and before an
// unregistered pool adds a page.
void MemoryManager_FrameHook();
void MemoryManager_MainLoopHook();
void MemoryManager_BeforeAddPageHook();

// ---- pools ----------------------------------------------------------------------------

class CBucketBase {
  public:
    virtual bool VerifyFreeList() = 0;
    virtual int GetBlockSize() = 0;
    virtual bool FreeBlock(void* block) = 0;

    void* pages = nullptr;     // newest page; pages chain through their first word
    void* freeList = nullptr;  // free blocks chain through their first 8 bytes, last in first out
    int32_t inUse = 0;
    int32_t freeCount = 0;
    SlimLock lock;

  protected:
    ~CBucketBase() = default;
};

namespace memory_detail {
// Registered pools' pages come from the manager and enter the page table.
void* AllocRegisteredPage(uint64_t request, CBucketBase* owner);
void* AllocUnregisteredPage(uint64_t request);
[[noreturn]] void CorruptedFreeList();
}  // namespace memory_detail

// A pool of equal blocks. Pages hold PageSize / BlockSize - 1 blocks, each aligned to its own size.
template <int BlockSize, int PageSize, bool Registered>
class CBucket final : public CBucketBase {
  public:
    static constexpr uint64_t kPageRequest = static_cast<uint64_t>(PageSize) + BlockSize + 16;

    bool VerifyFreeList() override {
        SlimLockGuard guard(&lock);
        for (void* b = freeList; b; b = *static_cast<void**>(b)) {
            if (!PageOf(b)) memory_detail::CorruptedFreeList();
        }
        return true;
    }
    int GetBlockSize() override { return BlockSize; }
    bool FreeBlock(void* block) override {
        SlimLockGuard guard(&lock);
        if (!Registered && !PageOf(block)) return false;
        Push(block);
        --inUse;
        return true;
    }

    // Pops a block, adding a page first when none is free; null when no page could be made.
    void* Alloc(bool zero) {
        SlimLockGuard guard(&lock);
        void* b;
        if (freeList) {
            b = freeList;
            freeList = *static_cast<void**>(b);
        } else {
            if (carveLeft == 0 && !AddPage()) return nullptr;
            b = Carve(zero ? 0 : 0x78);
            zero = false;
        }
        --freeCount;
        ++inUse;
        if (zero) std::memset(b, 0, BlockSize);
        return b;
    }

    // The page that holds a block, or null.
    void* PageOf(const void* block) const {
        auto a = reinterpret_cast<uintptr_t>(block);
        for (void* p = pages; p; p = *static_cast<void**>(p)) {
            auto first = reinterpret_cast<uintptr_t>(p) + 16;
            if (a >= first && a < first + PageSize) return p;
        }
        return nullptr;
    }

  private:
    void Push(void* block) {
        *static_cast<void**>(block) = freeList;
        freeList = block;
        ++freeCount;
    }
    // A new page's blocks are handed out from the top down, as if all had been pushed on the free
    // list lowest first; each is carved, and filled with 0x78 (or the zeros asked for), only when
    // first handed out, so a page's memory is touched only as far as it is used.
    bool AddPage() {
        void* page;
        if constexpr (Registered) {
            page = memory_detail::AllocRegisteredPage(kPageRequest, this);
        } else {
            MemoryManager_BeforeAddPageHook();
            page = memory_detail::AllocUnregisteredPage(kPageRequest);
        }
        if (!page) return false;
        auto* bytes = static_cast<unsigned char*>(page);
        *static_cast<void**>(page) = pages;
        pages = page;
        uintptr_t first = (reinterpret_cast<uintptr_t>(bytes) + 16 + BlockSize) / BlockSize * BlockSize;
        carveLeft = PageSize / BlockSize - 1;
        carveNext = first + static_cast<uintptr_t>(carveLeft - 1) * BlockSize;
        freeCount += carveLeft;
        return true;
    }
    void* Carve(int fill) {
        auto* b = reinterpret_cast<void*>(carveNext);
        carveNext -= BlockSize;
        --carveLeft;
        std::memset(b, fill, BlockSize);
        return b;
    }

    uintptr_t carveNext = 0;  // the newest page's highest block not yet handed out
    int32_t carveLeft = 0;    // blocks of the newest page not yet handed out
};

// The bytecode machine's 32 KiB blocks and the value cells are unregistered pools driven by their
// owners.
using CVMBlockBucket = CBucket<32768, 1048576, false>;
using CValueCellBucket = CBucket<16, 1048576, false>;
CVMBlockBucket& MemoryManager_VMBlockBucket();
// The registered pool whose page holds p, or null.
CBucketBase* MemoryManager_FindBucket(const void* p);

// Whether pooled sizes are served from the registered pools. Sanitizer builds leave them off so
// every block is a C heap block the sanitizer can watch.
bool MemoryManager_PoolsActive();

// ---- pointer-keyed maps ---------------------------------------------------------------

inline uint32_t Hash_Pointer(const void* p) {
    return static_cast<uint32_t>(reinterpret_cast<intptr_t>(p) >> 8) + 1;
}
inline bool Hash_PointersEqual(const void* a, const void* b) {
    return a == b;
}
