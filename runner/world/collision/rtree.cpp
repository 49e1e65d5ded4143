#include "runner/world/collision/rtree.h"

#include <algorithm>
#include <cstring>

namespace {

float Area(const RTreeRect& r) {
    return (r.maxX - r.minX) * (r.maxY - r.minY);
}

RTreeRect Combine(const RTreeRect& a, const RTreeRect& b) {
    return {std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX),
            std::max(a.maxY, b.maxY)};
}

bool Meets(const RTreeRect& a, const RTreeRect& b) {
    return !(a.minX > b.maxX || a.maxX < b.minX || a.minY > b.maxY || a.maxY < b.minY);
}

}  // namespace

// ---- node pool -----------------------------------------------------------------------------

RTreeNodePool::RTreeNodePool(int32_t nodesPerBlock)
    : nodesPerBlock_(std::max(nodesPerBlock, 1)), usedInNewest_(nodesPerBlock_) {}

RTreeNodePool::~RTreeNodePool() {
    for (RTreeNode* block : blocks_) delete[] block;
}

RTreeNode* RTreeNodePool::Allocate() {
    RTreeNode* node;
    if (!free_.empty()) {
        node = free_.back();
        free_.pop_back();
    } else {
        if (usedInNewest_ == nodesPerBlock_) {
            // Not cleared here: each node is cleared as it is handed out, and a block's pages are
            // touched only as far as nodes are used.
            blocks_.push_back(new RTreeNode[static_cast<size_t>(nodesPerBlock_)]);
            usedInNewest_ = 0;
        }
        node = &blocks_.back()[usedInNewest_++];
    }
    std::memset(static_cast<void*>(node), 0, sizeof(RTreeNode));
    node->level = -1;
    return node;
}

void RTreeNodePool::Release(RTreeNode* node) {
    free_.push_back(node);
}

// ---- segment test --------------------------------------------------------------------------

bool Collision_SegmentTouchesBox(float x0, float y0, float dx, float dy, const RTreeRect& box) {
    if (x0 >= box.maxX + 1.0f || x0 + dx < box.minX) return false;
    const float y1 = y0 + dy;
    if (std::min(y0, y1) >= box.maxY + 1.0f || box.minY > std::max(y0, y1)) return false;
    float startY = y0, endY = y1;
    if (dx > 0.0f) {
        if (x0 < box.minX) startY = y0 + (box.minX - x0) * (y1 - y0) / dx;
        const float endX = x0 + dx;
        if (box.maxX < endX) {
            const float span = endX - std::max(box.minX, x0);
            if (span != 0.0f) endY = y1 + (box.maxX - endX) * (y1 - startY) / span;
        }
    }
    if (startY < box.minY && endY < box.minY) return false;
    return !(startY >= box.maxY + 1.0f && endY >= box.maxY + 1.0f);
}

// ---- tree ----------------------------------------------------------------------------------

RTree::RTree(int32_t nodesPerBlock) : pool_(nodesPerBlock) {
    root_ = pool_.Allocate();
    root_->level = 0;
}

RTree::~RTree() = default;  // the pool frees every block

RTreeRect RTree::NodeCover(const RTreeNode* node) const {
    RTreeRect r = node->branch[0].rect;
    for (int32_t i = 1; i < node->count; ++i) r = Combine(r, node->branch[i].rect);
    return r;
}

void RTree::Insert(const RTreeRect& rect, CInstance* inst) {
    InsertBranch(RTreeBranch{rect, nullptr, inst}, 0);
}

void RTree::InsertBranch(const RTreeBranch& b, int32_t level) {
    RTreeNode* split = nullptr;
    if (!InsertAt(b, root_, &split, level)) return;
    // The root split: a new root one level higher.
    RTreeNode* root = pool_.Allocate();
    root->level = root_->level + 1;
    root->count = 2;
    root->branch[0] = RTreeBranch{NodeCover(root_), root_, nullptr};
    root->branch[1] = RTreeBranch{NodeCover(split), split, nullptr};
    root_ = root;
}

bool RTree::InsertAt(const RTreeBranch& b, RTreeNode* node, RTreeNode** split, int32_t level) {
    if (node->level == level) return AddBranch(b, node, split);
    // The branch that needs the least enlargement; ties to the smaller, then the earlier one.
    int32_t best = 0;
    float bestIncrease = 0, bestArea = 0;
    for (int32_t i = 0; i < node->count; ++i) {
        const float area = Area(node->branch[i].rect);
        const float increase = Area(Combine(b.rect, node->branch[i].rect)) - area;
        if (i == 0 || increase < bestIncrease || (increase == bestIncrease && area < bestArea)) {
            best = i;
            bestIncrease = increase;
            bestArea = area;
        }
    }
    RTreeBranch& chosen = node->branch[best];
    RTreeNode* childSplit = nullptr;
    if (!InsertAt(b, chosen.child, &childSplit, level)) {
        chosen.rect = Combine(b.rect, chosen.rect);
        return false;
    }
    chosen.rect = NodeCover(chosen.child);
    return AddBranch(RTreeBranch{NodeCover(childSplit), childSplit, nullptr}, node, split);
}

bool RTree::AddBranch(const RTreeBranch& b, RTreeNode* node, RTreeNode** split) {
    if (node->count < kRTreeMaxBranches) {
        node->branch[node->count++] = b;
        return false;
    }
    Split(node, b, split);
    return true;
}

