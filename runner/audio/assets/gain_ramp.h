#pragma once

#include <cstdint>

struct AudioNoise;

// A gain with a timed linear fade on the nanosecond clock. Assets, audio groups and sound
// instances each embed one; a ramp sits in the library-wide active list only while it fades.
struct GainRamp {
    float current = 1.0f;
    float start = 1.0f;
    float target = 1.0f;
    float delta = 0.0f;
    int64_t startTime = 0;
    int64_t endTime = 0;
    float rate = 0.0f;

    GainRamp() = default;
    explicit GainRamp(float value) { Init(value); }
    // Embedded ramps must not be copied while listed: the list holds their addresses.
    GainRamp(const GainRamp&) = delete;
    GainRamp& operator=(const GainRamp&) = delete;
    ~GainRamp();

    void Init(float value);
    void Set(float newTarget, int64_t fadeMs);
    bool Update();
    float Get() const { return current; }
};

// Fades read the library clock (Clock_NowNs), which tests replace with Clock_SetSource.
// GainRamp_SetClock installs a plain function as that clock (null restores the default);
// GainRamp_Now reads it.
using GainRampClock = int64_t (*)();
void GainRamp_SetClock(GainRampClock clock);
int64_t GainRamp_Now();

// The per-tick walk of the active list: updates every fading ramp and unlinks those that ended.
void GainRamp_UpdateActive();
// Unlinks every active-list entry of this ramp.
void GainRamp_Release(GainRamp* ramp);
// Unlinks the ramp of an instance destroyed with its voice.
void GainRamp_ReleaseInstanceRamp(AudioNoise* noise);
// Number of entries in the active list (for the debug display and tests).
int32_t GainRamp_ActiveCount();
// Whether this ramp is in the active list.
bool GainRamp_IsActive(const GainRamp* ramp);
