#include "runner/world/collision/queries.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/gc/object_base.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/registry.h"
#include "runner/objects/object/object.h"
#include "runner/objects/object/object_table.h"
#include "runner/world/builtins/instance_ops.h"
#include "runner/world/collision/geometry.h"
#include "runner/world/collision/trees.h"
#include "runner/world/room.h"

namespace {

constexpr uint32_t kAbsent = InstanceFlags::Absent;

enum class Shape { Point, Ellipse, Line, Rectangle, Instance, PlaceEmpty, PlaceFree };

// One query's state, handed to the tree visitor.
struct Query {
    Shape shape;
    CInstance* self = nullptr;  // the caller when it is an instance
    int32_t target = -3;
    bool precise = false;
    bool notMe = false;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    CollisionHitList* list = nullptr;
    CInstance* found = nullptr;
    bool empty = true;  // the place-empty and place-free answer
};

bool TargetMatches(const CInstance* inst, int32_t target, bool placeVisitor) {
    if (target == -3) return true;
    if (target >= 100000) return inst->id == target;
    if (target < 0) {
        if (DebugConsole)
            DebugConsole->Output(placeVisitor ? "Not sure if this should happen\n"
                                              : "not sure if this should happen\n");
        return false;
    }
    return inst->objectIndex == target || (inst->object && inst->object->InheritsFrom(target));
}

bool Hits(Query& q, CInstance* inst, bool refresh) {
    switch (q.shape) {
        case Shape::Point:
            return Instance_CollidesWithPoint(inst, q.x1, q.y1, q.precise);
        case Shape::Ellipse:
            return Instance_CollidesWithEllipse(inst, q.x1, q.y1, q.x2, q.y2, q.precise);
        case Shape::Line:
            return Instance_CollidesWithLine(inst, q.x1, q.y1, q.x2, q.y2, q.precise);
        case Shape::Rectangle:
            return Instance_CollidesWithRectangle(inst, q.x1, q.y1, q.x2, q.y2, q.precise);
        default:
            return Instance_CollidesWithInstance(inst, q.self, refresh);
    }
}

// Records a hit; false once the query has its answer.
bool Record(Query& q, CInstance* inst) {
    if (q.shape == Shape::PlaceEmpty || q.shape == Shape::PlaceFree) {
        q.empty = false;
        return false;
    }
    if (q.list) {
        q.list->push_back(inst);
        return true;
    }
    q.found = inst;
    return false;
}

bool Visitor(CInstance* inst, void* context) {
    Query& q = *static_cast<Query*>(context);
    const bool place =
        q.shape == Shape::Instance || q.shape == Shape::PlaceEmpty || q.shape == Shape::PlaceFree;
    if (place && Collision_QueryAborted()) return true;
    if (!inst || Self_AsObject(inst)->objectKind != OBJECT_KIND_INSTANCE || (inst->instFlags & kAbsent))
        return true;
    if (q.shape == Shape::PlaceFree) {
        if (inst == q.self || !(inst->instFlags & InstanceFlags::Solid)) return true;
    } else {
        if (place ? inst == q.self : (q.notMe && inst == q.self)) return true;
        if (!TargetMatches(inst, q.target, place)) return true;
    }
    if (!Hits(q, inst, false)) return true;
    return Record(q, inst);
}

// Walks the target's instances in list order, the next link taken before each test.
template <typename Visit>
void WalkTarget(int32_t target, Visit&& visit) {
    CRoom* room = g_RunRoom;
    if (!room) return;
    if (target == -3) {
        for (CInstance* inst = room->active.first; inst;) {
            CInstance* next = inst->roomNext;
            if (!visit(inst)) return;
            inst = next;
        }
    } else if (target >= 100000) {
        if (CInstance* inst = Instance_Find(target)) visit(inst);
    } else if (CObject* object = Object_Get(target)) {
        for (auto* n = object->allInstances.head; n;) {
            auto* next = n->next;
            if (!visit(n->item)) return;
            n = next;
        }
    }
}

// The query without the trees; treeIndex < 0 accepts every tree.
void WalkQuery(Query& q, int32_t treeIndex, bool refresh) {
    WalkTarget(q.target, [&](CInstance* inst) {
        if (inst->instFlags & kAbsent) return true;
        if (treeIndex >= 0 && Collision_TreeIndexOf(inst) != treeIndex) return true;
        if (q.shape == Shape::PlaceFree && !(inst->instFlags & InstanceFlags::Solid)) return true;
        const bool place =
            q.shape == Shape::Instance || q.shape == Shape::PlaceEmpty || q.shape == Shape::PlaceFree;
        if (place ? inst == q.self : (q.notMe && inst == q.self)) return true;
        if (!Hits(q, inst, refresh)) return true;
        return Record(q, inst);
    });
}

CInstance* CallerOf(CInstance* self) {
    return Collision_SelfIsInstance(self) ? self : nullptr;
}

// Runs a tree query (line, rectangle) or its list walk.
CInstance* TreeQuery(Query& q, int32_t treeIndex) {
    if (!g_RunRoom) return nullptr;
    if (q.notMe && q.self && q.target == q.self->id) return nullptr;
    const int32_t how = Collision_PrepareObject(q.target, nullptr);
    if (how == -1) return nullptr;
    if (how == 2) {
        WalkQuery(q, treeIndex, true);
        return q.found;
    }
    Collision_FlushMovedInstances();
    RTree* tree = Collision_GetTree(treeIndex);
    if (q.shape == Shape::Line) {
        float x0 = q.x1, y0 = q.y1, x1 = q.x2, y1 = q.y2;
        if (x1 < x0) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        tree->SearchSegment(x0, y0, x1 - x0, y1 - y0, Visitor, &q);
    } else {
        const RTreeRect r{std::min(q.x1, q.x2), std::min(q.y1, q.y2), std::max(q.x1, q.x2),
                          std::max(q.y1, q.y2)};
        tree->Search(r, Visitor, &q);
    }
    return q.found;
}

// The caller stands at (x, y) with its box for the duration of a place probe; the position, box
// and dirty mark are put back afterwards, so the probe leaves no trace in the trees.
class PlaceProbe {
  public:
    PlaceProbe(CInstance* inst, float x, float y) : inst_(inst) {
        Instance_EnsureBoundingBox(inst, true);
        saved_ = {inst->x, inst->y, inst->bboxLeft, inst->bboxTop, inst->bboxRight, inst->bboxBottom};
        savedFlags_ = inst->instFlags & (InstanceFlags::BBoxDirty | InstanceFlags::PreciseMask);
        if (x != inst->x || y != inst->y) {
            inst->x = x;
            inst->y = y;
            Instance_ComputeBoundingBox(inst, false);
        }
    }
    ~PlaceProbe() {
        inst_->x = saved_[0];
        inst_->y = saved_[1];
        inst_->bboxLeft = saved_[2];
        inst_->bboxTop = saved_[3];
        inst_->bboxRight = saved_[4];
        inst_->bboxBottom = saved_[5];
        inst_->instFlags =
            (inst_->instFlags & ~(InstanceFlags::BBoxDirty | InstanceFlags::PreciseMask)) | savedFlags_;
    }
    PlaceProbe(const PlaceProbe&) = delete;
    PlaceProbe& operator=(const PlaceProbe&) = delete;
    RTreeRect Rect() const {
        return {std::min(inst_->bboxLeft, inst_->bboxRight), std::min(inst_->bboxTop, inst_->bboxBottom),
                std::max(inst_->bboxLeft, inst_->bboxRight), std::max(inst_->bboxTop, inst_->bboxBottom)};
    }

