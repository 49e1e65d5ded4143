#pragma once

#include <memory>

#include "runner/audio/assets/audio_buffer.h"
#include "runner/audio/effects/audio_effect.h"

// The five second-order filters share one implementation: one coefficient set for all channels
// and one history per channel (at most 8).
class BiquadEffect : public AudioEffect {
  public:
    enum Kind { HighPass, LowPass, Peak, HighShelf, LowShelf };

    BiquadEffect(Kind kind, int32_t type, const double* params, const OutputFormat& format);
    void OnDeviceFormat(const OutputFormat& format) override;

    double GetFrequency() const { return freq_; }
    double GetQ() const { return q_; }
    double GetGain() const { return gain_; }
    int32_t GetSampleRate() const { return sampleRate_; }
    // Normalised coefficients.
    double B0() const { return b0_; }
    double B1() const { return b1_; }
    double B2() const { return b2_; }
    double A1() const { return a1_; }
    double A2() const { return a2_; }
    float HistoryX1(int32_t channel) const { return x1_[channel]; }

  protected:
    void ProcessBlock(float* samples, int32_t channels, int32_t frames) override;
    void ApplyParam(int32_t index, double value) override;

  private:
    void SetFrequency(double value);
    void Biquad_UpdateCoefficients();

    Kind kind_;
    int32_t sampleRate_;
    double freq_ = 10.0;
    double q_ = 1.0;
    double gain_ = 1.0;
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    float x1_[kEffectMaxChannels] = {};
    float x2_[kEffectMaxChannels] = {};
    float y1_[kEffectMaxChannels] = {};
    float y2_[kEffectMaxChannels] = {};
};

class HPF2Effect : public BiquadEffect {
  public:
    HPF2Effect(const double* params, const OutputFormat& format)
        : BiquadEffect(HighPass, AudioEffectType_HPF2, params, format) {}
};

class LPF2Effect : public BiquadEffect {
  public:
    LPF2Effect(const double* params, const OutputFormat& format)
        : BiquadEffect(LowPass, AudioEffectType_LPF2, params, format) {}
};

class PeakEQEffect : public BiquadEffect {
  public:
    PeakEQEffect(const double* params, const OutputFormat& format)
        : BiquadEffect(Peak, AudioEffectType_PeakEQ, params, format) {}
};

class HiShelfEffect : public BiquadEffect {
  public:
    HiShelfEffect(const double* params, const OutputFormat& format)
        : BiquadEffect(HighShelf, AudioEffectType_HiShelf, params, format) {}
};

class LoShelfEffect : public BiquadEffect {
  public:
    LoShelfEffect(const double* params, const OutputFormat& format)
        : BiquadEffect(LowShelf, AudioEffectType_LoShelf, params, format) {}
};

// Eight-band equaliser over band effects that the graph's effect map owns.
class EQEffect : public AudioEffect {
  public:
    static constexpr int32_t kBands = 8;

    explicit EQEffect(const double* params);
    void OnDeviceFormat(const OutputFormat&) override {}
    // Slot 0..7 refers weakly to the effect; false for any other slot.
    bool SetBand(int32_t slot, const std::shared_ptr<AudioEffect>& effect);
    bool SetSubEffect(int32_t slot, const std::shared_ptr<AudioEffect>& effect) override;
    std::shared_ptr<AudioEffect> GetBand(int32_t slot) const;

  protected:
    void ProcessBlock(float* samples, int32_t channels, int32_t frames) override;
    void ApplyParam(int32_t, double) override {}

  private:
    std::weak_ptr<AudioEffect> bands_[kBands];
    AudioBuffer dry_;
};
