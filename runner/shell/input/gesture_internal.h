// The single-finger gesture classes and what the recogniser's two files share.
#pragma once

#include <list>

#include "runner/shell/input/gesture.h"

const std::list<TouchTrack>& Gesture_Tracks();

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
