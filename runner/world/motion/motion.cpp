#include "runner/world/motion/motion.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runner/core/error/error.h"
#include "runner/objects/instance/instance.h"
#include "runner/shell/platform/random.h"
#include "runner/world/collision/geometry.h"
#include "runner/world/collision/queries.h"
#include "runner/world/path/path.h"
#include "runner/world/room.h"

PotentialSettings g_PotentialSettings;

namespace {

constexpr float kDegToRad = 3.1415927f / 180.0f;

bool RequireInstance(CInstance* self) {
    if (Collision_SelfIsInstance(self)) return true;
    Error_Raise("current self is not an instance");
    return false;
}

bool FreeAt(CInstance* self, float x, float y, bool againstAll) {
    return againstAll ? Instance_PlaceEmpty(self, x, y, -3) : Instance_PlaceFree(self, x, y);
}

// The planners' free test for the caller at (x, y).
bool PlannerFree(CInstance* self, float x, float y, int32_t target, bool checkAll) {
    if (target == -3) return FreeAt(self, x, y, checkAll);
    return !Instance_PlaceMeeting(self, target, x, y);
}

float Wrap360(float a) {
    a = std::fmod(a, 360.0f);
    return a < 0 ? a + 360.0f : a;
}

// Steps 3 and 4 of the linear step: the candidate, when free, is turned to and moved to.
void MoveIfFree(CInstance* self, float cx, float cy, int32_t target, bool checkAll) {
    if (!PlannerFree(self, cx, cy, target, checkAll)) return;
    self->SetDirection(Motion_PointDirection(self->x, self->y, cx, cy));
    self->SetPosition(cx, cy);
}

bool PotentialTry(CInstance* self, float a, float stepSize, int32_t target, bool checkAll) {
    float diff = std::fabs(Wrap360(a) - Wrap360(self->direction));
    if (diff > 180.0f) diff = 360.0f - diff;
    if (diff > g_PotentialSettings.maxRotation) return false;
    const float c = std::cos(a * kDegToRad), s = std::sin(a * kDegToRad);
    const float ahead = stepSize * g_PotentialSettings.ahead;
    if (!PlannerFree(self, self->x + c * ahead, self->y - s * ahead, target, checkAll)) return false;
    const float nx = self->x + c * stepSize, ny = self->y - s * stepSize;
    if (!PlannerFree(self, nx, ny, target, checkAll)) return false;
    self->SetDirection(a);
    self->SetPosition(nx, ny);
    return true;
}

}  // namespace

float Motion_PointDirection(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1, dy = y2 - y1;
    if (dx == 0.0f) return dy > 0 ? 270.0f : (dy < 0 ? 90.0f : 0.0f);
    const float a = std::atan2(dy, dx) * 180.0f / 3.1415927f;
    return a <= 0 ? -a : 360.0f - a;
}

void Instance_MoveBounce(CInstance* self, bool advanced, bool againstAll) {
    if (!RequireInstance(self)) return;
    bool contact = false;
    if (!FreeAt(self, self->x, self->y, againstAll)) {
        self->SetPosition(self->xprevious, self->yprevious);
        contact = true;
    }
    const float x = self->x, y = self->y;
    if (!advanced) {
        const float hs = self->hspeed, vs = self->vspeed;
        const bool g = FreeAt(self, x + hs, y, againstAll);
        const bool f = FreeAt(self, x, y + vs, againstAll);
        const bool h = FreeAt(self, x + hs, y + vs, againstAll);
        if (!g) {
            self->SetHSpeed(-hs);
            if (!f) self->SetVSpeed(-vs);
        } else if (f) {
            if (!h) {
                self->SetHSpeed(-hs);
                self->SetVSpeed(-vs);
            }
        } else {
            self->SetVSpeed(-vs);
        }
        return;
    }
    const float base = std::nearbyint(self->direction / 10.0f) * 10.0f;
    const float speed = self->speed;
    auto freeToward = [&](float a) {
        const float r = a * kDegToRad;
        return FreeAt(self, x + speed * std::cos(r), y - speed * std::sin(r), againstAll);
    };
    float a1 = base;
    for (int32_t i = 0; i < 35; ++i) {
        a1 -= 10.0f;
        if (freeToward(a1)) break;
        contact = true;
    }
    float a2 = base;
    for (int32_t i = 0; i < 35; ++i) {
        a2 += 10.0f;
        if (freeToward(a2)) {
            if (!contact) return;
            break;
        }
        contact = true;
    }
    self->SetDirection(a1 + a2 + 180.0f - base);
}

