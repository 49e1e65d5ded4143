#include "runner/world/collision/collision_builtins.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runner/core/bytecode/vm.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/registry.h"
#include "runner/objects/object/object.h"
#include "runner/objects/object/object_table.h"
#include "runner/world/builtins/instance_ops.h"
#include "runner/world/collision/geometry.h"
#include "runner/world/collision/queries.h"
#include "runner/world/collision/trees.h"
#include "runner/world/layer.h"
#include "runner/world/tilemap/tilemap_collision.h"

CollisionListHooks g_CollisionListHooks;

namespace {

constexpr double kNoone = -4;
constexpr uint32_t kRefIndexMask = 0xFFFFFF;

enum class Kind { Point, Rectangle, Ellipse, Line, InstancePlace, InstancePosition };

const char* const kGenericMessage =
    "Collision test being called with handle that isn't a tilemap, instance or object %d\n";

struct Request {
    Kind kind;
    CInstance* self;
    float x1, y1, x2, y2;
    bool precise;
    bool notMe;
    const char* message;  // the wrong-handle error
};

// A hit: an instance, or the tilemap value that was passed in.
struct Hit {
    CInstance* inst;
    RValue tilemap;
};

// The tree of self, else of the running code's self (a struct's method run by an instance on a GUI
// layer searches that layer's tree), else tree 0.
int32_t CallerTree(CInstance* self) {
    if (Collision_SelfIsInstance(self)) return Collision_TreeIndexOf(self);
    CInstance* running = VM_RunningSelfInstance();
    return running ? Collision_TreeIndexOf(running) : 0;
}

CInstance* InstanceSide(const Request& r, int32_t target, CollisionHitList* list) {
    switch (r.kind) {
        case Kind::Point:
            return Collision_Point(r.self, r.x1, r.y1, target, r.precise, r.notMe, list);
        case Kind::Ellipse:
            return Collision_Ellipse(r.self, r.x1, r.y1, r.x2, r.y2, target, r.precise, r.notMe, list);
        case Kind::Rectangle:
            return Collision_Rectangle(r.self, r.x1, r.y1, r.x2, r.y2, CallerTree(r.self), target, r.precise,
                                       r.notMe, list);
        case Kind::Line:
            return Collision_Line(r.self, r.x1, r.y1, r.x2, r.y2, CallerTree(r.self), target, r.precise,
                                  r.notMe, list);
        case Kind::InstancePlace:
            return Instance_InstancePlace(r.self, r.x1, r.y1, target, list);
        case Kind::InstancePosition:
            return Collision_InstancePosition(r.x1, r.y1, CallerTree(r.self), target, list);
    }
    return nullptr;
}

bool TilemapSide(const Request& r, int32_t tilemap) {
    switch (r.kind) {
        case Kind::Point:
        case Kind::InstancePosition:
            return Tilemap_PointPlace(r.x1, r.y1, tilemap, -1);
        case Kind::Rectangle:
            return Tilemap_CollisionRect(r.x1, r.y1, r.x2, r.y2, tilemap, -1, r.precise);
        case Kind::Ellipse:
            return Tilemap_CollisionEllipse(r.x1, r.y1, r.x2, r.y2, tilemap, -1, r.precise);
        case Kind::Line:
            return Tilemap_CollisionLine(r.x1, r.y1, r.x2, r.y2, tilemap, -1, r.precise);
        case Kind::InstancePlace:
            return Collision_SelfIsInstance(r.self) && Tilemap_InstancePlace(r.self, r.x1, r.y1, tilemap, -1, true);
    }
    return false;
}

// A tilemap element's own position; false when the id names no tilemap of the target room.
bool TilemapPosition(int32_t tilemap, float* x, float* y) {
    CLayer* layer = nullptr;
    CLayerElementBase* e = Layer_FindElementById(Layer_GetTargetRoom(), tilemap, &layer);
    if (!e || e->type != eLayerElement_Tilemap) return false;
    const auto* map = static_cast<CLayerTilemapElement*>(e);
    *x = map->x;
    *y = map->y;
    return true;
}

uint32_t RefType(const RValue* v) {
    return static_cast<uint32_t>(v->bits >> 32);
}
int32_t RefIndex(const RValue* v) {
    return static_cast<int32_t>(v->bits & kRefIndexMask);
}

// One target (not an array): appends its hits; answers whether it hit.
bool DispatchOne(const Request& r, RValue* v, bool all, std::vector<Hit>* hits) {
    int32_t target;
    if (RValue_Kind(v) == VALUE_REF) {
        const uint32_t type = RefType(v);
        if (type == REFTYPE_TILEMAP) {
            if (!TilemapSide(r, RefIndex(v))) return false;
            hits->push_back({nullptr, *v});
            return true;
        }
        if (type != REFTYPE_INSTANCE && type != REFTYPE_OBJECT)
            Error_Raise(r.message, static_cast<int32_t>(type));
        target = RefIndex(v);
    } else {
        target = RValue_ToInt32(v);
    }
    if (!all) {
        CInstance* found = InstanceSide(r, target, nullptr);
        if (!found) return false;
        hits->push_back({found, RValue{}});
        return true;
    }
    CollisionHitList list;
    InstanceSide(r, target, &list);
    for (CInstance* inst : list) hits->push_back({inst, RValue{}});
    return !list.empty();
}

// The target rules: arrays element by element (the single form stops at the first hit).
std::vector<Hit> Dispatch(const Request& r, RValue* target, bool all) {
    std::vector<Hit> hits;
    if (RValue_Kind(target) == VALUE_ARRAY && target->arr) {
        for (int32_t i = 0; i < target->arr->length; ++i)
            if (DispatchOne(r, &target->arr->items[i], all, &hits) && !all) break;
        return hits;
    }
    DispatchOne(r, target, all, &hits);
    return hits;
}

void SetReference(RValue& result, const Hit& hit) {
    FreeValueIfCounted(&result);
    if (!hit.inst) {
        result = hit.tilemap;
        return;
    }
    result = MakeRef(REFTYPE_INSTANCE, hit.inst->id);
}

void SingleResult(RValue& result, const std::vector<Hit>& hits) {
    if (hits.empty()) {
        AssignReal(&result, kNoone);
        return;
    }
    SetReference(result, hits.front());
}

// Appends the hits to the user's list (optionally nearest first from the point); the result is
// the number of hits. A list that does not exist leaves everything untouched.
void ListResult(RValue& result, std::vector<Hit>& hits, int32_t list, bool ordered, float px, float py) {
    if (ordered) {
        std::vector<std::pair<float, size_t>> keyed;
        for (size_t i = 0; i < hits.size(); ++i) {
            float x = 0, y = 0, d = 0;
            if (hits[i].inst) {
                x = hits[i].inst->x;
                y = hits[i].inst->y;
                d = (x - px) * (x - px) + (y - py) * (y - py);
            } else if (TilemapPosition(RefIndex(&hits[i].tilemap), &x, &y)) {
                d = (x - px) * (x - px) + (y - py) * (y - py);
            }
            keyed.emplace_back(d, i);
        }
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<Hit> sorted;
        for (const auto& k : keyed) sorted.push_back(hits[k.second]);
        hits.swap(sorted);
    }
    for (const Hit& hit : hits) {
        RValue v{};
        v.kind = VALUE_REAL;
        SetReference(v, hit);
        g_CollisionListHooks.append(list, &v);
    }
    AssignReal(&result, static_cast<double>(hits.size()));
}

// A list index that names no ds_list: the query returns at once, its result left as the call
// preset it (undefined, never a count a caller could take for "no hits").
bool ListExists(int32_t list) {
    return g_CollisionListHooks.exists && g_CollisionListHooks.append && g_CollisionListHooks.exists(list);
}

bool NotMe(CInstance* self, RValue* args, int32_t i) {
    return Arg_GetBool(args, i) && Collision_SelfIsInstance(self);
}

// ---- collision queries ---------------------------------------------------------------------

void QuerySingle(RValue& result, const Request& r, RValue* target) {
    SingleResult(result, Dispatch(r, target, false));
}

void QueryList(RValue& result, const Request& r, RValue* target, RValue* args, int32_t listArg, float px,
               float py) {
    const int32_t list = Arg_GetInt32(args, listArg);
    if (!ListExists(list)) return;
    const bool ordered = Arg_GetBool(args, listArg + 1);
    std::vector<Hit> hits = Dispatch(r, target, true);
    ListResult(result, hits, list, ordered, px, py);
}

void F_CollisionPoint(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 5)) return;
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    const Request r{Kind::Point,
                    self,
                    x,
                    y,
                    x,
                    y,
                    Arg_GetBool(args, 3),
                    NotMe(self, args, 4),
                    "collision_point being called with handle that isn't a tilemap, instance or object %d\n"};
    QuerySingle(result, r, &args[2]);
}

