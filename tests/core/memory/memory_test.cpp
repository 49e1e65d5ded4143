#include "runner/core/memory/memory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "runner/core/error/error.h"
#include "tests/e2e/heap_traffic.h"
#include "tests/e2e/syscall_count.h"

namespace test_core_memory {

namespace {

class MemoryTest : public ::testing::Test {
  protected:
    void SetUp() override { MemoryManager_Init(); }
    bool Pooled() const { return MemoryManager_PoolsActive(); }
};

uintptr_t Addr(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

TEST_F(MemoryTest, ZeroSizeAndNullAreNoOps) {
    EXPECT_EQ(MemoryManager_Alloc(0, __FILE__, __LINE__, true), nullptr);
    EXPECT_EQ(MemoryManager_AllocAligned(0, 64, __FILE__, __LINE__), nullptr);
    MemoryManager_Free(nullptr, false);
    MemoryManager_FreeDefault(nullptr);
}

TEST_F(MemoryTest, SizeClassesChooseThePoolOrTheHeader) {
    if (!Pooled()) GTEST_SKIP() << "pools are off in sanitizer builds";
    struct Case {
        uint64_t size;
        bool pooled;
        uintptr_t alignment;
    } cases[] = {{1, true, 8},       {8, true, 8},         {9, true, 16},
                 {200, true, 256},   {512, true, 512},     {513, false, 16},
                 {16383, false, 16}, {16384, true, 16384}, {16385, false, 16}};
    for (const Case& c : cases) {
        void* p = MemoryManager_Alloc(c.size, __FILE__, __LINE__, false);
        ASSERT_NE(p, nullptr) << c.size;
        EXPECT_EQ(MemoryManager_IsOwnBlock(p), !c.pooled) << c.size;
        EXPECT_EQ(Addr(p) % c.alignment, 0u) << c.size;
        MemoryManager_FreeDefault(p);
    }
}

TEST_F(MemoryTest, ZeroFillClearsTheWholeClassAndBlocksAreReusedLastInFirstOut) {
    if (!Pooled()) GTEST_SKIP() << "pools are off in sanitizer builds";
    auto* p = static_cast<unsigned char*>(MemoryManager_Alloc(10, __FILE__, __LINE__, false));
    std::memset(p, 0xAB, 16);
    MemoryManager_FreeDefault(p);
    auto* q = static_cast<unsigned char*>(MemoryManager_Alloc(12, __FILE__, __LINE__, true));
    EXPECT_EQ(q, p);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(q[i], 0) << i;
    MemoryManager_FreeDefault(q);
}

TEST_F(MemoryTest, ResizeUsesTheClassSizeAsTheOldLength) {
    if (!Pooled()) GTEST_SKIP() << "pools are off in sanitizer builds";
    auto* p = static_cast<char*>(MemoryManager_Alloc(10, __FILE__, __LINE__, false));
    std::memcpy(p, "abcdefghij", 10);
    EXPECT_EQ(MemoryManager_Realloc(p, 16, __FILE__, __LINE__), p);
    auto* q = static_cast<char*>(MemoryManager_Realloc(p, 12, __FILE__, __LINE__));
    EXPECT_NE(q, p);
    EXPECT_EQ(std::string(q, 10), "abcdefghij");
    MemoryManager_FreeDefault(q);
}

TEST_F(MemoryTest, ResizeAllocatesFreesAndClearsGrowth) {
    auto* p = static_cast<unsigned char*>(MemoryManager_Realloc(nullptr, 700, __FILE__, __LINE__));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 700; ++i) ASSERT_EQ(p[i], 0);
    std::memset(p, 0x5A, 700);
    p = static_cast<unsigned char*>(MemoryManager_Realloc(p, 3000, __FILE__, __LINE__));
    for (int i = 0; i < 700; ++i) ASSERT_EQ(p[i], 0x5A) << i;
    for (int i = 700; i < 3000; ++i) ASSERT_EQ(p[i], 0) << i;
    void* holder = p;
    EXPECT_EQ(MemoryManager_SetLength(&holder, 0, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(holder, nullptr);
}

TEST_F(MemoryTest, HeaderBlocksKeepTheTotals) {
    int64_t before = MemoryManager_GetHeldBytes();
    void* p = MemoryManager_Alloc(5000, __FILE__, __LINE__, false);
    EXPECT_EQ(MemoryManager_GetHeldBytes(), before + 5000);
    EXPECT_GE(MemoryManager_GetPeakBytes(), before + 5000);
    MemoryManager_FreeDefault(p);
    EXPECT_EQ(MemoryManager_GetHeldBytes(), before);
}

TEST_F(MemoryTest, AlignedBlocksAreOwnBlocksAndFreeCleanly) {
    int64_t before = MemoryManager_GetHeldBytes();
    for (uint64_t alignment : {16u, 64u, 256u, 4096u}) {
        void* p = MemoryManager_AllocAligned(1000, alignment, __FILE__, __LINE__);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Addr(p) % alignment, 0u) << alignment;
        EXPECT_TRUE(MemoryManager_IsOwnBlock(p)) << alignment;
        std::memset(p, 1, 1000);
        // A resize of an aligned block gives an ordinary block with the data kept.
        auto* q = static_cast<unsigned char*>(MemoryManager_Realloc(p, 2000, __FILE__, __LINE__));
        EXPECT_EQ(q[999], 1);
        MemoryManager_FreeDefault(q);
        p = MemoryManager_AllocAligned(1000, alignment, __FILE__, __LINE__);
        MemoryManager_FreeDefault(p);
    }
    EXPECT_EQ(MemoryManager_GetHeldBytes(), before);
}

TEST_F(MemoryTest, ForeignBlocksAreHandedToTheHeap) {
    int64_t before = MemoryManager_GetHeldBytes();
    // A large block is mapped on its own: the bytes before it may lie in a page that does not exist.
    for (size_t size : {100, 8 << 20}) {
        void* p = std::malloc(size);
        EXPECT_FALSE(MemoryManager_IsOwnBlock(p)) << size;
        MemoryManager_FreeDefault(p);
    }
    EXPECT_EQ(MemoryManager_GetHeldBytes(), before);
}

TEST_F(MemoryTest, PooledBlocksAreNotOwnBlocks) {
    if (!Pooled()) GTEST_SKIP() << "pools are off in sanitizer builds";
    void* p = MemoryManager_Alloc(24, __FILE__, __LINE__, false);
    EXPECT_FALSE(MemoryManager_IsOwnBlock(p));
    MemoryManager_FreeDefault(p);
}

// A frame's worth of C heap blocks (the drawing driver takes a few megabytes of 64 KB blocks a frame
// and frees them): past the first frame the heap keeps its pages, so no frame hands its top back to
// the system and takes it again. A block larger than the free space the heap keeps (a decoded image)
// is still mapped and handed back whole when freed.
TEST_F(MemoryTest, TheHeapKeepsAFramesBlocksAndHandsBackMappedOnes) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's own allocator replaces the C heap";
#endif
    constexpr size_t kBlock = 64 << 10;
    constexpr int kBlocks = 48;
    const auto frame = [&] {
        std::vector<void*> blocks;
        for (int i = 0; i < kBlocks; ++i) {
            blocks.push_back(std::malloc(kBlock));
            std::memset(blocks.back(), i, kBlock);
        }
        while (!blocks.empty()) {
            std::free(blocks.back());
            blocks.pop_back();
        }
    };
    frame();
    constexpr int kFrames = 20;
    const HeapTraffic before = HeapTraffic_Now();
    for (int i = 0; i < kFrames; ++i) frame();
    // Three megabytes taken afresh each frame would fault in 768 pages a frame.
    EXPECT_LT(HeapTraffic_Since(before).minorFaults, 16 * kFrames);

    // A decoded page of 4096 x 2048 pixels, beyond what the heap keeps free at its top.
    constexpr size_t kImage = size_t{32} << 20;
    const size_t mapped = mallinfo2().hblkhd;
    auto* image = static_cast<volatile char*>(std::malloc(kImage));
    image[0] = 1;
    EXPECT_GE(mallinfo2().hblkhd, mapped + kImage);
    std::free(const_cast<char*>(image));
    EXPECT_EQ(mallinfo2().hblkhd, mapped);
}

// The same, as the system calls the tests of whole games count (tests/e2e/heap_bound.h): settled
// frames call neither brk nor mmap, and a block beyond what the heap keeps is one mmap and one munmap.
TEST_F(MemoryTest, TheHeapsCallsToTheSystemAreCountedOnEveryThread) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's own allocator replaces the C heap";
#endif
    const auto frame = [] {
        std::vector<void*> blocks;
        for (int i = 0; i < 48; ++i) blocks.push_back(std::memset(std::malloc(64 << 10), i, 64 << 10));
        for (void* b : blocks) std::free(b);
    };
    frame();
    const SyscallCounts settled = SyscallCount_Self([&] {
        for (int i = 0; i < 10; ++i) frame();
    });
    ASSERT_TRUE(settled.ok) << settled.error;
    EXPECT_EQ(settled.HeapCalls(), 0);
    const SyscallCounts image = SyscallCount_Self([] {
        auto* big = static_cast<volatile char*>(std::malloc(size_t{32} << 20));
        big[0] = 1;
        std::free(const_cast<char*>(big));
    });
    ASSERT_TRUE(image.ok) << image.error;
    EXPECT_EQ(image.Of(SYS_brk), 0);
    EXPECT_EQ(image.Of(SYS_mmap), 1);
    EXPECT_EQ(image.Of(SYS_munmap), 1);
}

TEST(MemoryDeathTest, ResizingAForeignBlockStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    void* p = std::malloc(64);
    EXPECT_DEATH(
        {
            g_ConsoleHooks.logLine = [](const char* line) { std::fputs(line, stderr); };
            MemoryManager_Realloc(p, 128, __FILE__, __LINE__);
        },
        "Why are we reallocing a block that we didn't alloc");
    std::free(p);
}

TEST(MemoryBucket, AFreshPageYieldsItsBlocksFromTheTopDown) {
    static CBucket<8, 131072, false> bucket;
    std::vector<uintptr_t> got;
    for (int i = 0; i < 16383; ++i) got.push_back(Addr(bucket.Alloc(false)));
    for (size_t i = 1; i < got.size(); ++i) ASSERT_EQ(got[i - 1] - 8, got[i]) << i;
    // A block never handed out before holds the page's fill.
    for (uintptr_t a : {got.front(), got.back()}) {
        uint64_t bytes = 0;
        std::memcpy(&bytes, reinterpret_cast<const void*>(a), 8);
        EXPECT_EQ(bytes, 0x7878787878787878u);
    }
    EXPECT_EQ(bucket.freeCount, 0);
    EXPECT_EQ(bucket.inUse, 16383);
    // The block after the page's last one comes from a second page.
    void* next = bucket.Alloc(false);
    EXPECT_EQ(bucket.freeCount, 16382);
    EXPECT_TRUE(bucket.VerifyFreeList());
    // An unregistered pool refuses blocks it does not hold.
    long outside = 0;
    EXPECT_FALSE(bucket.FreeBlock(&outside));
    EXPECT_TRUE(bucket.FreeBlock(next));
    EXPECT_EQ(bucket.Alloc(true), next);
}

TEST_F(MemoryTest, AllocationFailureReportsAndYieldsNull) {
    std::vector<std::string> lines;
    static std::vector<std::string>* sink;
    sink = &lines;
    g_ConsoleHooks.logLine = [](const char* line) { sink->push_back(line); };
    bool saved = SuppressErrors;
    SuppressErrors = true;
    SuppressedErrorRaised = false;
    // Something held, so that the figures have a total to report in a process of their own.
    void* held = MemoryManager_Alloc(4096, __FILE__, __LINE__, false);
    EXPECT_EQ(MemoryManager_Alloc(UINT64_MAX - 8, __FILE__, __LINE__, false), nullptr);
    EXPECT_TRUE(SuppressedErrorRaised);
    MemoryManager_Free(held, false);
    SuppressErrors = saved;
    g_ConsoleHooks.logLine = nullptr;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("Total memory used = ", 0), 0u) << lines[0];
}