namespace {

int32_t StepCount(float maxDistance) {
    if (!(maxDistance > 0)) return 1000;
    // Distances from scripts are capped so a huge value cannot overflow the count.
    return static_cast<int32_t>(std::min(std::nearbyint(double{maxDistance}), 1.0e9));
}

}  // namespace

void Instance_MoveContact(CInstance* self, float direction, float maxDistance, bool againstAll) {
    if (!RequireInstance(self)) return;
    const float r = direction * kDegToRad, sx = std::cos(r), sy = -std::sin(r);
    if (!FreeAt(self, self->x, self->y, againstAll)) return;
    for (int32_t i = 0, n = StepCount(maxDistance); i < n; ++i) {
        const float nx = self->x + sx, ny = self->y + sy;
        if (!FreeAt(self, nx, ny, againstAll)) return;
        self->SetPosition(nx, ny);
    }
}

void Instance_MoveOutside(CInstance* self, float direction, float maxDistance, bool againstAll) {
    if (!RequireInstance(self)) return;
    const float r = direction * kDegToRad, sx = std::cos(r), sy = -std::sin(r);
    if (FreeAt(self, self->x, self->y, againstAll)) return;
    for (int32_t i = 0, n = StepCount(maxDistance); i < n; ++i) {
        self->SetPosition(self->x + sx, self->y + sy);
        if (FreeAt(self, self->x, self->y, againstAll)) return;
    }
}

void Instance_MoveSnap(CInstance* self, float hsnap, float vsnap) {
    if (!RequireInstance(self)) return;
    const float nx = hsnap > 0 ? std::nearbyint(self->x / hsnap) * hsnap : self->x;
    const float ny = vsnap > 0 ? std::nearbyint(self->y / vsnap) * vsnap : self->y;
    self->SetPosition(nx, ny);
}

void Instance_MoveTowardsPoint(CInstance* self, float x, float y, float speed) {
    if (!Collision_SelfIsInstance(self)) return;
    self->SetHSpeed(x - self->x);
    self->SetVSpeed(y - self->y);
    self->SetSpeed(speed);
}

void Instance_MoveRandom(CInstance* self, int32_t hsnap, int32_t vsnap) {
    CRoom* room = g_RunRoom;
    if (!room || !Collision_SelfIsInstance(self)) return;
    double left = 0, top = 0, right = room->width, bottom = room->height;
    int32_t sprite;
    CollisionMask mask;
    if (Instance_GetMask(self, &sprite, &mask)) {
        Instance_EnsureBoundingBox(self, true);
        left = std::nearbyint(double{self->x} - self->bboxLeft);
        top = std::nearbyint(double{self->y} - self->bboxTop);
        right = std::nearbyint(static_cast<double>(room->width) + self->x - self->bboxRight);
        bottom = std::nearbyint(static_cast<double>(room->height) + self->y - self->bboxBottom);
    }
    // An instance as wide (or high) as the room has an empty range: it keeps the range's start.
    const auto span = [](double lo, double hi) {
        const double width = std::clamp(hi - lo, 0.0, 2147483647.0);
        return static_cast<int64_t>(width);
    };
    const int64_t w = span(left, right), h = span(top, bottom);
    for (int32_t attempt = 0; attempt < 100; ++attempt) {
        double nx = left + Random_IntBelow(w);
        if (hsnap > 0) nx = hsnap * std::floor(nx / hsnap);
        double ny = top + Random_IntBelow(h);
        if (vsnap > 0) ny = vsnap * std::floor(ny / vsnap);
        if (Instance_PlaceFree(self, static_cast<float>(nx), static_cast<float>(ny))) {
            self->SetPosition(static_cast<float>(nx), static_cast<float>(ny));
            return;
        }
    }
}

void Instance_MoveWrap(CInstance* self, bool horizontal, bool vertical, float margin) {
    CRoom* room = g_RunRoom;
    if (!room || !Collision_SelfIsInstance(self)) return;
    const float w = static_cast<float>(room->width), h = static_cast<float>(room->height);
    if (horizontal) {
        if (self->x < -margin) self->SetPosition(self->x + w + 2 * margin, self->y);
        if (self->x > w + margin) self->SetPosition(self->x - (w + 2 * margin), self->y);
    }
    if (vertical) {
        if (self->y < -margin) self->SetPosition(self->x, self->y + h + 2 * margin);
        if (self->y > h + margin) self->SetPosition(self->x, self->y - (h + 2 * margin));
    }
}