void RTree::Split(RTreeNode* node, const RTreeBranch& extra, RTreeNode** split) {
    constexpr int32_t kTotal = kRTreeMaxBranches + 1;
    RTreeBranch buf[kTotal];
    for (int32_t i = 0; i < kRTreeMaxBranches; ++i) buf[i] = node->branch[i];
    buf[kRTreeMaxBranches] = extra;
    RTreeRect all = buf[0].rect;
    for (int32_t i = 1; i < kTotal; ++i) all = Combine(all, buf[i].rect);

    // Seeds: the pair that wastes the most area together.
    int32_t seed0 = 0, seed1 = 1;
    float worst = -Area(all) - 1.0f;
    bool first = true;
    for (int32_t i = 0; i < kTotal - 1; ++i)
        for (int32_t j = i + 1; j < kTotal; ++j) {
            const float waste =
                Area(Combine(buf[i].rect, buf[j].rect)) - Area(buf[i].rect) - Area(buf[j].rect);
            if (waste > worst || (first && waste == worst)) {
                worst = waste;
                seed0 = i;
                seed1 = j;
            }
            first = false;
        }

    int32_t group[kTotal];
    std::fill(group, group + kTotal, -1);
    int32_t members[2] = {0, 0};
    RTreeRect cover[2];
    auto place = [&](int32_t i, int32_t g) {
        group[i] = g;
        cover[g] = members[g] == 0 ? buf[i].rect : Combine(cover[g], buf[i].rect);
        ++members[g];
    };
    place(seed0, 0);
    place(seed1, 1);
    constexpr int32_t kFull = kTotal - kRTreeMinBranches;
    while (members[0] + members[1] < kTotal && members[0] < kFull && members[1] < kFull) {
        int32_t chosen = -1, chosenGroup = 0;
        float biggest = -1.0f;
        for (int32_t i = 0; i < kTotal; ++i) {
            if (group[i] >= 0) continue;
            const float g0 = Area(Combine(buf[i].rect, cover[0])) - Area(cover[0]);
            const float g1 = Area(Combine(buf[i].rect, cover[1])) - Area(cover[1]);
            float diff = g1 - g0;
            int32_t prefer = 0;
            if (diff < 0) {
                diff = -diff;
                prefer = 1;
            }
            if (diff > biggest || (diff == biggest && members[prefer] < members[chosenGroup])) {
                biggest = diff;
                chosen = i;
                chosenGroup = prefer;
            }
        }
        place(chosen, chosenGroup);
    }
    if (members[0] + members[1] < kTotal) {
        const int32_t rest = members[0] >= kFull ? 1 : 0;
        for (int32_t i = 0; i < kTotal; ++i)
            if (group[i] < 0) place(i, rest);
    }

    RTreeNode* other = pool_.Allocate();
    other->level = node->level;
    node->count = 0;
    for (int32_t i = 0; i < kTotal; ++i) {
        RTreeNode* target = group[i] == 0 ? node : other;
        target->branch[target->count++] = buf[i];
    }
    *split = other;
}

bool RTree::Remove(const RTreeRect& rect, CInstance* inst) {
    std::vector<RTreeNode*> reinsert;
    if (RemoveFrom(rect, inst, root_, &reinsert)) return true;
    for (RTreeNode* node : reinsert) {
        for (int32_t i = 0; i < node->count; ++i) InsertBranch(node->branch[i], node->level);
        pool_.Release(node);
    }
    if (root_->count == 1 && !root_->IsLeaf()) {
        RTreeNode* child = root_->branch[0].child;
        pool_.Release(root_);
        root_ = child;
    }
    return false;
}

bool RTree::RemoveFrom(const RTreeRect& rect, CInstance* inst, RTreeNode* node,
                       std::vector<RTreeNode*>* reinsert) {
    auto disconnect = [node](int32_t i) { node->branch[i] = node->branch[--node->count]; };
    if (node->IsLeaf()) {
        for (int32_t i = 0; i < node->count; ++i)
            if (node->branch[i].data == inst) {
                disconnect(i);
                return false;
            }
        return true;
    }
    for (int32_t i = 0; i < node->count; ++i) {
        if (!Meets(rect, node->branch[i].rect)) continue;
        RTreeNode* child = node->branch[i].child;
        if (RemoveFrom(rect, inst, child, reinsert)) continue;
        if (child->count >= kRTreeMinBranches) {
            node->branch[i].rect = NodeCover(child);
        } else {
            reinsert->push_back(child);
            disconnect(i);
        }
        return false;
    }
    return true;
}

template <typename Test>
bool RTree::Walk(RTreeNode* node, const Test& test, RTreeVisitor visitor, void* context, int32_t* found) {
    for (int32_t i = 0; i < node->count; ++i) {
        const RTreeBranch& b = node->branch[i];
        if (!test(b.rect)) continue;
        if (node->IsLeaf()) {
            ++*found;
            if (visitor && !visitor(b.data, context)) return false;
        } else if (!Walk(b.child, test, visitor, context, found)) {
            return false;
        }
    }
    return true;
}

int32_t RTree::Search(const RTreeRect& rect, RTreeVisitor visitor, void* context) {
    int32_t found = 0;
    searching = true;
    Walk(
        root_, [&rect](const RTreeRect& r) { return Meets(rect, r); }, visitor, context, &found);
    searching = false;
    return found;
}

int32_t RTree::SearchSegment(float x0, float y0, float dx, float dy, RTreeVisitor visitor, void* context) {
    int32_t found = 0;
    searching = true;
    Walk(
        root_, [&](const RTreeRect& r) { return Collision_SegmentTouchesBox(x0, y0, dx, dy, r); }, visitor,
        context, &found);
    searching = false;
    return found;
}