  private:
    CInstance* inst_;
    std::array<float, 6> saved_;
    uint32_t savedFlags_;
};

// A place query of the caller at (x, y): the instance shape, place-empty or place-free.
void PlaceQuery(Query& q, float x, float y, bool useTree) {
    const int32_t treeIndex = Collision_TreeIndexOf(q.self);
    if (useTree) Collision_FlushMovedInstances();
    PlaceProbe probe(q.self, x, y);
    if (useTree)
        Collision_GetTree(treeIndex)->Search(probe.Rect(), Visitor, &q);
    else
        WalkQuery(q, treeIndex, true);
}

bool RequireInstance(CInstance* self) {
    if (Collision_SelfIsInstance(self)) return true;
    Error_Raise("current self is not an instance");
    return false;
}

// A point or ellipse query walks the lists of every tree; a line or rectangle query searches the
// given tree.
CInstance* ShapeQuery(Shape shape, CInstance* self, float x1, float y1, float x2, float y2, int32_t treeIndex,
                      int32_t target, bool precise, bool notMe, CollisionHitList* list) {
    CInstance* caller = CallerOf(self);
    Query q{shape, caller, target, precise, notMe && caller, x1, y1, x2, y2, list};
    if (shape == Shape::Line || shape == Shape::Rectangle) return TreeQuery(q, treeIndex);
    if (!g_RunRoom || (q.notMe && target == caller->id)) return nullptr;
    WalkQuery(q, -1, true);
    return q.found;
}

}  // namespace