void F_CollisionPointList(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 7)) return;
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    const Request r{
        Kind::Point,
        self,
        x,
        y,
        x,
        y,
        Arg_GetBool(args, 3),
        NotMe(self, args, 4),
        "collision_point_list being called with handle that isn't a tilemap, instance or object %d\n"};
    QueryList(result, r, &args[2], args, 5, x, y);
}

Request Box(Kind kind, CInstance* self, RValue* args, const char* message) {
    return Request{kind,
                   self,
                   Arg_GetFloat(args, 0),
                   Arg_GetFloat(args, 1),
                   Arg_GetFloat(args, 2),
                   Arg_GetFloat(args, 3),
                   Arg_GetBool(args, 5),
                   NotMe(self, args, 6),
                   message};
}

void F_CollisionRectangle(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 7)) return;
    QuerySingle(
        result,
        Box(Kind::Rectangle, self, args,
            "collision_rectangle being called with handle that isn't a tilemap, instance or object %d\n"),
        &args[4]);
}

void F_CollisionRectangleList(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 9)) return;
    const Request r = Box(
        Kind::Rectangle, self, args,
        "collision_rectangle_list being called with handle that isn't a tilemap, instance or object %d\n");
    QueryList(result, r, &args[4], args, 7, (r.x1 + r.x2) * 0.5f, (r.y1 + r.y2) * 0.5f);
}

