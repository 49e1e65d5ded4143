#include "runner/audio/effects/delay_reverb.h"

#include <cmath>
#include <cstring>

#include "runner/audio/base/callbacks.h"

namespace {

// Frames of the delay memory: five seconds plus one, in single precision.
int32_t DelayFrames(int32_t sampleRate) {
    return 1 - static_cast<int32_t>(std::trunc(static_cast<float>(sampleRate) * -5.0f));
}

constexpr int32_t kCombEven[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int32_t kCombOdd[8] = {1139, 1211, 1300, 1379, 1445, 1514, 1580, 1640};
constexpr int32_t kAllpassEven[4] = {556, 441, 341, 225};
constexpr int32_t kAllpassOdd[4] = {579, 464, 364, 248};

constexpr float kInputGain = 0.015f;
constexpr float kAllpassFeedback = 0.5f;
constexpr double kRoomScale = 0.2800000011920929;
constexpr double kRoomOffset = 0.699999988079071;
constexpr double kDampScale = 0.4000000059604645;

// Zero and denormal values become 0 so the tails never fall into slow denormal arithmetic.
inline float Flush(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & 0x7f800000u) == 0 ? 0.0f : v;
}

inline float Limit01(float v) {
    float r = v > 1.0f ? 1.0f : v;
    return r > 0.0f ? r : 0.0f;
}

float* AllocSilent(int32_t count) {
    auto* p = static_cast<float*>(KKAL_Alloc(sizeof(float) * static_cast<size_t>(count)));
    if (p) std::memset(p, 0, sizeof(float) * static_cast<size_t>(count));
    return p;
}

}  // namespace

DelayEffect::DelayEffect(const double* params, const OutputFormat& format)
    : AudioEffect(AudioEffectType_Delay) {
    SetBypass(params[0]);
    time_.Reset(static_cast<float>(Effect_Clamp(params[1], 0.0, 5.0)));
    feedback_.Reset(static_cast<float>(Effect_Clamp(params[2], 0.0, 1.0)));
    mix_.Reset(static_cast<float>(Effect_Clamp(params[3], 0.0, 1.0)));
    OnDeviceFormat(format);
}

void DelayEffect::OnDeviceFormat(const OutputFormat& format) {
    line_.Resize(format.channels, DelayFrames(format.sampleRate));
    sampleRate_ = format.sampleRate;
}

void DelayEffect::ApplyParam(int32_t index, double value) {
    switch (index) {
        case 1:
            time_.Start(Effect_Clamp(value, 0.0, 5.0));
            break;
        case 2:
            feedback_.Start(Effect_Clamp(value, 0.0, 1.0));
            break;
        case 3:
            mix_.Start(Effect_Clamp(value, 0.0, 1.0));
            break;
        default:
            break;
    }
}

void DelayEffect::ProcessBlock(float* samples, int32_t channels, int32_t frames) {
    float* line = line_.GetData();
    int32_t* positions = line_.GetWritePositions();
    const int32_t lineFrames = line_.GetRows();
    const int32_t lineChannels = line_.GetCount();
    if (!line || !positions) return;
    // Channels the line was not sized for pass through untouched (the block follows the device
    // format, which can change a little before the effect hears of it).
    int32_t n = channels < lineChannels ? channels : lineChannels;
    if (n > line_.GetWritePositionRoom()) n = line_.GetWritePositionRoom();
    for (int32_t f = 0; f < frames; ++f, samples += channels) {
        time_.Advance();
        feedback_.Advance();
        mix_.Advance();
        // The shares are doubles; each product is rounded to float as it is stored.
        const double wet = bypass_ ? 0.0 : static_cast<double>(mix_.current);
        const double dry = 1.0 - wet;
        const double d = static_cast<double>(sampleRate_) * time_.current;
        const int32_t di = static_cast<int32_t>(d);
        for (int32_t j = 0; j < n; ++j) {
            const float x = samples[j];
            int32_t r1 = positions[j] - di;
            while (r1 < 0) r1 += lineFrames;
            int32_t r2 = r1 - 1;
            while (r2 < 0) r2 += lineFrames;
            const float s1 = line_.GetSample(j, r1);
            const float s2 = line_.GetSample(j, r2);
            const float y = static_cast<float>(static_cast<float>(s2 - s1) * (d - di) + s1);
            positions[j] = (positions[j] + 1) % lineFrames;
            line[j + static_cast<int64_t>(positions[j]) * lineChannels] =
                static_cast<float>(static_cast<double>(y) * feedback_.current + x);
            samples[j] = static_cast<float>(static_cast<float>(dry * x) + static_cast<double>(y) * wet);
        }
    }
}

Reverb1Effect::Reverb1Effect(const double* params, const OutputFormat& format)
    : AudioEffect(AudioEffectType_Reverb1) {
    SetBypass(params[0]);
    SetRoomSize(params[1]);
    SetDamp(params[2]);
    mix_.Reset(static_cast<float>(Effect_Clamp(params[3], 0.0, 1.0)));
    OnDeviceFormat(format);
}

