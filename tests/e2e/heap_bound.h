// The bound on a settled game's heap traffic with the system, for the end-to-end tests: frames run
// under the call counter (tests/e2e/syscall_count.h), and no brk, and a block mapped or given back at
// most one frame in ten (a frame that grows or trims the heap, or maps a block, every time shows as
// one a frame or more).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/e2e/harness.h"
#include "tests/e2e/syscall_count.h"

inline void HeapBound_ExpectSettledFrames(E2EHarness& h, int frames) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's own allocator replaces the C heap";
#endif
    const SyscallCounts calls = SyscallCount_Self([&] { h.RunFrames(frames); });
    if (!calls.ok) GTEST_SKIP() << calls.error;
    std::printf("over %d frames: brk %lld, mmap %lld, munmap %lld, mremap %lld\n", frames,
                static_cast<long long>(calls.Of(SYS_brk)), static_cast<long long>(calls.Of(SYS_mmap)),
                static_cast<long long>(calls.Of(SYS_munmap)), static_cast<long long>(calls.Of(SYS_mremap)));
    EXPECT_EQ(calls.Of(SYS_brk), 0);
    EXPECT_LE(calls.HeapCalls(), frames / 10)
        << "over " << frames << " frames: mmap " << calls.Of(SYS_mmap) << ", munmap " << calls.Of(SYS_munmap)
        << ", mremap " << calls.Of(SYS_mremap);
}
