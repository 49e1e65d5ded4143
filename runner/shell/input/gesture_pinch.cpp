// Two-finger gestures: pinch and rotate, detected from pairs of touch tracks at the end of each
// gesture step and updated like the single-finger gestures afterwards.
#include <cmath>
#include <string>

#include "runner/shell/async/async_queue.h"
#include "runner/shell/input/gesture_internal.h"
#include "runner/shell/input/io_state.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Finger {
    int32_t device = -1;
    int32_t rawX = 0, rawY = 0;
    float x = 0, y = 0;    // inches
    bool changed = false;  // the newest raw position differs from the one before it
    bool present = false;
};

Finger FingerOf(int32_t trackId) {
    Finger f;
    const TouchTrack* t = Gesture_FindTrack(trackId);
    if (!t) return f;
    f.device = t->device;
    const TouchSample* s = t->Latest();
    if (!s) return f;
    f.present = true;
    f.rawX = s->rawX;
    f.rawY = s->rawY;
    f.x = s->x;
    f.y = s->y;
    const int32_t newest = (t->writeIndex + TouchTrack::kRing - 1) % TouchTrack::kRing;
    if (newest != t->oldestIndex) {
        const TouchSample& before = t->samples[(newest + TouchTrack::kRing - 1) % TouchTrack::kRing];
        f.changed = before.rawX != s->rawX || before.rawY != s->rawY;
    }
    return f;
}

bool Ended(int32_t trackId) {
    const TouchTrack* t = Gesture_FindTrack(trackId);
    return !t || t->released;
}

// The direction of (vx, vy) from the +y axis, in [0, 2 pi); false for the zero vector.
bool Direction(float vx, float vy, float* angle) {
    const float length = std::sqrt(vx * vx + vy * vy);
    if (!(length > 0)) return false;
    float a = std::acos(std::fmax(-1.0f, std::fmin(1.0f, vy / length)));
    if (vx / length < 0) a = static_cast<float>(2 * kPi) - a;
    *angle = a;
    return true;
}

float Wrap(float delta) {
    if (delta > kPi) delta -= static_cast<float>(2 * kPi);
    if (delta < -kPi) delta += static_cast<float>(2 * kPi);
    return delta;
}

// Whether the pair (a, b) is left alone: a gesture of the same kind holds both, or a two-finger
// gesture holds exactly one of them.
bool PairTaken(int32_t kind, int32_t a, int32_t b) {
    for (const CGesture* g : Gesture_List()) {
        const bool ia = g->InvolvesTouchId(a), ib = g->InvolvesTouchId(b);
        if (g->kind == kind && ia && ib) return true;
        if (g->GetFingerCount() > 1 && ia != ib) return true;
    }
    return false;
}

template <class T>
void Start(const TouchTrack& a, const TouchTrack& b, int64_t now) {
    T* g = new T();
    g->track1 = a.id;
    g->track2 = b.id;
    g->state = 0;
    g->stateTime = g->lastUpdateTime = now;
    GestureList_Append(g);
}

template <class Test>
void ForEachFreePair(int32_t kind, Test&& test) {
    const std::list<TouchTrack>& tracks = Gesture_Tracks();
    for (auto ia = tracks.begin(); ia != tracks.end(); ++ia) {
        if (ia->released) continue;
        for (auto ib = std::next(ia); ib != tracks.end(); ++ib) {
            if (ib->released || PairTaken(kind, ia->id, ib->id)) continue;
            test(*ia, *ib);
        }
    }
}

}  // namespace

bool CTwoFingerGesture::InvolvesTouch(int32_t device) const {
    for (int32_t id : {track1, track2}) {
        const TouchTrack* t = Gesture_FindTrack(id);
        if (t && t->device == device) return true;
    }
    return false;
}

void CTwoFingerGesture::Begin(std::initializer_list<int32_t> subtypes) {
    const Finger f1 = FingerOf(track1), f2 = FingerOf(track2);
    centreX = (static_cast<float>(f1.rawX) + static_cast<float>(f2.rawX)) / 2;
    centreY = (static_cast<float>(f1.rawY) + static_cast<float>(f2.rawY)) / 2;
    const int32_t cx = static_cast<int32_t>(centreX), cy = static_cast<int32_t>(centreY);
    bool fresh = true;
    for (int32_t subtype : subtypes) {
        Gesture_CollectTargets(subtype, cx, cy, this, !fresh);
        fresh = false;
    }
    view = Gesture_Hooks().viewAtPoint ? Gesture_Hooks().viewAtPoint(cx, cy) : -1;
}