TEST(MemoryReport, CallbackSkipsZeroFiguresAndQuietPrintsNothing) {
    MemoryStatsFunction saved = g_MemoryHooks.stats;
    g_MemoryHooks.stats = [](int64_t* used, int64_t* freeBytes, int64_t* peak) {
        *used = 100;
        *freeBytes = 0;
        *peak = 3 * 1048576;
    };
    static std::vector<std::string> keys;
    static std::vector<std::string> lines;
    keys.clear();
    lines.clear();
    g_ConsoleHooks.logLine = [](const char* line) { lines.push_back(line); };
    auto callback = [](void*, const char* key, int64_t value) -> int64_t {
        keys.push_back(key);
        return value;
    };
    EXPECT_EQ(MemoryManager_ReportStats(callback, nullptr, true), 3 * 1048576);
    EXPECT_EQ(keys, (std::vector<std::string>{"totalUsed", "peakUsage"}));
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(MemoryManager_ReportStats(nullptr, nullptr, false), 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"Total memory used = 100 (0x00000064) bytes 0.00MB\n",
                                               "Peak memory used = 3145728 (0x00300000) bytes 3.00MB\n"}));
    g_ConsoleHooks.logLine = nullptr;
    g_MemoryHooks.stats = saved;
}

TEST_F(MemoryTest, ThreadsAllocateAndFreeConcurrently) {
    auto work = [](int seed) {
        std::vector<void*> held;
        for (int i = 0; i < 4000; ++i) {
            uint64_t size = 1 + (static_cast<uint64_t>(i * 37 + seed * 11) % 900);
            auto* p = static_cast<unsigned char*>(MemoryManager_Alloc(size, __FILE__, __LINE__, true));
            p[size - 1] = static_cast<unsigned char>(seed);
            held.push_back(p);
            if (i % 3 == 0) {
                MemoryManager_FreeDefault(held.front());
                held.erase(held.begin());
            }
        }
        for (void* p : held) MemoryManager_FreeDefault(p);
    };
    int64_t before = MemoryManager_GetHeldBytes();
    {
        // The threads' own records are blocks of the manager too: they go before the count.
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) threads.emplace_back(work, t);
        for (auto& t : threads) t.join();
    }
    // Only pool pages may remain held.
    EXPECT_GE(MemoryManager_GetHeldBytes(), before);
    if (!Pooled()) {
        EXPECT_EQ(MemoryManager_GetHeldBytes(), before);
    }
}

