#include "runner/audio/effects/audio_effect.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "runner/audio/effects/delay_reverb.h"
#include "runner/audio/effects/dynamics.h"
#include "runner/audio/effects/filters.h"
#include "runner/audio/effects/tremolo.h"

namespace {

constexpr double kMax = DBL_MAX;

const EffectParamInfo kBitcrusherRows[] = {{"bypass", 0, 1, 0, 1},
                                           {"gain", 0, kMax, 1, 0},
                                           {"factor", 1, 100, 20, 1},
                                           {"resolution", 2, 16, 8, 1},
                                           {"mix", 0, 1, 0.8, 0}};
const EffectParamInfo kDelayRows[] = {
    {"bypass", 0, 1, 0, 1}, {"time", 0, 5, 0.2, 0}, {"feedback", 0, 1, 0.5, 0}, {"mix", 0, 1, 0.35, 0}};
const EffectParamInfo kGainRows[] = {{"bypass", 0, 1, 0, 1}, {"gain", 0, kMax, 0.5, 0}};
const EffectParamInfo kHPF2Rows[] = {
    {"bypass", 0, 1, 0, 1}, {"cutoff", 10, 21600, 1500, 0}, {"q", 1, 100, 1.5, 0}};
const EffectParamInfo kLPF2Rows[] = {
    {"bypass", 0, 1, 0, 1}, {"cutoff", 10, 21600, 500, 0}, {"q", 1, 100, 1.5, 0}};
const EffectParamInfo kReverb1Rows[] = {
    {"bypass", 0, 1, 0, 1}, {"size", 0, 1, 0.7, 0}, {"damp", 0, 1, 0.1, 0}, {"mix", 0, 1, 0.35, 0}};
const EffectParamInfo kTremoloRows[] = {{"bypass", 0, 1, 0, 1},
                                        {"rate", 0, 20, 5, 0},
                                        {"intensity", 0, 1, 1, 0},
                                        {"offset", 0, 1, 0, 0},
                                        {"shape", 0, 4, 0, 1}};
const EffectParamInfo kPeakEQRows[] = {{"bypass", 0, 1, 0, 1},
                                       {"freq", 10, 21600, 1500, 0},
                                       {"q", 1, 100, 1, 0},
                                       {"gain", 0.000001, kMax, 0.01, 0}};
const EffectParamInfo kHiShelfRows[] = {{"bypass", 0, 1, 0, 1},
                                        {"freq", 10, 21600, 5000, 0},
                                        {"q", 1, 100, 1, 0},
                                        {"gain", 0.000001, kMax, 0.01, 0}};
const EffectParamInfo kLoShelfRows[] = {{"bypass", 0, 1, 0, 1},
                                        {"freq", 10, 21600, 500, 0},
                                        {"q", 1, 100, 1, 0},
                                        {"gain", 0.000001, kMax, 0.01, 0}};
const EffectParamInfo kEQRows[] = {{"bypass", 0, 1, 0, 1}};
const EffectParamInfo kCompressorRows[] = {
    {"bypass", 0, 1, 0, 1},    {"ingain", 0, kMax, 1, 0},       {"threshold", 0.001, 1, 0.125, 0},
    {"ratio", 1, kMax, 4, 0},  {"attack", 0.001, 0.1, 0.05, 0}, {"release", 0.01, 1, 0.25, 0},
    {"outgain", 0, kMax, 1, 0}};

struct TableRef {
    const EffectParamInfo* rows;
    int32_t count;
};

template <size_t N>
constexpr TableRef Ref(const EffectParamInfo (&rows)[N]) {
    return {rows, static_cast<int32_t>(N)};
}

const TableRef kTables[AudioEffectType_Count] = {
    Ref(kBitcrusherRows), Ref(kDelayRows),   Ref(kGainRows),    Ref(kHPF2Rows),
    Ref(kLPF2Rows),       Ref(kReverb1Rows), Ref(kTremoloRows), Ref(kPeakEQRows),
    Ref(kHiShelfRows),    Ref(kLoShelfRows), Ref(kEQRows),      Ref(kCompressorRows)};

// Effects are created only on the library's calling thread.
int32_t g_nextEffectId = 0;

}  // namespace

const EffectParamInfo* Effect_GetParamTable(int32_t type, int32_t* rowCount) {
    if (type < 0 || type >= AudioEffectType_Count) {
        if (rowCount) *rowCount = 0;
        return nullptr;
    }
    if (rowCount) *rowCount = kTables[type].count;
    return kTables[type].rows;
}

