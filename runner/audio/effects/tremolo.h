#pragma once

#include "runner/audio/effects/audio_effect.h"

enum LfoShape : int32_t {
    LfoShape_RampDown = 0,
    LfoShape_RampUp = 1,
    LfoShape_Sine = 2,
    LfoShape_Square = 3,
    LfoShape_Triangle = 4,
};

constexpr int32_t kLfoTableSize = 512;

// The five waveform tables, built once per process by the first oscillator; a null table makes
// its oscillators give 1.0.
struct LfoShapeTables {
    double* tables[5] = {};
    bool built = false;
};
LfoShapeTables& Lfo_GetShapeTables();

// A table-driven low-frequency oscillator.
class Lfo {
  public:
    Lfo();
    void SetSampleRate(int32_t sr);
    void SetRate(double hz);
    void SetShape(int32_t s);
    void SetPhase(double x, bool addOffset);
    void SetOffset(double x);
    double GetPhase() const { return phase_; }
    double GetIncrement() const { return increment_; }
    int32_t GetShape() const { return shape_; }
    double GetRate() const { return rate_; }
    double Next();

  private:
    int32_t sampleRate_ = 48000;
    int32_t shape_ = 0;
    double rate_ = 1.0;
    double phase_ = 0.0;
    double increment_ = 0.0;
    double offset_ = 0.0;
};

// Amplitude modulation, one oscillator per channel; odd channels can be shifted in phase.
class TremoloEffect : public AudioEffect {
  public:
    TremoloEffect(const double* params, const OutputFormat& format);
    void OnDeviceFormat(const OutputFormat& format) override;

    void SetRate(double hz);
    void SetOffset(double x);
    const Lfo& GetLfo(int32_t k) const { return lfo_[k]; }

  protected:
    void ProcessBlock(float* samples, int32_t channels, int32_t frames) override;
    void ApplyParam(int32_t index, double value) override;

  private:
    void Realign();

    double intensityTarget_;
    double intensityOneMinusA_;
    double intensityA_;
    double intensityCurrent_;
    Lfo lfo_[kEffectMaxChannels];
};
