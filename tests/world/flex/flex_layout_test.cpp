// Flex-panel nodes laid out by the flexbox rules: a table of small trees whose child rectangles were
// worked out by hand (row, column, wrap, grow, shrink, gap, absolute position, percent sizes), and
// the node table's ids and subtree deletion.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "runner/world/flex/flex_node.h"

namespace test_world_flex_layout {

namespace {

struct Rect {
    float left, top, width, height;
};

class FlexLayouts : public ::testing::Test {
  protected:
    void TearDown() override { FlexPanel_FreeAll(); }
    // A root of the given size with `count` children, styled by `style`, laid out left to right.
    static std::vector<Rect> Layout(float width, float height, int count,
                                    const std::function<void(YGNodeRef, std::vector<YGNodeRef>&)>& style) {
        YGNodeRef root = FlexPanel_NewNode();
        YGNodeStyleSetWidth(root, width);
        YGNodeStyleSetHeight(root, height);
        std::vector<YGNodeRef> children;
        for (int i = 0; i < count; ++i) {
            children.push_back(FlexPanel_NewNode());
            YGNodeInsertChild(root, children.back(), static_cast<size_t>(i));
        }
        style(root, children);
        YGNodeCalculateLayout(root, YGUndefined, YGUndefined, YGDirectionLTR);
        std::vector<Rect> out;
        for (YGNodeRef c : children)
            out.push_back({YGNodeLayoutGetLeft(c), YGNodeLayoutGetTop(c), YGNodeLayoutGetWidth(c),
                           YGNodeLayoutGetHeight(c)});
        return out;
    }
};

}  // namespace

TEST_F(FlexLayouts, LayoutsWorkedOutByHand) {
    struct Case {
        const char* what;
        float width, height;
        int count;
        std::function<void(YGNodeRef, std::vector<YGNodeRef>&)> style;
        std::vector<Rect> expected;
    };
    const std::vector<Case> cases = {
        {"row: widths side by side, heights stretched",
         300,
         100,
         2,
         [](YGNodeRef root, std::vector<YGNodeRef>& c) {
             YGNodeStyleSetFlexDirection(root, YGFlexDirectionRow);
             YGNodeStyleSetWidth(c[0], 50);
             YGNodeStyleSetWidth(c[1], 100);
         },
         {{0, 0, 50, 100}, {50, 0, 100, 100}}},
        {"column: stacked, widths stretched",
         200,
         300,
         2,
         [](YGNodeRef, std::vector<YGNodeRef>& c) {
             YGNodeStyleSetHeight(c[0], 50);
             YGNodeStyleSetHeight(c[1], 70);
         },
         {{0, 0, 200, 50}, {0, 50, 200, 70}}},
        {"wrap: the third child starts a new line",
         100,
         100,
         3,
         [](YGNodeRef root, std::vector<YGNodeRef>& c) {
             YGNodeStyleSetFlexDirection(root, YGFlexDirectionRow);
             YGNodeStyleSetFlexWrap(root, YGWrapWrap);
             for (YGNodeRef n : c) {
                 YGNodeStyleSetWidth(n, 40);
                 YGNodeStyleSetHeight(n, 20);
             }
         },
         {{0, 0, 40, 20}, {40, 0, 40, 20}, {0, 20, 40, 20}}},
        {"grow: free space shared 1 : 2",
         400,
         50,
         3,
         [](YGNodeRef root, std::vector<YGNodeRef>& c) {
             YGNodeStyleSetFlexDirection(root, YGFlexDirectionRow);
             YGNodeStyleSetWidth(c[0], 100);
             YGNodeStyleSetFlexGrow(c[1], 1);
             YGNodeStyleSetFlexGrow(c[2], 2);
         },
         {{0, 0, 100, 50}, {100, 0, 100, 50}, {200, 0, 200, 50}}},
        {"shrink: overflow taken by shrink times basis",
         100,
         50,
         2,
         [](YGNodeRef root, std::vector<YGNodeRef>& c) {
             YGNodeStyleSetFlexDirection(root, YGFlexDirectionRow);
             YGNodeStyleSetWidth(c[0], 60);
             YGNodeStyleSetWidth(c[1], 60);
             YGNodeStyleSetFlexShrink(c[0], 1);
             YGNodeStyleSetFlexShrink(c[1], 3);
         },
         {{0, 0, 55, 50}, {55, 0, 45, 50}}},
        {"gap between columns",
         300,
         50,
         3,
         [](YGNodeRef root, std::vector<YGNodeRef>& c) {
             YGNodeStyleSetFlexDirection(root, YGFlexDirectionRow);
             YGNodeStyleSetGap(root, YGGutterColumn, 10);
             for (YGNodeRef n : c) YGNodeStyleSetWidth(n, 50);
         },
         {{0, 0, 50, 50}, {60, 0, 50, 50}, {120, 0, 50, 50}}},
        {"absolute child placed by its insets, out of the flow",
         200,
         200,
         2,
         [](YGNodeRef, std::vector<YGNodeRef>& c) {
             YGNodeStyleSetPositionType(c[0], YGPositionTypeAbsolute);
             YGNodeStyleSetPosition(c[0], YGEdgeLeft, 30);
             YGNodeStyleSetPosition(c[0], YGEdgeTop, 40);
             YGNodeStyleSetWidth(c[0], 50);
             YGNodeStyleSetHeight(c[0], 60);
             YGNodeStyleSetWidth(c[1], 20);
             YGNodeStyleSetHeight(c[1], 20);
         },
         {{30, 40, 50, 60}, {0, 0, 20, 20}}},
        {"percent sizes of the parent",
         400,
         200,
         2,
         [](YGNodeRef root, std::vector<YGNodeRef>& c) {
             YGNodeStyleSetFlexDirection(root, YGFlexDirectionRow);
             YGNodeStyleSetAlignItems(root, YGAlignFlexStart);
             YGNodeStyleSetWidthPercent(c[0], 25);
             YGNodeStyleSetHeightPercent(c[0], 50);
             YGNodeStyleSetWidthPercent(c[1], 50);
             YGNodeStyleSetHeight(c[1], 10);
         },
         {{0, 0, 100, 100}, {100, 0, 200, 10}}},
        {"padding and margin move the content",
         100,
         100,
         1,
         [](YGNodeRef root, std::vector<YGNodeRef>& c) {
             YGNodeStyleSetPadding(root, YGEdgeAll, 10);
             YGNodeStyleSetMargin(c[0], YGEdgeLeft, 5);
             YGNodeStyleSetHeight(c[0], 20);
         },
         {{15, 10, 75, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Rect> got = Layout(c.width, c.height, c.count, c.style);
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(got[i].left, c.expected[i].left);
            EXPECT_FLOAT_EQ(got[i].top, c.expected[i].top);
            EXPECT_FLOAT_EQ(got[i].width, c.expected[i].width);
            EXPECT_FLOAT_EQ(got[i].height, c.expected[i].height);
        }
    }
}

TEST_F(FlexLayouts, IdsGrowAndSubtreesLeaveTheTable) {
    YGNodeRef a = FlexPanel_NewNode();
    YGNodeRef b = FlexPanel_NewNode();
    YGNodeRef c = FlexPanel_NewNode();
    YGNodeInsertChild(a, b, 0);
    YGNodeInsertChild(b, c, 0);
    FlexPanel_Info(c)->SetName("leaf");
    EXPECT_EQ(FlexPanel_FindNode(a, "leaf", 0), c);
    EXPECT_EQ(FlexPanel_FindNode(a, nullptr, FlexPanel_Info(c)->nameId), c);
    EXPECT_EQ(FlexPanel_FindNode(a, "Leaf", 0), nullptr);
    EXPECT_TRUE(FlexPanel_IsWithin(c, a));
    EXPECT_FALSE(FlexPanel_IsWithin(a, c));
    FlexPanel_DeleteNode(b, true);
    EXPECT_EQ(FlexPanel_GetNode(1), nullptr);
    EXPECT_EQ(FlexPanel_GetNode(2), nullptr);
    EXPECT_EQ(YGNodeGetChildCount(a), 0u);
    YGNodeRef d = FlexPanel_NewNode();
    EXPECT_EQ(FlexPanel_Info(d)->id, 3);  // ids are never reused
    EXPECT_EQ(FlexPanel_NextId(), 4);
}

}  // namespace test_world_flex_layout
