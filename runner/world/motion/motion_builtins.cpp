#include "runner/world/motion/motion_builtins.h"

#include <algorithm>
#include <cmath>

#include "runner/core/compiled/compiled.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/world/path/path.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/objects/instance/instance.h"
#include "runner/world/collision/collision_builtins.h"
#include "runner/world/collision/queries.h"
#include "runner/world/motion/motion.h"

namespace {

constexpr int32_t kMaxMoveIterations = 4096;

bool IsInstance(CInstance* self) {
    return Collision_SelfIsInstance(self);
}

void F_MotionSet(RValue&, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    if (!IsInstance(self)) return;
    self->SetDirection(Arg_GetFloat(args, 0));
    self->SetSpeed(Arg_GetFloat(args, 1));
}

void F_MotionAdd(RValue&, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    if (IsInstance(self)) self->MotionAdd(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1));
}

void F_MoveTowardsPoint(RValue&, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 3)) return;
    Instance_MoveTowardsPoint(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

void F_MoveSnap(RValue&, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    // Snaps are whole numbers, as for move_random.
    Instance_MoveSnap(self, static_cast<float>(Arg_GetInt32(args, 0)), static_cast<float>(Arg_GetInt32(args, 1)));
}

void F_MoveRandom(RValue&, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    Instance_MoveRandom(self, Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

void F_MoveWrap(RValue&, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 3)) return;
    Instance_MoveWrap(self, Arg_GetBool(args, 0), Arg_GetBool(args, 1), Arg_GetFloat(args, 2));
}

template <bool All>
void F_MoveContact(RValue&, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    Instance_MoveContact(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), All);
}

template <bool All>
void F_MoveOutside(RValue&, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    Instance_MoveOutside(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), All);
}

template <bool All>
void F_MoveBounce(RValue&, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    Instance_MoveBounce(self, Arg_GetBool(args, 0), All);
}

void F_PathStart(RValue&, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 4)) return;
    if (!IsInstance(self)) {
        Error_Raise("path_start :: function cannot be called from outside the scope of an instance");
        return;
    }
    const int32_t path = Arg_GetRef(args, 0, REFTYPE_PATH, Path_GetCount(), Path_Table(), false, false);
    self->StartPath(path, Arg_GetFloat(args, 1), 1.0f, 0.0f, !Arg_GetBool(args, 3), Arg_GetInt32(args, 2));
}

void F_PathEnd(RValue&, CInstance* self, CInstance*, int32_t, RValue*) {
    if (!IsInstance(self)) {
        Error_Raise("path_end :: function cannot be called from outside the scope of an instance");
        return;
    }
    self->StartPath(-1, 0.0f, 1.0f, 0.0f, false, 0);
}

void Planner(RValue& result, CInstance* self, RValue* args, bool potential, bool objectTarget) {
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1), step = Arg_GetFloat(args, 2);
    const int32_t target = objectTarget ? Arg_GetInt32(args, 3) : -3;
    const bool checkAll = objectTarget ? false : Arg_GetBool(args, 3);
    const bool done = potential ? Motion_PotentialStep(self, x, y, step, target, checkAll)
                                : Motion_LinearStep(self, x, y, step, target, checkAll);
    AssignReal(&result, done ? 1.0 : 0.0);
}

void F_MpLinearStep(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 4)) return;
    Planner(result, self, args, false, false);
}
void F_MpLinearStepObject(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 4)) return;
    Planner(result, self, args, false, true);
}
void F_MpPotentialStep(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 4)) return;
    Planner(result, self, args, true, false);
}
void F_MpPotentialStepObject(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 4)) return;
    Planner(result, self, args, true, true);
}

