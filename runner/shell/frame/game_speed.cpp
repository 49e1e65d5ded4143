#include "runner/shell/frame/game_speed.h"

#include <cstdint>

#include "runner/shell/support/timing.h"

GameSpeedController g_GameSpeed;

double GameSpeed_GetFPS() {
    double speed = g_GameSpeed.targetSpeed.load();
    if (speed > 0) return speed;
    int64_t delta = g_GameSpeed.lastDelta.load();
    return delta > 0 ? 1000000.0 / static_cast<double>(delta) : 30.0;
}

int32_t GameSpeed_GetWholeFPS() {
    const double speed = GameSpeed_GetFPS();
    if (!(speed > 0)) return 0;
    return speed >= static_cast<double>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(speed);
}

int64_t GameSpeed_SetFPS(double speed) {
    g_GameSpeed.targetSpeed.exchange(speed);
    return GameSpeed_Restart();
}

int64_t GameSpeed_Restart() {
    double speed = g_GameSpeed.targetSpeed.load();
    g_GameSpeed.accumulated.exchange(0);
    int64_t old = g_GameSpeed.lastStamp.exchange(speed > 0 ? Timing_GetMicroseconds() : 0);
    g_GameSpeed.lastDelta.exchange(0);
    g_GameSpeed.paused.exchange(0);
    return old;
}

void GameSpeed_Tick() {
    double speed = g_GameSpeed.targetSpeed.load();
    int64_t last = g_GameSpeed.lastStamp.load();
    int64_t stamp = speed > 0 ? last + static_cast<int64_t>(1000000.0 / speed) : Timing_GetMicroseconds();
    int64_t delta = stamp - last;
    g_GameSpeed.lastDelta.exchange(delta);
    if (!g_GameSpeed.paused.load()) g_GameSpeed.accumulated.fetch_add(delta);
    g_GameSpeed.lastStamp.exchange(stamp);
}

void GameSpeed_SetPaused(bool paused) {
    g_GameSpeed.paused.exchange(paused ? 1 : 0);
}
