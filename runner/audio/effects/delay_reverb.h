#pragma once

#include "runner/audio/assets/audio_buffer.h"
#include "runner/audio/effects/audio_effect.h"

// Feedback delay of up to 5 s with a fractional, smoothly changing delay time.
class DelayEffect : public AudioEffect {
  public:
    DelayEffect(const double* params, const OutputFormat& format);
    void OnDeviceFormat(const OutputFormat& format) override;

    const EffectParamRamp& GetTime() const { return time_; }
    const DelayLine& GetLine() const { return line_; }
    int32_t GetSampleRate() const { return sampleRate_; }

  protected:
    void ProcessBlock(float* samples, int32_t channels, int32_t frames) override;
    void ApplyParam(int32_t index, double value) override;

  private:
    EffectParamRamp time_;
    EffectParamRamp feedback_;
    EffectParamRamp mix_;
    DelayLine line_;
    int32_t sampleRate_ = 0;
};

struct ReverbComb {
    float* buffer = nullptr;
    int32_t size = 0;
    int32_t index = 0;
    float damp1 = 0;
    float damp2 = 0;
    float feedback = 0;
    float filterStore = 0;
};

struct ReverbAllpass {
    float* buffer = nullptr;
    int32_t size = 0;
    int32_t index = 0;
    float feedback = 0;
};

// Per channel: eight damped feedback combs in parallel, then four allpasses in series.
class Reverb1Effect : public AudioEffect {
  public:
    static constexpr int32_t kCombs = 8;
    static constexpr int32_t kAllpasses = 4;

    Reverb1Effect(const double* params, const OutputFormat& format);
    ~Reverb1Effect() override;
    void OnDeviceFormat(const OutputFormat& format) override;

    void SetRoomSize(double value);
    void SetDamp(double value);

    int32_t GetChannels() const { return channels_; }
    const ReverbComb& GetComb(int32_t channel, int32_t k) const { return combs_[channel * kCombs + k]; }
    const ReverbAllpass& GetAllpass(int32_t channel, int32_t k) const {
        return allpasses_[channel * kAllpasses + k];
    }

  protected:
    void ProcessBlock(float* samples, int32_t channels, int32_t frames) override;
    void ApplyParam(int32_t index, double value) override;

  private:
    bool CreateChannel(int32_t channel);
    void FreeChannel(int32_t channel);

    ReverbComb combs_[kEffectMaxChannels * kCombs];
    ReverbAllpass allpasses_[kEffectMaxChannels * kAllpasses];
    EffectParamRamp mix_;
    float roomSize_ = 0;
    float damp_ = 0;
    int32_t channels_ = 0;
};