bool Collision_SelfIsInstance(CInstance* self) {
    return self && Self_AsObject(self)->objectKind == OBJECT_KIND_INSTANCE;
}

CInstance* Collision_Point(CInstance* self, float x, float y, int32_t target, bool precise, bool notMe,
                           CollisionHitList* list) {
    return ShapeQuery(Shape::Point, self, x, y, x, y, -1, target, precise, notMe, list);
}

CInstance* Collision_Ellipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                             bool precise, bool notMe, CollisionHitList* list) {
    return ShapeQuery(Shape::Ellipse, self, x1, y1, x2, y2, -1, target, precise, notMe, list);
}

CInstance* Collision_Line(CInstance* self, float x1, float y1, float x2, float y2, int32_t treeIndex,
                          int32_t target, bool precise, bool notMe, CollisionHitList* list) {
    return ShapeQuery(Shape::Line, self, x1, y1, x2, y2, treeIndex, target, precise, notMe, list);
}

CInstance* Collision_Rectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t treeIndex,
                               int32_t target, bool precise, bool notMe, CollisionHitList* list) {
    return ShapeQuery(Shape::Rectangle, self, x1, y1, x2, y2, treeIndex, target, precise, notMe, list);
}

CInstance* Collision_InstancePosition(float x, float y, int32_t treeIndex, int32_t target,
                                      CollisionHitList* list) {
    if (!g_RunRoom) return nullptr;
    Query q{Shape::Point, nullptr, target, true, false, x, y, x, y, list};
    WalkQuery(q, treeIndex, true);
    return q.found;
}

bool Collision_InstanceAtPosition(float x, float y, int32_t treeIndex, int32_t target) {
    return Collision_InstancePosition(x, y, treeIndex, target, nullptr) != nullptr;
}

CInstance* Instance_InstancePlace(CInstance* self, float x, float y, int32_t target, CollisionHitList* list) {
    if (!g_RunRoom) return nullptr;
    if (!RequireInstance(self)) return nullptr;
    const int32_t how = Collision_PrepareObject(target, nullptr);
    if (how == -1) return nullptr;
    Query q{Shape::Instance, self, target, true, true, x, y, x, y, list};
    PlaceQuery(q, x, y, how == 1);
    return q.found;
}

bool Instance_PlaceMeeting(CInstance* self, int32_t target, float x, float y) {
    if (!Collision_SelfIsInstance(self)) {
        Error_Raise("current self is not an instance");
        return false;
    }
    return Instance_InstancePlace(self, x, y, target, nullptr) != nullptr;
}

bool Instance_PlaceEmpty(CInstance* self, float x, float y, int32_t target) {
    if (!g_RunRoom) return true;
    if (!RequireInstance(self)) return true;
    const int32_t how = Collision_PrepareObject(target, nullptr);
    if (how == -1) return true;
    Query q{Shape::PlaceEmpty, self, target, true, true, x, y, x, y, nullptr};
    PlaceQuery(q, x, y, how == 1);
    return q.empty;
}

bool Instance_PlaceFree(CInstance* self, float x, float y) {
    if (!RequireInstance(self)) return true;
    if (!g_RunRoom) return true;
    Query q{Shape::PlaceFree, self, -3, true, true, x, y, x, y, nullptr};
    // Solid instances are always in their tree, so no preparation is needed.
    PlaceQuery(q, x, y, !(Collision_ExcludedFlags & InstanceFlags::Managed));
    return q.empty;
}

void Instance_DestroyAtPosition(float x, float y) {
    std::vector<CInstance*> hits;
    WalkTarget(-3, [&](CInstance* inst) {
        if (!(inst->instFlags & kAbsent) && Instance_CollidesWithPoint(inst, x, y, true))
            hits.push_back(inst);
        return true;
    });
    for (CInstance* inst : hits) Instance_Destroy(inst);
}

void Instance_ChangeAtPosition(float x, float y, int32_t objectIndex, bool performEvents) {
    if (!Object_Exists(objectIndex)) {
        Error_Raise("Asking to change into non-existing object: %d", objectIndex);
        return;
    }
    std::vector<CInstance*> hits;
    WalkTarget(-3, [&](CInstance* inst) {
        if (!(inst->instFlags & kAbsent) && Instance_CollidesWithPoint(inst, x, y, true))
            hits.push_back(inst);
        return true;
    });
    for (CInstance* inst : hits)
        if (inst->objectIndex != objectIndex) Instance_ChangeObject(inst, objectIndex, performEvents);
}
