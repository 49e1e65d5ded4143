#include "runner/world/path/path.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "runner/core/error/error.h"

namespace {

// A smooth path with a huge precision (only a data file can give one) over huge coordinates would
// otherwise subdivide without practical end.
constexpr size_t kMaxComputedPoints = size_t{1} << 22;
constexpr float kPi = 3.1415927f;

PathComputedPoint Mid(const PathComputedPoint& a, const PathComputedPoint& b) {
    return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, (a.speed + b.speed) / 2.0f, 0.0f};
}

PathComputedPoint FromControl(const PathPoint& p) {
    return {p.x, p.y, p.speed, 0.0f};
}

bool RefuseCount(int64_t count) {
    if (count <= PATH_MAX_POINTS) return false;
    Error_Raise("path point count %lld is over the limit of %lld", static_cast<long long>(count),
                static_cast<long long>(PATH_MAX_POINTS));
    return true;
}

}  // namespace

// ---- control points ------------------------------------------------------------------------

int32_t CPath::AddPoint(float x, float y, float speed) {
    const auto index = static_cast<int32_t>(points_.size());
    InsertPoint(index, x, y, speed);
    return static_cast<int32_t>(points_.size()) == index + 1 ? index : -1;
}

void CPath::InsertPoint(int32_t index, float x, float y, float speed) {
    if (index < 0 || index > GetPointCount()) return;
    if (RefuseCount(static_cast<int64_t>(points_.size()) + 1)) return;
    points_.insert(points_.begin() + index, PathPoint{x, y, speed});
    Recompute();
}

void CPath::ChangePoint(int32_t index, float x, float y, float speed) {
    if (index < 0 || index >= GetPointCount()) return;
    points_[static_cast<size_t>(index)] = PathPoint{x, y, speed};
    Recompute();
}

void CPath::DeletePoint(int32_t index) {
    if (index < 0 || index >= GetPointCount()) return;
    points_.erase(points_.begin() + index);
    Recompute();
}

void CPath::Clear() {
    std::vector<PathPoint>().swap(points_);
    std::vector<PathComputedPoint>().swap(computed_);
    length_ = 0.0f;
}

void CPath::Append(const CPath* other) {
    if (!other || other->points_.empty()) return;
    if (RefuseCount(static_cast<int64_t>(points_.size()) + static_cast<int64_t>(other->points_.size())))
        return;
    // Copied first: appending a path to itself doubles its points.
    const std::vector<PathPoint> more = other->points_;
    points_.insert(points_.end(), more.begin(), more.end());
    Recompute();
}

void CPath::Assign(const CPath* other) {
    if (!other || other == this) return;
    kind_ = other->kind_;
    closed_ = other->closed_;
    precision_ = other->precision_;
    points_ = other->points_;
    Recompute();
}

void CPath::SetPoints(std::vector<PathPoint> points) {
    if (RefuseCount(static_cast<int64_t>(points.size()))) return;
    points_ = std::move(points);
    Recompute();
}

void CPath::SetKind(int32_t kind) {
    kind_ = kind == 1 ? 1 : 0;
    Recompute();
}

void CPath::SetClosed(bool closed) {
    closed_ = closed;
    Recompute();
}

void CPath::SetPrecision(int32_t precision) {
    precision_ = std::clamp(precision, 0, 8);
    Recompute();
}

PathPoint CPath::GetPoint(int32_t index) const {
    // A point that is not there reads as a stationary point at the origin with the normal speed.
    if (index < 0 || index >= GetPointCount()) return PathPoint{0.0f, 0.0f, 1.0f};
    return points_[static_cast<size_t>(index)];
}

// ---- transformations -----------------------------------------------------------------------

void CPath::GetCentre(float* x, float* y) const {
    *x = 0.0f;
    *y = 0.0f;
    if (points_.empty()) return;
    float minX = points_[0].x, maxX = minX, minY = points_[0].y, maxY = minY;
    for (const PathPoint& p : points_) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    *x = (minX + maxX) / 2.0f;
    *y = (minY + maxY) / 2.0f;
}

template <typename F>
void CPath::AboutCentre(F f) {
    float cx, cy;
    GetCentre(&cx, &cy);
    for (PathPoint& p : points_) {
        float x = p.x - cx, y = p.y - cy;
        f(&x, &y);
        p.x = x + cx;
        p.y = y + cy;
    }
    Recompute();
}

void CPath::Shift(float dx, float dy) {
    for (PathPoint& p : points_) {
        p.x += dx;
        p.y += dy;
    }
    Recompute();
}

void CPath::Rescale(float sx, float sy) {
    AboutCentre([sx, sy](float* x, float* y) {
        *x *= sx;
        *y *= sy;
    });
}

void CPath::Rotate(float degrees) {
    const float a = degrees * kPi / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    AboutCentre([c, s](float* x, float* y) {
        const float nx = c * *x + s * *y;
        const float ny = c * *y - s * *x;
        *x = nx;
        *y = ny;
    });
}

void CPath::Flip() {
    AboutCentre([](float*, float* y) { *y = -*y; });
}

void CPath::Mirror() {
    AboutCentre([](float* x, float*) { *x = -*x; });
}

void CPath::Reverse() {
    if (points_.size() < 2) return;
    std::reverse(points_.begin(), points_.end());
    Recompute();
}

// ---- the computed polyline -----------------------------------------------------------------

void CPath::AppendComputed(float x, float y, float speed) {
    if (computed_.size() >= kMaxComputedPoints) return;
    computed_.push_back(PathComputedPoint{x, y, speed, 0.0f});
}