void F_CollisionEllipse(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 7)) return;
    QuerySingle(result, Box(Kind::Ellipse, self, args, kGenericMessage), &args[4]);
}

void F_CollisionEllipseList(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 9)) return;
    const Request r = Box(Kind::Ellipse, self, args, kGenericMessage);
    QueryList(result, r, &args[4], args, 7, (r.x1 + r.x2) * 0.5f, (r.y1 + r.y2) * 0.5f);
}

Request Circle(CInstance* self, RValue* args) {
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1), radius = Arg_GetFloat(args, 2);
    return Request{Kind::Ellipse,  self,       x - radius,           y - radius,
                   x + radius,     y + radius, Arg_GetBool(args, 4), NotMe(self, args, 5),
                   kGenericMessage};
}

void F_CollisionCircle(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 6)) return;
    QuerySingle(result, Circle(self, args), &args[3]);
}

void F_CollisionCircleList(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 8)) return;
    const Request r = Circle(self, args);
    QueryList(result, r, &args[3], args, 6, (r.x1 + r.x2) * 0.5f, (r.y1 + r.y2) * 0.5f);
}

void F_CollisionLine(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 7)) return;
    QuerySingle(result,
                Box(Kind::Line, self, args,
                    "collision_line being called with handle that isn't a tilemap, instance or object %d\n"),
                &args[4]);
}

void F_CollisionLineList(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 9)) return;
    const Request r =
        Box(Kind::Line, self, args,
            "collision_line_list being called with handle that isn't a tilemap, instance or object %d\n");
    QueryList(result, r, &args[4], args, 7, r.x1, r.y1);
}

