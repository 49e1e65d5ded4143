#include "runner/shell/input/gesture.h"

#include <cmath>
#include <list>

#include "runner/shell/input/gesture_internal.h"
#include "runner/shell/input/io_state.h"
#include "runner/shell/platform/platform_query.h"
#include "runner/shell/support/timing.h"

GestureSettings g_GestureSettings;

namespace {

GestureHooks g_hooks;
std::list<TouchTrack> g_tracks;
std::list<CGesture*> g_gestures;
int32_t g_nextTrackId = 0;
int32_t g_nextGestureId = 0;
int32_t g_objectCount = -1;

// The pointer devices are the input module's.
bool Down(int32_t device) {
    return IO_GetMouseButtonDown(1, device);
}
int32_t RawX(int32_t device) {
    return Input_DeviceMouseRawX(device);
}
int32_t RawY(int32_t device) {
    return Input_DeviceMouseRawY(device);
}

void ScreenDpi(float* dpiX, float* dpiY) {
    // Distances are measured in inches of the screen the window system reports.
    *dpiX = static_cast<float>(Platform_GetDpiX());
    *dpiY = static_cast<float>(Platform_GetDpiY());
    // A device context that answers nothing sensible must not turn distances into infinities.
    if (!(*dpiX > 0)) *dpiX = 96.0f;
    if (!(*dpiY > 0)) *dpiY = 96.0f;
}

bool Moved(const CSingleFingerGesture& g) {
    return Gesture_TouchDistance(static_cast<float>(g.movementX), static_cast<float>(g.movementY)) >
           g_GestureSettings.dragDistance;
}

// A gesture that continues another: same device, new positions, placed in the list now.
template <class T>
T* Continue(const CSingleFingerGesture& from, int32_t x, int32_t y, int32_t sx, int32_t sy, int64_t now) {
    T* g = new T();
    g->device = from.device;
    g->currentX = x;
    g->currentY = y;
    g->startX = sx;
    g->startY = sy;
    g->state = 0;
    g->stateTime = g->lastUpdateTime = now;
    GestureList_Append(g);
    return g;
}

void Gesture_UpdateTracks(int64_t now) {
    for (auto it = g_tracks.begin(); it != g_tracks.end();) {
        if (it->released) {
            it = g_tracks.erase(it);
            continue;
        }
        if (Down(it->device))
            it->AddSample(now, RawX(it->device), RawY(it->device));
        else
            it->released = true;
        ++it;
    }
    for (int32_t d = 0; d < kGestureDeviceCount; ++d) {
        if (!Down(d)) continue;
        bool tracked = false;
        for (const TouchTrack& t : g_tracks) tracked = tracked || t.device == d;
        if (tracked) continue;
        TouchTrack& t = g_tracks.emplace_back();
        t.device = d;
        t.id = g_nextTrackId++;
        t.AddSample(now, RawX(d), RawY(d));
        t.start = *t.Latest();
    }
}

int32_t CountObjectsWithGestureEvents() {
    int32_t count = 0;
    if (!g_hooks.objectsWithEvent) return 0;
    for (int32_t kind = 0; kind <= 12; ++kind) {
        count += g_hooks.objectsWithEvent(kEventGesture, kind);
        count += g_hooks.objectsWithEvent(kEventGesture, kind + 64);
    }
    return count;
}

}  // namespace

const GestureHooks& Gesture_Hooks() {
    return g_hooks;
}

void Gesture_SetHooks(const GestureHooks& hooks) {
    g_hooks = hooks;
    g_objectCount = -1;
}

void Gesture_ResetObjectCount() {
    g_objectCount = -1;
}

float Gesture_TouchDistance(float dx, float dy) {
    float dpiX, dpiY;
    ScreenDpi(&dpiX, &dpiY);
    const float ix = dx / dpiX, iy = dy / dpiY;
    return std::sqrt(ix * ix + iy * iy);
}

int32_t Gesture_EventSubtype(int32_t kind, bool global) {
    if (kind < 0 || kind > 12) return -1;
    return global ? kind + 64 : kind;
}

