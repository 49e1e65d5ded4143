#pragma once

#include "runner/audio/effects/audio_effect.h"

// Attack and release coefficients of a one-pole level follower.
struct EnvelopeFollower {
    double attackCoef = 0;
    int32_t attackRate = 0;
    double releaseCoef = 0;
    int32_t releaseRate = 0;
    double attackTime = 0;
    double releaseTime = 0;

    void Init(int32_t sampleRate, double attack, double release);
    void SetAttack(double time);
    void SetRelease(double time);
    double Step(double target, double current) const {
        double c = target > current ? attackCoef : releaseCoef;
        return target + (current - target) * c;
    }
};

// Feed-forward peak compressor; one gain for all channels, computed in decibels.
class CompressorEffect : public AudioEffect {
  public:
    CompressorEffect(const double* params, const OutputFormat& format);
    void OnDeviceFormat(const OutputFormat&) override {}

    double GetEnvelope() const { return envelope_; }
    double GetThreshold() const { return threshold_; }
    double GetRatio() const { return ratio_; }
    double GetAttack() const { return attack_; }
    double GetRelease() const { return release_; }
    const EnvelopeFollower& GetFollower() const { return follower_; }

  protected:
    void ProcessBlock(float* samples, int32_t channels, int32_t frames) override;
    void ApplyParam(int32_t index, double value) override;

  private:
    double ingainTarget_, ingainOneMinusA_, ingainA_, ingainCurrent_;
    // Applied only at block starts (staged), so plain values suffice.
    double threshold_, ratio_, attack_, release_;
    double outgainTarget_, outgainOneMinusA_, outgainA_, outgainCurrent_;
    double envelope_ = 0.0;
    EnvelopeFollower follower_;
};

// Sample-and-hold with amplitude quantisation and a dry/wet mix.
class BitcrusherEffect : public AudioEffect {
  public:
    explicit BitcrusherEffect(const double* params);
    void OnDeviceFormat(const OutputFormat&) override {}

    int32_t GetFactor() const { return factor_; }
    int32_t GetResolution() const { return resolution_; }
    const EffectParamRamp& GetMix() const { return mix_; }

  protected:
    void ProcessBlock(float* samples, int32_t channels, int32_t frames) override;
    void ApplyParam(int32_t index, double value) override;

  private:
    double gainTarget_, gainOneMinusA_, gainA_, gainCurrent_;
    int32_t factor_;
    int32_t resolution_;
    EffectParamRamp mix_;
    double held_[kEffectMaxChannels] = {};
    int32_t counter_ = 0;
};
