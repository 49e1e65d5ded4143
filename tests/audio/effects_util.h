#pragma once

#include <memory>
#include <vector>

#include "runner/audio/effects/audio_effect.h"

// Makes an effect of a type with its table defaults, with some rows overridden.
inline std::shared_ptr<AudioEffect> MakeEffect(int32_t type,
                                               std::initializer_list<std::pair<int, double>> overrides,
                                               OutputFormat format = {48000, 2}) {
    int32_t rows = 0;
    const EffectParamInfo* table = Effect_GetParamTable(type, &rows);
    std::vector<double> params(kEffectMaxParams, 0.0);
    for (int32_t i = 0; i < rows; ++i) params[i] = table[i].defaultValue;
    for (auto& o : overrides) params[o.first] = o.second;
    return AudioEffect_Create(type, params.data(), &format);
}

template <class T>
std::shared_ptr<T> MakeAs(int32_t type, std::initializer_list<std::pair<int, double>> overrides,
                          OutputFormat format = {48000, 2}) {
    return std::dynamic_pointer_cast<T>(MakeEffect(type, overrides, format));
}

// Runs a mono or interleaved signal through the effect in one block and returns the output.
inline std::vector<float> RunEffect(AudioEffect& e, std::vector<float> samples, int channels = 1) {
    e.Process(samples.data(), channels, static_cast<int32_t>(samples.size()) / channels);
    return samples;
}

inline std::vector<float> Impulse(size_t n, float level = 1.0f) {
    std::vector<float> v(n, 0.0f);
    v[0] = level;
    return v;
}