void CTwoFingerGesture::Raise(int32_t k, const char* centreKey, const char* relativeKey, double relative,
                              const char* absoluteKey, double absolute) {
    std::vector<std::string> names;
    std::vector<AsyncMapEntry> entries;
    auto add = [&](std::string name, double value) {
        names.push_back(std::move(name));
        entries.push_back({nullptr, nullptr, value});
    };
    add("gesture", id);
    const Finger fingers[2] = {FingerOf(track1), FingerOf(track2)};
    add("touch1", fingers[0].device);
    add("touch2", fingers[1].device);
    auto addPoint = [&](const std::string& stem, const std::string& suffix, int32_t x, int32_t y) {
        double rx, ry;
        Gesture_WindowToRoom(view, x, y, &rx, &ry);
        float gx, gy;
        Input_DeviceToGui(static_cast<float>(x), static_cast<float>(y), &gx, &gy);
        add(stem + "X" + suffix, rx);
        add(stem + "Y" + suffix, ry);
        add("raw" + stem + "X" + suffix, x);
        add("raw" + stem + "Y" + suffix, y);
        add("gui" + stem + "X" + suffix, gx);
        add("gui" + stem + "Y" + suffix, gy);
    };
    addPoint("pos", "1", fingers[0].rawX, fingers[0].rawY);
    addPoint("pos", "2", fingers[1].rawX, fingers[1].rawY);
    addPoint(centreKey, "", static_cast<int32_t>(centreX), static_cast<int32_t>(centreY));
    add(relativeKey, relative);
    add(absoluteKey, absolute);
    for (size_t i = 0; i < entries.size(); ++i) entries[i].key = names[i].c_str();

    auto* record = new GestureEvent();
    record->kind = k;
    const AsyncHooks& a = Async_Hooks();
    record->map = a.createMapFromEntries
                      ? a.createMapFromEntries(entries.data(), static_cast<int32_t>(entries.size()))
                      : -1;
    record->targets = targets;
    GestureEventList_Append(record);
}

void CGesturePinch::Update(int64_t) {
    const bool ended = Ended(track1) || Ended(track2);
    const Finger f1 = FingerOf(track1), f2 = FingerOf(track2);
    if (state == 0) {
        Begin({7, 8, 6, 9});
        startDistance = lastDistance = Gesture_TouchDistance(static_cast<float>(f2.rawX - f1.rawX),
                                                             static_cast<float>(f2.rawY - f1.rawY));
        Raise(6, "midpoint", "relativescale", 1, "absolutescale", 1);
        state = 1;
        return;
    }
    if (state != 1) return;
    if (ended) {
        Raise(9, "midpoint", "relativescale", 1, "absolutescale", 1);
        state = -1;
        return;
    }
    if (!f1.changed && !f2.changed) return;
    const float d =
        Gesture_TouchDistance(static_cast<float>(f2.rawX - f1.rawX), static_cast<float>(f2.rawY - f1.rawY));
    if (lastDistance <= 0) return;
    const float relative = d / lastDistance;
    lastDistance = d;
    const float absolute = startDistance > 0 ? d / startDistance : 1.0f;
    if (relative > 1) Raise(8, "midpoint", "relativescale", relative, "absolutescale", absolute);
    if (relative < 1) Raise(7, "midpoint", "relativescale", relative, "absolutescale", absolute);
}

void CGestureRotate::Update(int64_t) {
    const bool ended = Ended(track1) || Ended(track2);
    const Finger f1 = FingerOf(track1), f2 = FingerOf(track2);
    constexpr double kDegrees = 180.0 / kPi;
    float angle = 0;
    const bool hasAngle = Direction(f2.x - f1.x, f2.y - f1.y, &angle);
    if (state == 0) {
        Begin({11, 10, 12});
        if (hasAngle) lastAngle = angle;
        Raise(10, "pivot", "relativeangle", 0, "absoluteangle", 0);
        state = 1;
        return;
    }
    if (state != 1) return;
    if (ended) {
        Raise(12, "pivot", "relativeangle", 0, "absoluteangle", totalAngle * kDegrees);
        state = -1;
        return;
    }
    if (!hasAngle || angle == lastAngle) return;
    const float delta = Wrap(angle - lastAngle);
    totalAngle += delta;
    lastAngle = angle;
    Raise(11, "pivot", "relativeangle", delta * kDegrees, "absoluteangle", totalAngle * kDegrees);
}