// C++ objects are blocks of the manager, zero-filled, and the large ones count in the held bytes
// (the largest are mapped on their own, and read as zeros after a dirty block of their size went).
TEST_F(MemoryTest, ObjectsAreZeroFilledManagerBlocks) {
    for (size_t size : {24u, 700u, 16384u, 100000u, 300000u, 2000000u}) {
        auto* dirty = static_cast<unsigned char*>(::operator new(size));
        std::memset(dirty, 0xAB, size);
        asm volatile("" : : "r"(dirty) : "memory");
        ::operator delete(dirty);
        const int64_t held = MemoryManager_GetHeldBytes();
        auto* p = static_cast<unsigned char*>(::operator new(size));
        const bool pooled = MemoryManager_FindBucket(p) != nullptr;
        EXPECT_TRUE(pooled || MemoryManager_IsOwnBlock(p)) << size;
        size_t nonZero = 0;
        for (size_t i = 0; i < size; ++i) nonZero += p[i] != 0;
        EXPECT_EQ(nonZero, 0u) << size;
        if (!pooled) {
            EXPECT_EQ(MemoryManager_GetHeldBytes() - held, static_cast<int64_t>(size));
        }
        ::operator delete(p);
    }
    struct alignas(256) Wide {
        unsigned char bytes[300];
    };
    auto* wide = new Wide;
    EXPECT_EQ(Addr(wide) % 256, 0u);
    EXPECT_TRUE(MemoryManager_FindBucket(wide) || MemoryManager_IsOwnBlock(wide));
    delete wide;
}