// The path planners: path, goal, step, [factor,] and checkall or the object to avoid.
template <bool Potential, bool ObjectTarget>
void F_MpPath(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    const int32_t n = Potential ? 6 : 5;
    if (!Arg_HasCount(argc, n)) return;
    const int32_t path = Arg_GetInt32(args, 0);
    if (!Path_Exists(path)) return Error_Raise("Trying to assign to a non-existing path.");
    const float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2), step = Arg_GetFloat(args, 3);
    const int32_t target = ObjectTarget ? Arg_GetInt32(args, n - 1) : -3;
    const bool checkAll = ObjectTarget ? false : Arg_GetBool(args, n - 1);
    const bool done = Potential ? Motion_PotentialPath(self, path, x, y, step, Arg_GetFloat(args, 4), target, checkAll)
                                : Motion_LinearPath(self, path, x, y, step, target, checkAll);
    AssignReal(&result, done ? 1.0 : 0.0);
}

void F_MpPotentialSettings(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 4)) return;
    Motion_PotentialSettings(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                             Arg_GetBool(args, 3));
}

// ---- move_and_collide ------------------------------------------------------------------------

// Appends the reference unless the array already holds it.
void PushOnce(RValue& array, const RValue& hit) {
    ScriptArray* arr = array.arr;
    for (int32_t i = 0; i < arr->length; ++i)
        if (RValue_Kind(&arr->items[i]) == RValue_Kind(&hit) && arr->items[i].bits == hit.bits) return;
    RValue copy = hit;
    Array_SetElement(&array, &copy, nullptr, arr->length);
}

bool Given(int32_t argc, RValue* args, int32_t i) {
    return argc > i && RValue_Kind(&args[i]) != VALUE_UNDEFINED;
}

struct Clamp {
    bool x = false, y = false;
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    float X(float v) const { return !x ? v : (v < x0 ? x0 : std::fmin(v, x1)); }
    float Y(float v) const { return !y ? v : (v < y0 ? y0 : std::fmin(v, y1)); }
};

}  // namespace

void F_MoveAndCollide(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    if (!IsInstance(self)) {
        Error_Raise("Error:: move_and_collide::current self is not an instance");
        return;
    }
    if (!Arg_HasCount(argc, 3)) return;
    Array_NewResult(result);
    const float dx = Arg_GetFloat(args, 0), dy = Arg_GetFloat(args, 1);
    int32_t iterations = 4;
    float xoff = 0, yoff = 0, maxX = -1, maxY = -1;
    // A blocked pass tries up to as many slides as there are passes, so the count is capped: a huge
    // count from a script would otherwise keep the frame busy for minutes.
    if (argc >= 4 && Given(argc, args, 3)) iterations = std::min(Arg_GetInt32(args, 3), kMaxMoveIterations);
    if (argc >= 6) {
        if (Given(argc, args, 4)) xoff = Arg_GetFloat(args, 4);
        if (Given(argc, args, 5)) yoff = Arg_GetFloat(args, 5);
    }
    if (argc >= 8) {
        if (Given(argc, args, 6)) maxX = Arg_GetFloat(args, 6);
        if (Given(argc, args, 7)) maxY = Arg_GetFloat(args, 7);
    }
    RValue* target = &args[2];
    const uint32_t kind = RValue_Kind(target);
    if (kind != VALUE_REF && kind != VALUE_ARRAY) {
        int32_t n = RValue_ToInt32(target);
        if (n == -1) n = self->id;
        if (n == -2 && IsInstance(other)) n = other->id;
        if (n == -4) return;
        AssignReal(target, n);
    }
    RValue hit{};
    hit.kind = VALUE_REAL;
    auto touches = [&](float x, float y) {
        Collision_PlaceQuery(&hit, self, other, x, y, target);
        return RValue_Kind(&hit) == VALUE_REF;
    };
    if (touches(self->x, self->y)) return;
    if (std::fabs(dx) < ScriptEpsilon && std::fabs(dy) < ScriptEpsilon) return;
    Clamp clamp;
    if (maxX >= 0) clamp = Clamp{true, clamp.y, self->x - maxX, self->x + maxX, clamp.y0, clamp.y1};
    if (maxY >= 0) {
        clamp.y = true;
        clamp.y0 = self->y - maxY;
        clamp.y1 = self->y + maxY;
    }
    const float length = std::sqrt(dx * dx + dy * dy);
    const float ux = dx / length, uy = dy / length;
    if (iterations <= 0) return;
    const float step = length / static_cast<float>(iterations);
    float remaining = length;
    const bool slide = xoff != 0 || yoff != 0;
    const float slideLength = std::sqrt(xoff * xoff + yoff * yoff);
    const float px = slide ? xoff / slideLength : 0, py = slide ? yoff / slideLength : 0;
    constexpr float kDiag = 0.70710677f;
    for (int32_t k = 0; k < iterations; ++k) {
        const int32_t r = iterations + 1 - k;
        float s = step;
        if (s > remaining) {
            if (remaining <= 0) return;
            s = remaining;
        }
        float cx = clamp.X(self->x + s * ux), cy = clamp.Y(self->y + s * uy);
        if (!touches(cx, cy)) {
            self->SetPosition(cx, cy);
            remaining -= s;
            continue;
        }
        PushOnce(result, hit);
        bool moved = false;
        for (int32_t j = 1; j < r && !moved; ++j) {
            const float fj = static_cast<float>(j);
            const int32_t tries = slide ? 1 : 2;
            for (int32_t t = 0; t < tries && !moved; ++t) {
                float ox, oy;
                if (slide) {
                    ox = ux + fj * px;
                    oy = uy + fj * py;
                } else if (t == 0) {
                    ox = ux + fj * uy;
                    oy = uy - fj * ux;
                } else {
                    ox = ux - fj * uy;
                    oy = uy + fj * ux;
                }
                cx = clamp.X(self->x + kDiag * s * ox);
                cy = clamp.Y(self->y + kDiag * s * oy);
                if (!touches(cx, cy)) {
                    self->SetPosition(cx, cy);
                    remaining -= fj * s;
                    moved = true;
                } else {
                    PushOnce(result, hit);
                }
            }
        }
        if (!moved) return;
    }
}