Request Position(Kind kind, CInstance* self, RValue* args, bool precise, const char* message) {
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    return Request{kind, self, x, y, x, y, precise, false, message};
}

void F_InstancePlace(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 3)) return;
    Collision_PlaceQuery(&result, self, other, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), &args[2]);
    if (RValue_Kind(&result) != VALUE_REF) AssignReal(&result, kNoone);
}

void F_InstancePlaceList(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 5)) return;
    const Request r = Position(
        Kind::InstancePlace, self, args, true,
        "instance_place_list being called with handle that isn't a tilemap, instance or object %d\n");
    QueryList(result, r, &args[2], args, 3, r.x1, r.y1);
}

void F_InstancePosition(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 3)) return;
    QuerySingle(
        result,
        Position(Kind::InstancePosition, self, args, true,
                 "instance_position being called with handle that isn't a tilemap, instance or object %d\n"),
        &args[2]);
}

void F_InstancePositionList(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 5)) return;
    const Request r = Position(
        Kind::InstancePosition, self, args, true,
        "instance_position_list being called with handle that isn't a tilemap, instance or object %d\n");
    QueryList(result, r, &args[2], args, 3, r.x1, r.y1);
}

bool IsPlainNumber(const RValue* v) {
    const uint32_t kind = RValue_Kind(v);
    return kind != VALUE_REF && kind != VALUE_ARRAY && kind != VALUE_STRING && kind != VALUE_OBJECT;
}

// The number with -1 and -2 read as self and other.
int32_t SelfOtherNumber(const RValue* v, CInstance* self, CInstance* other) {
    int32_t n = RValue_ToInt32(v);
    if (n == -1 && Collision_SelfIsInstance(self)) n = self->id;
    if (n == -2 && Collision_SelfIsInstance(other)) n = other->id;
    return n;
}

// -1 and -2 name self and other; the number is written back as a real.
void ResolveSelfOther(RValue* v, CInstance* self, CInstance* other) {
    if (IsPlainNumber(v)) AssignReal(v, SelfOtherNumber(v, self, other));
}

void F_PositionMeeting(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 3)) return;
    RValue* target = &args[2];
    const Request r =
        Position(Kind::Point, self, args, true,
                 "position_meeting being called with handle that isn't a tilemap, instance or object %d\n");
    if (RValue_Kind(target) != VALUE_ARRAY || !target->arr) {
        ResolveSelfOther(target, self, other);
        AssignReal(&result, Dispatch(r, target, false).empty() ? 0.0 : 1.0);
        return;
    }
    // The numbers of an array are read as self and other without writing into the script's array.
    std::vector<Hit> hits;
    for (int32_t i = 0; i < target->arr->length && hits.empty(); ++i) {
        RValue* item = &target->arr->items[i];
        RValue number = MakeReal(0);
        if (IsPlainNumber(item)) {
            number.real = SelfOtherNumber(item, self, other);
            item = &number;
        }
        DispatchOne(r, item, false, &hits);
    }
    AssignReal(&result, hits.empty() ? 0.0 : 1.0);
}

// ---- place, position and distance ------------------------------------------------------------

void F_PlaceMeeting(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 3)) return;
    RValue found{};
    found.kind = VALUE_REAL;
    ResolveSelfOther(&args[2], self, other);
    Collision_PlaceQuery(&found, self, other, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), &args[2]);
    AssignReal(&result, RValue_Kind(&found) == VALUE_REF ? 1.0 : 0.0);
}

void F_PlaceFree(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    AssignReal(&result, Instance_PlaceFree(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1)) ? 1.0 : 0.0);
}

void F_PlaceEmpty(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    if (argc == 3) {
        RValue found{};
        found.kind = VALUE_REAL;
        Collision_PlaceQuery(&found, self, other, x, y, &args[2]);
        AssignReal(&result, RValue_Kind(&found) == VALUE_REF ? 0.0 : 1.0);
        return;
    }
    AssignReal(&result, Instance_PlaceEmpty(self, x, y, -3) ? 1.0 : 0.0);
}

