// The single-finger gesture classes and what the recogniser's two files share.
#pragma once

#include <list>

#include "runner/shell/input/gesture.h"

const std::list<TouchTrack>& Gesture_Tracks();

// Window pixels to room coordinates, through the view when there is one.
void Gesture_WindowToRoom(int32_t view, int32_t x, int32_t y, double* roomX, double* roomY);

// The single-finger event map with one optional extra real key (key null: none).
int32_t Gesture_SingleFingerMap(const CSingleFingerGesture& g, int32_t x, int32_t y, int32_t previousX,
                                int32_t previousY, const char* key, double value);

class CGestureUnknown : public CSingleFingerGesture {
  public:
    CGestureUnknown() { kind = kGestureUnknown; }
    void Update(int64_t now) override;
};

class CGestureTap : public CSingleFingerGesture {
  public:
    CGestureTap() { kind = kGestureTap; }
    void Update(int64_t now) override;
    int32_t tapCount = 0;

  private:
    void UpdateCounting(int64_t now);
    void UpdateDeferred(int64_t now);
    bool NearStart() const;
    void RaiseTap(int32_t count);
};

class CGestureDoubleTap : public CGestureTap {
  public:
    CGestureDoubleTap() { kind = kGestureDoubleTap; }
    void Update(int64_t now) override;
};

class CGestureDrag : public CSingleFingerGesture {
  public:
    CGestureDrag() { kind = kGestureDrag; }
    void Update(int64_t now) override;
};

const std::list<CGesture*>& Gesture_List();
const TouchTrack* Gesture_FindTrack(int32_t id);  // null when the track is gone

// Pinch and rotate (gesture_pinch.cpp): two tracks, a centre fixed at the start, a view under it.
class CTwoFingerGesture : public CGesture {
  public:
    bool InvolvesTouch(int32_t device) const override;
    bool InvolvesTouchId(int32_t trackId) const override { return trackId == track1 || trackId == track2; }
    int32_t GetFingerCount() const override { return 2; }

    int32_t track1 = -1, track2 = -1;
    float centreX = 0, centreY = 0;
    int32_t view = -1;

  protected:
    // Starts the gesture at the fingers' midpoint: targets for the listed subtypes (the first
    // fresh), the view under the centre.
    void Begin(std::initializer_list<int32_t> subtypes);
    // Queues an event with the two-finger map; centre keys and measurement keys by name.
    void Raise(int32_t kind, const char* centreKey, const char* relativeKey, double relative,
               const char* absoluteKey, double absolute);
};

class CGesturePinch : public CTwoFingerGesture {
  public:
    CGesturePinch() { kind = kGesturePinch; }
    void Update(int64_t now) override;
    float startDistance = 0, lastDistance = 0;
};

class CGestureRotate : public CTwoFingerGesture {
  public:
    CGestureRotate() { kind = kGestureRotate; }
    void Update(int64_t now) override;
    float lastAngle = 0, totalAngle = 0;
};

void Gesture_DetectPinch(int64_t now);
void Gesture_DetectRotate(int64_t now);
