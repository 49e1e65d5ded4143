// Touch gestures: the presses and movements of pointer devices 0-9 sampled into touch tracks, turned
// into taps, double taps and drags by per-gesture state machines, and raised as gesture events
// (event type 13) whose ds_maps scripts read through event_data.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;

constexpr int32_t kEventGesture = 13;
constexpr int32_t kGestureDeviceCount = 10;

// What the recogniser needs of the areas above the shell; wiring fills it at start-up. Instances,
// stamps and events come from the input module's event world (Input_EventWorld).
struct GestureHooks {
    // How many objects have event (type, subtype) (0 when null).
    int32_t (*objectsWithEvent)(int32_t type, int32_t subtype) = nullptr;
    CInstance* (*findInstance)(int32_t id) = nullptr;
    int32_t (*instanceId)(CInstance* instance) = nullptr;
    bool (*instanceHasEvent)(CInstance* instance, int32_t type, int32_t subtype) = nullptr;
    // Window pixels to room coordinates, generally and through one view (raw when null).
    void (*windowToRoom)(int32_t x, int32_t y, int32_t* roomX, int32_t* roomY) = nullptr;
    void (*windowToView)(int32_t view, int32_t x, int32_t y, int32_t* roomX, int32_t* roomY) = nullptr;
    int32_t (*viewAtPoint)(int32_t x, int32_t y) = nullptr;  // -1 when null
};
void Gesture_SetHooks(const GestureHooks& hooks);
const GestureHooks& Gesture_Hooks();

struct GestureSettings {
    int64_t dragTime = 160000;
    float dragDistance = 0.1f;
    float flickSpeed = 2.0f;
    int64_t doubleTapTime = 100000;
    float doubleTapDistance = 0.1f;
    float pinchDistance = 0.1f;
    float pinchAngleTowards = 45.0f;
    float pinchAngleAway = 45.0f;
    float pinchOppositionAngle = 45.0f;
    int64_t rotateTime = 160000;
    float rotateAngle = 5.0f;
    bool tapCounting = true;
};
extern GestureSettings g_GestureSettings;

enum GestureKind : int32_t {
    kGestureUnknown = 0,
    kGestureTap = 1,
    kGestureDoubleTap = 2,
    kGestureDrag = 3,
    kGesturePinch = 4,
    kGestureRotate = 5,
};

enum GestureEventKind : int32_t {
    kGestureEventTap = 0,
    kGestureEventDoubleTap = 1,
    kGestureEventDragStart = 2,
    kGestureEventDragging = 3,
    kGestureEventDragEnd = 4,
    kGestureEventFlick = 5,
};
// The instance subtype is the kind, the global one kind + 64; kinds above 12 give -1.
int32_t Gesture_EventSubtype(int32_t kind, bool global);

struct TouchSample {
    int64_t time = 0;
    int32_t rawX = 0, rawY = 0;
    float x = 0, y = 0;  // inches from the window origin
};

struct TouchTrack {
    static constexpr int32_t kRing = 64;
    int32_t device = -1;
    int32_t id = 0;
    TouchSample start;
    TouchSample samples[kRing];
    int32_t writeIndex = 0;
    int32_t oldestIndex = 0;
    bool released = false;

    void AddSample(int64_t now, int32_t rawX, int32_t rawY);
    const TouchSample* Latest() const;  // null when the ring is empty
};

class CGesture {
  public:
    virtual ~CGesture() = default;
    virtual void Update(int64_t now) = 0;
    virtual bool InvolvesTouch(int32_t device) const = 0;
    virtual bool InvolvesTouchId(int32_t trackId) const = 0;
    virtual int32_t GetFingerCount() const = 0;

    int32_t id = 0;
    int32_t kind = -1;
    std::vector<int32_t> targets;
    int32_t state = -2;
    int64_t stateTime = 0;
    int64_t lastUpdateTime = 0;
};

class CSingleFingerGesture : public CGesture {
  public:
    bool InvolvesTouch(int32_t d) const override { return device == d; }
    bool InvolvesTouchId(int32_t) const override { return false; }
    int32_t GetFingerCount() const override { return 1; }
    virtual void TrackPosition(int64_t now);
    // Builds the single-finger event map from raw window positions; answers its index.
    virtual int32_t RaiseEvent(int32_t x, int32_t y, int32_t previousX, int32_t previousY);

    int32_t device = -1;
    int32_t view = -1;
    int32_t currentX = 0, currentY = 0;
    int32_t previousX = 0, previousY = 0;
    int32_t startX = 0, startY = 0;
    int32_t movementX = 0, movementY = 0;

  protected:
    // Raises one event: its map, then (when fresh) targets collected anew at (tx, ty) for the event's
    // instance subtype, then the record queued with a copy of the gesture's targets.
    void Emit(int32_t kind, int32_t x, int32_t y, int32_t px, int32_t py, const char* key, double value,
              int32_t tx, int32_t ty, bool fresh = true);
};

float Gesture_TouchDistance(float dx, float dy);

// Once per frame inside the mouse-events stage, before any mouse event runs.
void Gesture_Step();
// Deletes every track, gesture and queued event (maps included); shutdown calls it first.
void Gesture_FreeAll();
void GestureList_Append(CGesture* gesture);

// Events (gesture_events.cpp).
struct GestureEvent {
    int32_t kind = 0;
    int32_t map = -1;
    std::vector<int32_t> targets;
};
void Gesture_CollectTargets(int32_t subtype, int32_t x, int32_t y, CGesture* gesture, bool add);
void GestureEventList_Append(GestureEvent* record);
void GestureEventList_Clear();
void Gesture_DispatchEvents();
// The map of the gesture event that runs, else -1 (event_data).
int32_t Gesture_EventDataMap();
// Sets the map event_data reads (other events that hand a map to their handler); answers the old one.
int32_t Gesture_SwapEventDataMap(int32_t map);
void Gesture_ProvideBuiltinVariables();
void Gesture_Register();
// Forgets the cached count of objects with gesture events (after the object table changes).
void Gesture_ResetObjectCount();
