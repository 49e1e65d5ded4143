// Build steps run side by side: every index is worked once, and a step that throws does not end the
// process from a worker thread but reaches the caller once all threads have joined.
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <vector>

#include "tools/zvpack/lib/parallel.h"

namespace test_tools_parallel {

TEST(ZvpackParallel, EveryIndexIsWorkedOnceAndAThrownFaultReachesTheCaller) {
    std::vector<std::atomic<int>> seen(500);
    Zvpack_ForEachIndex(seen.size(), [&](size_t i) { ++seen[i]; });
    for (const std::atomic<int>& n : seen) EXPECT_EQ(n.load(), 1);

    std::atomic<int> worked{0};
    EXPECT_THROW(Zvpack_ForEachIndex(500,
                                     [&](size_t i) {
                                         ++worked;
                                         if (i == 3) throw std::bad_alloc();
                                     }),
                 std::bad_alloc);
    EXPECT_GE(worked.load(), 1);
    EXPECT_LE(worked.load(), 500);

    Zvpack_ForEachIndex(0, [](size_t) { FAIL() << "no step to work"; });
}

}  // namespace test_tools_parallel
