// mp_grid_path's search on a 200 x 200 grid: an open grid corner to corner, with and without
// diagonal steps, and a grid of walls with gaps at alternating ends that makes the way snake through
// every row.
#include <benchmark/benchmark.h>

#include "runner/world/mpgrid/mp_grid.h"
#include "runner/world/path/path.h"

namespace {

constexpr int32_t kCells = 200, kSize = 16;

int32_t MakeGrid(bool walls) {
    const int32_t grid = MotionGrid_Create(0, 0, kCells, kCells, kSize, kSize);
    if (walls) {
        // Every other row is a wall open at one end, the ends alternating.
        for (int32_t row = 1; row < kCells; row += 2)
            for (int32_t c = 0; c < kCells - 1; ++c)
                MotionGrid_AddCell(grid, (row / 2) % 2 == 0 ? c : c + 1, row);
    }
    return grid;
}

void Search(benchmark::State& state, bool walls, bool diagonal) {
    const int32_t grid = MakeGrid(walls);
    CPath path;
    // The last row is a wall with walls on: the goal sits in the row above it.
    const int32_t farX = kCells * kSize - kSize / 2;
    const int32_t farY = (kCells - 2) * kSize + kSize / 2;
    for (auto _ : state) {
        const bool found = MotionGrid_FindPath(grid, &path, kSize / 2, kSize / 2, farX, farY, diagonal);
        benchmark::DoNotOptimize(found);
    }
    state.counters["points"] = path.GetPointCount();
    MotionGrid_FreeAll();
}

void BM_OpenGrid(benchmark::State& state) {
    Search(state, false, false);
}
void BM_OpenGridDiagonal(benchmark::State& state) {
    Search(state, false, true);
}
void BM_SnakingWalls(benchmark::State& state) {
    Search(state, true, false);
}

}  // namespace

BENCHMARK(BM_OpenGrid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenGridDiagonal)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SnakingWalls)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
