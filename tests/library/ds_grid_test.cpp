#include "runner/library/ds/ds_grid.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runner/core/error/console.h"
#include "runner/shell/platform/random.h"
#include "tests/core/value/value_fixture.h"
#include "tests/core/console_lines.h"

namespace test_library_ds_grid {

namespace {

using Cells = std::set<std::pair<int, int>>;

class DsGrids : public ValueTest {
  protected:
    void SetUp() override { ValueTest::SetUp(); }
    void TearDown() override {
        DS_FreeAll();
        DS_SetPrecision(0.00000001);
        ValueTest::TearDown();
    }
    // The cells of the grid that hold `mark`.
    static Cells Holding(CDS_Grid& g, double mark) {
        Cells found;
        for (int x = 0; x < g.width; ++x)
            for (int y = 0; y < g.height; ++y)
                if (g.Cell(x, y)->kind == VALUE_REAL && g.Cell(x, y)->real == mark) found.insert({x, y});
        return found;
    }
    // A one-row grid of strings, one per letter.
    static void FillRow(CDS_Grid& g, const char* letters) {
        for (int x = 0; letters[x]; ++x) {
            const char text[2] = {letters[x], 0};
            RValue s = Str(text);
            g.Store(g.Cell(x, 0), &s);
            FreeValueIfCounted(&s);
        }
    }
    static std::string Row(CDS_Grid& g, int y = 0) {
        std::string row;
        for (int x = 0; x < g.width; ++x) row += Text(*g.Cell(x, y));
        return row;
    }
    ConsoleCapture console_;
};

TEST_F(DsGrids, DisksHoldTheCellsWithinTheRadius) {
    const double nan = std::nan("");
    struct Case {
        double x, y, r;
        Cells expected;
    } cases[] = {
        {2.5, 2.5, 0, {}},
        {2, 2, 0, {{2, 2}}},
        {2, 2, 1, {{1, 2}, {2, 1}, {2, 2}, {2, 3}, {3, 2}}},
        {2, 2, 1.5, {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2}, {3, 3}}},
        {1.5, 0, 0.5, {{1, 0}, {2, 0}}},
        {-1, -1, 1.5, {{0, 0}}},
        {nan, 2, 3, {}},
        {2, 2, -1, {}},
    };
    for (const Case& c : cases) {
        CDS_Grid g(5, 5);
        RValue one = Real(1);
        g.OpDisk(DSGRID_SET, c.x, c.y, c.r, &one);
        EXPECT_EQ(Holding(g, 1), c.expected) << c.x << "," << c.y << " r " << c.r;
    }
    CDS_Grid g(5, 5);
    RValue one = Real(1);
    g.OpDisk(DSGRID_SET, 2, 2, 1e300, &one);
    EXPECT_EQ(Holding(g, 1).size(), 25u) << "a huge radius is clipped to the grid";
}

TEST_F(DsGrids, RegionsAreClippedToTheGrid) {
    struct Case {
        int x1, y1, x2, y2;
        size_t cells;
        int loX, loY, hiX, hiY;
    } cases[] = {
        {5, 5, -3, 1, 12, 0, 1, 3, 3},
        {1, 1, 1, 1, 1, 1, 1, 1, 1},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 16, 0, 0, 3, 3},
        {-10, -10, -1, -1, 0, 0, 0, 0, 0},
        {4, 0, 9, 3, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CDS_Grid g(4, 4);
        RValue one = Real(1);
        g.OpRegion(DSGRID_SET, c.x1, c.y1, c.x2, c.y2, &one);
        const Cells got = Holding(g, 1);
        ASSERT_EQ(got.size(), c.cells) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        if (c.cells) {
            EXPECT_EQ(*got.begin(), std::make_pair(c.loX, c.loY));
            EXPECT_EQ(*got.rbegin(), std::make_pair(c.hiX, c.hiY));
        }
    }
}

TEST_F(DsGrids, CombiningFollowsTheKindsOfCellAndValue) {
    const std::string longText(3000, 'x');
    struct Case {
        RValue cell;
        int op;
        RValue value;
        std::string expected;
    } cases[] = {
        {Str("a"), DSGRID_ADD, Str("b"), "ab"},
        {Str("a"), DSGRID_ADD, Real(2), "2"},
        {Real(2), DSGRID_ADD, Str("a"), "a"},
        {Str("a"), DSGRID_MULTIPLY, Real(2), "a"},
        {Real(3), DSGRID_MULTIPLY, Str("2"), "3"},
        {Real(3), DSGRID_ADD, Real(4), "7"},
        {Real(3), DSGRID_MULTIPLY, Real(4), "12"},
        {Of(VALUE_INT32, 1), DSGRID_ADD, Real(4), "5"},
        {Str(longText.c_str()), DSGRID_ADD, Str(longText.c_str()), longText + longText},
    };
    for (Case& c : cases) {
        CDS_Grid g(1, 1);
        g.Store(g.Cell(0, 0), &c.cell);
        g.CellOp(c.op, g.Cell(0, 0), &c.value);
        EXPECT_EQ(Text(*g.Cell(0, 0)), c.expected) << Text(c.cell) << " op " << c.op << " " << Text(c.value);
        FreeValueIfCounted(&c.cell);
        FreeValueIfCounted(&c.value);
    }
}

TEST_F(DsGrids, BlocksMoveWithinOneGridWithoutOverwritingTheirSource) {
    struct Case {
        int x1, x2, xpos, ypos;
        const char* expected;
    } cases[] = {
        {0, 2, 1, 0, "AABC"},       {1, 3, 0, 0, "BCDD"},       {2, 0, -1, 0, "BCCD"}, {0, 3, 3, 0, "ABCA"},
        {0, 3, INT_MAX, 0, "ABCD"}, {0, 3, INT_MIN, 0, "ABCD"}, {0, 3, 0, 1, "ABCD"},  {0, 3, 0, -1, "ABCD"},
    };
    for (const Case& c : cases) {
        CDS_Grid g(4, 1);
        FillRow(g, "ABCD");
        g.OpGridRegion(DSGRID_SET, &g, c.x1, 0, c.x2, 0, c.xpos, c.ypos);
        EXPECT_EQ(Row(g), c.expected) << c.x1 << "-" << c.x2 << " to " << c.xpos << "," << c.ypos;
    }
    // From another grid, combined: the source stays as it was.
    CDS_Grid source(2, 2), target(3, 3);
    RValue five = Real(5), two = Real(2);
    source.Clear(&five);
    target.Clear(&two);
    target.OpGridRegion(DSGRID_MULTIPLY, &source, 0, 0, 1, 1, 2, 2);
    EXPECT_EQ(Holding(target, 10), (Cells{{2, 2}}));
    EXPECT_EQ(Holding(source, 5).size(), 4u);
}

TEST_F(DsGrids, ExtremesSumsAndMeansReadTheRightCells) {
    CDS_Grid g(3, 1);
    RValue cells[] = {Real(1), Str("10"), Real(5)};
    for (int x = 0; x < 3; ++x) g.Store(g.Cell(x, 0), &cells[x]);
    RValue out = Unset();
    g.GetExtreme(&out, true, 0, 0, 2, 0, "ds_grid_get_max");
    EXPECT_EQ(Text(out), "10") << "a copy of the string cell";
    ASSERT_EQ(console_.lines.size(), 1u);
    EXPECT_EQ(console_.lines[0],
              "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n");
    g.GetExtreme(&out, false, 0, 0, 2, 0, "ds_grid_get_min");
    EXPECT_EQ(Text(out), "1");
    FreeValueIfCounted(&out);

    // The first of equal extremes wins: 5 and 5.000000001 tie under the precision.
    RValue tied[] = {Real(3), Real(5), Real(5.000000001)};
    for (int x = 0; x < 3; ++x) g.Store(g.Cell(x, 0), &tied[x]);
    out = Unset();
    g.GetDiskExtreme(&out, true, 1, 0, 1, "ds_grid_get_disk_max");
    EXPECT_EQ(out.real, 5);
    RValue untouched = Real(-7);
    g.GetExtreme(&untouched, true, 5, 5, 9, 9, "ds_grid_get_max");
    EXPECT_EQ(untouched.real, -7) << "an empty area leaves out as it was";

    RValue mixed[] = {Real(1), Str("3"), Of(VALUE_UNDEFINED)};
    for (int x = 0; x < 3; ++x) g.Store(g.Cell(x, 0), &mixed[x]);
    EXPECT_EQ(g.GetMean(0, 0, 2, 0), 1);
    EXPECT_EQ(g.GetDiskSum(1, 0, 1), 1);
    EXPECT_EQ(g.GetDiskMean(9, 9, 1), 0);
    EXPECT_EQ(g.GetSum(0, 0, 1, 0), 4) << "a numeric string counts";
    EXPECT_TRUE(errors.Raises([&] { g.GetSum(0, 0, 2, 0); })) << "undefined does not convert";
    for (RValue* v : {&cells[1], &mixed[1]}) FreeValueIfCounted(v);
}

TEST_F(DsGrids, SearchesAnswerTheFirstCellInColumnOrder) {
    CDS_Grid g(3, 3);
    RValue seven = Real(7);
    g.Store(g.Cell(2, 0), &seven);
    g.Store(g.Cell(0, 1), &seven);
    int32_t x = -1, y = -1;
    ASSERT_TRUE(g.FindValue(0, 0, 2, 2, &seven, &x, &y));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 1));
    ASSERT_TRUE(g.FindDiskValue(2, 0, 0.5, &seven, &x, &y));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(2, 0));
    RValue eight = Real(8);
    EXPECT_FALSE(g.FindValue(0, 0, 2, 2, &eight, &x, &y));
}

