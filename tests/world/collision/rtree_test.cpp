// The collision tree: splits, removal with re-insertion, and searches checked against a plain scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "runner/world/collision/rtree.h"

namespace test_world_rtree {

namespace {

// The tree never reads its entries, so small integers stand for instances.
CInstance* Entry(int32_t i) {
    return reinterpret_cast<CInstance*>(static_cast<uintptr_t>(i + 1) * 16);
}

std::set<CInstance*>* g_seen;
bool Collect(CInstance* inst, void*) {
    g_seen->insert(inst);
    return true;
}

std::set<CInstance*> Found(RTree& tree, const RTreeRect& r) {
    std::set<CInstance*> seen;
    g_seen = &seen;
    const int32_t count = tree.Search(r, Collect, nullptr);
    EXPECT_EQ(count, static_cast<int32_t>(seen.size()));
    return seen;
}

bool Meets(const RTreeRect& a, const RTreeRect& b) {
    return !(a.minX > b.maxX || a.maxX < b.minX || a.minY > b.maxY || a.maxY < b.minY);
}

void CheckNode(const RTree& tree, const RTreeNode* node, bool root, int32_t* entries) {
    if (!root) {
        EXPECT_GE(node->count, kRTreeMinBranches);
    }
    EXPECT_LE(node->count, kRTreeMaxBranches);
    for (int32_t i = 0; i < node->count; ++i) {
        if (node->IsLeaf()) {
            ++*entries;
            continue;
        }
        const RTreeNode* child = node->branch[i].child;
        EXPECT_EQ(child->level, node->level - 1);
        const RTreeRect cover = tree.NodeCover(child);
        const RTreeRect& r = node->branch[i].rect;
        EXPECT_TRUE(r.minX <= cover.minX && r.minY <= cover.minY && r.maxX >= cover.maxX &&
                    r.maxY >= cover.maxY);
        CheckNode(tree, child, false, entries);
    }
}

TEST(RTreeTest, SeventhEntrySplitsTheLeafUnderANewRoot) {
    RTree tree;
    for (int32_t i = 0; i < 7; ++i) {
        const float x = static_cast<float>(i * 10);
        tree.Insert({x, 0, x + 5, 5}, Entry(i));
    }
    ASSERT_EQ(tree.Root()->level, 1);
    ASSERT_EQ(tree.Root()->count, 2);
    int32_t entries = 0;
    CheckNode(tree, tree.Root(), true, &entries);
    EXPECT_EQ(entries, 7);
    // Removing down to one leaf's worth collapses the root back into a leaf.
    for (int32_t i = 0; i < 5; ++i) {
        const float x = static_cast<float>(i * 10);
        EXPECT_FALSE(tree.Remove({x, 0, x + 5, 5}, Entry(i)));
    }
    EXPECT_EQ(tree.Root()->level, 0);
    EXPECT_EQ(tree.Root()->count, 2);
    EXPECT_TRUE(tree.Remove({60, 0, 65, 5}, Entry(0)));  // gone already
}

TEST(RTreeTest, EdgesMeetAndAStaleRectangleFallsBackToTheWholeTree) {
    RTree tree;
    tree.Insert({0, 0, 10, 10}, Entry(0));
    EXPECT_EQ(Found(tree, {10, 10, 20, 20}).size(), 1u);
    EXPECT_EQ(Found(tree, {10.01f, 0, 20, 20}).size(), 0u);
    EXPECT_EQ(tree.Search({-5, -5, 0, 0}, nullptr, nullptr), 1);
    for (int32_t i = 1; i < 40; ++i) {
        const float x = static_cast<float>(i * 20);
        tree.Insert({x, 0, x + 10, 10}, Entry(i));
    }
    ASSERT_GT(tree.Root()->level, 0);
    // The instance moved without its entry: not under the new box, found under the root's cover.
    EXPECT_TRUE(tree.Remove({5000, 5000, 5010, 5010}, Entry(0)));
    EXPECT_FALSE(tree.Remove(tree.NodeCover(tree.Root()), Entry(0)));
    EXPECT_EQ(Found(tree, {-100, -100, 5, 100}).size(), 0u);
    EXPECT_EQ(Found(tree, {-100, -100, 10000, 100}).size(), 39u);
}

TEST(RTreeTest, SearchesAgreeWithAPlainScanThroughInsertsAndRemovals) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(0, 1000), size(0, 40);
    RTree tree;
    std::vector<RTreeRect> rects(600);
    std::vector<bool> alive(rects.size(), true);
    for (size_t i = 0; i < rects.size(); ++i) {
        const float x = pos(rng), y = pos(rng);
        rects[i] = {x, y, x + size(rng), y + size(rng)};
        tree.Insert(rects[i], Entry(static_cast<int32_t>(i)));
    }
    for (size_t i = 0; i < rects.size(); i += 3) {
        EXPECT_FALSE(tree.Remove(rects[i], Entry(static_cast<int32_t>(i))));
        alive[i] = false;
    }
    int32_t entries = 0;
    CheckNode(tree, tree.Root(), true, &entries);
    EXPECT_EQ(entries, 400);
    for (int32_t q = 0; q < 200; ++q) {
        const float x = pos(rng), y = pos(rng);
        const RTreeRect query{x, y, x + size(rng) * 3, y + size(rng) * 3};
        std::set<CInstance*> expected;
        for (size_t i = 0; i < rects.size(); ++i)
            if (alive[i] && Meets(query, rects[i])) expected.insert(Entry(static_cast<int32_t>(i)));
        ASSERT_EQ(Found(tree, query), expected) << "query " << q;

        // Segments: the walk finds exactly the entries the branch test accepts.
        float x0 = pos(rng), y0 = pos(rng), x1 = pos(rng), y1 = pos(rng);
        if (x1 < x0) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        std::set<CInstance*> onSegment, seen;
        for (size_t i = 0; i < rects.size(); ++i)
            if (alive[i] && Collision_SegmentTouchesBox(x0, y0, x1 - x0, y1 - y0, rects[i]))
                onSegment.insert(Entry(static_cast<int32_t>(i)));
        g_seen = &seen;
        tree.SearchSegment(x0, y0, x1 - x0, y1 - y0, Collect, nullptr);
        ASSERT_EQ(seen, onSegment) << "segment " << q;
    }
}

TEST(RTreeTest, AVisitorAnsweringFalseEndsTheSearch) {
    RTree tree;
    for (int32_t i = 0; i < 50; ++i) tree.Insert({0, 0, 1, 1}, Entry(i));
    static int32_t visits;
    visits = 0;
    tree.Search(
        {0, 0, 1, 1},
        [](CInstance*, void*) {
            ++visits;
            return visits < 3;
        },
        nullptr);
    EXPECT_EQ(visits, 3);
    EXPECT_FALSE(tree.searching);
}

TEST(RTreeTest, SegmentBoxTestWidensRightAndBottomByOne) {
    const RTreeRect box{10, 10, 20, 20};
    EXPECT_TRUE(Collision_SegmentTouchesBox(0, 15, 30, 0, box));
    EXPECT_TRUE(Collision_SegmentTouchesBox(20.5f, 0, 0, 30, box));  // inside the widened column
    EXPECT_FALSE(Collision_SegmentTouchesBox(21, 0, 0, 30, box));
    EXPECT_FALSE(Collision_SegmentTouchesBox(0, 0, 30, 5, box));    // passes above
    EXPECT_TRUE(Collision_SegmentTouchesBox(0, 0, 30, 30, box));    // the diagonal
    EXPECT_FALSE(Collision_SegmentTouchesBox(0, 30, 9, -30, box));  // ends left of the box
}

}  // namespace

}  // namespace test_world_rtree
