#include "runner/audio/effects/tremolo.h"

#include <cmath>

#include "runner/audio/base/callbacks.h"

namespace {

double ShapeValue(int32_t shape, double x) {
    switch (shape) {
        case LfoShape_RampDown:
            return 1.0 - x;
        case LfoShape_RampUp:
            return x;
        case LfoShape_Sine:
            return (std::sin(x * 6.283185307179586 - 1.5707963267948966) + 1.0) * 0.5;
        case LfoShape_Square:
            return x < 0.5 ? 0.0 : 1.0;
        default:
            return x < 0.5 ? x + x : 2.0 - (x + x);
    }
}

// Returns the tables' memory through the library's free callback at exit.
struct ShapeTablesOwner {
    LfoShapeTables tables;
    ~ShapeTablesOwner() {
        for (double*& t : tables.tables) {
            KKAL_Free(t);
            t = nullptr;
        }
    }
};

void BuildTables() {
    LfoShapeTables& st = Lfo_GetShapeTables();
    if (st.built) return;
    for (int32_t s = 0; s < 5; ++s) {
        if (st.tables[s]) continue;
        auto* t = static_cast<double*>(KKAL_Alloc(sizeof(double) * kLfoTableSize));
        if (!t) return;  // a later oscillator tries again
        for (int32_t j = 0; j < kLfoTableSize; ++j) t[j] = ShapeValue(s, j * 0.001953125);
        st.tables[s] = t;
    }
    st.built = true;
}

}  // namespace

LfoShapeTables& Lfo_GetShapeTables() {
    static ShapeTablesOwner owner;
    return owner.tables;
}

Lfo::Lfo() {
    BuildTables();
}

void Lfo::SetSampleRate(int32_t sr) {
    sampleRate_ = sr;
    // A missing rate would make the phase infinite; the oscillator then holds still.
    increment_ = sr > 0 ? rate_ / sr : 0.0;
}

void Lfo::SetRate(double hz) {
    double r = hz > 20.0 ? 20.0 : hz;
    rate_ = r > 0.0 ? r : 0.0;
    increment_ = sampleRate_ > 0 ? rate_ / sampleRate_ : 0.0;
}

void Lfo::SetShape(int32_t s) {
    shape_ = s <= 0 ? 0 : (s > 4 ? 4 : s);
}

void Lfo::SetPhase(double x, bool addOffset) {
    if (addOffset) x += offset_;
    double whole;
    double frac = std::modf(x, &whole);
    if (frac < 0.0) frac += 1.0;
    phase_ = frac;
}

void Lfo::SetOffset(double x) {
    phase_ += x - offset_;
    offset_ = x;
    while (phase_ >= 1.0) phase_ -= 1.0;
    while (phase_ < 0.0) phase_ += 1.0;
}

double Lfo::Next() {
    const double* table = Lfo_GetShapeTables().tables[shape_];
    if (!table) return 1.0;
    double whole;
    double u = std::modf(phase_ * kLfoTableSize, &whole);
    int32_t i = static_cast<int32_t>(whole);
    double t0 = i >= kLfoTableSize ? table[i - kLfoTableSize] : table[i];
    double t1 = i + 1 >= kLfoTableSize ? table[i + 1 - kLfoTableSize] : table[i + 1];
    phase_ += increment_;
    while (phase_ >= 1.0) phase_ -= 1.0;
    return t0 + (t1 - t0) * u;
}

TremoloEffect::TremoloEffect(const double* params, const OutputFormat& format)
    : AudioEffect(AudioEffectType_Tremolo),
      intensityOneMinusA_(kEffectSmoothOneMinusA),
      intensityA_(kEffectSmoothA) {
    for (Lfo& l : lfo_) l.SetSampleRate(format.sampleRate);
    Realign();
    SetBypass(params[0]);
    SetRate(params[1]);
    SetOffset(params[3]);
    const int32_t shape = Effect_TruncToInt(params[4]);
    for (Lfo& l : lfo_) l.SetShape(shape);
    intensityTarget_ = intensityCurrent_ = Effect_Clamp(params[2], 0.0, 1.0);
}

void TremoloEffect::Realign() {
    const double p = lfo_[0].GetPhase();
    for (Lfo& l : lfo_) l.SetPhase(p, true);
}

void TremoloEffect::OnDeviceFormat(const OutputFormat& format) {
    for (Lfo& l : lfo_) l.SetSampleRate(format.sampleRate);
    Realign();
}

void TremoloEffect::SetRate(double hz) {
    for (Lfo& l : lfo_) l.SetRate(hz);
}

void TremoloEffect::SetOffset(double x) {
    const double v = Effect_Clamp(x, 0.0, 1.0);
    for (int32_t k = 1; k < kEffectMaxChannels; k += 2) lfo_[k].SetOffset(v);
}

void TremoloEffect::ApplyParam(int32_t index, double value) {
    switch (index) {
        case 1:
            SetRate(value);
            break;
        case 2:
            intensityTarget_ = Effect_Clamp(value, 0.0, 1.0);
            break;
        case 3:
            SetOffset(value);
            break;
        case 4: {
            const int32_t shape = Effect_TruncToInt(value);
            for (Lfo& l : lfo_) l.SetShape(shape);
            break;
        }
        default:
            break;
    }
}

void TremoloEffect::ProcessBlock(float* samples, int32_t channels, int32_t frames) {
    const int32_t n = channels < kEffectMaxChannels ? channels : kEffectMaxChannels;
    for (int32_t f = 0; f < frames; ++f, samples += channels) {
        intensityCurrent_ = intensityA_ * intensityCurrent_ + intensityOneMinusA_ * intensityTarget_;
        const double I = intensityCurrent_;
        for (int32_t k = 0; k < n; ++k) {
            const double b = lfo_[k].Next();
            if (bypass_) continue;
            const float x = samples[k];
            samples[k] = static_cast<float>(static_cast<float>((1.0 - I) * x) + x * b * I);
        }
    }
}
