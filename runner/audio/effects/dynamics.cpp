#include "runner/audio/effects/dynamics.h"

#include <cfloat>
#include <cmath>

void EnvelopeFollower::Init(int32_t sampleRate, double attack, double release) {
    attackRate = releaseRate = sampleRate;
    attackTime = attack;
    releaseTime = release;
    attackCoef = std::exp(-1.0 / (sampleRate * attack));
    releaseCoef = std::exp(-1.0 / (sampleRate * release));
}

void EnvelopeFollower::SetAttack(double time) {
    if (time == attackTime) return;
    attackCoef = std::exp(-1.0 / (attackRate * time));
    attackTime = time;
}

void EnvelopeFollower::SetRelease(double time) {
    if (time == releaseTime) return;
    releaseCoef = std::exp(-1.0 / (releaseRate * time));
    releaseTime = time;
}

CompressorEffect::CompressorEffect(const double* params, const OutputFormat& format)
    : AudioEffect(AudioEffectType_Compressor),
      ingainOneMinusA_(kEffectSmoothOneMinusA),
      ingainA_(kEffectSmoothA),
      outgainOneMinusA_(kEffectSmoothOneMinusA),
      outgainA_(kEffectSmoothA) {
    follower_.Init(format.sampleRate, 0.05, 0.25);
    SetBypass(params[0]);
    threshold_ = Effect_Clamp(params[2], 0.001, 1.0);
    ratio_ = Effect_Clamp(params[3], 1.0, DBL_MAX);
    attack_ = Effect_Clamp(params[4], 0.001, 0.1);
    release_ = Effect_Clamp(params[5], 0.01, 1.0);
    ingainTarget_ = ingainCurrent_ = Effect_Clamp(params[1], 0.0, DBL_MAX);
    outgainTarget_ = outgainCurrent_ = Effect_Clamp(params[6], 0.0, DBL_MAX);
}

void CompressorEffect::ApplyParam(int32_t index, double value) {
    switch (index) {
        case 1:
            ingainTarget_ = Effect_Clamp(value, 0.0, DBL_MAX);
            break;
        case 2:
            threshold_ = Effect_Clamp(value, 0.001, 1.0);
            break;
        case 3:
            ratio_ = Effect_Clamp(value, 1.0, DBL_MAX);
            break;
        case 4:
            attack_ = Effect_Clamp(value, 0.001, 0.1);
            break;
        case 5:
            release_ = Effect_Clamp(value, 0.01, 1.0);
            break;
        case 6:
            outgainTarget_ = Effect_Clamp(value, 0.0, DBL_MAX);
            break;
        default:
            break;
    }
}

void CompressorEffect::ProcessBlock(float* samples, int32_t channels, int32_t frames) {
    const int32_t n = channels < kEffectMaxChannels ? channels : kEffectMaxChannels;
    const double thresholdDb = 20.0 * std::log10(threshold_);
    double v[kEffectMaxChannels];
    for (int32_t f = 0; f < frames; ++f, samples += channels) {
        ingainCurrent_ = ingainOneMinusA_ * ingainTarget_ + ingainA_ * ingainCurrent_;
        double peak = 0.0;
        for (int32_t k = 0; k < n; ++k) {
            v[k] = samples[k] * ingainCurrent_;
            double m = std::fabs(v[k]);
            if (m > peak) peak = m;
        }
        double level = 20.0 * std::log10(peak) - thresholdDb;
        double over = level > 0.0 ? level : 0.0;
        follower_.SetAttack(attack_);
        follower_.SetRelease(release_);
        envelope_ = follower_.Step(over, envelope_);
        if (bypass_) continue;
        double g = std::pow(10.0, (envelope_ / ratio_ - envelope_) / 20.0);
        outgainCurrent_ = outgainOneMinusA_ * outgainTarget_ + outgainA_ * outgainCurrent_;
        for (int32_t k = 0; k < n; ++k) samples[k] = static_cast<float>(g * v[k] * outgainCurrent_);
    }
}

BitcrusherEffect::BitcrusherEffect(const double* params)
    : AudioEffect(AudioEffectType_Bitcrusher),
      gainOneMinusA_(kEffectSmoothOneMinusA),
      gainA_(kEffectSmoothA) {
    SetBypass(params[0]);
    gainTarget_ = gainCurrent_ = Effect_Clamp(params[1], 0.0, DBL_MAX);
    factor_ = static_cast<int32_t>(Effect_Clamp(params[2], 1.0, 100.0));
    resolution_ = static_cast<int32_t>(Effect_Clamp(params[3], 2.0, 16.0));
    mix_.Reset(static_cast<float>(Effect_Clamp(params[4], 0.0, 1.0)));
}

void BitcrusherEffect::ApplyParam(int32_t index, double value) {
    switch (index) {
        case 1:
            gainTarget_ = Effect_Clamp(value, 0.0, DBL_MAX);
            break;
        case 2:
            factor_ = static_cast<int32_t>(Effect_Clamp(value, 1.0, 100.0));
            break;
        case 3:
            resolution_ = static_cast<int32_t>(Effect_Clamp(value, 2.0, 16.0));
            break;
        case 4:
            mix_.Start(Effect_Clamp(value, 0.0, 1.0));
            break;
        default:
            break;
    }
}

void BitcrusherEffect::ProcessBlock(float* samples, int32_t channels, int32_t frames) {
    const int32_t n = channels < kEffectMaxChannels ? channels : kEffectMaxChannels;
    // The resolution only changes between blocks.
    const double levels = std::pow(2.0, resolution_ - 1);
    for (int32_t f = 0; f < frames; ++f, samples += channels) {
        gainCurrent_ = gainCurrent_ * gainA_ + gainOneMinusA_ * gainTarget_;
        mix_.Advance();
        const float mix = mix_.current;
        for (int32_t k = 0; k < n; ++k) {
            const float x = samples[k];
            if (counter_ == 0) {
                double h = x * gainCurrent_;
                h = h > 1.0 ? 1.0 : h;
                held_[k] = h > -1.0 ? h : -1.0;
            }
            if (bypass_) continue;
            const double h = held_[k];
            const double scale = h > 0.0 ? levels - 1.0 : levels;
            held_[k] = std::round(h * scale) / scale;
            const float d = static_cast<float>((1.0 - mix) * x);
            samples[k] = static_cast<float>(mix * held_[k] + d);
        }
        counter_ = (counter_ + 1) % factor_;
    }
}
