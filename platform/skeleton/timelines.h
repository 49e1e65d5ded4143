// The timelines of an animation, read by the JSON reader and applied by the animation state.
#pragma once

#include "platform/skeleton/skeleton.h"

namespace skl {

// Keys of `width` floats each, linear between keys unless the key is stepped.
class CurveTimeline : public Timeline {
  public:
    explicit CurveTimeline(int32_t w) : width(w) {}
    int32_t FrameAt(float time) const;
    void Sample(float time, float* out) const;
    int32_t width;
    std::vector<float> times, values;
    std::vector<bool> stepped;
};

class RotateTimeline : public CurveTimeline {
  public:
    RotateTimeline() : CurveTimeline(1) {}
    void Apply(Skeleton&, float, float time, std::vector<const Event*>*, float alpha) const override;
    int32_t BoneKey() const override { return bone; }
    int32_t bone = 0;
};

class TranslateTimeline : public CurveTimeline {
  public:
    TranslateTimeline() : CurveTimeline(2) {}
    void Apply(Skeleton&, float, float time, std::vector<const Event*>*, float alpha) const override;
    int32_t BoneKey() const override { return 65536 + bone; }
    int32_t bone = 0;
};

class ScaleTimeline : public CurveTimeline {
  public:
    ScaleTimeline() : CurveTimeline(2) {}
    void Apply(Skeleton&, float, float time, std::vector<const Event*>*, float alpha) const override;
    int32_t BoneKey() const override { return 2 * 65536 + bone; }
    int32_t bone = 0;
};

class ColorTimeline : public CurveTimeline {
  public:
    ColorTimeline() : CurveTimeline(4) {}
    void Apply(Skeleton&, float, float time, std::vector<const Event*>*, float alpha) const override;
    int32_t slot = 0;
};

class AttachmentTimeline : public Timeline {
  public:
    void Apply(Skeleton&, float, float time, std::vector<const Event*>*, float) const override;
    int32_t slot = 0;
    std::vector<float> times;
    std::vector<std::string> names;  // empty: no attachment
};

}  // namespace skl
