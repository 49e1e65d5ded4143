#include "runner/audio/assets/gain_ramp.h"

#include <forward_list>

#include "runner/audio/base/clock.h"
#include "runner/audio/voice/voice.h"

namespace {

// Library-wide list of fading ramps, newest first; touched only by the library's calling thread.
std::forward_list<GainRamp*>& ActiveRamps() {
    // Never destroyed: ramps embedded in static records may unlink themselves at exit.
    static auto* list = new std::forward_list<GainRamp*>;
    return *list;
}

GainRampClock g_rampClock = nullptr;
int64_t CallRampClock(void*) {
    return g_rampClock();
}

}  // namespace

void GainRamp_SetClock(GainRampClock clock) {
    g_rampClock = clock;
    Clock_SetSource(clock ? CallRampClock : nullptr, nullptr);
}

int64_t GainRamp_Now() {
    return Clock_NowNs();
}

GainRamp::~GainRamp() {
    GainRamp_Release(this);
}

void GainRamp::Init(float value) {
    current = start = target = value;
    delta = 0.0f;
    startTime = endTime = 0;
    rate = 0.0f;
}

void GainRamp::Set(float newTarget, int64_t fadeMs) {
    GainRamp_Release(this);
    target = newTarget;
    int64_t now = GainRamp_Now();
    if (fadeMs > 0) {
        start = current;
        delta = target - current;
        startTime = now;
        endTime = now + fadeMs * 1000000;
        rate = static_cast<float>(1.0 / (static_cast<double>(fadeMs) * 1000000.0));
        ActiveRamps().push_front(this);
    } else {
        current = target;
        endTime = now;
    }
}

bool GainRamp::Update() {
    int64_t now = GainRamp_Now();
    if (now >= endTime) {
        current = target;
        return false;
    }
    double t = static_cast<double>(now - startTime) * rate;
    if (t < 0.0) t = 0.0;
    if (t > 1.0) t = 1.0;
    current = static_cast<float>(start + t * delta);
    return true;
}

void GainRamp_UpdateActive() {
    ActiveRamps().remove_if([](GainRamp* ramp) { return !ramp->Update(); });
}

void GainRamp_Release(GainRamp* ramp) {
    ActiveRamps().remove(ramp);
}

int32_t GainRamp_ActiveCount() {
    int32_t n = 0;
    for (GainRamp* r : ActiveRamps()) {
        (void)r;
        ++n;
    }
    return n;
}

bool GainRamp_IsActive(const GainRamp* ramp) {
    for (GainRamp* r : ActiveRamps())
        if (r == ramp) return true;
    return false;
}

void GainRamp_ReleaseInstanceRamp(AudioNoise* noise) {
    if (noise) GainRamp_Release(&noise->gain);
}