// A block asked for as zeroed pages reads as zeros even where the heap's memory was used before, is
// an own block counted in the totals, and from 16 KiB takes memory only for the pages written.
TEST_F(MemoryTest, ZeroedPagesTakeMemoryOnlyWhereWritten) {
    // The first mapped block makes the manager's table of blocks that start near a page.
    MemoryManager_Free(MemoryManager_AllocZeroedPages(40000, __FILE__, __LINE__), false);
    for (size_t size : {4000u, 16383u, 16384u, 40000u, 200000u}) {
        auto* dirty = static_cast<unsigned char*>(MemoryManager_Alloc(size, __FILE__, __LINE__, false));
        std::memset(dirty, 0xAB, size);
        MemoryManager_Free(dirty, false);
        const int64_t held = MemoryManager_GetHeldBytes();
        auto* p = static_cast<unsigned char*>(MemoryManager_AllocZeroedPages(size, __FILE__, __LINE__));
        ASSERT_NE(p, nullptr) << size;
        const bool pooled = MemoryManager_FindBucket(p) != nullptr;
        EXPECT_TRUE(pooled || MemoryManager_IsOwnBlock(p)) << size;
        if (!pooled) EXPECT_EQ(MemoryManager_GetHeldBytes() - held, static_cast<int64_t>(size)) << size;
        p[0] = 1;
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        if (size >= 16384) {
            // The pages wholly past the first written one are not in memory yet.
            const long page = sysconf(_SC_PAGESIZE);
            const uintptr_t from = (Addr(p) / page + 1) * page, to = (Addr(p) + size) / page * page;
            unsigned char in[64] = {};  // not a vector: a pool's new page would move the totals
            const size_t pages = static_cast<size_t>((to - from) / page);
            ASSERT_LE(pages, sizeof in);
            ASSERT_EQ(mincore(reinterpret_cast<void*>(from), to - from, in), 0);
            size_t resident = 0;
            for (size_t i = 0; i < pages; ++i) resident += in[i] & 1;
            EXPECT_EQ(resident, 0u) << size;
        }
#endif
        size_t nonZero = 0;
        for (size_t i = 1; i < size; ++i) nonZero += p[i] != 0;
        EXPECT_EQ(nonZero, 0u) << size;
        MemoryManager_Free(p, false);
        EXPECT_EQ(MemoryManager_GetHeldBytes(), held) << size;
    }
}