void CPath::Recompute() {
    computed_.clear();
    if (kind_ == 1) {
        ComputeSmooth();
    } else if (!points_.empty()) {
        for (const PathPoint& p : points_) AppendComputed(p.x, p.y, p.speed);
        if (closed_) AppendComputed(points_[0].x, points_[0].y, points_[0].speed);
    }
    length_ = 0.0f;
    if (computed_.empty()) return;
    computed_[0].distance = 0.0f;
    for (size_t i = 1; i < computed_.size(); ++i) {
        const float dx = computed_[i].x - computed_[i - 1].x;
        const float dy = computed_[i].y - computed_[i - 1].y;
        computed_[i].distance = computed_[i - 1].distance + std::sqrt(dx * dx + dy * dy);
    }
    length_ = computed_.back().distance;
}

void CPath::ComputeSmooth() {
    const auto n = static_cast<int64_t>(points_.size());
    if (n == 0) return;
    auto at = [&](int64_t i) { return FromControl(points_[static_cast<size_t>(i % n)]); };
    if (!closed_) AppendComputed(points_[0].x, points_[0].y, points_[0].speed);
    const int64_t last = closed_ ? n - 1 : n - 3;
    for (int64_t i = 0; i <= last; ++i) {
        const PathComputedPoint c = at(i + 1);
        SubdivideCurve(precision_, Mid(at(i), c), c, Mid(c, at(i + 2)));
    }
    if (closed_) {
        const PathComputedPoint first = computed_.front();
        AppendComputed(first.x, first.y, first.speed);
    } else {
        const PathPoint& p = points_.back();
        AppendComputed(p.x, p.y, p.speed);
    }
}

void CPath::SubdivideCurve(int32_t depth, PathComputedPoint s, PathComputedPoint c, PathComputedPoint e) {
    for (int32_t remaining = depth; remaining > 0; --remaining) {
        if (computed_.size() >= kMaxComputedPoints) return;
        const PathComputedPoint t{(s.x + 2.0f * c.x + e.x) / 4.0f, (s.y + 2.0f * c.y + e.y) / 4.0f,
                                  (s.speed + 2.0f * c.speed + e.speed) / 4.0f, 0.0f};
        const float lx = c.x - s.x, ly = c.y - s.y;
        if (lx * lx + ly * ly > 16.0f) SubdivideCurve(remaining - 1, s, Mid(s, c), t);
        AppendComputed(t.x, t.y, t.speed);
        const float rx = c.x - e.x, ry = c.y - e.y;
        if (rx * rx + ry * ry <= 16.0f) return;
        s = t;
        c = Mid(c, e);
    }
}

PathDrawHooks g_PathDrawHooks;

void CPath::Draw(float x, float y, bool absolute) const {
    if (!g_PathDrawHooks.lineStrip) return;
    // One vertex per four pixels, halves to even; a course of absurd length is drawn coarser
    // rather than asking for more vertices than any batch holds.
    constexpr double kMaxDrawVertices = 1 << 20;
    const double steps = std::min(std::nearbyint(static_cast<double>(length_) * 0.25), kMaxDrawVertices);
    if (!(steps >= 1.0)) return;
    const auto n = static_cast<int32_t>(steps);
    const int32_t count = closed_ ? n + 1 : n;
    float dx = x, dy = y;
    if (!absolute) {
        float sx = 0.0f, sy = 0.0f, speed = 0.0f;
        GetPosition(0.0f, &sx, &sy, &speed);
        dx -= sx;
        dy -= sy;
    }
    std::vector<float> xy(static_cast<size_t>(count) * 2);
    const float step = 1.0f / static_cast<float>(count);
    float t = 0.0f;
    for (int32_t k = 0; k < count; ++k) {
        float px = 0.0f, py = 0.0f, speed = 0.0f;
        GetPosition(t, &px, &py, &speed);
        xy[static_cast<size_t>(k) * 2] = px + dx;
        xy[static_cast<size_t>(k) * 2 + 1] = py + dy;
        t += step;
    }
    g_PathDrawHooks.lineStrip(xy.data(), count);
}

void CPath::GetPosition(float t, float* x, float* y, float* speed) const {
    *x = 0.0f;
    *y = 0.0f;
    *speed = 100.0f;
    const auto count = static_cast<int32_t>(computed_.size());
    if (count == 0) return;
    const PathComputedPoint* pick = nullptr;
    if (count == 1 || length_ == 0.0f) {
        pick = &computed_.front();
    } else {
        t = std::clamp(t, 0.0f, 1.0f);
        if (t == 0.0f) pick = &computed_.front();
        if (t == 1.0f) pick = &computed_.back();
    }
    if (pick) {
        *x = pick->x;
        *y = pick->y;
        *speed = pick->speed;
        return;
    }
    const float l = length_ * t;
    int32_t a = 0;
    while (a < count - 2 && !(computed_[static_cast<size_t>(a) + 1].distance > l)) ++a;
    const PathComputedPoint& p = computed_[static_cast<size_t>(a)];
    const PathComputedPoint& q = computed_[static_cast<size_t>(a) + 1];
    const float span = q.distance - p.distance;
    const float f = span == 0.0f ? 0.0f : (l - p.distance) / span;
    *x = p.x + (q.x - p.x) * f;
    *y = p.y + (q.y - p.y) * f;
    *speed = p.speed + (q.speed - p.speed) * f;
}

float CPath::GetX(float t) const {
    float x, y, s;
    GetPosition(t, &x, &y, &s);
    return x;
}

float CPath::GetY(float t) const {
    float x, y, s;
    GetPosition(t, &x, &y, &s);
    return y;
}

float CPath::GetSpeed(float t) const {
    float x, y, s;
    GetPosition(t, &x, &y, &s);
    return s;
}