// ---- tracks -----------------------------------------------------------------------------------

void TouchTrack::AddSample(int64_t now, int32_t rawX, int32_t rawY) {
    float dpiX, dpiY;
    ScreenDpi(&dpiX, &dpiY);
    TouchSample& s = samples[writeIndex];
    s.time = now;
    s.rawX = rawX;
    s.rawY = rawY;
    s.x = static_cast<float>(rawX) / dpiX;
    s.y = static_cast<float>(rawY) / dpiY;
    writeIndex = (writeIndex + 1) % kRing;
    if (writeIndex == oldestIndex) oldestIndex = (oldestIndex + 1) % kRing;
}

const TouchSample* TouchTrack::Latest() const {
    if (writeIndex == oldestIndex) return nullptr;
    return &samples[(writeIndex + kRing - 1) % kRing];
}

// ---- single-finger gestures ---------------------------------------------------------------------

void CSingleFingerGesture::TrackPosition(int64_t) {
    if (!Down(device)) return;
    previousX = currentX;
    previousY = currentY;
    currentX = RawX(device);
    currentY = RawY(device);
    movementX = currentX - previousX;
    movementY = currentY - previousY;
    if (view == -1 && g_hooks.viewAtPoint) view = g_hooks.viewAtPoint(currentX, currentY);
}

void CGestureUnknown::Update(int64_t now) {
    TrackPosition(now);
    if (Down(device)) {
        if (now - stateTime <= g_GestureSettings.dragTime && !Moved(*this)) return;
        Continue<CGestureDrag>(*this, startX, startY, startX, startY, now);
    } else {
        Continue<CGestureTap>(*this, currentX, currentY, startX, startY, now);
    }
    state = -1;
}

void CGestureTap::Update(int64_t now) {
    TrackPosition(now);
    if (g_GestureSettings.tapCounting)
        UpdateCounting(now);
    else
        UpdateDeferred(now);
}

bool CGestureTap::NearStart() const {
    return Gesture_TouchDistance(static_cast<float>(currentX - startX),
                                 static_cast<float>(currentY - startY)) < g_GestureSettings.doubleTapDistance;
}

void CGestureTap::RaiseTap(int32_t count) {
    Emit(kGestureEventTap, currentX, currentY, previousX, previousY, "tapcount", count, currentX, currentY);
}

void CGestureTap::UpdateCounting(int64_t now) {
    const bool down = Down(device);
    const int64_t elapsed = now - stateTime;
    switch (state) {
        case 0:
            tapCount = 1;
            RaiseTap(tapCount);
            stateTime = now;
            state = 1;
            break;
        case 1:
            if (elapsed > g_GestureSettings.doubleTapTime) {
                state = -1;
            } else if (down) {
                if (!NearStart()) {
                    state = -1;
                    break;
                }
                state = 2;
                stateTime = now;
                if (tapCount == 1)
                    Continue<CGestureDoubleTap>(*this, currentX, currentY, currentX, currentY, now);
            }
            break;
        case 2:
            if (down) {
                if (elapsed <= g_GestureSettings.dragTime && !Moved(*this)) break;
                Continue<CGestureDrag>(*this, startX, startY, startX, startY, now);
                state = -1;
            } else {
                ++tapCount;
                RaiseTap(tapCount);
                stateTime = now;
                state = 1;
            }
            break;
        default:
            break;
    }
}

void CGestureTap::UpdateDeferred(int64_t now) {
    if (now - stateTime > g_GestureSettings.doubleTapTime) {
        RaiseTap(1);
        state = -1;
        return;
    }
    if (!Down(device)) return;
    if (NearStart())
        Continue<CGestureDoubleTap>(*this, currentX, currentY, currentX, currentY, now);
    else
        RaiseTap(1);
    state = -1;
}