// A child forked while other threads allocate, hold the manager's mutex and free finds every lock
// of the manager free: its first allocations return.
TEST_F(MemoryTest, AChildForkedWhileThreadsAllocateCanAllocate) {
    std::atomic<bool> stop{false};
    auto churn = [&stop](int seed) {
        while (!stop.load(std::memory_order_relaxed)) {
            MemoryManager_Lock();
            void* large = MemoryManager_Alloc(700 + seed, __FILE__, __LINE__, true);
            MemoryManager_Unlock();
            auto* small = new std::string(static_cast<size_t>(40 + seed), 'x');
            MemoryManager_FreeDefault(large);
            delete small;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) threads.emplace_back(churn, t);
    int hung = 0;
    for (int round = 0; round < 40 && !hung; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            MemoryManager_Lock();
            void* large = MemoryManager_Alloc(5000, __FILE__, __LINE__, true);
            MemoryManager_Unlock();
            auto* text = new std::string(1000, 'y');
            MemoryManager_FreeDefault(large);
            delete text;
            const char byte = 1;
            _exit(write(ready[1], &byte, 1) == 1 ? 0 : 1);
        }
        close(ready[1]);
        pollfd wait{ready[0], POLLIN, 0};
        if (poll(&wait, 1, 10000) != 1) ++hung;
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(ready[0]);
    }
    stop = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(hung, 0);
}

TEST(MemoryMutex, LocksAreRecursiveForTheirOwner) {
    Mutex m;
    EXPECT_EQ(m.Create("TestMutex"), &m);
    EXPECT_TRUE(m.Lock());
    EXPECT_TRUE(m.Lock());
    m.Unlock();
    m.Unlock();
    m.Destroy();
    MemoryManager_Lock();
    MemoryManager_Lock();
    MemoryManager_Unlock();
    MemoryManager_Unlock();
    EXPECT_EQ(MemoryManager_GetMutex(), MemoryManager_GetMutex());
}

TEST(MemoryHash, PointerHash) {
    EXPECT_EQ(Hash_Pointer(reinterpret_cast<void*>(0x12345600)), 0x123456u + 1);
    EXPECT_EQ(Hash_Pointer(nullptr), 1u);
    int a, b;
    EXPECT_TRUE(Hash_PointersEqual(&a, &a));
    EXPECT_FALSE(Hash_PointersEqual(&a, &b));
}

}  // namespace

}  // namespace test_core_memory