void Motion_PotentialSettings(float maxRotation, float rotationStep, float ahead, bool onSpot) {
    g_PotentialSettings.maxRotation = std::max(maxRotation, 1.0f);
    g_PotentialSettings.rotationStep = std::max(rotationStep, 1.0f);
    g_PotentialSettings.ahead = std::max(ahead, 1.0f);
    g_PotentialSettings.onSpot = onSpot;
}

bool Motion_LinearStep(CInstance* self, float x, float y, float stepSize, int32_t target, bool checkAll) {
    if (!Collision_SelfIsInstance(self)) return false;
    if (self->x == x && self->y == y) return true;
    const float dx = x - self->x, dy = y - self->y;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d <= stepSize) {
        MoveIfFree(self, x, y, target, checkAll);
        return true;
    }
    MoveIfFree(self, self->x + dx * stepSize / d, self->y + dy * stepSize / d, target, checkAll);
    return false;
}

bool Motion_PotentialStep(CInstance* self, float x, float y, float stepSize, int32_t target, bool checkAll) {
    if (!Collision_SelfIsInstance(self)) return false;
    if (self->x == x && self->y == y) return true;
    const float dx = x - self->x, dy = y - self->y;
    if (std::sqrt(dx * dx + dy * dy) <= stepSize) {
        MoveIfFree(self, x, y, target, checkAll);
        return true;
    }
    const float g = Motion_PointDirection(self->x, self->y, x, y);
    for (float m = 0; m < 180.0f; m += g_PotentialSettings.rotationStep) {
        if (PotentialTry(self, g - m, stepSize, target, checkAll)) return false;
        if (PotentialTry(self, g + m, stepSize, target, checkAll)) return false;
    }
    if (g_PotentialSettings.onSpot) self->SetDirection(self->direction + g_PotentialSettings.maxRotation);
    return false;
}

namespace {

// Runs a planner with the instance's position and direction put back afterwards, and writes the
// points it produced into the path (also when it failed part-way).
template <typename Plan>
bool PlanPath(CInstance* self, int32_t pathIndex, Plan plan) {
    CPath* path = Path_Find(pathIndex);
    if (!path || !Collision_SelfIsInstance(self)) return false;
    const float sx = self->x, sy = self->y, sdir = self->direction;
    std::vector<PathPoint> points{{sx, sy, 100.0f}};
    const bool reached = plan(points);
    path->Clear();
    path->SetKind(0);
    path->SetClosed(false);
    path->SetPoints(std::move(points));
    self->SetPosition(sx, sy);
    self->SetDirection(sdir);
    return reached;
}

}  // namespace

bool Motion_LinearPath(CInstance* self, int32_t path, float x, float y, float stepSize, int32_t target,
                       bool checkAll) {
    if (!(stepSize > 0)) return false;
    return PlanPath(self, path, [&](std::vector<PathPoint>& points) {
        // A path has a bounded number of points: a planner that would need more fails.
        while (static_cast<int64_t>(points.size()) < PATH_MAX_POINTS) {
            const float px = self->x, py = self->y;
            if (Motion_LinearStep(self, x, y, stepSize, target, checkAll)) {
                points.push_back({x, y, 100.0f});
                return true;
            }
            if (self->x == px && self->y == py) return false;
            points.push_back({self->x, self->y, 100.0f});
        }
        return false;
    });
}

bool Motion_PotentialPath(CInstance* self, int32_t path, float x, float y, float stepSize, float factor,
                          int32_t target, bool checkAll) {
    if (!(factor >= 1) || !(stepSize > 0)) return false;
    return PlanPath(self, path, [&](std::vector<PathPoint>& points) {
        const double limit = std::hypot(double{x} - self->x, double{y} - self->y) * factor;
        double length = 0, previous = 0;
        int32_t stalls = 0;
        while (static_cast<int64_t>(points.size()) < PATH_MAX_POINTS) {
            const float dx = x - self->x, dy = y - self->y;
            if ((dx == 0 && dy == 0) || std::sqrt(dx * dx + dy * dy) <= stepSize) {
                Motion_PotentialStep(self, x, y, stepSize, target, checkAll);  // moves onto a free goal
                points.push_back({x, y, 100.0f});
                return true;
            }
            Motion_PotentialStep(self, x, y, stepSize, target, checkAll);
            const PathPoint& last = points.back();
            length += std::hypot(double{self->x} - last.x, double{self->y} - last.y);
            points.push_back({self->x, self->y, 100.0f});
            if (length > limit) return false;
            if (length != previous) {
                previous = length;
                stalls = 0;
            } else if (++stalls > 100) {
                return false;
            }
        }
        return false;
    });
}