void CGestureDoubleTap::Update(int64_t now) {
    TrackPosition(now);
    if (Down(device)) {
        if (now - stateTime <= g_GestureSettings.dragTime && !Moved(*this)) return;
        if (!g_GestureSettings.tapCounting) {
            Continue<CGestureDrag>(*this, startX, startY, startX, startY, now);
            Emit(kGestureEventTap, startX, startY, previousX, previousY, "tapcount", 1, startX, startY);
        }
    } else {
        Emit(kGestureEventDoubleTap, currentX, currentY, previousX, previousY, nullptr, 0, currentX,
             currentY);
    }
    state = -1;
}

void CGestureDrag::Update(int64_t now) {
    TrackPosition(now);
    if (state == 0) {
        Emit(kGestureEventDragStart, startX, startY, startX, startY, nullptr, 0, startX, startY);
        for (int32_t sub = kGestureEventDragging; sub <= kGestureEventFlick; ++sub)
            Gesture_CollectTargets(sub, startX, startY, this, true);
        state = 1;
        return;
    }
    if (state != 1) return;
    if (Down(device)) {
        if (currentX != previousX || currentY != previousY)
            Emit(kGestureEventDragging, currentX, currentY, previousX, previousY, nullptr, 0, 0, 0, false);
        return;
    }
    const double seconds = static_cast<double>(now - lastUpdateTime) / 1e6;
    float vx = 0, vy = 0;
    if (seconds > 0) {
        vx = static_cast<float>(static_cast<int64_t>((currentX - previousX) / seconds));
        vy = static_cast<float>(static_cast<int64_t>((currentY - previousY) / seconds));
    }
    const bool flick = Gesture_TouchDistance(vx, vy) > g_GestureSettings.flickSpeed;
    Emit(kGestureEventDragEnd, currentX, currentY, previousX, previousY, "isflick", flick ? 1 : 0, 0, 0,
         false);
    if (flick) {
        Gesture_CollectTargets(kGestureEventFlick, currentX, currentY, this, true);
        Emit(kGestureEventFlick, currentX, currentY, previousX, previousY, nullptr, 0, 0, 0, false);
    }
    state = -1;
}

// ---- the frame step -----------------------------------------------------------------------------

void GestureList_Append(CGesture* gesture) {
    gesture->id = g_nextGestureId++;
    if (gesture->state == -2) gesture->state = 0;
    g_gestures.push_back(gesture);
}

void Gesture_Step() {
    if (g_objectCount < 0) g_objectCount = CountObjectsWithGestureEvents();
    if (g_objectCount == 0) return;
    GestureEventList_Clear();
    const int64_t now = Timing_GetMicroseconds();
    Gesture_UpdateTracks(now);

    // std::list keeps iterators valid while gestures appended by an update are reached too.
    std::vector<CGesture*> finished;
    for (auto it = g_gestures.begin(); it != g_gestures.end(); ++it) {
        CGesture* g = *it;
        g->Update(now);
        g->lastUpdateTime = now;
        if (g->state == -1) finished.push_back(g);
    }
    Gesture_DispatchEvents();
    for (CGesture* g : finished) {
        g_gestures.remove(g);
        delete g;
    }

    for (int32_t d = 0; d < kGestureDeviceCount; ++d) {
        if (!Down(d)) continue;
        bool claimed = false;
        for (const CGesture* g : g_gestures) claimed = claimed || g->InvolvesTouch(d);
        if (claimed) continue;
        auto* g = new CGestureUnknown();
        g->device = d;
        g->currentX = g->startX = RawX(d);
        g->currentY = g->startY = RawY(d);
        g->state = 0;
        g->stateTime = g->lastUpdateTime = now;
        GestureList_Append(g);
    }
    Gesture_DetectPinch(now);
    Gesture_DetectRotate(now);
}

void Gesture_FreeAll() {
    for (CGesture* g : g_gestures) delete g;
    g_gestures.clear();
    g_tracks.clear();
    GestureEventList_Clear();
}

const std::list<TouchTrack>& Gesture_Tracks() {
    return g_tracks;
}

const std::list<CGesture*>& Gesture_List() {
    return g_gestures;
}

const TouchTrack* Gesture_FindTrack(int32_t id) {
    for (const TouchTrack& t : g_tracks)
        if (t.id == id) return &t;
    return nullptr;
}
