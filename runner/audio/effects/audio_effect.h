#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

// Effect type numbers shared by scripts, the effect structs and the effect factory.
enum AudioEffectType : int32_t {
    AudioEffectType_Bitcrusher = 0,
    AudioEffectType_Delay = 1,
    AudioEffectType_Gain = 2,
    AudioEffectType_HPF2 = 3,
    AudioEffectType_LPF2 = 4,
    AudioEffectType_Reverb1 = 5,
    AudioEffectType_Tremolo = 6,
    AudioEffectType_PeakEQ = 7,
    AudioEffectType_HiShelf = 8,
    AudioEffectType_LoShelf = 9,
    AudioEffectType_EQ = 10,
    AudioEffectType_Compressor = 11,
    AudioEffectType_Count = 12,
};

// One row of a parameter table; the row index is the parameter index everywhere.
struct EffectParamInfo {
    const char* name;
    double minimum;
    double maximum;
    double defaultValue;
    uint8_t isInteger;
};

// The parameter table of a type and its row count; null and 0 for a type outside 0..11.
const EffectParamInfo* Effect_GetParamTable(int32_t type, int32_t* rowCount);

// Audio parameter clamping: above the maximum gives the maximum, then not above the minimum
// gives the minimum, so NaN becomes the minimum.
inline double Effect_Clamp(double v, double minimum, double maximum) {
    double r = v > maximum ? maximum : v;
    return r > minimum ? r : minimum;
}

// Output device format handed to the effects.
struct OutputFormat {
    int32_t sampleRate = 0;
    int32_t channels = 0;
};

// Unpacks the packed form (rate in the low 32 bits, channels in the high 32 bits).
inline OutputFormat OutputFormat_FromPacked(uint64_t packed) {
    return OutputFormat{static_cast<int32_t>(packed & 0xffffffffu), static_cast<int32_t>(packed >> 32)};
}

constexpr int32_t kEffectMaxChannels = 8;
constexpr int32_t kEffectMaxParams = 8;

// Objects that depend on the output format.
class DeviceDependent {
  public:
    virtual void OnDeviceFormat(const OutputFormat& format) = 0;
    virtual ~DeviceDependent() = default;
};

// The library's effect object. Parameter changes come from the main thread while the mixing
// thread processes: SetParam only stages the value, and Process applies every staged value at the
// start of the next block, so a block never sees a half-rewritten set of coefficients.
class AudioEffect : public DeviceDependent {
  public:
    // Takes the next id; the type fixes the parameter rows the effect accepts.
    explicit AudioEffect(int32_t type);
    ~AudioEffect() override = default;
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    int32_t GetId() const { return id_; }
    bool GetBypass() const { return bypass_; }
    int32_t GetType() const { return type_; }

    // Processes a block of interleaved floats in place, after applying staged parameters.
    void Process(float* samples, int32_t channels, int32_t frames);
    // Stages one parameter for the next block; indices outside the effect's table are ignored.
    void SetParam(int32_t index, double value);
    // Applies staged parameters now (the mixer does this at each block start; callers that own
    // the effect exclusively, such as tests, may too).
    void ApplyStagedParams();

    // Composite effects (the EQ) hold sub-effects; false when this effect has no such slot.
    virtual bool SetSubEffect(int32_t slot, const std::shared_ptr<AudioEffect>& effect);

  protected:
    // Any positive value sets bypass; 0, negatives and NaN clear it. Others go through
    // SetParam(0, value), which stages it for the next block.
    void SetBypass(double value);

    virtual void ProcessBlock(float* samples, int32_t channels, int32_t frames) = 0;
    // Applies one parameter at once; index 0 is handled by the base before this is called.
    virtual void ApplyParam(int32_t index, double value) = 0;

    int32_t type_ = -1;
    int32_t paramCount_ = 1;
    bool bypass_ = false;

  private:
    int32_t id_;
    std::atomic<double> staged_[kEffectMaxParams];
    std::atomic<uint32_t> stagedMask_{0};
};

// Makes an effect of a type from its parameters in row order; empty for a type outside 0..11.
std::shared_ptr<AudioEffect> AudioEffect_Create(int32_t type, const double* params,
                                                const OutputFormat* format);

// Effect ids come from one process-wide counter that only grows.
int32_t AudioEffect_PeekNextId();

// Truncates towards zero into an int32; out-of-range values and NaN give INT32_MIN, as the
// processor's own conversion does, so later clamping still applies.
int32_t Effect_TruncToInt(double v);

// The one-pole smoothing coefficient shared by the gain-like parameters.
constexpr double kEffectSmoothA = 0.9741597840043463;
constexpr double kEffectSmoothOneMinusA = 0.02584021599565367;

// A linear 720-frame ramp of a float parameter.
struct EffectParamRamp {
    float target = 0.0f;
    float current = 0.0f;
    float step = 0.0f;
    int32_t remaining = 0;
    int32_t length = 720;

    void Reset(float value) {
        target = current = value;
        step = 0.0f;
        remaining = 0;
    }
    void Start(double value) {
        target = static_cast<float>(value);
        remaining = length;
        step = static_cast<float>(static_cast<double>(target - current) / length);
    }
    void Advance() {
        if (remaining > 0) {
            current += step;
            --remaining;
        } else {
            current = target;
            step = 0.0f;
            remaining = 0;
        }
    }
};

// Plain gain; also every bus's built-in gain stage.
class GainEffect : public AudioEffect {
  public:
    GainEffect();
    explicit GainEffect(const double* params);
    void OnDeviceFormat(const OutputFormat&) override {}
    // Sets target and current at once; clamped to [0, largest finite double].
    void SetGain(double gain);
    double GetGain() const { return targetGain_; }
    static double ClampGain(double gain);

  protected:
    void ProcessBlock(float* samples, int32_t channels, int32_t frames) override;
    void ApplyParam(int32_t index, double value) override;

  private:
    double targetGain_ = 1.0;
    double oneMinusA_;
    double a_;
    double currentGain_ = 1.0;
};
