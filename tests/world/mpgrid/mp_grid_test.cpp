// Motion-planning grids: the breadth-first path search against paths worked out by hand, blocking
// by rectangle and by instance boxes, the grid table and the refused sizes.
#include <gtest/gtest.h>

#include <vector>

#include "runner/objects/instance/instance.h"
#include "runner/world/mpgrid/mp_grid.h"
#include "runner/world/path/path.h"
#include "tests/core/error/raise_capture.h"

namespace test_world_mp_grid {

namespace {

struct Pt {
    float x, y;
    bool operator==(const Pt& o) const { return x == o.x && y == o.y; }
};

std::ostream& operator<<(std::ostream& out, const Pt& p) {
    return out << "(" << p.x << ", " << p.y << ")";
}

std::vector<Pt> Points(const CPath& p) {
    std::vector<Pt> out;
    for (int32_t i = 0; i < p.GetPointCount(); ++i) out.push_back({p.GetPoint(i).x, p.GetPoint(i).y});
    return out;
}

class MotionGrids : public ::testing::Test {
  protected:
    void TearDown() override { MotionGrid_FreeAll(); }
    // Every cell is 0 or -1 (no search marks left behind).
    static bool OnlyFreeOrBlocked(int32_t grid) {
        const CGrid* g = MotionGrid_Find(grid);
        for (int32_t v : g->cells)
            if (v != 0 && v != -1) return false;
        return true;
    }
    RaiseCapture errors;
};

}  // namespace

TEST_F(MotionGrids, PathsWorkedOutByHand) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> blocked;
        int xs, ys, xg, yg;
        bool diagonal;
        std::vector<Pt> path;
    };
    const std::vector<Case> cases = {
        {"straight down", {}, 16, 16, 16, 112, false, {{16, 16}, {16, 48}, {16, 80}, {16, 112}}},
        {"diagonal", {}, 16, 16, 112, 112, true, {{16, 16}, {48, 48}, {80, 80}, {112, 112}}},
        {"no corner cutting", {{1, 0}}, 16, 16, 48, 48, true, {{16, 16}, {16, 48}, {48, 48}}},
        {"same cell", {}, 3, 4, 20, 30, true, {{3, 4}, {20, 30}}},
        // Around a wall in column 1 (rows 0 to 2): down, across below it, and back up.
        {"around a wall",
         {{1, 0}, {1, 1}, {1, 2}},
         16,
         16,
         80,
         16,
         false,
         {{16, 16}, {16, 48}, {16, 80}, {16, 112}, {48, 112}, {80, 112}, {80, 80}, {80, 48}, {80, 16}}},
        // Keeps the exact start and goal positions, not the cell centres.
        {"exact ends", {}, 5, 7, 70, 7, false, {{5, 7}, {48, 16}, {70, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t grid = MotionGrid_Create(0, 0, 10, 10, 32, 32);
        for (auto [col, row] : c.blocked) MotionGrid_AddCell(grid, col, row);
        CPath path;
        ASSERT_TRUE(MotionGrid_FindPath(grid, &path, c.xs, c.ys, c.xg, c.yg, c.diagonal));
        EXPECT_EQ(Points(path), c.path);
        EXPECT_EQ(path.GetKind(), 0);
        EXPECT_FALSE(path.GetClosed());
        EXPECT_TRUE(OnlyFreeOrBlocked(grid));
        MotionGrid_Destroy(grid);
    }
}

TEST_F(MotionGrids, FailedSearchesLeaveThePathAndCells) {
    const int32_t grid = MotionGrid_Create(0, 0, 4, 4, 10, 10);
    MotionGrid_AddCell(grid, 3, 3);
    // Wall off column 2 entirely: the right side cannot be reached from the left.
    MotionGrid_AddRectangle(grid, 20, 0, 29, 39);
    CPath path;
    path.AddPoint(1, 2, 100);
    struct Case {
        const char* what;
        int xs, ys, xg, yg;
    };
    for (const Case& c : {Case{"goal blocked", 5, 5, 35, 35}, Case{"start blocked", 25, 5, 5, 5},
                          Case{"goal outside", 5, 5, 45, 5}, Case{"start outside", -15, 5, 5, 5},
                          Case{"unreachable", 5, 5, 35, 5}}) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(MotionGrid_FindPath(grid, &path, c.xs, c.ys, c.xg, c.yg, true));
        ASSERT_EQ(path.GetPointCount(), 1);
        EXPECT_TRUE(OnlyFreeOrBlocked(grid));
    }
    // Less than a cell left of the grid still maps to column 0 (the division truncates).
    EXPECT_TRUE(MotionGrid_FindPath(grid, &path, -5, 5, 5, 35, false));
    EXPECT_FALSE(MotionGrid_FindPath(grid, nullptr, 5, 5, 5, 15, false));
    EXPECT_FALSE(MotionGrid_FindPath(grid + 1, &path, 5, 5, 5, 15, false));
}

TEST_F(MotionGrids, RectanglesCellsAndTable) {
    const int32_t a = MotionGrid_Create(100, 50, 5, 4, 20, 10);
    EXPECT_EQ(MotionGrid_Create(0, 0, 1, 1, 1, 1), 1);
    EXPECT_EQ(MotionGrid_Create(0, 0, 1, 1, 1, 1), 2);
    MotionGrid_Destroy(1);
    EXPECT_EQ(MotionGrid_Create(0, 0, 1, 1, 1, 1), 1);  // the first empty entry is reused
    int32_t highest = 0, length = 0;
    EXPECT_EQ(MotionGrid_Count(&highest, &length), 3);
    EXPECT_EQ(highest, 2);

    // Corners given in any order; cells clipped to the grid.
    MotionGrid_AddRectangle(a, 139, 69, 0, 0);
    std::vector<int32_t> row0, row2;
    for (int c = 0; c < 5; ++c) {
        row0.push_back(MotionGrid_GetCell(a, c, 0));
        row2.push_back(MotionGrid_GetCell(a, c, 2));
    }
    EXPECT_EQ(row0, (std::vector<int32_t>{-1, -1, 0, 0, 0}));
    EXPECT_EQ(row2, (std::vector<int32_t>{0, 0, 0, 0, 0}));
    MotionGrid_ClearRectangle(a, 100, 50, 100, 50);
    EXPECT_EQ(MotionGrid_GetCell(a, 0, 0), 0);
    EXPECT_EQ(MotionGrid_GetCell(a, 1, 1), -1);
    MotionGrid_ClearAll(a);
    EXPECT_EQ(MotionGrid_GetCell(a, 1, 1), 0);
    EXPECT_EQ(MotionGrid_GetCell(a, 5, 0), -1);  // outside
    EXPECT_EQ(MotionGrid_GetCell(9, 0, 0), -1);  // no grid
    MotionGrid_AddCell(a, -1, 0);                // outside: nothing
    MotionGrid_AddCell(9, 0, 0);                 // no grid: nothing
}

TEST_F(MotionGrids, InstanceBoxesBlockTheCellsTheyCover) {
    const int32_t grid = MotionGrid_Create(0, 0, 6, 6, 10, 10);
    CInstance inst(0, 0, 1, 0, false);
    inst.instFlags &= ~InstanceFlags::BBoxDirty;
    // A box whose right and bottom edges lie exactly on cell borders does not take the next cells.
    inst.bboxLeft = 12;
    inst.bboxTop = 5;
    inst.bboxRight = 30;
    inst.bboxBottom = 20;
    MotionGrid_AddInstance(grid, &inst, false);
    std::vector<std::pair<int, int>> blocked;
    for (int c = 0; c < 6; ++c)
        for (int r = 0; r < 6; ++r)
            if (MotionGrid_GetCell(grid, c, r) == -1) blocked.push_back({c, r});
    EXPECT_EQ(blocked, (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}, {2, 0}, {2, 1}}));
    // A box far outside blocks nothing and reads nothing outside the cells.
    MotionGrid_ClearAll(grid);
    inst.bboxLeft = -1e30f;
    inst.bboxRight = -1e29f;
    MotionGrid_AddInstance(grid, &inst, true);
    EXPECT_TRUE(OnlyFreeOrBlocked(grid));
    EXPECT_EQ(MotionGrid_GetCell(grid, 0, 0), 0);
}

TEST_F(MotionGrids, SizesThatCannotBeMadeAreRefused) {
    struct Case {
        int32_t columns, rows, cw, ch;
        const char* message;
    };
    for (const Case& c :
         {Case{0, 5, 8, 8,
               "mp_grid_create :: the grid needs at least one cell and cells of at least 1 x 1 (got 0 x 5 "
               "cells of 8 x 8)"},
          Case{5, 5, 0, 8,
               "mp_grid_create :: the grid needs at least one cell and cells of at least 1 x 1 (got 5 x 5 "
               "cells of 0 x 8)"},
          Case{-3, -3, 8, 8,
               "mp_grid_create :: the grid needs at least one cell and cells of at least 1 x 1 (got -3 "
               "x -3 cells of 8 x 8)"},
          Case{100000, 100000, 8, 8,
               "mp_grid_create :: 100000 x 100000 cells is over the limit of 67108864 cells"}}) {
        EXPECT_EQ(errors.MessageOf([&] { MotionGrid_Create(0, 0, c.columns, c.rows, c.cw, c.ch); }),
                  c.message);
    }
    EXPECT_EQ(MotionGrid_Count(nullptr, nullptr), 0);
}

}  // namespace test_world_mp_grid