TEST_F(DsGrids, ResizeKeepsTheOverlapInPlace) {
    CDS_Grid g(4, 4);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y) {
            RValue s = Str(std::to_string(x * 10 + y).c_str());
            g.Store(g.Cell(x, y), &s);
            FreeValueIfCounted(&s);
        }
    g.Resize(2, 6);
    ASSERT_EQ(g.width, 2);
    EXPECT_EQ(Text(*g.Cell(1, 3)), "13");
    EXPECT_EQ(Text(*g.Cell(0, 0)), "0");
    EXPECT_EQ(Holding(g, 0), (Cells{{0, 4}, {0, 5}, {1, 4}, {1, 5}}));
    g.Resize(0, 3);
    EXPECT_EQ(g.cells, nullptr);
    EXPECT_EQ(g.height, 3);
    RValue one = Real(1);
    g.OpRegion(DSGRID_SET, 0, 0, 5, 5, &one);
    g.Shuffle();
    g.Sort(0, 1);
    g.Resize(2, 2);
    EXPECT_EQ(Holding(g, 0).size(), 4u);
}

TEST_F(DsGrids, SortReordersWholeRows) {
    CDS_Grid g(2, 4);
    const double keys[] = {3, 1, 4, 2};
    for (int y = 0; y < 4; ++y) {
        RValue k = Real(keys[y]), tag = Real(keys[y] * 100);
        g.Store(g.Cell(0, y), &k);
        g.Store(g.Cell(1, y), &tag);
    }
    g.Sort(2, 1);
    EXPECT_EQ(g.Cell(0, 0)->real, 3) << "a column at the width changes nothing";
    g.Sort(0, -1);
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(g.Cell(0, y)->real, 4 - y);
        EXPECT_EQ(g.Cell(1, y)->real, (4 - y) * 100);
    }
    // Undefined against numbers gives no consistent order; the sort still stays inside the grid.
    CDS_Grid wide(1, 200);
    RValue undefined = Of(VALUE_UNDEFINED);
    for (int y = 0; y < 200; y += 2) wide.Store(wide.Cell(0, y), &undefined);
    wide.Sort(0, 1);
    EXPECT_EQ(Holding(wide, 0).size(), 100u);
}