bool OffGrid(double v, double snap) {
    return snap > 0 && std::fabs(v - std::nearbyint(v / snap) * snap) >= 0.001;
}

void F_PlaceSnapped(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    const double h = Arg_GetReal(args, 0), v = Arg_GetReal(args, 1);
    bool snapped = true;
    if (Collision_SelfIsInstance(self)) snapped = !OffGrid(self->x, h) && !OffGrid(self->y, v);
    AssignReal(&result, snapped ? 1.0 : 0.0);
}

void F_PositionEmpty(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    const bool any =
        Collision_InstanceAtPosition(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), CallerTree(self), -3);
    AssignReal(&result, any ? 0.0 : 1.0);
}

void F_PositionDestroy(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    Instance_DestroyAtPosition(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1));
}

void F_PositionChange(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 4)) return;
    Instance_ChangeAtPosition(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetInt32(args, 2),
                              Arg_GetBool(args, 3));
}

double BoxDistance(float left, float top, float right, float bottom, double x, double y) {
    const double dx = x < left ? x - left : (x > right ? x - right : 0.0);
    const double dy = y < top ? y - top : (y > bottom ? y - bottom : 0.0);
    return std::sqrt(dx * dx + dy * dy);
}

void F_DistanceToPoint(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    if (!Collision_SelfIsInstance(self)) {
        AssignReal(&result, 0.0);
        return;
    }
    Instance_EnsureBoundingBox(self, true);
    AssignReal(&result, BoxDistance(self->bboxLeft, self->bboxTop, self->bboxRight, self->bboxBottom,
                                    Arg_GetReal(args, 0), Arg_GetReal(args, 1)));
}

// Distance between two boxes: zero when they overlap.
double BoxToBox(const CInstance* a, const CInstance* b) {
    const double dx = std::max({0.0, double{b->bboxLeft} - a->bboxRight, double{a->bboxLeft} - b->bboxRight});
    const double dy = std::max({0.0, double{b->bboxTop} - a->bboxBottom, double{a->bboxTop} - b->bboxBottom});
    return std::sqrt(dx * dx + dy * dy);
}

void F_DistanceToObject(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    double best = 1000000.0;
    if (Collision_SelfIsInstance(self)) {
        Instance_EnsureBoundingBox(self, true);
        int32_t target = Arg_GetInt32(args, 0);
        if (target == -1) target = self->id;
        if (target == -2) target = Collision_SelfIsInstance(other) ? other->id : -4;
        auto consider = [&](CInstance* inst) {
            if (inst == self || (inst->instFlags & InstanceFlags::Absent)) return;
            Instance_EnsureBoundingBox(inst, true);
            best = std::min(best, BoxToBox(self, inst));
        };
        if (target >= 100000) {
            if (CInstance* inst = Instance_Find(target)) consider(inst);
        } else if (target == -3) {
            for (CInstance* inst : Instance_ActiveList(nullptr)) consider(inst);
        } else if (CObject* object = Object_Get(target)) {
            std::vector<CInstance*> list;
            for (auto* n = object->allInstances.head; n; n = n->next) list.push_back(n->item);
            for (CInstance* inst : list) consider(inst);
        }
    }
    AssignReal(&result, best);
}

// ---- geometry ----------------------------------------------------------------------------------
// The point, rectangle and circle tests take single-precision coordinates; the triangle tests reals.

bool PointInTriangle(double px, double py, double x1, double y1, double x2, double y2, double x3, double y3) {
    const double e1x = x2 - x1, e1y = y2 - y1, e2x = x3 - x1, e2y = y3 - y1, wx = px - x1, wy = py - y1;
    const double a = e1x * e1x + e1y * e1y, b = e1x * e2x + e1y * e2y, c = e2x * e2x + e2y * e2y;
    const double p = wx * e1x + wy * e1y, q = wx * e2x + wy * e2y;
    const double inv = 1.0 / (a * c - b * b);
    const double t = (a * q - p * b) * inv, s = (p * c - q * b) * inv;
    return t >= 0 && s >= 0 && s + t < 1;
}