int32_t Effect_TruncToInt(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

int32_t AudioEffect_PeekNextId() {
    return g_nextEffectId;
}

AudioEffect::AudioEffect(int32_t type) : type_(type), id_(g_nextEffectId++) {
    int32_t rows = 0;
    Effect_GetParamTable(type, &rows);
    paramCount_ = rows < 1 ? 1 : (rows > kEffectMaxParams ? kEffectMaxParams : rows);
}

void AudioEffect::SetBypass(double value) {
    double r = value > 1.0 ? 1.0 : value;
    if (!(r > 0.0)) r = 0.0;
    bypass_ = r != 0.0;
}

void AudioEffect::SetParam(int32_t index, double value) {
    if (index < 0 || index >= paramCount_) return;
    staged_[index].store(value, std::memory_order_relaxed);
    stagedMask_.fetch_or(1u << index, std::memory_order_release);
}

void AudioEffect::ApplyStagedParams() {
    uint32_t mask = stagedMask_.exchange(0, std::memory_order_acquire);
    for (int32_t i = 0; mask != 0; ++i, mask >>= 1) {
        if (!(mask & 1u)) continue;
        double v = staged_[i].load(std::memory_order_relaxed);
        if (i == 0)
            SetBypass(v);
        else
            ApplyParam(i, v);
    }
}

void AudioEffect::Process(float* samples, int32_t channels, int32_t frames) {
    ApplyStagedParams();
    if (!samples || channels <= 0 || frames <= 0) return;
    ProcessBlock(samples, channels, frames);
}

bool AudioEffect::SetSubEffect(int32_t, const std::shared_ptr<AudioEffect>&) {
    return false;
}

std::shared_ptr<AudioEffect> AudioEffect_Create(int32_t type, const double* params,
                                                const OutputFormat* format) {
    if (type < 0 || type >= AudioEffectType_Count) return {};
    // Missing parameters or format fall back to the table defaults and an empty format.
    double defaults[kEffectMaxParams] = {};
    if (!params) {
        int32_t rows = 0;
        const EffectParamInfo* table = Effect_GetParamTable(type, &rows);
        for (int32_t i = 0; i < rows; ++i) defaults[i] = table[i].defaultValue;
        params = defaults;
    }
    OutputFormat none;
    const OutputFormat& f = format ? *format : none;
    switch (type) {
        case AudioEffectType_Bitcrusher:
            return std::make_shared<BitcrusherEffect>(params);
        case AudioEffectType_Delay:
            return std::make_shared<DelayEffect>(params, f);
        case AudioEffectType_Gain:
            return std::make_shared<GainEffect>(params);
        case AudioEffectType_HPF2:
            return std::make_shared<HPF2Effect>(params, f);
        case AudioEffectType_LPF2:
            return std::make_shared<LPF2Effect>(params, f);
        case AudioEffectType_Reverb1:
            return std::make_shared<Reverb1Effect>(params, f);
        case AudioEffectType_Tremolo:
            return std::make_shared<TremoloEffect>(params, f);
        case AudioEffectType_PeakEQ:
            return std::make_shared<PeakEQEffect>(params, f);
        case AudioEffectType_HiShelf:
            return std::make_shared<HiShelfEffect>(params, f);
        case AudioEffectType_LoShelf:
            return std::make_shared<LoShelfEffect>(params, f);
        case AudioEffectType_EQ:
            return std::make_shared<EQEffect>(params);
        case AudioEffectType_Compressor:
            return std::make_shared<CompressorEffect>(params, f);
        default:
            return {};
    }
}

GainEffect::GainEffect()
    : AudioEffect(AudioEffectType_Gain), oneMinusA_(kEffectSmoothOneMinusA), a_(kEffectSmoothA) {}

GainEffect::GainEffect(const double* params) : GainEffect() {
    SetBypass(params[0]);
    SetGain(params[1]);
}

double GainEffect::ClampGain(double gain) {
    return Effect_Clamp(gain, 0.0, DBL_MAX);
}

void GainEffect::SetGain(double gain) {
    targetGain_ = currentGain_ = ClampGain(gain);
}

void GainEffect::ApplyParam(int32_t index, double value) {
    if (index == 1) SetGain(value);
}

void GainEffect::ProcessBlock(float* samples, int32_t channels, int32_t frames) {
    for (int32_t f = 0; f < frames; ++f, samples += channels) {
        currentGain_ = oneMinusA_ * targetGain_ + currentGain_ * a_;
        if (bypass_) continue;
        for (int32_t c = 0; c < channels; ++c)
            samples[c] = static_cast<float>(static_cast<double>(samples[c]) * currentGain_);
    }
}