TEST_F(DsGrids, ShuffleKeepsEveryValue) {
    Random_SetSeed(7);
    CDS_Grid g(5, 4);
    for (int i = 0; i < 20; ++i) {
        RValue v = Real(i);
        g.Store(&g.cells[i], &v);
    }
    g.Shuffle();
    std::multiset<double> seen;
    bool moved = false;
    for (int i = 0; i < 20; ++i) {
        seen.insert(g.cells[i].real);
        moved = moved || g.cells[i].real != i;
    }
    EXPECT_EQ(seen.size(), 20u);
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 19);
    EXPECT_TRUE(moved);
}

TEST_F(DsGrids, SizesAreCountedInSixtyFourBits) {
    struct Case {
        int32_t w, h;
        bool made;
    } cases[] = {
        {0, 0, true},          {3, 0, true},        {-1, 4, false},   {4, -1, false},
        {65536, 65536, false}, {INT_MAX, 2, false}, {100, 100, true},
    };
    for (const Case& c : cases) {
        const int32_t index = DsGrid_New(c.w, c.h);
        EXPECT_EQ(index >= 0, c.made) << c.w << " x " << c.h;
        if (index >= 0) DsGrid_Destroy(index);
    }
    EXPECT_EQ(DsGrid_CellCount(-2, -3), 0) << "two negative sides are no cells";
}

TEST_F(DsGrids, TheProxyComesWithTheFirstCollectableValue) {
    const int32_t index = DsGrid_New(2, 2);
    CDS_Grid* g = DsGridTable().Get(index);
    RValue one = Real(1);
    g->Clear(&one);
    EXPECT_EQ(g->proxy.proxy, nullptr);
    RValue array = NestedArrays(1);
    g->Store(g->Cell(1, 1), &array);
    FreeValueIfCounted(&array);
    EXPECT_NE(g->proxy.proxy, nullptr);
    CDS_Grid copy(1, 1);
    copy.Copy(g);
    EXPECT_NE(copy.proxy.proxy, nullptr);
    EXPECT_EQ(copy.width, 2);
    DsGrid_Destroy(index);
    EXPECT_EQ(DsGridTable().Get(index), nullptr);
}

}  // namespace

}  // namespace test_library_ds_grid