void Gesture_DetectPinch(int64_t now) {
    const GestureSettings& s = g_GestureSettings;
    ForEachFreePair(kGesturePinch, [&](const TouchTrack& a, const TouchTrack& b) {
        const TouchSample* pa = a.Latest();
        const TouchSample* pb = b.Latest();
        if (!pa || !pb) return;
        const float dax = pa->x - a.start.x, day = pa->y - a.start.y;
        const float dbx = pb->x - b.start.x, dby = pb->y - b.start.y;
        const float la2 = dax * dax + day * day, lb2 = dbx * dbx + dby * dby;
        const float d2 = s.pinchDistance * s.pinchDistance;
        if (la2 <= d2 && lb2 <= d2) return;
        const float la = std::sqrt(la2), lb = std::sqrt(lb2);
        float ux = pb->x - pa->x, uy = pb->y - pa->y;
        const float ul = std::sqrt(ux * ux + uy * uy);
        if (ul > 0) {
            ux /= ul;
            uy /= ul;
        } else {
            ux = uy = 0;
        }
        const double towards = std::cos(s.pinchAngleTowards * kPi / 180);
        const double away = std::cos(s.pinchAngleAway * kPi / 180);
        auto qualifies = [&](float c) { return c > towards || c < -away; };
        const float ca = la > 0 ? (dax * ux + day * uy) / la : 0;
        const float cb = lb > 0 ? -(dbx * ux + dby * uy) / lb : 0;
        bool start = false;
        if (la < 0.001f)
            start = lb < 0.001f ? qualifies(ca) : qualifies(cb);
        else if (lb < 0.001f)
            start = qualifies(ca);
        else if ((dax * dbx + day * dby) / (la * lb) < -std::cos(s.pinchOppositionAngle * kPi / 180))
            start = qualifies(ca) || qualifies(cb);
        if (start) Start<CGesturePinch>(a, b, now);
    });
}

void Gesture_DetectRotate(int64_t now) {
    const GestureSettings& s = g_GestureSettings;
    const int64_t window = now - s.rotateTime;
    ForEachFreePair(kGestureRotate, [&](const TouchTrack& a, const TouchTrack& b) {
        auto previous = [](const TouchTrack& t, int32_t slot) {
            return slot == t.oldestIndex ? -1 : (slot + TouchTrack::kRing - 1) % TouchTrack::kRing;
        };
        if (!a.Latest() || !b.Latest()) return;
        int32_t ia = (a.writeIndex + TouchTrack::kRing - 1) % TouchTrack::kRing;
        int32_t ib = (b.writeIndex + TouchTrack::kRing - 1) % TouchTrack::kRing;
        int64_t t = now;
        float total = 0, last = 0;
        bool hasLast = false;
        while (ia >= 0 && ib >= 0) {
            const TouchSample& sa = a.samples[ia];
            const TouchSample& sb = b.samples[ib];
            t = std::min(sa.time, sb.time);
            if (sa.time < window && sb.time < window) break;
            float dir = 0;
            if (Direction(sb.x - sa.x, sb.y - sa.y, &dir)) {
                if (hasLast) {
                    const float delta = Wrap(dir - last);
                    // A turn that brings the total back to zero is a reversal too: without it a line
                    // swinging between two directions would count its last swing as a rotation.
                    if (total != 0 && (total + delta) * total <= 0) break;
                    total += delta;
                }
                last = dir;
                hasLast = true;
            }
            if (sa.time == sb.time) {
                ia = previous(a, ia);
                ib = previous(b, ib);
            } else if (sa.time > sb.time) {
                ia = previous(a, ia);
            } else {
                ib = previous(b, ib);
            }
        }
        if (t <= window && std::fabs(total) > s.rotateAngle * kPi / 180) Start<CGestureRotate>(a, b, now);
    });
}