void F_PointInRectangle(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 6)) return;
    const float px = Arg_GetFloat(args, 0), py = Arg_GetFloat(args, 1);
    const bool in = Arg_GetFloat(args, 2) <= px && px <= Arg_GetFloat(args, 4) && Arg_GetFloat(args, 3) <= py &&
                    py <= Arg_GetFloat(args, 5);
    AssignReal(&result, in ? 1.0 : 0.0);
}

void F_PointInCircle(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 5)) return;
    const double dx = double{Arg_GetFloat(args, 0)} - Arg_GetFloat(args, 2),
                 dy = double{Arg_GetFloat(args, 1)} - Arg_GetFloat(args, 3);
    AssignReal(&result, std::sqrt(dx * dx + dy * dy) <= Arg_GetFloat(args, 4) ? 1.0 : 0.0);
}

void F_PointInTriangle(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 8)) return;
    double v[8];
    for (int32_t i = 0; i < 8; ++i) v[i] = Arg_GetReal(args, i);
    AssignReal(&result, PointInTriangle(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]) ? 1.0 : 0.0);
}

struct Rect {
    double x1, y1, x2, y2;
    bool Holds(double x, double y) const { return x1 <= x && x <= x2 && y1 <= y && y <= y2; }
};

Rect Ordered(double x1, double y1, double x2, double y2) {
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

int32_t RectangleInRectangle(const Rect& s, const Rect& d) {
    const double sx[2] = {s.x1, s.x2}, sy[2] = {s.y1, s.y2}, dx[2] = {d.x1, d.x2}, dy[2] = {d.y1, d.y2};
    int32_t inside = 0;
    bool touch = false;
    for (double x : sx)
        for (double y : sy) {
            if (d.Holds(x, y)) ++inside;
        }
    if (inside == 4) return 1;
    if (inside > 0) touch = true;
    for (double x : dx)
        for (double y : dy) touch = touch || s.Holds(x, y);
    // Crossing: an edge x of one with an edge y of the other lies in both.
    for (double x : sx)
        for (double y : dy) touch = touch || (s.Holds(x, y) && d.Holds(x, y));
    for (double x : dx)
        for (double y : sy) touch = touch || (s.Holds(x, y) && d.Holds(x, y));
    return touch ? 2 : 0;
}

void F_RectangleInRectangle(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 8)) return;
    double v[8];
    for (int32_t i = 0; i < 8; ++i) v[i] = Arg_GetFloat(args, i);
    AssignReal(&result,
               RectangleInRectangle(Ordered(v[0], v[1], v[2], v[3]), Ordered(v[4], v[5], v[6], v[7])));
}

void F_RectangleInCircle(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 7)) return;
    double v[7];
    for (int32_t i = 0; i < 7; ++i) v[i] = Arg_GetFloat(args, i);
    const double sx1 = v[0], sy1 = v[1], sx2 = v[2], sy2 = v[3], cx = v[4], cy = v[5], r2 = v[6] * v[6];
    const double nx = std::min(sx2, std::max(sx1, cx)) - cx, ny = std::min(sy2, std::max(sy1, cy)) - cy;
    if (nx * nx + ny * ny > r2) {
        AssignReal(&result, 0);
        return;
    }
    bool all = true;
    for (double x : {sx1, sx2})
        for (double y : {sy1, sy2}) all = all && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r2;
    AssignReal(&result, all ? 1 : 2);
}

