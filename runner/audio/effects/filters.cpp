#include "runner/audio/effects/filters.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

// The single-precision value of 2 pi, as the coefficients use it.
constexpr double kTwoPiF = 6.2831854820251465;

}  // namespace

BiquadEffect::BiquadEffect(Kind kind, int32_t type, const double* params, const OutputFormat& format)
    : AudioEffect(type), kind_(kind), sampleRate_(format.sampleRate) {
    SetBypass(params[0]);
    double upper = 0.45 * sampleRate_;
    double f = params[1] > upper ? upper : params[1];
    freq_ = f > 10.0 ? f : 10.0;
    q_ = Effect_Clamp(params[2], 1.0, 100.0);
    if (kind_ == Peak || kind_ == HighShelf || kind_ == LowShelf)
        gain_ = Effect_Clamp(params[3], 0.000001, DBL_MAX);
    Biquad_UpdateCoefficients();
}

void BiquadEffect::SetFrequency(double value) {
    double upper = 0.45 * sampleRate_;
    double f = value > upper ? upper : value;
    freq_ = f > 10.0 ? f : 10.0;
}

void BiquadEffect::ApplyParam(int32_t index, double value) {
    switch (index) {
        case 1:
            SetFrequency(value);
            break;
        case 2:
            q_ = Effect_Clamp(value, 1.0, 100.0);
            break;
        case 3:
            if (kind_ == HighPass || kind_ == LowPass) return;
            gain_ = Effect_Clamp(value, 0.000001, DBL_MAX);
            break;
        default:
            return;
    }
    Biquad_UpdateCoefficients();
}

void BiquadEffect::OnDeviceFormat(const OutputFormat& format) {
    sampleRate_ = format.sampleRate;
    Biquad_UpdateCoefficients();
}

void BiquadEffect::Biquad_UpdateCoefficients() {
    double w = kTwoPiF * freq_ / sampleRate_;
    double c = std::cos(w);
    double s = std::sin(w);
    double alpha = s / (q_ + q_);
    double a0;
    switch (kind_) {
        case HighPass:
            a0 = 1.0 + alpha;
            b0_ = (c + 1.0) * 0.5 / a0;
            b1_ = (-1.0 - c) / a0;
            b2_ = b0_;
            a1_ = c * -2.0 / a0;
            a2_ = (1.0 - alpha) / a0;
            break;
        case LowPass:
            a0 = 1.0 + alpha;
            b0_ = (1.0 - c) * 0.5 / a0;
            b1_ = (1.0 - c) / a0;
            b2_ = b0_;
            a1_ = c * -2.0 / a0;
            a2_ = (1.0 - alpha) / a0;
            break;
        case Peak: {
            double A = std::sqrt(gain_);
            a0 = 1.0 + alpha / A;
            b0_ = (1.0 + alpha * A) / a0;
            b1_ = c * -2.0 / a0;
            b2_ = (1.0 - alpha * A) / a0;
            a1_ = c * -2.0 / a0;
            a2_ = (1.0 - alpha / A) / a0;
            break;
        }
        case LowShelf:
        case HighShelf: {
            double A = std::sqrt(gain_);
            double rootA = std::sqrt(A);
            double t = s / (q_ + q_) * (rootA + rootA);
            double P = A + 1.0;
            double M = A - 1.0;
            if (kind_ == LowShelf) {
                a0 = P + M * c + t;
                b0_ = A * (P - M * c + t) / a0;
                b1_ = 2.0 * A * (M - P * c) / a0;
                b2_ = A * (P - M * c - t) / a0;
                a1_ = -2.0 * (P * c + M) / a0;
                a2_ = (P + M * c - t) / a0;
            } else {
                a0 = P - M * c + t;
                b0_ = A * (P + M * c + t) / a0;
                b1_ = -2.0 * A * (M + P * c) / a0;
                b2_ = A * (P + M * c - t) / a0;
                a1_ = 2.0 * (M - P * c) / a0;
                a2_ = (P - M * c - t) / a0;
            }
            break;
        }
    }
}

void BiquadEffect::ProcessBlock(float* samples, int32_t channels, int32_t frames) {
    const int32_t n = channels < kEffectMaxChannels ? channels : kEffectMaxChannels;
    for (int32_t f = 0; f < frames; ++f, samples += channels) {
        for (int32_t k = 0; k < n; ++k) {
            double x = samples[k];
            double y = x * b0_ + x1_[k] * b1_ + x2_[k] * b2_ - y1_[k] * a1_ - y2_[k] * a2_;
            x2_[k] = x1_[k];
            x1_[k] = static_cast<float>(x);
            y2_[k] = y1_[k];
            y1_[k] = static_cast<float>(y);
            if (!bypass_) samples[k] = static_cast<float>(y);
        }
    }
}

EQEffect::EQEffect(const double* params) : AudioEffect(AudioEffectType_EQ) {
    SetBypass(params[0]);
}

bool EQEffect::SetBand(int32_t slot, const std::shared_ptr<AudioEffect>& effect) {
    if (slot < 0 || slot >= kBands) return false;
    bands_[slot] = effect;
    return true;
}

bool EQEffect::SetSubEffect(int32_t slot, const std::shared_ptr<AudioEffect>& effect) {
    return SetBand(slot, effect);
}

std::shared_ptr<AudioEffect> EQEffect::GetBand(int32_t slot) const {
    if (slot < 0 || slot >= kBands) return {};
    return bands_[slot].lock();
}

void EQEffect::ProcessBlock(float* samples, int32_t channels, int32_t frames) {
    const int32_t n = channels < kEffectMaxChannels ? channels : kEffectMaxChannels;
    dry_.Resize(n, frames);
    float* dry = dry_.GetData();
    const bool keepDry = dry && dry_.GetCount() == n && dry_.GetRows() == frames;
    if (keepDry) {
        for (int32_t f = 0; f < frames; ++f)
            std::memcpy(dry + f * n, samples + f * channels, sizeof(float) * n);
    }
    for (auto& weak : bands_) {
        // Hold the band for the length of its call: the map may drop it meanwhile.
        if (std::shared_ptr<AudioEffect> band = weak.lock()) band->Process(samples, channels, frames);
    }
    if (bypass_ && keepDry) {
        for (int32_t f = 0; f < frames; ++f)
            std::memcpy(samples + f * channels, dry + f * n, sizeof(float) * n);
    }
}