Reverb1Effect::~Reverb1Effect() {
    for (int32_t c = 0; c < kEffectMaxChannels; ++c) FreeChannel(c);
}

void Reverb1Effect::SetRoomSize(double value) {
    roomSize_ = static_cast<float>(Effect_Clamp(value, 0.0, 1.0) * kRoomScale + kRoomOffset);
    for (int32_t i = 0; i < channels_ * kCombs; ++i) combs_[i].feedback = Limit01(roomSize_);
}

void Reverb1Effect::SetDamp(double value) {
    damp_ = static_cast<float>(Effect_Clamp(value, 0.0, 1.0) * kDampScale);
    for (int32_t i = 0; i < channels_ * kCombs; ++i) {
        combs_[i].damp1 = Limit01(damp_);
        combs_[i].damp2 = 1.0f - combs_[i].damp1;
    }
}

void Reverb1Effect::ApplyParam(int32_t index, double value) {
    switch (index) {
        case 1:
            SetRoomSize(value);
            break;
        case 2:
            SetDamp(value);
            break;
        case 3:
            mix_.Start(Effect_Clamp(value, 0.0, 1.0));
            break;
        default:
            break;
    }
}

bool Reverb1Effect::CreateChannel(int32_t channel) {
    const bool odd = (channel & 1) != 0;
    for (int32_t k = 0; k < kCombs; ++k) {
        ReverbComb& comb = combs_[channel * kCombs + k];
        KKAL_Free(comb.buffer);
        comb = ReverbComb{};
        comb.size = odd ? kCombOdd[k] : kCombEven[k];
        comb.buffer = AllocSilent(comb.size);
        comb.feedback = Limit01(roomSize_);
        comb.damp1 = Limit01(damp_);
        comb.damp2 = 1.0f - comb.damp1;
        if (!comb.buffer) return false;
    }
    for (int32_t k = 0; k < kAllpasses; ++k) {
        ReverbAllpass& ap = allpasses_[channel * kAllpasses + k];
        KKAL_Free(ap.buffer);
        ap = ReverbAllpass{};
        ap.size = odd ? kAllpassOdd[k] : kAllpassEven[k];
        ap.buffer = AllocSilent(ap.size);
        ap.feedback = kAllpassFeedback;
        if (!ap.buffer) return false;
    }
    return true;
}

void Reverb1Effect::FreeChannel(int32_t channel) {
    for (int32_t k = 0; k < kCombs; ++k) {
        ReverbComb& comb = combs_[channel * kCombs + k];
        KKAL_Free(comb.buffer);
        comb = ReverbComb{};
    }
    for (int32_t k = 0; k < kAllpasses; ++k) {
        ReverbAllpass& ap = allpasses_[channel * kAllpasses + k];
        KKAL_Free(ap.buffer);
        ap = ReverbAllpass{};
    }
}

void Reverb1Effect::OnDeviceFormat(const OutputFormat& format) {
    int32_t n = format.channels < kEffectMaxChannels ? format.channels : kEffectMaxChannels;
    if (n < 0) n = 0;
    for (int32_t c = channels_; c < n; ++c) {
        if (!CreateChannel(c)) {
            // Without memory for a channel the reverb stops at the channels it could build.
            FreeChannel(c);
            n = c;
            break;
        }
    }
    for (int32_t c = n; c < channels_; ++c) FreeChannel(c);
    channels_ = n;
}

void Reverb1Effect::ProcessBlock(float* samples, int32_t channels, int32_t frames) {
    // The block's stride is the device's channel count; channels the reverb was not built for
    // pass through.
    const int32_t n = channels < channels_ ? channels : channels_;
    for (int32_t f = 0; f < frames; ++f, samples += channels) {
        mix_.Advance();
        const float wet = bypass_ ? 0.0f : mix_.current;
        const float dry = 1.0f - wet;
        for (int32_t c = 0; c < n; ++c) {
            const float x = samples[c];
            const float input = x * kInputGain;
            float sum = 0.0f;
            ReverbComb* comb = &combs_[c * kCombs];
            for (int32_t k = 0; k < kCombs; ++k, ++comb) {
                const float out = Flush(comb->buffer[comb->index]);
                comb->filterStore = Flush(out * comb->damp2 + comb->filterStore * comb->damp1);
                comb->buffer[comb->index] = comb->filterStore * comb->feedback + input;
                if (++comb->index >= comb->size) comb->index = 0;
                sum += out;
            }
            float a = sum;
            ReverbAllpass* ap = &allpasses_[c * kAllpasses];
            for (int32_t k = 0; k < kAllpasses; ++k, ++ap) {
                const float b = Flush(ap->buffer[ap->index]);
                ap->buffer[ap->index] = b * ap->feedback + a;
                a = b - a;
                if (++ap->index >= ap->size) ap->index = 0;
            }
            samples[c] = dry * x + a * wet;
        }
    }
}