int32_t RectangleInTriangle(const double* v) {
    const double xs[4] = {v[0], v[2], v[2], v[0]}, ys[4] = {v[1], v[1], v[3], v[3]};
    int32_t inside = 0;
    for (int32_t i = 0; i < 4; ++i)
        if (PointInTriangle(xs[i], ys[i], v[4], v[5], v[6], v[7], v[8], v[9])) ++inside;
    if (inside == 4) return 1;
    if (inside > 0) return 2;
    const float tx[3] = {float(v[4]), float(v[6]), float(v[8])},
                ty[3] = {float(v[5]), float(v[7]), float(v[9])};
    const float axes[5][2] = {{0, 1},
                              {1, 0},
                              {ty[0] - ty[1], tx[1] - tx[0]},
                              {ty[1] - ty[2], tx[2] - tx[1]},
                              {ty[2] - ty[0], tx[0] - tx[2]}};
    for (const auto& a : axes) {
        float tMin = tx[0] * a[0] + ty[0] * a[1], tMax = tMin;
        for (int32_t i = 1; i < 3; ++i) {
            const float p = tx[i] * a[0] + ty[i] * a[1];
            tMin = std::min(tMin, p);
            tMax = std::max(tMax, p);
        }
        float rMin = float(xs[0]) * a[0] + float(ys[0]) * a[1], rMax = rMin;
        for (int32_t i = 1; i < 4; ++i) {
            const float p = float(xs[i]) * a[0] + float(ys[i]) * a[1];
            rMin = std::min(rMin, p);
            rMax = std::max(rMax, p);
        }
        if (tMin >= rMax || rMin >= tMax) return 0;
    }
    return 2;
}

void F_RectangleInTriangle(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 10)) return;
    double v[10];
    for (int32_t i = 0; i < 10; ++i) v[i] = Arg_GetReal(args, i);
    AssignReal(&result, RectangleInTriangle(v));
}

}  // namespace

void Collision_PlaceQuery(RValue* out, CInstance* self, CInstance* other, float x, float y, RValue* target) {
    ResolveSelfOther(target, self, other);
    const Request r{Kind::InstancePlace, self, x, y, x, y, true, true, kGenericMessage};
    const std::vector<Hit> hits = Dispatch(r, target, false);
    if (hits.empty()) {
        AssignReal(out, -1.0);
        return;
    }
    SetReference(*out, hits.front());
}

void Collision_RegisterBuiltins() {
    Function_Register("collision_point", F_CollisionPoint, 5);
    Function_Register("collision_point_list", F_CollisionPointList, 7);
    Function_Register("collision_rectangle", F_CollisionRectangle, 7);
    Function_Register("collision_rectangle_list", F_CollisionRectangleList, 9);
    Function_Register("collision_circle", F_CollisionCircle, 6);
    Function_Register("collision_circle_list", F_CollisionCircleList, 8);
    Function_Register("collision_ellipse", F_CollisionEllipse, 7);
    Function_Register("collision_ellipse_list", F_CollisionEllipseList, 9);
    Function_Register("collision_line", F_CollisionLine, 7);
    Function_Register("collision_line_list", F_CollisionLineList, 9);
    Function_Register("instance_place", F_InstancePlace, 3);
    Function_Register("instance_place_list", F_InstancePlaceList, 5);
    Function_Register("instance_position", F_InstancePosition, 3);
    Function_Register("instance_position_list", F_InstancePositionList, 5);
    Function_Register("position_meeting", F_PositionMeeting, 3);
    Function_Register("place_meeting", F_PlaceMeeting, 3);
    Function_Register("place_free", F_PlaceFree, 2);
    Function_Register("place_empty", F_PlaceEmpty, 2);
    Function_Register("place_snapped", F_PlaceSnapped, 2);
    Function_Register("position_empty", F_PositionEmpty, 2);
    Function_Register("position_destroy", F_PositionDestroy, 2);
    Function_Register("position_change", F_PositionChange, 4);
    Function_Register("distance_to_point", F_DistanceToPoint, 2);
    Function_Register("distance_to_object", F_DistanceToObject, 1);
    Function_Register("point_in_rectangle", F_PointInRectangle, 6);
    Function_Register("point_in_circle", F_PointInCircle, 5);
    Function_Register("point_in_triangle", F_PointInTriangle, 8);
    Function_Register("rectangle_in_rectangle", F_RectangleInRectangle, 8);
    Function_Register("rectangle_in_circle", F_RectangleInCircle, 7);
    Function_Register("rectangle_in_triangle", F_RectangleInTriangle, 10);
}