void Motion_RegisterBuiltins() {
    Function_Register("motion_set", F_MotionSet, 2);
    Function_Register("motion_add", F_MotionAdd, 2);
    Function_Register("move_towards_point", F_MoveTowardsPoint, 3);
    Function_Register("move_snap", F_MoveSnap, 2);
    Function_Register("move_random", F_MoveRandom, 2);
    Function_Register("move_wrap", F_MoveWrap, 3);
    Function_Register("move_contact_solid", F_MoveContact<false>, 2);
    Function_Register("move_contact_all", F_MoveContact<true>, 2);
    Function_Register("move_outside_solid", F_MoveOutside<false>, 2);
    Function_Register("move_outside_all", F_MoveOutside<true>, 2);
    Function_Register("move_bounce_solid", F_MoveBounce<false>, 1);
    Function_Register("move_bounce_all", F_MoveBounce<true>, 1);
    Function_Register("move_and_collide", F_MoveAndCollide, 5);
    Function_Register("path_start", F_PathStart, 4);
    Function_Register("path_end", F_PathEnd, 0);
    Function_Register("mp_linear_step", F_MpLinearStep, 4);
    Function_Register("mp_linear_path", F_MpPath<false, false>, 5);
    Function_Register("mp_linear_step_object", F_MpLinearStepObject, 4);
    Function_Register("mp_linear_path_object", F_MpPath<false, true>, 5);
    Function_Register("mp_potential_settings", F_MpPotentialSettings, 4);
    Function_Register("mp_potential_step", F_MpPotentialStep, 4);
    Function_Register("mp_potential_path", F_MpPath<true, false>, 6);
    Function_Register("mp_potential_step_object", F_MpPotentialStepObject, 4);
    Function_Register("mp_potential_path_object", F_MpPath<true, true>, 6);
}
