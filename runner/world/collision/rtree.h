// The collision tree: a two-dimensional R-tree of instance bounding boxes with at most six and at
// least two branches per node, quadratic split on insertion and re-insertion of underfull nodes on
// removal. Nodes come from pooled blocks and return to a free list.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;

struct RTreeRect {
    float minX, minY, maxX, maxY;
};

struct RTreeNode;

struct RTreeBranch {
    RTreeRect rect;
    RTreeNode* child;  // inner nodes
    CInstance* data;   // leaves
};

constexpr int32_t kRTreeMaxBranches = 6;
constexpr int32_t kRTreeMinBranches = 2;

struct RTreeNode {
    int32_t count;
    int32_t level;  // 0 leaf; -1 fresh from the pool
    RTreeBranch branch[kRTreeMaxBranches];
    bool IsLeaf() const { return level == 0; }
};

class RTreeNodePool {
  public:
    explicit RTreeNodePool(int32_t nodesPerBlock);
    ~RTreeNodePool();
    RTreeNodePool(const RTreeNodePool&) = delete;
    RTreeNodePool& operator=(const RTreeNodePool&) = delete;
    RTreeNode* Allocate();
    void Release(RTreeNode* node);

  private:
    int32_t nodesPerBlock_;
    std::vector<RTreeNode*> blocks_;
    int32_t usedInNewest_;
    std::vector<RTreeNode*> free_;
};

// True to go on, false to end the whole search at once.
using RTreeVisitor = bool (*)(CInstance* inst, void* context);

// Whether the segment from (x0, y0) with extent (dx >= 0, dy) touches the box, whose right and
// bottom edges are widened by one pixel.
bool Collision_SegmentTouchesBox(float x0, float y0, float dx, float dy, const RTreeRect& box);

class RTree {
  public:
    explicit RTree(int32_t nodesPerBlock = 1024);
    virtual ~RTree();
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    void Insert(const RTreeRect& rect, CInstance* inst);
    // True when the instance was not found under the rectangle.
    bool Remove(const RTreeRect& rect, CInstance* inst);
    // Leaf entries meeting the rectangle (shared edges meet); a null visitor only counts.
    int32_t Search(const RTreeRect& rect, RTreeVisitor visitor, void* context);
    // Leaf entries whose branches the segment touches (Collision_SegmentTouchesBox).
    int32_t SearchSegment(float x0, float y0, float dx, float dy, RTreeVisitor visitor, void* context);
    RTreeRect NodeCover(const RTreeNode* node) const;

    const RTreeNode* Root() const { return root_; }
    bool searching = false;

  private:
    bool InsertAt(const RTreeBranch& b, RTreeNode* node, RTreeNode** split, int32_t level);
    void InsertBranch(const RTreeBranch& b, int32_t level);
    bool AddBranch(const RTreeBranch& b, RTreeNode* node, RTreeNode** split);
    void Split(RTreeNode* node, const RTreeBranch& b, RTreeNode** split);
    bool RemoveFrom(const RTreeRect& rect, CInstance* inst, RTreeNode* node,
                    std::vector<RTreeNode*>* reinsert);
    template <typename Test>
    bool Walk(RTreeNode* node, const Test& test, RTreeVisitor visitor, void* context, int32_t* found);

    RTreeNodePool pool_;
    RTreeNode* root_;
};
